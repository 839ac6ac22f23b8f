/*
 * Chooses what the garage shows on arrival, fills the active track's panel and keeps a copy of the
 * current car's properties. OnEnable subscribes to the car switcher, draws the track panel and
 * sets the first screen, while Start invokes a view button; both ask CameFromRun. The switcher's
 * two events then refresh the car copy until OnDisable removes the same handlers.
 */
#include "garage/ui_garage_manager.h"

#include <string>

#include "core/clock/time_manager.h"
#include "core/save/data_controller.h"
#include "core/screens/ui_screen.h"
#include "core/scenes/scene_controller.h"
#include "garage/car_switcher.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/localization/localization.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

// Any previous scene other than the garage counts as a run. Without a scene controller the answer
// is false, which picks the start-up screen and the street view.
bool UIGarageManager::CameFromRun() const {
    const SceneController* controller = SceneController::Instance();
    return controller && controller->PreviousScene() != SceneNamesEnum::Garage;
}

void UIGarageManager::OnEnable() {
    if (Garage::CarSwitcher* switcher = Garage::GarageLinks::Switcher()) {
        // Remembered so that OnDisable unsubscribes from this very switcher, even if GarageLinks
        // names another one or none by then.
        subscribed_ = switcher;
        switcher->CarSpawnEvent.Add(this, &UIGarageManager::OnCarSpawn);
        switcher->CarStateUpdateEvent.Add(this, &UIGarageManager::OnCarStateUpdate);
    }
    UpdateActiveTrackPanel();
    if (auto* screens = gameObject().GetComponent<Quoravel::UI::UISystem>()) {
        screens->startScreen = CameFromRun() ? backFromLevelSceneScreen : startUpScreen;
    }
}

void UIGarageManager::Start() {
    ui::Button* view = CameFromRun() ? toGarage.Get() : toStreet.Get();
    if (view) view->onClick.Invoke();
}

void UIGarageManager::OnDisable() {
    Garage::CarSwitcher* switcher = subscribed_.Get();
    subscribed_ = nullptr;
    if (!switcher) return;
    switcher->CarSpawnEvent.Remove(this, &UIGarageManager::OnCarSpawn);
    switcher->CarStateUpdateEvent.Remove(this, &UIGarageManager::OnCarStateUpdate);
}

void UIGarageManager::OnCarSpawn(bool, const CarProperties& props) { currentCarProps = props; }

void UIGarageManager::OnCarStateUpdate() {
    if (const Garage::CarSwitcher* switcher = subscribed_.Get()) {
        // With no current car on the switcher, the last known properties stay.
        if (const CarProperties* props = switcher->CurrentCarProps()) currentCarProps = *props;
    }
}

void UIGarageManager::UpdateActiveTrackPanel() {
    DataController* data = DataController::Instance();
    if (!data || !data->TrackSegments) return;
    const int track = data->ActiveTrack();
    const auto& tracks = data->TrackSegments->tracksProps;
    // The sign is tested before the cast, because a negative int cast to size_t becomes a huge
    // index.
    if (track < 0 || size_t(track) >= tracks.size()) {
        engine::Debug::LogError("garage: the active track " + std::to_string(track) + " is not in the track table");
        return;
    }
    const TrackProps& props = tracks[size_t(track)];
    if (auto* title = activeTrackPanel.title.Get()) title->SetText(localization::LocalizedString(props.trackTheme));
    if (auto* picture = activeTrackPanel.image.Get()) picture->sprite = props.trackTitleImage;
    const TrackSave* save = data->GetTrackSave(track);
    if (auto* best = activeTrackPanel.highscore.Get()) {
        best->SetArguments({std::to_string(save ? int(save->maxDistance) : 0)});
    }
    const int experience = data->ExperienceNum();
    const int needed = data->GetLastLockedMapExp();
    // A threshold of 0 (every track open, or a table without one) shows a full bar.
    if (auto* bar = activeTrackPanel.experienceProgressBar.Get()) {
        // With 150 experience and a threshold of 600 the bar fills to 0.25.
        bar->SetFillAmount(needed > 0 ? float(experience) / float(needed) : 1.0f);
    }
    if (auto* text = activeTrackPanel.experienceText.Get()) text->SetText(std::to_string(experience));
}

void UIGarageManager::OnClickOfflinePanel() {
    if (TimeManager* clock = TimeManager::Instance()) clock->ForceSyncTime();
}

void UIGarageManager::TestChangeLevel() {
    DataController* data = DataController::Instance();
    if (!data || !data->TrackSegments || data->TrackSegments->tracksProps.empty()) return;
    const int current = data->ActiveTrack();
    // Wraps past the end: with 4 tracks, track 3 leads to (3 + 1) % 4 = 0. The empty check above
    // keeps the divisor from being zero.
    int next = (current + 1) % int(data->TrackSegments->tracksProps.size());
    const TrackSave* save = data->GetTrackSave(next);
    // One neighbour is tried per press; if it is locked or has no record, the current track is set
    // again.
    if (!save || save->State == TrackState::Locked) next = current;
    data->SetActiveTrack(next);
    UpdateActiveTrackPanel();
}
