#pragma once
// A scripted games service for tests. Every call is recorded; requests wait until the test
// answers them (oldest first), and the answer then arrives in the next pump. Sign-in state and
// granted permissions are plain fields the test sets or the answers change.

#include <deque>
#include <set>

#include "platform/services/call_log.h"
#include "platform/services/games_service.h"
#include "platform/services/service_queue.h"

namespace services {

class FakeGamesService : public GamesServiceClient {
public:
    explicit FakeGamesService(ServiceQueue& queue);

    bool IsSupported() const override { return supported; }
    void Activate() override;
    void SignIn(SignInMode mode, SignInCallback done) override;
    void SignOut() override;
    bool IsSignedIn() const override { return signedIn; }
    std::string PlayerId() const override { return signedIn ? "fake-player" : ""; }
    bool HasPermission(const std::string& scope) const override { return signedIn && granted.count(scope) > 0; }
    void RequestPermission(const std::string& scope, SignInCallback done) override;
    void OpenSavedGame(const std::string& name, DataSource source, ConflictStrategy strategy,
                       OpenCallback done) override;
    void ReadSavedGame(const SavedGameMetadata& game, ReadCallback done) override;
    void CommitSavedGame(const SavedGameMetadata& game, const SavedGameUpdate& update, Bytes bytes,
                         CommitCallback done) override;
    void DeleteSavedGame(const SavedGameMetadata& game, DeleteCallback done = {}) override;

    // Answers the oldest waiting request of that kind; false when none waits. A successful
    // sign-in sets `signedIn`, a successful permission answer grants the scope.
    bool AnswerSignIn(SignInStatus status);
    bool AnswerPermission(SignInStatus status);
    bool AnswerOpen(SavedGameStatus status, SavedGameMetadata game = {});
    bool AnswerRead(SavedGameStatus status, std::optional<Bytes> bytes);
    bool AnswerCommit(SavedGameStatus status);
    bool AnswerDelete(SavedGameStatus status);

    size_t waitingSignIns() const { return signIns_.size(); }
    size_t waitingOpens() const { return opens_.size(); }
    size_t waitingReads() const { return reads_.size(); }
    size_t waitingCommits() const { return commits_.size(); }

    // The bytes and update of the commits answered or waiting, oldest first.
    struct Commit {
        SavedGameMetadata game;
        SavedGameUpdate update;
        Bytes bytes;
    };
    const std::vector<Commit>& commits() const { return committed_; }

    CallLog& log() { return log_; }

    bool supported = true;
    bool signedIn = false;
    std::set<std::string> granted;

private:
    ServiceChannel channel_;
    CallLog log_;
    std::deque<SignInCallback> signIns_;
    std::deque<std::pair<std::string, SignInCallback>> permissions_;
    std::deque<std::pair<std::string, OpenCallback>> opens_;
    std::deque<ReadCallback> reads_;
    std::deque<std::pair<SavedGameMetadata, CommitCallback>> commits_;
    std::deque<DeleteCallback> deletes_;
    std::vector<Commit> committed_;
};

}  // namespace services
