/*
 * Drives the level's screens from the start of a run to the way out of it. UIManager subscribes to
 * the run manager's GameOverEvent in Start; the event opens the panel, has the dialog filled and
 * starts a routine that waits for a tap before the rest of the panel appears. The button handlers
 * then restart, revive, pause or leave, putting the time warp back to normal before a new attempt
 * or a scene change. EventTriggerButtonHold supplies the press, hold and release events for
 * on-screen controls, and RestartBtnHider decides at its start whether its button stays.
 */
#include "garage/run/run_screen.h"

#include <exception>
#include <string>

#include "core/save/data_controller.h"
#include "core/scenes/scene_controller.h"
#include "garage/run/game_over_dialog.h"
#include "platform/anim/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "progression/economics_manager.h"
#include "progression/loot_box_system.h"
#include "vehicle/game_manager.h"
#include "vehicle/hud/run_hud.h"
#include "vehicle/time_warp.h"

// An empty action does nothing. Steps that ran before an exception are not undone, so the order
// inside an action decides what state a failure leaves behind.
void GuardedClick(std::string_view name, const std::function<void()>& action) {
    if (!action) return;
    try {
        action();
    } catch (const std::exception& e) {
        engine::Debug::LogError("run screen: " + std::string(name) + " failed: " + e.what());
    } catch (...) {
        // Catches what does not derive from std::exception; there is no message to log, so the
        // name alone tells which action failed.
        engine::Debug::LogError("run screen: " + std::string(name) + " failed");
    }
}

void Show(ui::CanvasGroup* group) {
    if (!group) return;
    group->alpha = 1.0f;
    group->interactable = true;
    group->blocksRaycasts = true;
}

void Hide(ui::CanvasGroup* group) {
    if (!group) return;
    group->alpha = 0.0f;
    group->interactable = false;
    group->blocksRaycasts = false;
}

namespace {

// Gives null for a missing rectangle as well as for one without a canvas group. Show and Hide
// accept null, so a screen that is not wired up is skipped.
ui::CanvasGroup* GroupOf(const engine::Ref<ui::RectTransform>& rect) {
    const ui::RectTransform* r = rect.Get();
    return r ? r->gameObject().GetComponent<ui::CanvasGroup>() : nullptr;
}

}  // namespace

// ---- UIManager

int UIManager::HideGameOver() {
    // The trigger name is hashed on the first call and the result kept for later ones. The string
    // has to match the trigger in the animator.
    static const int hash = anim::Animator::StringToHash("hide_game_over");
    return hash;
}
int UIManager::ShowGameOverHeader() {
    static const int hash = anim::Animator::StringToHash("show_game_over_header");
    return hash;
}
int UIManager::ShowGameOver() {
    static const int hash = anim::Animator::StringToHash("show_game_over");
    return hash;
}

void UIManager::Start() {
    if (!GManager) GManager = GameManager::Instance();
    if (GameManager* manager = GManager.Get()) {
        // Kept apart from the public GManager, which can be reassigned, so that OnDestroy removes
        // the handler from the same manager it was added to.
        subscribed_ = manager;
        manager->GameOverEvent.Add(this, &UIManager::OnGameOver);
        if (!manager->uiManager) manager->uiManager = this;
    } else {
        engine::Debug::LogWarning("run screen: no run manager; the game-over panel will not open");
    }
    animator_ = gameObject().GetComponent<anim::Animator>();
    ShowInGameUI();
    HideGameOverDialog();
    HidePauseDialog();
    // GameOverDialog subtracts this from the balance at the first game over, so it has to be taken
    // before the run earns anything.
    if (const EconomicsManager* economy = EconomicsManager::Instance()) startCoinsCount = economy->CoinsCount();
    // Only a box found on this run is queued at its end.
    if (LootBoxSystem* boxes = LootBoxSystem::Instance()) boxes->LootBoxPickedUpNum = 0;
    if (DataController* data = DataController::Instance()) {
        const TrackSave* track = data->GetTrackSave(GameManager::ActiveTrackIndex());
        const int best = track ? track->maxDistance.GetValue() : 0;
        if (ui::Text* label = bestDistance.Get()) {
            // A track with no save counts as 0, and its label is switched off instead of showing a
            // zero.
            if (best >= 1) {
                label->SetText(SpriteTag("ui_track_best_score_left") + " " + std::to_string(best) + " " +
                               SpriteTag("ui_track_best_score_right"));
            } else {
                label->gameObject().SetActive(false);
            }
        }
        const CarsData* car = data->GetCurrentCarData();
        // Remembered for the restart button: by then the rental may have ended already, and
        // EndRental would report nothing.
        rentedRun_ = car && car->Access == VehicleAccess::Rented;
    }
}

void UIManager::OnDestroy() {
    if (GameManager* manager = subscribed_.Get()) manager->GameOverEvent.Remove(this, &UIManager::OnGameOver);
    subscribed_ = nullptr;
}

void UIManager::OnApplicationQuit() {
    // Leaving the game in the middle of a run ends a rental too; nothing else saves now.
    if (!EndRental()) return;
    if (DataController* data = DataController::Instance()) data->SaveGameData();
}

bool UIManager::EndRental() {
    GameManager* manager = GManager.Get();
    // False when there is no manager or no rental ended in this call, so it does not tell whether
    // the run used a rented car.
    return manager && manager->EndRental();
}

void UIManager::OnGameOver(GameOverCasesEnum cause) {
    GuardedClick("game over", [&] {
        // The distance is stored before the dialog is filled, since the dialog reads the run's
        // distance and record from the same manager.
        if (GameManager* manager = GManager.Get()) manager->UpdateDistanceData();
        HideInGameUI();
        ShowGameOverDialog();
        // ShowGameOverDialog changes only the canvas group and does not activate the object, so a
        // panel that is inactive in the scene is not filled.
        if (ui::RectTransform* panel = GameOverDialog.Get(); panel && panel->gameObject().activeInHierarchy()) {
            // The leading colons are needed: inside UIManager the plain name means the member that
            // refers to the panel, not the dialog class.
            if (::GameOverDialog* dialog = panel->gameObject().GetComponent<::GameOverDialog>()) {
                dialog->UpdateGameOver(cause);
            }
        }
        if (anim::Animator* a = animator_.Get()) {
            // A trigger stays set until a transition uses it, so leftovers from an earlier revive
            // or tap are cleared before the header is asked for.
            a->ResetTrigger(HideGameOver());
            a->ResetTrigger(ShowGameOver());
            a->SetTrigger(ShowGameOverHeader());
        }
        SetFullGameOver(false);
        // A second game over may come while the first still waits for its tap. Stopping the old
        // routine leaves one waiting, so one tap sets the trigger once.
        if (waitingForTap_) StopCoroutine(tapWait_);
        waitingForTap_ = true;
        tapWait_ = StartCoroutine(WaitForTap());
    });
}

engine::Routine UIManager::WaitForTap() {
    while (true) {
        const ui::UISystem* input = ui::UISystem::Current();
        if (input && input->AnyKeyOrTouchDownThisFrame()) {
            if (anim::Animator* a = animator_.Get()) a->SetTrigger(ShowGameOver());
            SetFullGameOver(true);
            waitingForTap_ = false;
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

void UIManager::SetFullGameOver(bool full) {
    // Recorded before the early return, so fullGameOverShown answers correctly with or without an
    // animator.
    fullShown_ = full;
    if (animator_) return;  // the panel's clips show and hide the body and the hint
    if (engine::GameObject* body = gameOverBody.Get()) body->SetActive(full);
    if (engine::GameObject* hint = tapToContinue.Get()) hint->SetActive(!full);
}

// Called before ResetToNormal or ahead of leaving the run, so that a change of speed still in
// progress does not carry on over the restored time.
void UIManager::StopTimeWarpRoutines() {
    GameManager* manager = GManager.Get();
    TimeWarp* warp = manager ? manager->timewarp.Get() : nullptr;
    if (!warp) return;
    warp->StopChange();
    warp->StopAllCoroutines();
}

void UIManager::OnClickRestartBtn() {
    GuardedClick("restart", [&] {
        StopTimeWarpRoutines();
        GameManager* manager = GManager.Get();
        if (manager && manager->timewarp) manager->timewarp->ResetToNormal();
        const bool endedNow = EndRental();
        // Either sign is enough: the run began with a rental, perhaps ended at the game over, or
        // one ended in the call just above.
        if (rentedRun_ || endedNow) {
            // The rented car went back with the end of this run: there is no car to drive again.
            engine::Debug::Log("run screen: the rental is over; back to the garage instead of a restart");
            if (SceneController* scenes = SceneController::Instance()) {
                scenes->FadeAndLoadScene(SceneNamesEnum::Garage);
                return;
            }
        }
        if (manager) manager->Restart();
        ShowInGameUI();
        HideGameOverDialog();
        HidePauseDialog();
    });
}

void UIManager::OnClickReviveBtn() {
    GuardedClick("revive", [&] {
        StopTimeWarpRoutines();
        GameManager* manager = GManager.Get();
        if (manager && manager->timewarp) manager->timewarp->ResetToNormal();
        if (anim::Animator* a = animator_.Get()) {
            a->ResetTrigger(ShowGameOverHeader());
            a->ResetTrigger(ShowGameOver());
            a->SetTrigger(HideGameOver());
        }
        // Without this the next key or touch, now meant for driving, would be taken as the tap and
        // bring up the full panel during the revived run.
        if (waitingForTap_) StopCoroutine(tapWait_);
        waitingForTap_ = false;
        SetFullGameOver(false);
        if (manager) manager->ReviveCar();
        ShowInGameUI();
        HideGameOverDialog();
        HidePauseDialog();
    });
}

void UIManager::OnClickToGarage() {
    GuardedClick("back to the garage", [&] {
        StopTimeWarpRoutines();
        GameManager* manager = GManager.Get();
        if (manager && manager->timewarp) manager->timewarp->ResetToNormal();
        EndRental();
        SceneController* scenes = SceneController::Instance();
        if (!scenes) {
            engine::Debug::LogError("run screen: no scene controller; cannot go to the garage");
            return;
        }
        scenes->FadeAndLoadScene(SceneNamesEnum::Garage);
    });
}

void UIManager::OnClickPause() {
    GuardedClick("pause", [&] {
        GameManager* manager = GManager.Get();
        // Pausing is refused once the run is no longer going, so the pause dialog does not open
        // over the game-over panel.
        if (!manager || !manager->GameRunning) return;
        manager->OnPauseClick();
        HideInGameUI();
        ShowPauseDialog();
        if (manager->timewarp) manager->timewarp->StopTime();
    });
}

void UIManager::OnClickPauseContinue() {
    GuardedClick("continue", [&] {
        HidePauseDialog();
        GameManager* manager = GManager.Get();
        if (manager && manager->timewarp) manager->timewarp->StartTime();
        // Time starts again in any case, but the driving display returns only if the run is still
        // on.
        if (manager && manager->GameRunning) ShowInGameUI();
    });
}

void UIManager::ShowInGameUI() { Show(GroupOf(InGame)); }
void UIManager::HideInGameUI() { Hide(GroupOf(InGame)); }
void UIManager::ShowGameOverDialog() { Show(GroupOf(GameOverDialog)); }
void UIManager::HideGameOverDialog() { Hide(GroupOf(GameOverDialog)); }
void UIManager::ShowPauseDialog() {
    if (::PauseDialog* dialog = PauseDialog.Get()) dialog->Show();
}
void UIManager::HidePauseDialog() {
    if (::PauseDialog* dialog = PauseDialog.Get()) dialog->Hide();
}

// ---- EventTriggerButtonHold

namespace {

// The image still takes the pointer: a raycast target, drawn, under groups that let it through.
bool ReceivesRaycasts(const ui::Image& image) {
    return image.raycastTarget && image.isActiveAndEnabled() && ui::GroupsBlockRaycasts(image.gameObject());
}

}  // namespace

void EventTriggerButtonHold::Awake() { image_ = gameObject().GetComponent<ui::Image>(); }

void EventTriggerButtonHold::OnPointerDown(ui::PointerEventData& event) {
    // A copy is kept because Hold may have to raise the release later, when no pointer event is at
    // hand.
    eventData_ = event;
    GuardedClick("press", [&] { pointerDownEvent.Invoke(event); });
    // Set before the routine starts, because Hold tests it first and would end without a single
    // hold event if it were false.
    hold = true;
    StartCoroutine(Hold());
}

void EventTriggerButtonHold::OnPointerUp(ui::PointerEventData& event) {
    eventData_ = event;
    GuardedClick("release", [&] { pointerUpEvent.Invoke(event); });
    hold = false;
    StopAllCoroutines();
}

// The first pass raises holdEvent without looking at the image, so even a very short press counts
// as held once. After that each frame checks the image, then the flag, and only then raises
// holdEvent again.
engine::Routine EventTriggerButtonHold::Hold() {
    if (hold) {
        GuardedClick("hold", [&] { holdEvent.Invoke(); });
        co_await engine::NextFrame{};
    }
    while (true) {
        // A control without an image skips this check and is held until the pointer lifts or the
        // flag is cleared.
        if (const ui::Image* image = image_.Get(); image && !ReceivesRaycasts(*image)) {
            // Disabled while held: let go as a release would, without tearing down this routine
            // from inside itself.
            GuardedClick("release", [&] { pointerUpEvent.Invoke(eventData_); });
            hold = false;
            co_return;
        }
        if (!hold) co_return;
        GuardedClick("hold", [&] { holdEvent.Invoke(); });
        co_await engine::NextFrame{};
    }
}

// ---- RestartBtnHider

void RestartBtnHider::Start() {
    const DataController* data = DataController::Instance();
    // With no data controller the count is 0 and the button is hidden. A count of 2 hides it too,
    // while 3 leaves it on.
    const int boxes = data ? data->LootBoxesPickedUpCount().GetValue() : 0;
    if (boxes < kBoxesBeforeRestart) gameObject().SetActive(false);
}
