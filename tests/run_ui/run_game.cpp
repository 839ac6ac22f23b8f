#include "tests/run_ui/run_game.h"

#include <gtest/gtest.h>

#include "content/scenes.h"
#include "core/save/data_controller.h"
#include "core/save/save_data.h"
#include "core/scenes/scene_controller.h"
#include "garage/run/run_screen.h"
#include "platform/engine/file_io.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tap_target.h"
#include "vehicle/game_manager.h"

namespace tw_test {

engine::EngineConfig RunGame::Config(const std::filesystem::path& folder) {
    engine::EngineConfig config;
    config.dataFolder = folder;
    config.seed = 7;
    return config;
}

RunGame::RunGame(const std::filesystem::path& folder, const std::function<void(RunGame&)>& beforeStart)
    : engine(Config(folder)), interface(engine), folder_(folder) {
    engine.AddSubsystem(&streaming);
    engine.assets().SetRoot(TW_ASSETS_DIR);
    EXPECT_TRUE(content::LoadDataAssets(engine));
    content::RegisterAll(engine);
    if (beforeStart) beforeStart(*this);
    engine.SetActiveScene(engine.LoadScene("MainScene"));
}

RunGame::~RunGame() { engine.RemoveSubsystem(&streaming); }

void RunGame::Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(kFrame);
}

bool RunGame::WaitForScene(const std::string& scene, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        const engine::Scene* active = engine.ActiveScene();
        const SceneController* scenes = SceneController::Instance();
        if (active && active->name() == scene && scenes && !scenes->IsSwitching() && !scenes->isFading && scenes->FaderAlpha() == 0.0f) {
            return true;
        }
        engine.Step(kFrame);
    }
    return false;
}

bool RunGame::WaitForRun(const std::string& scene, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        const engine::Scene* active = engine.ActiveScene();
        const SceneController* scenes = SceneController::Instance();
        const GameManager* run = manager();
        if (active && active->name() == scene && scenes && !scenes->IsSwitching() && !scenes->isFading && scenes->FaderAlpha() == 0.0f &&
            run && run->CurrentVehicleProperties && run->GameRunning) {
            return true;
        }
        engine.Step(kFrame);
    }
    return false;
}

bool RunGame::EnterLevel(const std::function<void()>& beforePlay) {
    // A new player starts in the intro; once it is done the garage opens, and its play button
    // starts the level as a player starts it.
    Frames(2);
    DataController* data = DataController::Instance();
    SceneController* scenes = SceneController::Instance();
    if (!data || !scenes) return false;
    if (!data->IntroFinishedProp()) {
        if (!WaitForRun("IntroScene")) return false;
        // What the intro's finish line does: the first real track becomes the active one.
        data->SetIntroFinishedProp(true);
        data->SetActiveTrack(1);
        scenes->FadeAndLoadScene(SceneNamesEnum::Garage);
    }
    if (!WaitForScene("Garage")) return false;
    if (beforePlay) beforePlay();
    if (!Tap("PlayButton")) return false;
    return WaitForRun("LevelScene");
}

engine::GameObject* RunGame::Find(const std::string& name) const {
    const engine::Scene* active = engine.ActiveScene();
    return active ? ui::FindActiveObject(*active, name) : nullptr;
}

glm::vec2 RunGame::CentreOf(const std::string& name) const {
    const engine::Scene* active = engine.ActiveScene();
    return active ? ui::AimAt(interface, *active, name).point : glm::vec2(-1.0f);
}

bool RunGame::Press(const std::string& name, int pointerId) {
    const engine::Scene* active = engine.ActiveScene();
    const ui::TapAim aim = active ? ui::AimAt(interface, *active, name) : ui::TapAim{};
    // What the finger lands on must be the element or something inside it.
    if (!aim.reaches()) {
        ADD_FAILURE() << aim.whyNot(name);
        return false;
    }
    interface.InjectPointerDown(aim.point, pointerId);
    engine.Step(kFrame);
    return true;
}

void RunGame::Release(const std::string& name, int pointerId) {
    interface.InjectPointerUp(CentreOf(name), pointerId);
    engine.Step(kFrame);
}

bool RunGame::Tap(const std::string& name) {
    const glm::vec2 at = CentreOf(name);
    if (!Press(name)) return false;
    interface.InjectPointerUp(at, 0);
    engine.Step(kFrame);
    return true;
}

void RunGame::TapAnywhere() {
    interface.InjectPointerDown({960.0f, 540.0f}, 1);
    engine.Step(kFrame);
    interface.InjectPointerUp({960.0f, 540.0f}, 1);
    engine.Step(kFrame);
}

std::string RunGame::TextOf(const std::string& name) const {
    const engine::GameObject* object = Find(name);
    const ui::Text* text = object ? object->GetComponent<ui::Text>() : nullptr;
    return text ? text->text() : std::string("<missing " + name + ">");
}

float RunGame::GroupAlpha(const std::string& name) const {
    const engine::GameObject* object = Find(name);
    const ui::CanvasGroup* group = object ? object->GetComponent<ui::CanvasGroup>() : nullptr;
    return group ? group->alpha : -1.0f;
}

GameManager* RunGame::manager() const { return GameManager::Instance(); }

UIManager* RunGame::screen() const { return engine.FindObjectOfType<UIManager>(); }

std::unique_ptr<DataContainer> RunGame::ReadSave() const {
    const DataController* data = DataController::Instance();
    if (!data) return nullptr;
    const auto text = engine::ReadFile(data->GetFilePath());
    if (!text) return nullptr;
    std::string why;
    auto save = SaveData::StringToData(*text, &why);
    EXPECT_NE(save, nullptr) << why;
    return save;
}

}  // namespace tw_test
