/*
 * Keeps a player profile and saved games as JSON files under one folder, in place of an online
 * games service. Sign-in state lives in the profile file, and each saved game has a folder with a
 * head copy plus any conflict copies. A game is opened, which settles conflicts and records a
 * revision, then read, committed or deleted with the metadata that opening returned. A commit that
 * finds the head changed adds a conflict copy instead of overwriting. Results reach the caller
 * through callbacks posted to channel_.
 */
#include "platform/services/desktop_games_service.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/engine/bounded_json.h"
#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"

namespace services {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A file of the player's folder as JSON under the common bounds; null when refused, which every
// reader below treats as a damaged file.
json ReadJson(std::string_view text) {
    json j;
    std::string why;
    if (!engine::ReadBoundedJson(text, j, why)) j = nullptr;
    return j;
}

int64_t NowUnixMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Two digits per byte, high half first: the byte 0xa3 becomes "a3".
std::string RandomHex(size_t bytes) {
    std::vector<std::byte> raw(bytes);
    engine::CryptoRandom::Fill(raw);
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::byte b : raw) {
        text.push_back(kDigits[unsigned(b) >> 4]);
        text.push_back(kDigits[unsigned(b) & 15]);
    }
    return text;
}

}  // namespace

// One stored state of a saved game, either the head or a conflict copy. ToJson and Read must agree
// on the field names, and a field that Read requires has to be written by ToJson.
struct DesktopGamesService::Copy {
    uint64_t revision = 0;
    double playedSeconds = 0.0;
    std::string description;
    int64_t modifiedMs = 0;
    // Empty for a game that was created but never committed, which differs from a commit of zero
    // bytes.
    std::optional<Bytes> data;
    // Where the copy was read from. It isn't stored in the JSON; OpenSavedGame uses it to find the
    // conflict files to delete.
    fs::path file;

    json ToJson() const {
        json j;
        j["revision"] = revision;
        j["playedSeconds"] = playedSeconds;
        j["description"] = description;
        j["modifiedMs"] = modifiedMs;
        // Both missing data and zero bytes encode to an empty string, so this flag is what tells
        // them apart on reading.
        j["hasData"] = data.has_value();
        j["data"] = data ? Base64Encode(*data) : std::string();
        return j;
    }

    // Nullopt, with a warning, for a copy that is not ours to trust (damaged or hand-edited).
    static std::optional<Copy> Read(const fs::path& file) {
        auto text = engine::ReadFile(file);
        // A missing file is an ordinary case, such as a new game, and returns without the warning.
        if (!text) return std::nullopt;
        json j = ReadJson(*text);
        Copy copy;
        copy.file = file;
        // contains comes before each lookup because operator[] on a non-const json would insert a
        // missing key as null. These four fields are required; the description is optional.
        bool ok = j.is_object() && j.contains("revision") && j["revision"].is_number_unsigned() &&
                  j.contains("playedSeconds") && j["playedSeconds"].is_number() && j.contains("hasData") &&
                  j["hasData"].is_boolean() && j.contains("data") && j["data"].is_string();
        if (ok) {
            copy.revision = j["revision"].get<uint64_t>();
            copy.playedSeconds = j["playedSeconds"].get<double>();
            if (j.contains("description") && j["description"].is_string())
                copy.description = j["description"].get<std::string>();
            if (j.contains("modifiedMs") && j["modifiedMs"].is_number_integer() &&
                !j["modifiedMs"].is_number_unsigned())
                copy.modifiedMs = j["modifiedMs"].get<int64_t>();
            if (j["hasData"].get<bool>()) {
                copy.data = Base64Decode(j["data"].get<std::string>());
                // Data that isn't valid Base64 makes the whole copy count as damaged.
                ok = copy.data.has_value();
            }
        }
        if (!ok) {
            engine::Debug::LogWarning("games service: damaged saved-game copy " + file.string() + " set aside");
            // Moved out of the way, so the next read doesn't stumble over the same file.
            engine::SetAside(file);
            return std::nullopt;
        }
        return copy;
    }
};

// The switch has no default, which lets a compiler warn when a new enumerator lacks a case. A
// value outside the enum gives "Unknown".
const char* SignInStatusName(SignInStatus status) {
    switch (status) {
        case SignInStatus::Success: return "Success";
        case SignInStatus::InternalError: return "InternalError";
        case SignInStatus::NetworkError: return "NetworkError";
        case SignInStatus::DeveloperError: return "DeveloperError";
        case SignInStatus::SignInRequired: return "SignInRequired";
        case SignInStatus::Cancelled: return "Cancelled";
        case SignInStatus::AlreadyInProgress: return "AlreadyInProgress";
        case SignInStatus::Failed: return "Failed";
        case SignInStatus::NotInitialized: return "NotInitialized";
    }
    return "Unknown";
}

const char* SavedGameStatusName(SavedGameStatus status) {
    switch (status) {
        case SavedGameStatus::Success: return "Success";
        case SavedGameStatus::TimeoutError: return "TimeoutError";
        case SavedGameStatus::InternalError: return "InternalError";
        case SavedGameStatus::AuthenticationError: return "AuthenticationError";
        case SavedGameStatus::BadInputError: return "BadInputError";
    }
    return "Unknown";
}

// Copies byte for byte with no change of encoding; embedded zeros survive in both directions.
Bytes TextToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
std::string BytesToText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// device_ is drawn anew for each instance: 6 random bytes, so 12 hex digits. It goes into conflict
// file names, so two instances that commit in the same millisecond still write different files.
DesktopGamesService::DesktopGamesService(ServiceQueue& queue, fs::path dataFolder, DesktopGamesServiceConfig config)
    : channel_(queue),
      root_(std::move(dataFolder) / "games_service"),
      config_(std::move(config)),
      device_(RandomHex(6)) {}

// SignIn answers NotInitialized until this has set activated_, which an unsupported configuration
// prevents. A failed load isn't an error here, as it simply leaves the player signed out.
void DesktopGamesService::Activate() {
    if (!config_.supported) return;
    activated_ = true;
    LoadProfile();
}

// Replaces the state in memory with that of the file. False means there was no usable profile.
bool DesktopGamesService::LoadProfile() {
    const fs::path file = root_ / "profile.json";
    auto text = engine::ReadFile(file);
    // Cleared before the file is judged, so a missing or damaged profile leaves nobody signed in
    // and no old scopes behind.
    signedIn_ = false;
    profileId_.clear();
    scopes_.clear();
    if (!text) return false;
    json j = ReadJson(*text);
    const bool shaped = j.is_object() && j.contains("id") && j["id"].is_string() && j.contains("signedIn") &&
                        j["signedIn"].is_boolean();
    // The id becomes a folder name in SavedGameFolder, so one of the wrong form is rejected along
    // with the file.
    if (!shaped || !IsSafeName(j["id"].get<std::string>())) {
        engine::Debug::LogWarning("games service: profile " + file.string() +
                                  " is damaged or its id has the wrong form; set aside");
        engine::SetAside(file);
        return false;
    }
    profileId_ = j["id"].get<std::string>();
    signedIn_ = j["signedIn"].get<bool>();
    if (j.contains("scopes") && j["scopes"].is_array()) {
        // Entries that aren't strings are skipped without rejecting the profile.
        for (const json& s : j["scopes"])
            if (s.is_string()) scopes_.push_back(s.get<std::string>());
    }
    return true;
}

bool DesktopGamesService::WriteProfile() {
    if (!EnsurePrivateFolder(root_)) return false;
    json j;
    j["id"] = profileId_;
    j["signedIn"] = signedIn_;
    j["scopes"] = scopes_;
    return engine::WriteFileAtomic(root_ / "profile.json", j.dump(2), true);
}

// Each path answers exactly once, through the posted callback. Only interactive mode may change
// the profile; silent mode reports what the file already says.
void DesktopGamesService::SignIn(SignInMode mode, SignInCallback done) {
    auto answer = [this, done = std::move(done)](SignInStatus status) {
        channel_.Post([done, status] {
            if (done) done(status);
        });
    };
    if (!activated_) return answer(SignInStatus::NotInitialized);
    // Another process may have signed in or out since: the profile file is the truth.
    LoadProfile();
    if (signedIn_) return answer(SignInStatus::Success);
    if (mode == SignInMode::Silent) return answer(SignInStatus::SignInRequired);
    if (!config_.acceptSignIn) return answer(SignInStatus::Cancelled);
    // A known player keeps the stored id. The configured one serves only when no profile has been
    // loaded or created.
    const std::string id = profileId_.empty() ? config_.profileId : profileId_;
    if (!IsSafeName(id)) {
        engine::Debug::LogWarning("games service: profile id has the wrong form; sign-in refused");
        return answer(SignInStatus::DeveloperError);
    }
    profileId_ = id;
    signedIn_ = true;
    if (!WriteProfile()) {
        // Memory must not claim a sign-in that the file doesn't hold.
        signedIn_ = false;
        return answer(SignInStatus::InternalError);
    }
    engine::Debug::Log("games service: signed in as " + profileId_);
    answer(SignInStatus::Success);
}

// Forgetting the open games makes metadata from before the sign-out useless: CheckOpen refuses it
// even after a new sign-in. The id and scopes stay in the profile for next time.
void DesktopGamesService::SignOut() {
    if (!signedIn_) return;
    signedIn_ = false;
    open_.clear();
    if (WriteProfile()) engine::Debug::Log("games service: signed out");
}

// Granted scopes outlive a sign-out, so the sign-in state has to be checked as well.
bool DesktopGamesService::HasPermission(const std::string& scope) const {
    return signedIn_ && std::find(scopes_.begin(), scopes_.end(), scope) != scopes_.end();
}

// A scope already held succeeds without a write, which also keeps duplicates out of the list.
void DesktopGamesService::RequestPermission(const std::string& scope, SignInCallback done) {
    SignInStatus status = SignInStatus::Success;
    if (!signedIn_) {
        status = SignInStatus::SignInRequired;
    } else if (!HasPermission(scope)) {
        if (!config_.grantPermissions) {
            status = SignInStatus::Cancelled;
        } else {
            scopes_.push_back(scope);
            if (!WriteProfile()) {
                // Takes the scope back out, so that HasPermission doesn't grant what was never
                // saved.
                scopes_.pop_back();
                status = SignInStatus::InternalError;
            }
        }
    }
    channel_.Post([done = std::move(done), status] {
        if (done) done(status);
    });
}

// Both names become path components, so both must pass IsSafeName. An empty path means there is no
// folder to use.
fs::path DesktopGamesService::SavedGameFolder(const std::string& name) const {
    if (!signedIn_ || !IsSafeName(name) || !IsSafeName(profileId_)) return {};
    return root_ / profileId_ / "saved_games" / name;
}

// Creates the game if it doesn't exist, and settles conflicts left by earlier commits. Everything
// from reading the copies to removing the losers happens under one lock.
void DesktopGamesService::OpenSavedGame(const std::string& name, DataSource /*source*/, ConflictStrategy strategy,
                                        OpenCallback done) {
    SavedGameMetadata meta;
    meta.name = name;
    // Can be called once only, since it moves done away. It copies meta at the time of the call,
    // so the fields must be filled in before the success answer.
    auto answer = [&](SavedGameStatus status) {
        channel_.Post([done = std::move(done), status, meta] {
            if (done) done(status, meta);
        });
    };
    if (!signedIn_) return answer(SavedGameStatus::AuthenticationError);
    if (!IsSafeName(name)) {
        engine::Debug::LogWarning("games service: saved-game name refused (only A-Z a-z 0-9 _ -, 1 to 64)");
        return answer(SavedGameStatus::BadInputError);
    }
    const fs::path folder = SavedGameFolder(name);
    if (!EnsurePrivateFolder(folder)) return answer(SavedGameStatus::InternalError);
    // The lock file sits beside the game folders, not inside one, so deleting a game doesn't
    // remove it. All games of a profile share it.
    FileLock lock(folder.parent_path() / ".lock");
    if (!lock.locked()) return answer(SavedGameStatus::InternalError);

    std::vector<Copy> copies;
    if (auto head = Copy::Read(folder / "head.json")) copies.push_back(std::move(*head));
    std::vector<fs::path> conflictFiles;
    std::error_code ec;
    // If listing fails, ec takes the error and the loop sees no entries, instead of an exception
    // being thrown.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.starts_with("conflict-") && file.ends_with(".json")) conflictFiles.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the choice among equal copies repeatable.
    std::sort(conflictFiles.begin(), conflictFiles.end());
    for (const fs::path& file : conflictFiles)
        if (auto copy = Copy::Read(file)) copies.push_back(std::move(*copy));

    // Stays at its defaults for a new game, which is then stored as a head without data.
    Copy winner;
    if (!copies.empty()) {
        // The head comes first, so among equals the copy already in place stays.
        winner = copies.front();
        for (const Copy& c : copies) {
            // Strict comparisons, so a later copy has to beat the current winner and not just
            // match it. Under LongestPlaytime, 1200 s beats 900 s.
            const bool better = strategy == ConflictStrategy::LongestPlaytime
                                    ? (c.playedSeconds > winner.playedSeconds ||
                                       (c.playedSeconds == winner.playedSeconds && c.modifiedMs > winner.modifiedMs))
                                    : c.modifiedMs > winner.modifiedMs;
            if (better) winner = c;
        }
    }
    const bool needsWrite = copies.size() != 1;  // a new saved game, or a conflict to settle
    if (needsWrite) {
        uint64_t top = 0;
        for (const Copy& c : copies) top = std::max(top, c.revision);
        if (copies.size() > 1) {
            engine::Debug::Log("games service: saved game \"" + name + "\" had " + std::to_string(copies.size()) +
                               " copies; kept the one with " + std::to_string(winner.playedSeconds) + " s of play");
        }
        // One above all copies: a head at 5 and a conflict at 4 give 6. Metadata opened at either
        // old revision then no longer matches the head.
        winner.revision = top + 1;
        if (winner.modifiedMs == 0) winner.modifiedMs = NowUnixMs();
        // The merged head is written before the conflict files go. If the write fails or the
        // process stops between the two, those files are still there for the next open.
        if (!engine::WriteFileAtomic(folder / "head.json", winner.ToJson().dump(), true))
            return answer(SavedGameStatus::InternalError);
        for (const Copy& c : copies)
            if (c.file.filename() != "head.json") fs::remove(c.file, ec);
    }
    meta.description = winner.description;
    meta.playedSeconds = winner.playedSeconds;
    meta.modifiedUnixMs = winner.modifiedMs;
    meta.revision = winner.revision;
    meta.isOpen = true;
    // CheckOpen compares later calls against this revision. Opening the same game again replaces
    // it.
    open_[name] = winner.revision;
    answer(SavedGameStatus::Success);
}

// Gate for read, commit and delete. The metadata must be marked open and carry the revision
// recorded last: if a game was opened at 5 and then again at 6, the metadata from the first open
// is refused.
SavedGameStatus DesktopGamesService::CheckOpen(const SavedGameMetadata& game) const {
    if (!signedIn_) return SavedGameStatus::AuthenticationError;
    auto it = open_.find(game.name);
    if (!game.isOpen || it == open_.end() || it->second != game.revision) return SavedGameStatus::BadInputError;
    return SavedGameStatus::Success;
}

// Leaves the game open, so a commit can follow with the same metadata. Success with empty bytes
// means a game that has no data yet.
void DesktopGamesService::ReadSavedGame(const SavedGameMetadata& game, ReadCallback done) {
    SavedGameStatus status = CheckOpen(game);
    std::optional<Bytes> bytes;
    if (status == SavedGameStatus::Success) {
        const fs::path folder = SavedGameFolder(game.name);
        FileLock lock(folder.parent_path() / ".lock");
        auto head = Copy::Read(folder / "head.json");
        if (!head) {
            status = SavedGameStatus::InternalError;
        } else {
            bytes = std::move(head->data);
        }
    }
    channel_.Post([done = std::move(done), status, bytes = std::move(bytes)] {
        if (done) done(status, bytes);
    });
}

// Writes either the next head or a conflict copy; both count as success for the caller. The game
// is closed afterwards, so another commit needs a new open.
void DesktopGamesService::CommitSavedGame(const SavedGameMetadata& game, const SavedGameUpdate& update, Bytes bytes,
                                          CommitCallback done) {
    SavedGameStatus status = CheckOpen(game);
    SavedGameMetadata meta = game;
    if (status == SavedGameStatus::Success) {
        const fs::path folder = SavedGameFolder(game.name);
        FileLock lock(folder.parent_path() / ".lock");
        auto head = Copy::Read(folder / "head.json");
        Copy copy;
        // Fields that the update leaves out keep the values from when the game was opened.
        copy.playedSeconds = update.playedSeconds.value_or(game.playedSeconds);
        copy.description = update.description.value_or(game.description);
        copy.modifiedMs = std::max(NowUnixMs(), head ? head->modifiedMs + 1 : int64_t(0));
        copy.data = std::move(bytes);
        bool written;
        // An unchanged revision proves that nobody replaced the head since the open. Opened at 4
        // with the head still at 4, the commit writes 5; with the head at 5 or unreadable, it goes
        // to a conflict file that keeps 4.
        if (head && head->revision == game.revision) {
            copy.revision = game.revision + 1;
            written = engine::WriteFileAtomic(folder / "head.json", copy.ToJson().dump(), true);
        } else {
            // Another device wrote since this copy was opened: keep both until the next open.
            copy.revision = game.revision;
            // OpenSavedGame finds conflict copies by this prefix and suffix, so the two places
            // must change together.
            const std::string file = "conflict-" + std::to_string(copy.modifiedMs) + "-" + device_ + ".json";
            written = engine::WriteFileAtomic(folder / file, copy.ToJson().dump(), true);
            engine::Debug::Log("games service: saved game \"" + game.name +
                               "\" changed on another device; "
                               "both copies kept until it is opened again");
        }
        if (!written) {
            status = SavedGameStatus::InternalError;
        } else {
            meta.playedSeconds = copy.playedSeconds;
            meta.description = copy.description;
            meta.modifiedUnixMs = copy.modifiedMs;
            meta.revision = copy.revision;
        }
        // Closed even when writing failed, in which case the other fields of meta still describe
        // the opened state.
        meta.isOpen = false;
        open_.erase(game.name);
    }
    channel_.Post([done = std::move(done), status, meta] {
        if (done) done(status, meta);
    });
}

// Removes the whole folder, conflict copies included. The game must have been opened first, and it
// counts as closed afterwards even if the removal failed.
void DesktopGamesService::DeleteSavedGame(const SavedGameMetadata& game, DeleteCallback done) {
    SavedGameStatus status = CheckOpen(game);
    if (status == SavedGameStatus::Success) {
        const fs::path folder = SavedGameFolder(game.name);
        FileLock lock(folder.parent_path() / ".lock");
        std::error_code ec;
        // A folder that is already gone isn't an error for remove_all, so that case still reports
        // success.
        fs::remove_all(folder, ec);
        if (ec) {
            engine::Debug::LogWarning("games service: cannot delete saved game \"" + game.name + "\": " + ec.message());
            status = SavedGameStatus::InternalError;
        }
        open_.erase(game.name);
    }
    channel_.Post([done = std::move(done), status] {
        if (done) done(status);
    });
}

}  // namespace services
