#pragma once
// The intro's display: what ends an intro run. Before the intro is finished, a game over of any
// cause starts the intro scene again; once the save marks it finished, a game over ends the intro
// as the finish line does. The finish line calls OnIntroTriggerEntered, which counts only once
// per load of the scene.

#include "core/events/gameplay_records.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

class GameManager;
class IntroHelper;

class UIIntro : public engine::Component {
public:
    engine::Ref<::IntroHelper> IntroHelper;
    // The scene's run manager; null: GameManager::Instance().
    engine::Ref<GameManager> Manager;
    bool endIntroTriggered = false;

    void OnEnable() override;
    void OnDisable() override;

    void OnIntroTriggerEntered();
    void OnGameOver(GameOverCasesEnum cause);

private:
    engine::Ref<GameManager> subscribed_;
};
