// Signing in to the cloud service: silently a second after start while the setting is on, with
// the prompt on request, every answer announced, and a cancelled sign-in signed out.

#include <gtest/gtest.h>

#include <vector>

#include "core/save/cloud_sign_in.h"
#include "platform/engine/engine.h"
#include "platform/services/fake_games_service.h"
#include "platform/services/service_queue.h"
#include "services/cloud/play_cloud_data_manager.h"
#include "tests/support/temp_dir.h"

namespace {

using services::SignInStatus;

// Runs the manager over a fake service whose answers travel through the queue, so a test must step
// the engine after an answer before it looks at the result. heard keeps the announced statuses in
// the order they came.
struct CloudGame {
    explicit CloudGame(const std::filesystem::path& folder, bool cloudSetting = true)
        : engine(Config(folder)), service(queue) {
        engine.AddSubsystem(&queue);
        // Written before the manager exists, so its delayed start already finds the setting off.
        if (!cloudSetting) ICloudSignIn::SetCloudServicesEnabled(false);
        manager = &engine::GameObject::Create("PlayCloudDataManager").AddComponent<PlayCloudDataManager>();
        manager->Service = &service;
        manager->AuthenticateSignInStatusEvent.Add([this](SignInStatus s) { heard.push_back(s); });
    }
    // The queue is declared after the engine and so destroyed before it; taking it out here leaves
    // the engine no pointer to a dead subsystem.
    ~CloudGame() { engine.RemoveSubsystem(&queue); }
    static engine::EngineConfig Config(const std::filesystem::path& folder) {
        engine::EngineConfig config;
        config.dataFolder = folder;
        return config;
    }
    void Seconds(float s) { engine.StepSeconds(s); }

    engine::Engine engine;
    services::ServiceQueue queue;
    services::FakeGamesService service;
    PlayCloudDataManager* manager = nullptr;
    std::vector<SignInStatus> heard;
};

TEST(CloudSignIn, SignsInSilentlyOneSecondAfterStartWhileTheSettingIsOn) {
    testing_support::TempDir folder;
    CloudGame game(folder.path());
    EXPECT_EQ(ICloudSignIn::Current(), game.manager);
    game.Seconds(0.9f);
    EXPECT_EQ(game.service.log().Count("Activate"), 0);
    // 0.9 + 0.2 makes 1.1 seconds, just past the one-second delay, so the two checks bracket the
    // activation.
    game.Seconds(0.2f);
    EXPECT_EQ(game.service.log().Count("Activate"), 1);
    EXPECT_EQ(game.service.log().Count("SignIn silent"), 1);
    ASSERT_TRUE(game.service.AnswerSignIn(SignInStatus::Success));
    game.Seconds(0.05f);
    EXPECT_TRUE(game.manager->isAuthenticated());
    EXPECT_EQ(game.heard, std::vector<SignInStatus>{SignInStatus::Success});

    game.manager->SignOut();
    EXPECT_FALSE(game.manager->isAuthenticated());

    testing_support::TempDir off;
    CloudGame quiet(off.path(), /*cloudSetting=*/false);
    // Two seconds is well past the delay, so a silent sign-in would have been logged by now.
    quiet.Seconds(2.0f);
    EXPECT_EQ(quiet.service.log().Count("Activate"), 1) << "the service is still activated";
    EXPECT_EQ(quiet.service.log().Count("SignIn"), 0);
}

TEST(CloudSignIn, TheButtonPromptsAndACancelledSignInSignsOut) {
    testing_support::TempDir folder;
    CloudGame game(folder.path(), false);
    // The start delay is over and the setting is off, so the answer given below belongs to the
    // button's request.
    game.Seconds(1.5f);
    game.manager->LoginWithButton();
    EXPECT_EQ(game.service.log().Count("SignIn interactive"), 1);
    ASSERT_TRUE(game.service.AnswerSignIn(SignInStatus::Cancelled));
    game.Seconds(0.05f);
    EXPECT_EQ(game.service.log().Count("SignOut"), 1);
    EXPECT_EQ(game.heard, std::vector<SignInStatus>{SignInStatus::Cancelled});

    // An answer after the manager is gone reaches nobody.
    game.manager->LoginWithButton();
    // Destroyed while the second sign-in is still open. The manager pointer dangles from here on,
    // so the checks below use the service and heard, whose single entry is the earlier
    // cancellation.
    game.engine.DestroyImmediate(&game.manager->gameObject());
    EXPECT_EQ(ICloudSignIn::Current(), nullptr);
    ASSERT_TRUE(game.service.AnswerSignIn(SignInStatus::Success));
    game.Seconds(0.05f);
    EXPECT_EQ(game.heard.size(), 1u);
}

}  // namespace
