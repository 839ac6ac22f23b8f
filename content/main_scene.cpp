#include "content/scenes.h"

#include "content/level_scene.h"
#include "core/dialogs/dialogs_manager.h"
#include "core/scenes/scene_controller.h"
#include "platform/engine/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace content {
namespace {

using engine::GameObject;

// A full-screen black group above everything else: the scene fader.
ui::CanvasGroup& MakeFader(engine::Transform& parent) {
    GameObject& canvasObject = ui::CreateUIObject("FaderCanvas", &parent);
    auto& canvas = canvasObject.AddComponent<ui::Canvas>();
    canvas.sortingOrder = 1000;
    canvasObject.AddComponent<ui::CanvasScaler>();
    GameObject& fader = ui::CreateUIObject("Fader", &canvasObject.transform());
    auto& rect = *fader.GetComponent<ui::RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
    auto& image = fader.AddComponent<ui::Image>();
    image.color = {0, 0, 0, 1};
    auto& group = fader.AddComponent<ui::CanvasGroup>();
    group.alpha = 1.0f;
    return group;
}

void BuildMainScene(engine::Scene&) {
    GameObject& controllerObject = GameObject::Create("SceneController");
    auto& controller = controllerObject.AddComponent<SceneController>();
    controller.FaderCanvasGroup = &MakeFader(controllerObject.transform());
    controller.RegularScene = SceneNamesEnum::Garage;
    controllerObject.AddComponent<AppQuite>();
}

// The content scenes until their own issues fill them: each knows how to open "MainScene" when
// started on its own, and has its dialog queue.
void BuildContentScene(engine::Scene& scene) {
    GameObject& root = GameObject::Create(scene.name() + "Root");
    root.AddComponent<ScenesConsistency>();
    root.AddComponent<LevelManager>();
    GameObject::Create("UIDialogsManager", &root.transform()).AddComponent<UIDialogsManager>();
}

}  // namespace

void RegisterAll(engine::Engine& engine) {
    engine.RegisterScene("MainScene", BuildMainScene);
    for (const char* name : {"Garage", "LevelScene", "IntroScene"}) engine.RegisterScene(name, BuildContentScene);
    RegisterRunScenes(engine);
}

}  // namespace content
