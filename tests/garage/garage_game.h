#pragma once
// The whole game as the program runs it (data assets, scenes, main scene with its managers),
// started into the garage with a fresh save, and a mouse that clicks the garage's buttons where
// they are on screen through the interface's pointer model.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "content/garage/garage_scene.h"
#include "content/garage/garage_tasks_ui.h"
#include "content/scenes.h"
#include "core/save/data_controller.h"
#include "core/dialogs/abstract_dialog.h"
#include "core/save/save_data.h"
#include "core/scenes/scene_controller.h"
#include "garage/car_switcher.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/physics_world.h"
#include "platform/streaming/asset_streaming.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tap_target.h"
#include "platform/ui/ui_system.h"
#include "progression/economics_manager.h"

namespace garage_test {

inline engine::EngineConfig ConfigFor(const std::filesystem::path& folder) {
    engine::EngineConfig config;
    config.dataFolder = folder;
    config.seed = 7;
    return config;
}

// An object by name, active or not, in the loaded scenes.
inline engine::GameObject* FindObject(const engine::Engine& engine, const std::string& name) {
    engine::GameObject* found = nullptr;
    engine.ForEachScene([&](const engine::Scene& scene) {
        scene.ForEachObject([&](engine::GameObject& o) {
            if (!found && o.name == name) found = &o;
        });
    });
    return found;
}

class GarageGame {
public:
    // `prepare` changes the fresh save before the first frame, when the garage has not opened;
    // `attach` adds what draws (a window and its renderer) before anything is loaded.
    explicit GarageGame(const std::filesystem::path& folder, const std::function<void(DataController&)>& prepare = {},
                        const std::function<void(GarageGame&)>& attach = {})
        : engine(ConfigFor(folder)), interface(engine), physics(engine), streaming(engine) {
        engine.AddSubsystem(&streaming);
        if (attach) attach(*this);
        engine.assets().SetRoot(TW_ASSETS_DIR);
        EXPECT_TRUE(content::LoadDataAssets(engine));
        content::RegisterAll(engine);
        engine.SetActiveScene(engine.LoadScene("MainScene"));
        content::ConnectServices(engine, {});
        DataController* data = DataController::Instance();
        EXPECT_NE(data, nullptr);
        if (!data) return;
        data->SetIntroFinishedProp(true);
        data->SetActiveTrack(1);
        if (prepare) prepare(*data);
        for (int i = 0; i < 600 && !InGarage(); ++i) Frame();
        EXPECT_TRUE(InGarage());
        Settle();
    }
    ~GarageGame() { engine.RemoveSubsystem(&streaming); }

    bool InGarage() {
        const engine::Scene* scene = engine.ActiveScene();
        const SceneController* controller = SceneController::Instance();
        return scene && scene->name() == "Garage" && controller && !controller->IsSwitching() &&
               controller->FaderAlpha() == 0.0f && Switcher() && Switcher()->CurrentVehicle;
    }
    void Frame() { engine.Step(1.0f / 60.0f); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Until the car asked for stands on show and the panels have caught up.
    void Settle() {
        for (int i = 0; i < 240 && Switcher() && Switcher()->SpawnPending(); ++i) Frame();
        Frames(2);
    }

    Garage::CarSwitcher* Switcher() { return Garage::GarageLinks::Switcher(); }
    DataController& Data() { return *DataController::Instance(); }
    EconomicsManager& Economy() { return *EconomicsManager::Instance(); }
    CarsData& Car(CarsEnum car) { return *Data().GetCarData(car); }

    engine::GameObject* Object(const std::string& name) { return FindObject(engine, name); }
    glm::vec2 CentreOf(const std::string& name) {
        engine::GameObject* o = Object(name);
        EXPECT_NE(o, nullptr) << name;
        if (!o) return {-1, -1};
        return o->GetComponent<ui::RectTransform>()->ScreenRect().center();
    }
    // Until the screen and dialog animations of the last click have played.
    void AwaitAnimations() { Frames(30); }
    // The garage view (upgrades), as its button opens it.
    bool OpenGarageView() {
        const bool clicked = Click(content::garage_names::kToGarage);
        AwaitAnimations();
        return clicked;
    }
    // A new player's first garage brings the daily gift a few seconds after it opens, over
    // everything else: waits for it and takes it, as the player would.
    bool TakeDailyGift() {
        auto shown = [this] {
            engine::GameObject* o = Object(content::garage_names::kDailyRewardsDialog);
            const AbstractDialog* dialog = o ? o->GetComponent<AbstractDialog>() : nullptr;
            return dialog && dialog->visible;
        };
        for (int i = 0; i < 600 && !shown(); ++i) Frame();
        if (!shown()) return false;
        AwaitAnimations();
        const bool clicked = Click(content::garage_names::kDailyCollect);
        AwaitAnimations();
        return clicked && !shown();
    }
    // A mouse click at the button's centre; true when the button was what the pointer hit.
    bool Click(const std::string& name) {
        const engine::Scene* scene = engine.ActiveScene();
        const ui::TapAim aim = scene ? ui::AimAt(interface, *scene, name) : ui::TapAim{};
        if (aim.element) {
            interface.InjectPointerDown(aim.point);
            interface.InjectPointerUp(aim.point);
        }
        Frames(2);
        if (!aim.reaches()) ADD_FAILURE() << "the click on " << name << ": " << aim.whyNot(name);
        return aim.reaches();
    }
    // What is on disk once the saves made so far are written.
    std::unique_ptr<DataContainer> Saved() {
        Data().WaitForPendingSave();
        return SaveData::LoadWithRecovery(Data().GetFilePath()).data;
    }

    engine::Engine engine;
    ui::UISystem interface;
    physics::PhysicsWorld physics;
    streaming::AssetStreaming streaming;
};

inline const CarsData* SavedCar(const DataContainer& save, CarsEnum car) {
    for (const CarsData& record : save.VehiclesData) {
        if (record.CarType == car) return &record;
    }
    return nullptr;
}

}  // namespace garage_test
