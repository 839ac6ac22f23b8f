/*
 * Decides whether an intro run ends or starts over. OnEnable hooks OnGameOver to the run manager;
 * a game over then either goes the way of the finish line, through OnIntroTriggerEntered to the
 * helper, or restarts the scene.
 */
#include "garage/intro/ui_intro.h"

#include "core/save/data_controller.h"
#include "core/scenes/scene_controller.h"
#include "garage/intro/intro_helper.h"
#include "platform/engine/log.h"
#include "vehicle/game_manager.h"

void UIIntro::OnEnable() {
    GameManager* manager = Manager ? Manager.Get() : GameManager::Instance();
    if (!manager) {
        engine::Debug::LogWarning("intro display: no run manager; a game over will not restart the intro");
        return;
    }
    manager->GameOverEvent.Add(this, &UIIntro::OnGameOver);
    // Kept so that OnDisable unhooks from this same manager, even if Manager has been changed
    // since.
    subscribed_ = manager;
}

void UIIntro::OnDisable() {
    if (GameManager* manager = subscribed_.Get()) manager->GameOverEvent.Remove(this, &UIIntro::OnGameOver);
    subscribed_ = nullptr;
}

void UIIntro::OnIntroTriggerEntered() {
    if (endIntroTriggered) return;
    // Set before the helper is looked up, so a missing helper is logged once and later calls do
    // nothing.
    endIntroTriggered = true;
    if (::IntroHelper* helper = IntroHelper.Get()) {
        helper->OnIntroFinished();
    } else {
        engine::Debug::LogError("intro display: no intro helper; the intro cannot end");
    }
}

void UIIntro::OnGameOver(GameOverCasesEnum cause) {
    (void)cause;  // every cause is treated alike
    const DataController* data = DataController::Instance();
    // Without a data controller the intro counts as unfinished and the scene restarts.
    if (data && data->IntroFinishedProp()) {
        OnIntroTriggerEntered();
        return;
    }
    SceneController* scenes = SceneController::Instance();
    if (!scenes) {
        engine::Debug::LogError("intro display: no scene controller; the intro cannot start again");
        return;
    }
    scenes->RestartScene();
}
