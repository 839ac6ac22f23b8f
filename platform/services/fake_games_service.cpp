/*
 * Each request call writes a log line and puts its callback at the back of a deque for that kind
 * of request. The matching Answer method takes the front entry off and posts it to channel_, so
 * the callback runs only when the ServiceQueue is pumped. The kinds wait separately, so a test can
 * answer an open before an earlier sign-in.
 */
#include "platform/services/fake_games_service.h"

namespace services {

FakeGamesService::FakeGamesService(ServiceQueue& queue) : channel_(queue) {}

void FakeGamesService::Activate() { log_.Record("Activate"); }

void FakeGamesService::SignIn(SignInMode mode, SignInCallback done) {
    log_.Record(mode == SignInMode::Silent ? "SignIn silent" : "SignIn interactive");
    signIns_.push_back(std::move(done));
}

void FakeGamesService::SignOut() {
    log_.Record("SignOut");
    // Takes effect at once, without a pump. The granted scopes stay in the set, but HasPermission
    // also checks signedIn, so they count again after the next successful sign-in.
    signedIn = false;
}

void FakeGamesService::RequestPermission(const std::string& scope, SignInCallback done) {
    log_.Record("RequestPermission " + scope);
    permissions_.emplace_back(scope, std::move(done));
}

void FakeGamesService::OpenSavedGame(const std::string& name, DataSource source, ConflictStrategy strategy,
                                     OpenCallback done) {
    log_.Record("Open " + name + (source == DataSource::CacheOrNetwork ? " cache-or-network" : " network") +
                (strategy == ConflictStrategy::LongestPlaytime ? " longest-playtime" : " most-recent"));
    opens_.emplace_back(name, std::move(done));
}

void FakeGamesService::ReadSavedGame(const SavedGameMetadata& game, ReadCallback done) {
    log_.Record("Read " + game.name);
    reads_.push_back(std::move(done));
}

void FakeGamesService::CommitSavedGame(const SavedGameMetadata& game, const SavedGameUpdate& update, Bytes bytes,
                                       CommitCallback done) {
    log_.Record("Commit " + game.name + " " + std::to_string(bytes.size()) + " bytes");
    // Stored when the request is made, so commits() lists it even if the answer is later a
    // failure. The size has to be logged before this, because the move empties bytes.
    committed_.push_back({game, update, std::move(bytes)});
    commits_.emplace_back(game, std::move(done));
}

void FakeGamesService::DeleteSavedGame(const SavedGameMetadata& game, DeleteCallback done) {
    log_.Record("Delete " + game.name);
    deletes_.push_back(std::move(done));
}

bool FakeGamesService::AnswerSignIn(SignInStatus status) {
    if (signIns_.empty()) return false;
    auto done = std::move(signIns_.front());
    signIns_.pop_front();
    channel_.Post([this, done = std::move(done), status] {
        // The flag changes in the pump, before the callback runs, so the callback already sees
        // IsSignedIn() as true. Any other status leaves the flag as it was.
        if (status == SignInStatus::Success) signedIn = true;
        if (done) done(status);
    });
    return true;
}

bool FakeGamesService::AnswerPermission(SignInStatus status) {
    if (permissions_.empty()) return false;
    auto [scope, done] = std::move(permissions_.front());
    permissions_.pop_front();
    channel_.Post([this, scope = std::move(scope), done = std::move(done), status] {
        if (status == SignInStatus::Success) granted.insert(scope);
        if (done) done(status);
    });
    return true;
}

bool FakeGamesService::AnswerOpen(SavedGameStatus status, SavedGameMetadata game) {
    if (opens_.empty()) return false;
    auto [name, done] = std::move(opens_.front());
    opens_.pop_front();
    // A name set by the test wins; otherwise the requested one is filled in. isOpen is then
    // overwritten from the status, whatever the test passed.
    if (game.name.empty()) game.name = name;
    game.isOpen = status == SavedGameStatus::Success;
    channel_.Post([done = std::move(done), status, game] {
        if (done) done(status, game);
    });
    return true;
}

bool FakeGamesService::AnswerRead(SavedGameStatus status, std::optional<Bytes> bytes) {
    if (reads_.empty()) return false;
    auto done = std::move(reads_.front());
    reads_.pop_front();
    channel_.Post([done = std::move(done), status, bytes = std::move(bytes)] {
        if (done) done(status, bytes);
    });
    return true;
}

bool FakeGamesService::AnswerCommit(SavedGameStatus status) {
    if (commits_.empty()) return false;
    SavedGameMetadata game = std::move(commits_.front().first);
    CommitCallback done = std::move(commits_.front().second);
    commits_.pop_front();
    // A failed commit also reports the game as closed. The rest of the metadata is what the caller
    // passed in; the update is not merged into it.
    game.isOpen = false;
    channel_.Post([done = std::move(done), status, game] {
        if (done) done(status, game);
    });
    return true;
}

bool FakeGamesService::AnswerDelete(SavedGameStatus status) {
    if (deletes_.empty()) return false;
    auto done = std::move(deletes_.front());
    deletes_.pop_front();
    channel_.Post([done = std::move(done), status] {
        // DeleteSavedGame may be called without a callback, and calling an empty std::function
        // would throw.
        if (done) done(status);
    });
    return true;
}

}  // namespace services
