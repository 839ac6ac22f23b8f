#pragma once
// The games service on a desktop. The player's profile lives in
// "<data>/games_service/profile.json": an id (1 to 64 of A-Z a-z 0-9 _ -), whether the player is
// signed in, and the permissions granted. Each saved game is a folder
// "<data>/games_service/<id>/saved_games/<name>/" holding "head.json" (the current copy) and,
// after two devices wrote from the same starting point, "conflict-*.json" copies. Opening the
// saved game settles such a conflict with the caller's strategy, keeping one copy. Every file is
// written atomically with mode 0600, and a lock file makes two processes take turns, so two game
// processes sharing the folder behave like two devices on one account.
//
// The interactive sign-in stands for the service's prompt: the configured answer is what the
// player chose there. A profile file with an id of the wrong form is set aside, never used.

#include <filesystem>
#include <map>

#include "platform/services/games_service.h"
#include "platform/services/service_queue.h"

namespace services {

struct DesktopGamesServiceConfig {
    std::string profileId = "player";  // the id a first interactive sign-in creates
    bool acceptSignIn = true;          // the player's answer to the sign-in prompt
    bool grantPermissions = true;      // the player's answer to a permission request
    bool supported = true;
};

class DesktopGamesService : public GamesServiceClient {
public:
    DesktopGamesService(ServiceQueue& queue, std::filesystem::path dataFolder, DesktopGamesServiceConfig config = {});

    bool IsSupported() const override { return config_.supported; }
    void Activate() override;
    void SignIn(SignInMode mode, SignInCallback done) override;
    void SignOut() override;
    bool IsSignedIn() const override { return signedIn_; }
    std::string PlayerId() const override { return signedIn_ ? profileId_ : std::string(); }
    bool HasPermission(const std::string& scope) const override;
    void RequestPermission(const std::string& scope, SignInCallback done) override;
    void OpenSavedGame(const std::string& name, DataSource source, ConflictStrategy strategy,
                       OpenCallback done) override;
    void ReadSavedGame(const SavedGameMetadata& game, ReadCallback done) override;
    void CommitSavedGame(const SavedGameMetadata& game, const SavedGameUpdate& update, Bytes bytes,
                         CommitCallback done) override;
    void DeleteSavedGame(const SavedGameMetadata& game, DeleteCallback done = {}) override;

    // The folder a saved game is kept in (empty when signed out or the name is refused).
    std::filesystem::path SavedGameFolder(const std::string& name) const;

private:
    struct Copy;
    bool LoadProfile();
    bool WriteProfile();
    SavedGameStatus CheckOpen(const SavedGameMetadata& game) const;

    ServiceChannel channel_;
    std::filesystem::path root_;
    DesktopGamesServiceConfig config_;
    std::string device_;  // names this process's conflicting copies
    bool activated_ = false;
    bool signedIn_ = false;
    std::string profileId_;
    std::vector<std::string> scopes_;
    std::map<std::string, uint64_t> open_;  // saved games opened by this process, by revision
};

}  // namespace services
