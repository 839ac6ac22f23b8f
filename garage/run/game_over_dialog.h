#pragma once
// The game-over panel's content: the cause as its title, the distance with the record mark, the
// coins the run brought in, the stunt bonus (credited here and nowhere else), the experience,
// one hint of what the garage has to offer, and the loot box found in this run. A revived run
// that ends again shows and pays only what came since the last game over: the new coins, the
// bonus of the new stunts; its box is queued once.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/events/gameplay_records.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/localization/localization.h"

namespace ui {
class Image;
class LayoutGroup;
class Text;
}  // namespace ui
class UIManager;

class GameOverDialog : public engine::Component {
public:
    enum class GoToGarageNotifTypes {
        CarAvailable = 0,
        UpgradeAvailable = 1,
        EquipmentAvailable = 2,
        TaskRewardAvailable = 3
    };

    engine::Ref<UIManager> uiManager;
    engine::Ref<engine::GameObject> lootBoxesContainer;
    engine::Ref<engine::GameObject> goToGarageNotifContainer;
    engine::Ref<ui::Image> lootboxImage;
    std::vector<engine::Ref<engine::GameObject>> youGotGo;
    std::vector<engine::Ref<engine::GameObject>> noFreeSlot;

    engine::Ref<localization::LocalizedText> title;
    engine::Ref<localization::LocalizedText> distanceText;
    engine::Ref<localization::LocalizedText> goToGarageNotif;
    engine::Ref<localization::LocalizedText> lootboxSubtitle;
    engine::Ref<localization::LocalizedText> lootboxTitle;
    engine::Ref<ui::Text> collectedCoinsText;
    engine::Ref<ui::Text> stuntsBonusText;
    engine::Ref<ui::Text> experienceText;
    engine::Ref<ui::Text> newHighscore;

    std::string runOutOfFuel = "UI RunOutOfFuel";
    std::string rolledOver = "UI RolledOver";
    std::string triggered = "UI Triggered";
    std::string driverDown = "UI DriverDown";
    std::string meterLetter = "UI Meter Letter";
    std::string youGot = "UI YouGot";
    std::map<GoToGarageNotifTypes, localization::LocalizedString> goToGarageLocalization;

    void Start() override;
    void UpdateGameOver(GameOverCasesEnum cause);
    void UpdateLootBoxContainer();
    void SetGameOverTitle() {}

    // What the last game over put on the panel, as the player read it.
    int shownCoins = 0;
    int shownBonus = 0;
    int shownExperience = 0;
    std::optional<GoToGarageNotifTypes> shownHint;
    bool boxQueued = false;

private:
    std::vector<engine::Ref<ui::LayoutGroup>> layouts_;
    std::optional<int> coinsAfterLastGameOver_;  // the balance once the last game over paid
    int bonusPaid_ = 0;                          // of this run's stunt bonus
    bool boxDealt_ = false;                      // this run's box was queued, or lost to a full queue
};
