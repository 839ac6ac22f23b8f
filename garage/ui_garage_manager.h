#pragma once
// The root of the garage's interface canvas. It opens the right first screen for where the
// player came from (the start-up screen at application start, the after-run screen on the way
// back from a run), plays the arrival on the street or the garage view, fills the panel of the
// selected track (name, picture, best distance, experience towards the next track) and keeps the
// car on show on record for the screens that ask.
//
// ClickUpgrade marks a button with the car component it stands for; it has no behaviour.

#include <optional>

#include "core/data/car_properties.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace localization {
class LocalizedText;
}
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
namespace Garage {
class CarSwitcher;
}
namespace Quoravel::UI {
class UIScreen;
class DailyRewardsDialog;
}  // namespace Quoravel::UI
class TasksButton;

class UIGarageManager : public engine::Component {
public:
    struct ActiveTrackPanel {
        engine::Ref<localization::LocalizedText> title;
        engine::Ref<localization::LocalizedText> highscore;  // one argument: the best distance
        engine::Ref<ui::Text> experienceText;
        engine::Ref<ui::Image> experienceProgressBar;
        engine::Ref<ui::Image> image;
    };

    engine::Ref<ui::Image> equipmentButtonIndicator;
    engine::Ref<TasksButton> tasksButton;
    engine::Ref<Quoravel::UI::DailyRewardsDialog> dailyRewardsDialog;
    ActiveTrackPanel activeTrackPanel;
    engine::Ref<ui::Button> toGarage;
    engine::Ref<ui::Button> toStreet;
    std::optional<CarProperties> currentCarProps;
    // The first screen: at application start, and after a run; the screen switcher on the same
    // object opens with it.
    engine::Ref<Quoravel::UI::UIScreen> startUpScreen;
    engine::Ref<Quoravel::UI::UIScreen> backFromLevelSceneScreen;

    void UpdateActiveTrackPanel();
    // A task's reward was collected: the tasks button counts again.
    void OnRewardCollected();
    // The equipment button's mark: shown while an item of the car on show can be upgraded now.
    void EquipmentCanBeUpgraded();
    void OnCarEquipmentUpgrade() { EquipmentCanBeUpgraded(); }
    void OnClickOfflinePanel();
    // Developer button: selects the next unlocked track.
    void TestChangeLevel();

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    void OnCarSpawn(bool firstSpawnedCar, const CarProperties& props);
    void OnCarStateUpdate();
    bool CameFromRun() const;

    engine::Ref<Garage::CarSwitcher> subscribed_;
};

class ClickUpgrade : public engine::Component {
public:
    CarComponentsEnum Component = CarComponentsEnum::Engine;
};
