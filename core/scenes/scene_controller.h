#pragma once
// The scene controller lives in "MainScene" for the life of the game. It opens the first
// content scene behind an opaque fader, and switches content scenes behind a fade to black,
// announcing every step so that the rest of the game can save, set itself up and load its level:
//
//   BeforeSceneFade → fade out (unscaled time, input blocked) → BeforeSceneUnload → unload the
//   old scene, load and activate the new one → each SceneLoadingEvent routine in turn →
//   AfterSceneLoad → each SceneDelayEvent routine in turn → fade in. AfterSceneFade follows
//   every fade.
//
// The first load runs the same loading and delay routines, so a first start straight into a
// level scene loads its ground and track too.

#include "core/patterns/singleton_pattern.h"
#include "core/scenes/scene_names.h"
#include "platform/engine/event.h"
#include "platform/engine/routine_event.h"

namespace ui {
class CanvasGroup;
}

class SceneController : public DesignPatterns::SingletonPattern<SceneController> {
public:
    engine::Ref<ui::CanvasGroup> FaderCanvasGroup;  // the full-screen black group
    engine::Ref<engine::GameObject> Title;          // shown and hidden by the intro
    float FadeDuration = 1.0f;                      // seconds of unscaled time
    SceneNamesEnum RegularScene = SceneNamesEnum::Garage;
    bool isFading = false;

    engine::Event<SceneNamesEnum> BeforeSceneFade;
    engine::Event<SceneNamesEnum> BeforeSceneUnload;
    engine::Event<SceneNamesEnum> AfterSceneLoad;
    engine::Event<> AfterSceneFade;
    engine::RoutineEvent<SceneNamesEnum> SceneLoadingEvent;
    engine::RoutineEvent<SceneNamesEnum> SceneDelayEvent;

    SceneNamesEnum CurrentScene() const { return currentScene_; }
    SceneNamesEnum PreviousScene() const { return previousScene_; }
    // True from a switch request until its fade-in has ended.
    bool IsSwitching() const { return switching_; }

    // Starts a switch; dropped while a fade runs or another switch is under way.
    void FadeAndLoadScene(SceneNamesEnum scene);
    void RestartScene() { FadeAndLoadScene(currentScene_); }
    void FirstLoad(SceneNamesEnum scene);

    engine::Routine Fade(float finalAlpha);
    engine::Routine LoadFirstScene(SceneNamesEnum scene);
    engine::Routine LoadSceneAndSetActive(SceneNamesEnum scene);
    engine::Routine FadeAndSwitchScenes(SceneNamesEnum scene);

    float FaderAlpha() const;

    // The creation step does nothing: the first Instance read registers the controller.
    void Awake() override {}
    void Start() override;

private:
    engine::Routine StartUp();
    void SetFaderAlpha(float alpha);
    void SetFaderBlocksInput(bool blocks);

    SceneNamesEnum currentScene_ = SceneNamesEnum::Garage;
    SceneNamesEnum previousScene_ = SceneNamesEnum::Garage;
    bool switching_ = false;
    float alpha_ = 0.0f;  // used when no fader group is wired
};

// Placed in each content scene: when the scene was opened on its own (during development), it
// opens "MainScene" beside it.
class ScenesConsistency : public engine::Component {
public:
    void Start() override;
};

// Button targets that switch scenes.
class LoadLevelOnClick : public engine::Component {
public:
    void LoadScene(SceneNamesEnum scene);
    void LoadGarage() { LoadScene(SceneNamesEnum::Garage); }
    void LoadLevelScene() { LoadScene(SceneNamesEnum::LevelScene); }
};

// The back key: fades to black and quits. Nothing is saved on this way out.
class AppQuite : public engine::Component {
public:
    void Update() override;

private:
    engine::Routine FadeAndQuit();
};

// Marks a level scene's root; it has no behaviour of its own.
class LevelManager : public engine::Component {};
