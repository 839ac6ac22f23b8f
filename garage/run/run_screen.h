#pragma once
// The level scene's screen layer around the heads-up display: the pause button and dialog, the
// game-over panel (header first, the whole panel after a tap) with restart, revive and
// back-to-garage, the on-screen pedals and the restart button that new players do not see yet.
//
// `UIManager` is the one per level scene. At the start of the run it shows the heads-up display,
// hides the panel and the pause dialog, remembers the coin balance and shows the track's best.
// At game over it stores the distance, swaps the display for the panel and has the panel filled.
// Every button action runs through `GuardedClick`, so a fault in one is logged and the game goes
// on; and every way out of a run (game over, restart, the garage, quitting) ends a rental.

#include <functional>
#include <string_view>

#include "core/dialogs/abstract_dialog.h"
#include "core/events/gameplay_records.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/ui/pointer.h"
#include "vehicle/run_interface.h"

namespace anim {
class Animator;
}
namespace ui {
class CanvasGroup;
class Image;
class RectTransform;
class Text;
}  // namespace ui
class GameManager;
class GameOverDialog;
class PauseDialog;

// Runs one button action; an exception thrown inside is logged with `name` and goes no further.
void GuardedClick(std::string_view name, const std::function<void()>& action);

// Alpha 1, interactable, catches the pointer; and the reverse. Null does nothing.
void Show(ui::CanvasGroup* group);
void Hide(ui::CanvasGroup* group);

// The pause dialog: shown and hidden by its own animations, not through the dialog queue.
class PauseDialog : public AbstractDialog {};

class UIManager : public RunInterface {
public:
    static int HideGameOver();
    static int ShowGameOverHeader();
    static int ShowGameOver();

    engine::Ref<GameManager> GManager;
    engine::Ref<ui::RectTransform> InGame;          // with a canvas group
    engine::Ref<ui::RectTransform> GameOverDialog;  // with a canvas group and ::GameOverDialog
    engine::Ref<::PauseDialog> PauseDialog;
    engine::Ref<engine::GameObject> distanceMeter;
    engine::Ref<ui::Text> bestDistance;
    // The part of the panel below its header: active once the player taps after the game over
    // (what the animator's full-panel state shows; set here when the scene has no such clip).
    engine::Ref<engine::GameObject> gameOverBody;
    engine::Ref<engine::GameObject> tapToContinue;  // shown with the header alone
    int startCoinsCount = 0;

    void Start() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

    void OnGameOver(GameOverCasesEnum cause);
    void OnClickRestartBtn();
    void OnClickReviveBtn();
    void OnClickToGarage();
    void OnClickPause();
    void OnClickPauseContinue();

    void ShowInGameUI();
    void HideInGameUI();
    void ShowGameOverDialog();
    void HideGameOverDialog();
    void ShowPauseDialog();
    void HidePauseDialog();

    // The game-over panel shows everything, not just its header.
    bool fullGameOverShown() const { return fullShown_; }

private:
    engine::Routine WaitForTap();
    void StopTimeWarpRoutines();
    // True when a rental ended now.
    bool EndRental();
    void SetFullGameOver(bool full);

    engine::Ref<anim::Animator> animator_;
    engine::Ref<GameManager> subscribed_;
    engine::Coroutine tapWait_;
    bool waitingForTap_ = false;
    bool fullShown_ = false;
    bool rentedRun_ = false;  // the run began with a rented car
};

// A press-and-hold control (the pedals, the nitro button): down, then every frame while held,
// then up. A control disabled while held (its image stops catching the pointer) lets go by itself
// on the next frame.
class EventTriggerButtonHold : public engine::Component, public ui::IPointerDownHandler, public ui::IPointerUpHandler {
public:
    bool hold = false;
    engine::Event<ui::PointerEventData&> pointerDownEvent;
    engine::Event<ui::PointerEventData&> pointerUpEvent;
    engine::Event<> holdEvent;

    void Awake() override;
    void OnPointerDown(ui::PointerEventData& event) override;
    void OnPointerUp(ui::PointerEventData& event) override;

private:
    engine::Routine Hold();
    engine::Ref<ui::Image> image_;
    ui::PointerEventData eventData_;
};

// Hides the restart button until the player has picked up three loot boxes in all.
class RestartBtnHider : public engine::Component {
public:
    static constexpr int kBoxesBeforeRestart = 3;
    void Start() override;
};
