#pragma once
// The upgrade screen of the garage: one button per upgradable component of the car on show,
// each with the component's picture, its grade on a coloured badge and the coin price of the
// next grade. A press opens the confirm dialog; accepting pays, raises the grade by one, saves
// and reports the purchase. In the hidden downgrade mode a grade can be lowered for free; a
// grade bought once and lowered since comes back for free, without the dialog.
//
// Buttons are matched to the car's components by position; a car with fewer components than
// the panel has buttons hides the rest, and a hidden button cannot be pressed.

#include <optional>
#include <string>
#include <vector>

#include "core/data/car_properties.h"
#include "core/dialogs/abstract_dialog.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/localization/localization.h"

namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
struct GradeLevelData;
class UpgradePanel;

// Picture and texts of one component on the upgrade screen.
struct UpgradeComponent {
    std::string image;  // sprite name
    CarComponentsEnum component = CarComponentsEnum::Engine;
    localization::LocalizedString title;
    localization::LocalizedString description;
};

struct UpgradeComponentsPreferences {
    std::vector<UpgradeComponent> upgradeComponents;

    // The first entry of the component; null when there is none.
    const UpgradeComponent* Find(CarComponentsEnum component) const;
};

class UpgradeButton : public engine::Component {
public:
    CarComponentsEnum component = CarComponentsEnum::Engine;
    engine::Ref<ui::Image> icon;
    engine::Ref<ui::Text> gradeProgress;
    engine::Ref<ui::Image> gradeProgressBackground;
    engine::Ref<ui::Text> price;
    engine::Ref<ui::Image> coinIcon;
    engine::Ref<ui::Image> priceBackground;
    engine::Ref<ui::Button> button;
    engine::Ref<ui::Image> downgradeButton;
    engine::Ref<engine::GameObject> upgradeIcon;
    engine::Ref<engine::GameObject> upgradeContainer;
    engine::Ref<engine::GameObject> priceContainer;
    engine::Ref<engine::GameObject> maximumText;
    engine::Ref<UpgradePanel> upgradePanel;
    bool showDowngrade = false;

    void OnClick(int buttonIndex);
    void OnClickDowngrade();
    void ShowDowngrade();
    void HideDowngrade();
    void UpdateButton(CarComponentsEnum newComponent);
    // Grade badge and price from the save, the car table and the coin balance.
    void RefreshGrade();
    void RefreshPrice(const CarProperties& car);
    bool enoughCoins() const;

    void Awake() override;

private:
    const GradeLevelData* Grade() const;
};

class UpgradeDialog : public AbstractDialog {
public:
    engine::Ref<UpgradePanel> upgradePanel;
    engine::Ref<ui::Text> title;
    engine::Ref<ui::Text> grade;
    localization::LocalizedString gradeLocalization;
    engine::Ref<ui::Text> description;
    engine::Ref<ui::Image> icon;
    engine::Ref<ui::Text> price;
    CarComponentsEnum component = CarComponentsEnum::Engine;
    int currentButtonIndex = 0;

    void ShowDialog(int buttonIndex, CarComponentsEnum newComponent);
    // Fills title, picture, grade and price for `component`.
    void Refresh();
    void DialogAnimOutFinish();
    void Show() override;
    void Hide() override;
    void OnAnimationEvent(std::string_view function) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnLanguageChanged() { Refresh(); }
    localization::LanguageChangeLink languageLink_;
};

class UpgradePanel : public engine::Component {
public:
    const UpgradeComponentsPreferences* upgradeComponentsPreferences = nullptr;
    std::vector<engine::Ref<UpgradeButton>> upgradeButtons;
    std::optional<CarProperties> currentCarProps;
    bool downgradePanelVisible = false;
    CarComponentsEnum selectedComponent = CarComponentsEnum::Engine;
    engine::Ref<UpgradeDialog> upgradeDialog;
    engine::Ref<engine::GameObject> selectedButton;
    engine::Event<> whenEnoughCoins;
    engine::Event<> whenNotEnoughCoins;
    bool dirty = false;

    void OnClickUpgradeButton(int buttonIndex, engine::GameObject* pressed, CarComponentsEnum component,
                              bool enoughCoins);
    void OnClickUpgradeAccept();
    void OnClickUpgradeReject() {}
    void ToggleDowngradePanel();
    void OnClickDowngrade(CarComponentsEnum component);
    void IncreseGradeByValue(int value);
    void UpgradePurchasedLevels();
    bool SpendMoneyForUpgrade();
    void VehicleUpgraded(CarComponentsEnum component);
    void OnCarPurchased() { dirty = true; }
    void OnCarRented() { dirty = true; }
    void OnDialogAnimOutFinish();
    void UpdatePanel(const CarProperties& carProperties);
    // The number of buttons the car on show uses (its component count, at most the buttons).
    int UsedButtons() const { return usedButtons_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void OnCarSpawn(bool, const CarProperties& props) { UpdatePanel(props); }
    void OnCoinsAmountChanged(int, int, bool) { dirty = true; }
    GradeLevelData* SelectedGrade() const;

    int usedButtons_ = 0;
    bool subscribedEconomy_ = false;
    engine::Ref<engine::Component> subscribedSwitcher_;
};

// The badge colour of a grade: the style's level colour, fainter within each band of five.
engine::Color GradeBadgeColor(int level);
