/*
 * Checks sign-in, permissions and saved games with a desktop service that keeps its state in
 * files, and then with a fake that records calls. Device wraps one service with its own queue, and
 * two Devices over one folder act as a restart or as two machines sharing a cloud copy. A saved
 * game goes through open, read and commit, where the metadata from the open is the handle for the
 * other two. Opening needs a successful sign-in first, and answers reach their callbacks when the
 * queue is pumped.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/services/desktop_games_service.h"
#include "platform/services/fake_games_service.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace services;

// Drives one desktop "device" synchronously: each call pumps until its answer came.
struct Device {
    ServiceQueue queue;
    DesktopGamesService service;
    Device(const std::filesystem::path& folder, DesktopGamesServiceConfig config = {})
        : service(queue, folder, std::move(config)) {
        service.Activate();
    }
    SignInStatus SignIn(SignInMode mode) {
        std::optional<SignInStatus> got;
        // The callback writes to a local by reference, so it must run before this function
        // returns, and one pump has to be enough.
        service.SignIn(mode, [&](SignInStatus s) { got = s; });
        EXPECT_FALSE(got) << "answers must wait for the pump";
        queue.Pump(0.0f);
        return got.value_or(SignInStatus::Failed);
    }
    std::pair<SavedGameStatus, SavedGameMetadata> Open(const std::string& name) {
        // Starts as an error, so a callback that never runs cannot look like Success.
        std::pair<SavedGameStatus, SavedGameMetadata> got{SavedGameStatus::InternalError, {}};
        service.OpenSavedGame(name, DataSource::CacheOrNetwork, ConflictStrategy::LongestPlaytime,
                              [&](SavedGameStatus s, const SavedGameMetadata& m) {
                                  got = {s, m};
                              });
        queue.Pump(0.0f);
        return got;
    }
    // The status and the optional say different things: Success with nullopt means nothing was
    // ever committed, while Success with empty Bytes means that an empty save was.
    std::pair<SavedGameStatus, std::optional<Bytes>> Read(const SavedGameMetadata& game) {
        std::pair<SavedGameStatus, std::optional<Bytes>> got{SavedGameStatus::InternalError, std::nullopt};
        service.ReadSavedGame(game, [&](SavedGameStatus s, const std::optional<Bytes>& b) { got = {s, b}; });
        queue.Pump(0.0f);
        return got;
    }
    // played may be nullopt, which commits without giving a play time. The metadata must come from
    // an open that has not been committed yet, or the answer is BadInputError.
    SavedGameStatus Commit(const SavedGameMetadata& game, const std::string& text, std::optional<double> played) {
        SavedGameStatus got = SavedGameStatus::InternalError;
        SavedGameUpdate update;
        update.playedSeconds = played;
        service.CommitSavedGame(game, update, TextToBytes(text),
                                [&](SavedGameStatus s, const SavedGameMetadata&) { got = s; });
        queue.Pump(0.0f);
        return got;
    }
};

TEST(DesktopGamesService, SilentSignInNeedsAnEarlierInteractiveOneAndSurvivesARestart) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    {
        Device first(dir.path());
        EXPECT_EQ(first.SignIn(SignInMode::Silent), SignInStatus::SignInRequired);
        EXPECT_FALSE(first.service.IsSignedIn());
        EXPECT_EQ(first.SignIn(SignInMode::Interactive), SignInStatus::Success);
        EXPECT_EQ(first.service.PlayerId(), "player");
    }
    struct stat info {};
    ASSERT_EQ(::stat((dir / "games_service/profile.json").c_str(), &info), 0);
    // The mask keeps just the permission bits, and 0600 means that the owner alone may read and
    // write the profile.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A new Device over the same folder can know of the earlier sign-in only from the profile on
    // disk.
    Device again(dir.path());
    EXPECT_EQ(again.SignIn(SignInMode::Silent), SignInStatus::Success);
    again.service.SignOut();
    // The sign-out must be on disk at once, because again still exists when this Device signs in.
    Device afterSignOut(dir.path());
    EXPECT_EQ(afterSignOut.SignIn(SignInMode::Silent), SignInStatus::SignInRequired);
}

TEST(DesktopGamesService, DeclinedPromptsAnswerCancelled) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    DesktopGamesServiceConfig no;
    no.acceptSignIn = false;
    no.grantPermissions = false;
    Device device(dir.path(), no);
    EXPECT_EQ(device.SignIn(SignInMode::Interactive), SignInStatus::Cancelled);

    // A Device that accepts prompts signs in first and leaves a signed-in profile. stingy can then
    // sign in silently even though it declines prompts, so the refusal under test is that of the
    // permission alone.
    Device yes(dir.path());
    ASSERT_EQ(yes.SignIn(SignInMode::Interactive), SignInStatus::Success);
    Device stingy(dir.path(), no);
    ASSERT_EQ(stingy.SignIn(SignInMode::Silent), SignInStatus::Success);
    std::optional<SignInStatus> got;
    stingy.service.RequestPermission("appdata", [&](SignInStatus s) { got = s; });
    stingy.queue.Pump(0.0f);
    EXPECT_EQ(got, SignInStatus::Cancelled);
    EXPECT_FALSE(stingy.service.HasPermission("appdata"));
}

TEST(DesktopGamesService, PermissionIsKeptInTheProfile) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    {
        Device device(dir.path());
        ASSERT_EQ(device.SignIn(SignInMode::Interactive), SignInStatus::Success);
        EXPECT_FALSE(device.service.HasPermission("appdata"));
        std::optional<SignInStatus> got;
        device.service.RequestPermission("appdata", [&](SignInStatus s) { got = s; });
        device.queue.Pump(0.0f);
        EXPECT_EQ(got, SignInStatus::Success);
    }
    Device later(dir.path());
    ASSERT_EQ(later.SignIn(SignInMode::Silent), SignInStatus::Success);
    // The grant is held per scope: appdata survives the restart, and other was never granted.
    EXPECT_TRUE(later.service.HasPermission("appdata"));
    EXPECT_FALSE(later.service.HasPermission("other"));
}

TEST(DesktopGamesService, SavedGameRoundTripsBytesAndTellsNoDataFromEmpty) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    Device device(dir.path());
    ASSERT_EQ(device.SignIn(SignInMode::Interactive), SignInStatus::Success);

    auto [status, game] = device.Open("cloud_data");
    ASSERT_EQ(status, SavedGameStatus::Success);
    EXPECT_TRUE(game.isOpen);
    auto [readStatus, nothing] = device.Read(game);
    EXPECT_EQ(readStatus, SavedGameStatus::Success);
    EXPECT_FALSE(nothing.has_value());  // never committed: no bytes at all

    // An empty commit must leave a copy behind, so that the next read gives zero bytes and not
    // nullopt.
    EXPECT_EQ(device.Commit(game, "", std::nullopt), SavedGameStatus::Success);
    auto [s2, reopened] = device.Open("cloud_data");
    auto [r2, empty] = device.Read(reopened);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());

    // Non-ASCII bytes, a line break and a NUL must all survive. The NUL is appended as a char
    // because a string literal converted to std::string ends at its first NUL.
    const std::string text = std::string("c2F2ZQ==\xC3\xA9\n") + '\0' + "tail";
    EXPECT_EQ(device.Commit(reopened, text, 12.5), SavedGameStatus::Success);
    auto [s3, third] = device.Open("cloud_data");
    EXPECT_DOUBLE_EQ(third.playedSeconds, 12.5);
    auto [r3, bytes] = device.Read(third);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(BytesToText(*bytes), text);

    // A commit closes the saved game: committing the same copy again is refused.
    EXPECT_EQ(device.Commit(reopened, "stale", std::nullopt), SavedGameStatus::BadInputError);
}

TEST(DesktopGamesService, RefusesRequestsWhenSignedOutAndNamesThatCouldLeaveTheFolder) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    Device device(dir.path());
    EXPECT_EQ(device.Open("cloud_data").first, SavedGameStatus::AuthenticationError);
    ASSERT_EQ(device.SignIn(SignInMode::Interactive), SignInStatus::Success);
    // A saved game has a folder on disk, so separators, dots, blanks, an empty name and an
    // overlong one are refused, while the underscore in cloud_data is allowed.
    for (const char* name : {"../escape", "a/b", "..", ".", "", "name with space", "x.json",
                             "0123456789012345678901234567890123456789012345678901234567890123456789"}) {
        EXPECT_EQ(device.Open(name).first, SavedGameStatus::BadInputError) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "games_service/escape"));
    EXPECT_EQ(device.Open("cloud_data").first, SavedGameStatus::Success);
}

TEST(DesktopGamesService, AProfileWithABadIdIsSetAsideNotUsed) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir / "games_service");
    // The file is valid JSON and claims to be signed in, so only the check on the form of the id
    // can reject it. Used in a path, this id would lead out of the folder.
    ASSERT_TRUE(engine::WriteFileAtomic(dir / "games_service/profile.json",
                                        R"({"id": "../../etc", "signedIn": true, "scopes": []})"));
    Device device(dir.path());
    EXPECT_EQ(device.SignIn(SignInMode::Silent), SignInStatus::SignInRequired);
    EXPECT_TRUE(log.Contains("id has the wrong form"));
    // The bad profile is renamed and not deleted, which frees its name for the one that the
    // interactive sign-in makes.
    EXPECT_TRUE(std::filesystem::exists(dir / "games_service/profile.json.bad-1"));
    EXPECT_EQ(device.SignIn(SignInMode::Interactive), SignInStatus::Success);
    EXPECT_EQ(device.service.PlayerId(), "player");
}

// Two devices open the same copy and both write: the next open keeps the longer play time,
// whichever wrote last.
struct ConflictCase {
    double firstPlayed, secondPlayed;
    const char* winner;
};
class SavedGameConflict : public testing::TestWithParam<ConflictCase> {};

TEST_P(SavedGameConflict, ResolvesToTheLongerPlayTime) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    Device phone(dir.path());
    Device tablet(dir.path());
    ASSERT_EQ(phone.SignIn(SignInMode::Interactive), SignInStatus::Success);
    // Silent is enough here because the phone's interactive sign-in is already in the shared
    // profile.
    ASSERT_EQ(tablet.SignIn(SignInMode::Silent), SignInStatus::Success);
    // Both open before either commits, so the two commits start from the same state. The second
    // one still succeeds, and the conflict is settled at the next open.
    auto [s1, onPhone] = phone.Open("cloud_data");
    auto [s2, onTablet] = tablet.Open("cloud_data");
    ASSERT_EQ(s1, SavedGameStatus::Success);
    ASSERT_EQ(s2, SavedGameStatus::Success);
    ASSERT_EQ(phone.Commit(onPhone, "first", GetParam().firstPlayed), SavedGameStatus::Success);
    ASSERT_EQ(tablet.Commit(onTablet, "second", GetParam().secondPlayed), SavedGameStatus::Success);

    // The phone's open settles the conflict, and the tablet must then find the same result. With
    // play times 300 and 100 the winner is "first", although "second" was written last.
    for (Device* reader : {&phone, &tablet}) {
        auto [s, game] = reader->Open("cloud_data");
        ASSERT_EQ(s, SavedGameStatus::Success);
        auto [r, bytes] = reader->Read(game);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(BytesToText(*bytes), GetParam().winner);
        EXPECT_DOUBLE_EQ(game.playedSeconds, std::max(GetParam().firstPlayed, GetParam().secondPlayed));
    }
    int copies = 0;
    for (const auto& e : std::filesystem::directory_iterator(phone.service.SavedGameFolder("cloud_data"))) {
        (void)e;
        ++copies;
    }
    EXPECT_EQ(copies, 1);  // the losing copy is gone once settled
}

// Both orders are needed: a rule that the last writer wins would pass the second case alone, and
// one that the first writer wins would pass the first alone.
INSTANTIATE_TEST_SUITE_P(GamesService, SavedGameConflict,
                         testing::Values(ConflictCase{300.0, 100.0, "first"}, ConflictCase{100.0, 300.0, "second"}));

TEST(DesktopGamesService, ADamagedCopyIsSetAsideAndReportedAsAnError) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    Device device(dir.path());
    ASSERT_EQ(device.SignIn(SignInMode::Interactive), SignInStatus::Success);
    auto [s, game] = device.Open("cloud_data");
    ASSERT_EQ(device.Commit(game, "precious", 5.0), SavedGameStatus::Success);
    auto [s2, open] = device.Open("cloud_data");
    const auto head = device.service.SavedGameFolder("cloud_data") / "head.json";
    // The damage comes after the open, so the read is what meets it. The closing brace is missing,
    // which makes the text impossible to parse.
    ASSERT_TRUE(engine::WriteFileAtomic(head, "{\"revision\": 2, \"data\": 7"));
    auto [r, bytes] = device.Read(open);
    EXPECT_EQ(r, SavedGameStatus::InternalError);
    EXPECT_TRUE(log.Contains("damaged saved-game copy"));
    auto kept = engine::ReadFile(head.string() + ".bad-1");
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, "{\"revision\": 2, \"data\": 7");
}

TEST(FakeGamesService, RecordsCallsAndAnswersOldestFirstThroughThePump) {
    ServiceQueue queue;
    FakeGamesService fake(queue);
    std::vector<int> order;
    fake.SignIn(SignInMode::Silent, [&](SignInStatus s) { order.push_back(int(s)); });
    fake.SignIn(SignInMode::Interactive, [&](SignInStatus s) { order.push_back(10 + int(s)); });
    // Answers go to the oldest waiting request: the silent one gets Cancelled and the interactive
    // one Success. The third call finds none left and returns false.
    EXPECT_TRUE(fake.AnswerSignIn(SignInStatus::Cancelled));
    EXPECT_TRUE(fake.AnswerSignIn(SignInStatus::Success));
    EXPECT_FALSE(fake.AnswerSignIn(SignInStatus::Success));
    EXPECT_TRUE(order.empty());
    queue.Pump(0.0f);
    // Cancelled is 5 and Success is 0, so the silent callback pushes 5 and the interactive one 10
    // + 0 = 10.
    EXPECT_EQ(order, (std::vector<int>{5, 10}));
    EXPECT_TRUE(fake.IsSignedIn());

    std::optional<SavedGameStatus> opened;
    fake.OpenSavedGame("cloud_data", DataSource::CacheOrNetwork, ConflictStrategy::LongestPlaytime,
                       [&](SavedGameStatus s, const SavedGameMetadata& m) {
                           opened = s;
                           EXPECT_EQ(m.name, "cloud_data");
                       });
    // Even on a failure the callback gets metadata that carries the requested name.
    fake.AnswerOpen(SavedGameStatus::TimeoutError);
    queue.Pump(0.0f);
    EXPECT_EQ(opened, SavedGameStatus::TimeoutError);
    EXPECT_STREQ(SavedGameStatusName(*opened), "TimeoutError");
    EXPECT_EQ(fake.log().calls(), (std::vector<std::string>{"SignIn silent", "SignIn interactive",
                                                            "Open cloud_data cache-or-network longest-playtime"}));
}

}  // namespace
