/*
 * Runs scene changes as coroutines that share one fader and two flags, isFading and switching_.
 * Start picks the opening scene and loads it under a fader made opaque at once; later requests
 * come through FadeAndLoadScene, which refuses them while either flag is set. Both routes use
 * LoadSceneAndSetActive, then await the loading and delay routines before Fade(0) uncovers the
 * scene. The small components at the end bring in the controller's scene, forward button clicks
 * and fade before quitting.
 */
#include "core/scenes/scene_controller.h"

#include <cmath>

#include "core/save/data_controller.h"
#include "platform/engine/log.h"
#include "platform/engine/math.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

using engine::Debug;
using engine::Engine;
using engine::Routine;

std::string_view SceneName(SceneNamesEnum scene) {
    switch (scene) {
        case SceneNamesEnum::Garage: return "Garage";
        case SceneNamesEnum::LevelScene: return "LevelScene";
        case SceneNamesEnum::IntroScene: return "IntroScene";
    }
    return "Garage";
}

// The match is exact and case-sensitive; any other name, such as "MainScene", gives nullopt, which
// keeps FadeAndSwitchScenes from unloading that scene.
std::optional<SceneNamesEnum> ParseSceneName(std::string_view name) {
    for (SceneNamesEnum s : {SceneNamesEnum::Garage, SceneNamesEnum::LevelScene, SceneNamesEnum::IntroScene}) {
        if (SceneName(s) == name) return s;
    }
    return std::nullopt;
}

void SceneController::Start() { StartCoroutine(StartUp()); }

Routine SceneController::StartUp() {
    // The save is loaded by now: the data controller loads when it is enabled.
    if (DataController* data = DataController::Instance(); data && !data->IntroFinishedProp()) {
        RegularScene = SceneNamesEnum::IntroScene;
    }
    co_await LoadFirstScene(RegularScene);
}

void SceneController::FirstLoad(SceneNamesEnum scene) { StartCoroutine(LoadFirstScene(scene)); }

void SceneController::FadeAndLoadScene(SceneNamesEnum scene) {
    // switching_ is cleared just before the closing fade-in, so isFading is what turns requests
    // away during that last stretch.
    if (isFading || switching_) {
        Debug::Log("scene switch to " + std::string(SceneName(scene)) + " dropped: a switch is under way");
        return;
    }
    StartCoroutine(FadeAndSwitchScenes(scene));
}

float SceneController::FaderAlpha() const {
    if (const ui::CanvasGroup* group = FaderCanvasGroup.Get()) return group->alpha;
    return alpha_;
}

void SceneController::SetFaderAlpha(float alpha) {
    // Stored even when no group is wired: FaderAlpha then reads it back, and the loop in Fade
    // could not reach its target without it.
    alpha_ = alpha;
    if (ui::CanvasGroup* group = FaderCanvasGroup.Get()) group->alpha = alpha;
}

void SceneController::SetFaderBlocksInput(bool blocks) {
    if (ui::CanvasGroup* group = FaderCanvasGroup.Get()) group->blocksRaycasts = blocks;
}

Routine SceneController::Fade(float finalAlpha) {
    isFading = true;
    SetFaderBlocksInput(true);
    // Starting at 0.25 and heading for 1 with a FadeDuration of 2 gives 0.75 / 2 = 0.375 alpha per
    // second.
    const float start = FaderAlpha();
    // A fade always lasts FadeDuration, whatever alpha it starts from.
    const float speed = FadeDuration > 0.0f ? std::abs(start - finalAlpha) / FadeDuration : INFINITY;
    while (!engine::Mathf::Approximately(FaderAlpha(), finalAlpha)) {
        SetFaderAlpha(engine::Mathf::MoveTowards(FaderAlpha(), finalAlpha, speed * engine::Time::unscaledDeltaTime()));
        co_await engine::NextFrame{};
    }
    // The loop stops at approximately equal, so the exact value is written here. A fade already at
    // its target skips the loop and still invokes AfterSceneFade.
    SetFaderAlpha(finalAlpha);
    isFading = false;
    SetFaderBlocksInput(false);
    AfterSceneFade.Invoke();
}

Routine SceneController::LoadSceneAndSetActive(SceneNamesEnum scene) {
    Engine* engine = Engine::Current();
    auto load = engine->LoadSceneAsync(std::string(SceneName(scene)));
    co_await load;
    if (!load->succeeded()) {
        Debug::LogError("scene controller: scene \"" + std::string(SceneName(scene)) + "\" could not be loaded");
    }
    if (engine->sceneCount() > 0) engine->SetActiveScene(engine->GetSceneAt(engine->sceneCount() - 1));
}

Routine SceneController::LoadFirstScene(SceneNamesEnum scene) {
    switching_ = true;
    SetFaderAlpha(1.0f);
    co_await LoadSceneAndSetActive(scene);
    Debug::Log("scene: " + std::string(SceneName(scene)));
    co_await SceneLoadingEvent.RunEach(scene);
    AfterSceneLoad.Invoke(scene);
    // Set after AfterSceneLoad, so on a first load its handlers still read the former
    // CurrentScene(); FadeAndSwitchScenes sets it before them.
    currentScene_ = scene;
    co_await SceneDelayEvent.RunEach(scene);
    switching_ = false;
    co_await Fade(0.0f);
}

Routine SceneController::FadeAndSwitchScenes(SceneNamesEnum scene) {
    switching_ = true;
    Engine* engine = Engine::Current();
    engine::Scene* active = engine->ActiveScene();
    // The name is copied now because it is needed after the fade, many frames later, when the
    // active pointer may no longer hold.
    const std::string leaving = active ? active->name() : std::string();
    const std::optional<SceneNamesEnum> left = ParseSceneName(leaving);
    if (!left) Debug::LogWarning("scene controller: active scene \"" + leaving + "\" is not a content scene");
    previousScene_ = left.value_or(currentScene_);

    BeforeSceneFade.Invoke(previousScene_);
    co_await Fade(1.0f);
    BeforeSceneUnload.Invoke(previousScene_);
    // Requested by name before the new load, since on a restart the old and new scenes share one
    // name. It is not awaited, so the load is requested right after it.
    if (left) engine->UnloadSceneAsync(leaving);
    co_await LoadSceneAndSetActive(scene);
    currentScene_ = scene;
    Debug::Log("scene: " + std::string(SceneName(previousScene_)) + " -> " + std::string(SceneName(scene)));
    co_await SceneLoadingEvent.RunEach(scene);
    AfterSceneLoad.Invoke(scene);
    co_await SceneDelayEvent.RunEach(scene);
    switching_ = false;
    co_await Fade(0.0f);
}

void ScenesConsistency::Start() {
    if (!SceneController::Instance()) Engine::Current()->LoadSceneAsync("MainScene");
}

void LoadLevelOnClick::LoadScene(SceneNamesEnum scene) {
    if (SceneController* controller = SceneController::Instance()) {
        controller->FadeAndLoadScene(scene);
    } else {
        Debug::LogWarning("SceneController == null");
    }
}

void AppQuite::Update() {
    const ui::UISystem* input = ui::UISystem::Current();
    if (input && input->BackKeyDown()) StartCoroutine(FadeAndQuit());
}

Routine AppQuite::FadeAndQuit() {
    if (SceneController* controller = SceneController::Instance()) {
        // A switch under way would fight this fade: the game is leaving, so it stops here.
        controller->StopAllCoroutines();
        co_await controller->Fade(1.0f);
    }
    Engine::Current()->RequestQuit();
}
