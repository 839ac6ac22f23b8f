#pragma once
// The whole game (data assets, main scene and its managers) with the scripted ad client and
// notification service linked in, started into the garage on a fresh save.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "content/scenes.h"
#include "core/save/data_controller.h"
#include "core/scenes/scene_controller.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/services/fake_ads.h"
#include "platform/services/fake_notifications.h"
#include "platform/services/service_queue.h"
#include "platform/streaming/asset_streaming.h"
#include "platform/ui/ui_system.h"
#include "services/ads/ad_manager.h"

namespace services_test {

inline engine::EngineConfig ConfigFor(const std::filesystem::path& folder) {
    engine::EngineConfig config;
    config.dataFolder = folder;
    config.seed = 5;
    return config;
}

class ServiceGame {
public:
    // `prepare` runs before the main scene loads (preferences of an earlier session, fonts).
    explicit ServiceGame(const std::filesystem::path& folder, const std::function<void(ServiceGame&)>& prepare = {})
        : engine(ConfigFor(folder)), interface(engine), physics(engine), streaming(engine) {
        engine.AddSubsystem(&streaming);
        engine.AddSubsystem(&queue);
        engine.assets().SetRoot(TW_ASSETS_DIR);
        EXPECT_TRUE(content::LoadDataAssets(engine));
        content::RegisterAll(engine);
        if (prepare) prepare(*this);
        engine.SetActiveScene(engine.LoadScene("MainScene"));
        content::ConnectServices(engine, {.notifications = &notifications, .ads = &ads});
        DataController* data = DataController::Instance();
        EXPECT_NE(data, nullptr);
        if (!data) return;
        data->SetIntroFinishedProp(true);
        data->SetActiveTrack(1);
        for (int i = 0; i < 600 && !InGarage(); ++i) Frame();
        EXPECT_TRUE(InGarage());
    }
    ~ServiceGame() {
        engine.RemoveSubsystem(&queue);
        engine.RemoveSubsystem(&streaming);
    }

    bool InGarage() const {
        const engine::Scene* scene = engine.ActiveScene();
        const SceneController* scenes = SceneController::Instance();
        return scene && scene->name() == "Garage" && scenes && !scenes->IsSwitching();
    }
    void Frame() { engine.Step(1.0f / 60.0f); }
    void Seconds(float seconds) { engine.StepSeconds(seconds); }
    AdManager& Ads() { return *AdManager::Instance(); }
    DataController& Data() { return *DataController::Instance(); }
    // The client ready, its first rewarded ad and interstitial loaded.
    void AdsReady() {
        ads.AnswerInitialized();
        Frame();
        if (auto ad = ads.rewarded(0)) ad->AnswerLoaded();
        if (auto ad = ads.interstitial(0)) ad->AnswerLoaded();
        Frame();
    }

    // The services outlive the engine, as the program's do.
    services::ServiceQueue queue;
    services::FakeAdClient ads{queue};
    services::FakeNotifications notifications{queue};
    engine::Engine engine;
    ui::UISystem interface;
    physics::PhysicsWorld physics;
    streaming::AssetStreaming streaming;
};

}  // namespace services_test
