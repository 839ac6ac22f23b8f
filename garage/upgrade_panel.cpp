/*
 * Draws the upgrade buttons for the current car and carries a press through to a paid or free
 * grade change. A press reaches UpgradePanel::OnClickUpgradeButton, which stores the selected
 * component and then restores an already purchased grade, opens the way to the dialog or signals a
 * lack of coins. Accepting pays, raises the purchased grade and then the current one. Grade
 * changes pass through IncreseGradeByValue, which acts on selectedComponent, so that field must be
 * set first. Redraws are mostly deferred through the dirty flag, which Update turns into one
 * UpdatePanel call.
 */
#include "garage/upgrade_panel.h"

#include <algorithm>
#include <string>

#include "core/events/event_trigger_creator.h"
#include "core/save/data_controller.h"
#include "core/style/style.h"
#include "garage/car_switcher.h"
#include "platform/anim/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "progression/economics_manager.h"
#include "services/analytics/analytics_helper.h"

namespace {

// The level whose badge is fully opaque. It doesn't cap upgrades: RefreshPrice takes the maximum
// from the length of the price list.
constexpr int kTopGrade = 20;

// Returns the first entry for the component, or null. The pointer refers into the car's own list,
// so it must not outlive that car object.
const VehicleUpgradePrices* PricesOf(const CarProperties& car, CarComponentsEnum component) {
    for (const VehicleUpgradePrices& entry : car.ComponentsPrices) {
        if (entry.CarComponent == component) return &entry;
    }
    return nullptr;
}

// The pointer is mutable and leads to the save's grade record; OnClickUpgradeAccept writes
// PurchasedLevel through it. Null when there is no data controller.
GradeLevelData* ActiveGrade(CarComponentsEnum component) {
    DataController* data = DataController::Instance();
    return data ? data->GetCarComponentGrade(component) : nullptr;
}

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.Get()) o->SetActive(shown);
}

}  // namespace

engine::Color GradeBadgeColor(int level) {
    const Style* style = Style::Instance();
    if (!style) return {};
    if (level <= 0) return style->colors.transparent;
    engine::Color color = style->GetColorForCarLevel(level);
    // Opacity climbs within each run of five levels: level 3 gives 0.3 + 3/5 * 0.7 = 0.72, level 4
    // gives 0.86 and level 5 drops back to 0.3. Level 20 would also give 0.3, so it is singled out
    // for full opacity.
    color.a = level == kTopGrade ? 1.0f : 0.3f + float(level % 5) / 5.0f * 0.7f;
    return color;
}

const UpgradeComponent* UpgradeComponentsPreferences::Find(CarComponentsEnum component) const {
    for (const UpgradeComponent& entry : upgradeComponents) {
        if (entry.component == component) return &entry;
    }
    return nullptr;
}

// ---- UpgradeButton

void UpgradeButton::Awake() {
    // A panel assigned beforehand is kept; otherwise the nearest lookup is through the parents.
    if (!upgradePanel) upgradePanel = gameObject().GetComponentInParent<UpgradePanel>();
}

const GradeLevelData* UpgradeButton::Grade() const { return ActiveGrade(component); }

// Asks about the step from the current grade. A missing economy or grade record counts as not
// affordable.
bool UpgradeButton::enoughCoins() const {
    EconomicsManager* economy = EconomicsManager::Instance();
    const GradeLevelData* grade = Grade();
    return economy && grade && economy->CanBuyUpgrade(grade->CurrentLevel, component);
}

void UpgradeButton::OnClick(int buttonIndex) {
    UpgradePanel* panel = upgradePanel.Get();
    if (!panel) return;
    panel->OnClickUpgradeButton(buttonIndex, &gameObject(), component, enoughCoins());
}

void UpgradeButton::OnClickDowngrade() {
    UpgradePanel* panel = upgradePanel.Get();
    const GradeLevelData* grade = Grade();
    if (!panel || !grade || grade->CurrentLevel <= 0) return;
    // IncreseGradeByValue works on the panel's selected component, so this button's component has
    // to be put there first.
    panel->selectedComponent = component;
    panel->IncreseGradeByValue(-1);
}

void UpgradeButton::ShowDowngrade() {
    showDowngrade = true;
    const GradeLevelData* grade = Grade();
    // At grade 0 there is nothing to lower, so the arrow stays hidden even in downgrade mode.
    if (ui::Image* down = downgradeButton.Get()) down->gameObject().SetActive(grade && grade->CurrentLevel > 0);
}

void UpgradeButton::HideDowngrade() {
    showDowngrade = false;
    if (ui::Image* down = downgradeButton.Get()) down->gameObject().SetActive(false);
}

void UpgradeButton::UpdateButton(CarComponentsEnum newComponent) {
    component = newComponent;
    RefreshGrade();
    DataController* data = DataController::Instance();
    // Without a current car the badge is still refreshed, but the old price stays.
    if (const CarProperties* car = data ? data->GetCurrentCarProperties() : nullptr) RefreshPrice(*car);
}

void UpgradeButton::RefreshGrade() {
    const GradeLevelData* grade = Grade();
    const int level = grade ? int(grade->CurrentLevel) : 0;
    const UpgradePanel* panel = upgradePanel.Get();
    const UpgradeComponentsPreferences* looks = panel ? panel->upgradeComponentsPreferences : nullptr;
    if (const UpgradeComponent* look = looks ? looks->Find(component) : nullptr) {
        if (ui::Image* image = icon.Get()) image->sprite = look->image;
    }
    // Grade 0 is written as a space rather than a number, and its badge is transparent.
    if (ui::Text* text = gradeProgress.Get()) text->SetText(level <= 0 ? " " : std::to_string(level));
    if (ui::Image* badge = gradeProgressBackground.Get()) badge->color = GradeBadgeColor(level);
}

void UpgradeButton::RefreshPrice(const CarProperties& car) {
    const Style* style = Style::Instance();
    const GradeLevelData* grade = Grade();
    const VehicleUpgradePrices* entry = PricesOf(car, component);
    if (!style || !grade || !entry) return;
    // Prices are indexed by the current grade, so Prices[2] is the cost of going from grade 2 to
    // 3. With 5 prices, grades 0 to 4 can be raised and grade 5 shows the maximum text.
    const int current = grade->CurrentLevel;
    const int purchased = grade->PurchasedLevel;
    ui::Button* control = button.Get();
    ui::Image* background = priceBackground.Get();
    if (current < 0 || size_t(current) >= entry->Prices.size()) {
        // The last grade is reached (or the save holds a grade outside the list).
        if (control) control->interactable = false;
        SetShown(priceContainer, false);
        SetShown(upgradeIcon, false);
        if (background) background->color = style->colors.buttonColorInactive;
        SetShown(maximumText, true);
    } else {
        // Equal grades mean the next one costs coins. When they differ, as after a downgrade, the
        // upgrade icon replaces the price because the step back up is free.
        if (current == purchased) {
            if (ui::Image* coin = coinIcon.Get()) coin->SetEnabled(true);
            SetShown(upgradeIcon, false);
            SetShown(priceContainer, true);
            if (ui::Text* text = price.Get()) text->SetText(std::to_string(entry->Prices[size_t(current)].Price));
            if (background) {
                background->color =
                    enoughCoins() ? style->colors.buttonColorPositive : style->colors.buttonColorInactive;
            }
        } else {
            SetShown(upgradeIcon, true);
            SetShown(priceContainer, false);
            if (background) background->color = style->colors.buttonColorPositive;
        }
        SetShown(maximumText, false);
        SetShown(upgradeContainer, true);
        // The button stays pressable even when coins are short, since the panel answers such a
        // press with whenNotEnoughCoins.
        if (control) control->interactable = true;
    }
    // The arrow is touched here just in downgrade mode, so that it follows a grade that has
    // changed since ShowDowngrade.
    if (showDowngrade) {
        if (ui::Image* down = downgradeButton.Get()) down->gameObject().SetActive(current > 0);
    }
}

// ---- UpgradeDialog

void UpgradeDialog::ShowDialog(int buttonIndex, CarComponentsEnum newComponent) {
    currentButtonIndex = buttonIndex;
    component = newComponent;
    Refresh();
}

// Reads everything afresh from the save and the car table, so it can be called again after a
// language change. A component missing from the preferences keeps the previous picture and texts.
void UpgradeDialog::Refresh() {
    DataController* data = DataController::Instance();
    if (!data) return;
    const GradeLevelData* gradeData = data->GetCarComponentGrade(component);
    const int level = gradeData ? int(gradeData->CurrentLevel) : 0;
    const UpgradePanel* panel = upgradePanel.Get();
    const UpgradeComponentsPreferences* looks = panel ? panel->upgradeComponentsPreferences : nullptr;
    if (const UpgradeComponent* look = looks ? looks->Find(component) : nullptr) {
        if (ui::Image* image = icon.Get()) image->sprite = look->image;
        if (ui::Text* text = title.Get()) text->SetText(look->title.Value());
        if (ui::Text* text = description.Get()) text->SetText(look->description.Value());
    }
    // The price of the next grade, found by component: a list shorter than the grade shows none.
    const CarProperties* car = data->GetCurrentCarProperties();
    const VehicleUpgradePrices* entry = car ? PricesOf(*car, component) : nullptr;
    if (ui::Text* text = price.Get()) {
        const bool listed = entry && level >= 0 && size_t(level) < entry->Prices.size();
        text->SetText(listed ? std::to_string(entry->Prices[size_t(level)].Price) : "");
    }
    // The dialog names the grade being bought, not the one held: at grade 3 it shows 4.
    if (ui::Text* text = grade.Get()) text->SetText(gradeLocalization.Value() + " " + std::to_string(level + 1));
}

// While the dialog is enabled, a language change triggers Refresh, which rebuilds the localized
// texts.
void UpgradeDialog::OnEnable() { languageLink_.Connect(this, &UpgradeDialog::OnLanguageChanged); }

void UpgradeDialog::OnDisable() { languageLink_.Disconnect(); }

void UpgradeDialog::Show() {
    FindAnimator();
    ShowDialogAnimation();
}

// With an animator, the panel is told at the clip's closing event through OnAnimationEvent;
// without one, it is told at once.
void UpgradeDialog::Hide() {
    HideDialogAnimation();
    // Without a hide clip the content is gone already; nothing will call the clip's end.
    if (!animator) DialogAnimOutFinish();
}

void UpgradeDialog::OnAnimationEvent(std::string_view function) {
    // The base class sees each event first, so its own handling is kept.
    AbstractDialog::OnAnimationEvent(function);
    if (function == "DialogAnimOutFinish") DialogAnimOutFinish();
}

void UpgradeDialog::DialogAnimOutFinish() {
    if (UpgradePanel* panel = upgradePanel.Get()) panel->OnDialogAnimOutFinish();
}

// ---- UpgradePanel

void UpgradePanel::Awake() {
    // Cleared first so that a repeated call doesn't list a button twice. The order found here
    // matters, because UpdatePanel pairs buttons with components by position.
    upgradeButtons.clear();
    for (UpgradeButton* b : gameObject().GetComponentsInChildren<UpgradeButton>(false)) upgradeButtons.emplace_back(b);
}

void UpgradePanel::OnEnable() {
    if (Garage::CarSwitcher* switcher = Garage::GarageLinks::Switcher()) {
        subscribedSwitcher_ = switcher;
        switcher->CarSpawnEvent.Add(this, &UpgradePanel::OnCarSpawn);
    }
    if (EconomicsManager* economy = EconomicsManager::Instance()) {
        economy->CoinsAmountChangedEvent.Add(this, &UpgradePanel::OnCoinsAmountChanged);
        // Records that the coin handler was added, so OnDisable doesn't try to remove one that
        // never was.
        subscribedEconomy_ = true;
    }
}

void UpgradePanel::OnDisable() {
    if (auto* switcher = static_cast<Garage::CarSwitcher*>(subscribedSwitcher_.Get())) {
        switcher->CarSpawnEvent.Remove(this, &UpgradePanel::OnCarSpawn);
    }
    subscribedSwitcher_ = nullptr;
    if (subscribedEconomy_) {
        if (EconomicsManager* economy = EconomicsManager::Instance()) {
            economy->CoinsAmountChangedEvent.Remove(this, &UpgradePanel::OnCoinsAmountChanged);
        }
        subscribedEconomy_ = false;
    }
}

void UpgradePanel::Update() {
    if (!dirty) return;
    // Cleared before the redraw, so a request raised while drawing survives to the next Update.
    // Several changes between two updates cost a single redraw.
    dirty = false;
    Garage::CarSwitcher* switcher = Garage::GarageLinks::Switcher();
    const CarProperties* props = switcher ? switcher->CurrentCarProps() : nullptr;
    if (props) UpdatePanel(*props);
}

void UpgradePanel::UpdatePanel(const CarProperties& carProperties) {
    DataController* data = DataController::Instance();
    if (!data) return;
    const CarsData* record = data->GetCurrentCarData();
    // A rented car doesn't count as owned, so its upgrade buttons are hidden just like those of a
    // locked one.
    const bool owned = record && record->Access == VehicleAccess::Unlocked;
    currentCarProps = carProperties;
    const std::optional<std::vector<CarComponentsEnum>> components = carProperties.GetComponentList();
    if (!components || components->empty()) {
        engine::Debug::LogError("Please setup " + std::string(ToString(carProperties.type)) +
                                " CarProperties.scriptableObj");
        // Nothing to sell on this car: no button can be pressed.
        usedButtons_ = 0;
        for (auto& b : upgradeButtons) {
            if (UpgradeButton* button = b.Get()) button->gameObject().SetActive(false);
        }
        return;
    }
    // With 6 buttons and 4 components this is 4: indices 0 to 3 accept presses, and the last two
    // buttons are hidden below.
    usedButtons_ = int(std::min(upgradeButtons.size(), components->size()));
    for (size_t i = 0; i < upgradeButtons.size(); ++i) {
        UpgradeButton* button = upgradeButtons[i].Get();
        if (!button) continue;
        // A button past the car's components has nothing to sell: hidden, so it cannot be pressed.
        const bool used = i < components->size();
        button->gameObject().SetActive(owned && used);
        if (!used) continue;
        // Set before the two refreshes, which look up the grade, picture and price by this
        // component.
        button->component = (*components)[i];
        button->RefreshGrade();
        button->RefreshPrice(carProperties);
    }
}

GradeLevelData* UpgradePanel::SelectedGrade() const { return ActiveGrade(selectedComponent); }

void UpgradePanel::OnClickUpgradeButton(int buttonIndex, engine::GameObject* pressed, CarComponentsEnum component,
                                        bool enoughCoins) {
    // The index is checked against the current car's count, so a press from a button beyond its
    // components is refused before the selection changes.
    if (buttonIndex < 0 || buttonIndex >= usedButtons_) {
        engine::Debug::LogWarning("upgrade panel: button " + std::to_string(buttonIndex) +
                                  " has no component of this car");
        return;
    }
    selectedComponent = component;
    const GradeLevelData* grade = SelectedGrade();
    if (!grade) return;
    // A grade paid for earlier is restored without coins or dialog: with 5 purchased and 3
    // current, 5 >= 4 holds and this press raises the grade by one.
    if (grade->PurchasedLevel >= grade->CurrentLevel + 1) {
        UpgradePurchasedLevels();
        return;
    }
    if (enoughCoins) {
        selectedButton = pressed;
        whenEnoughCoins.Invoke();
        if (UpgradeDialog* dialog = upgradeDialog.Get()) {
            // The dialog is filled after whenEnoughCoins has run, so its listeners can't rely on
            // the new component being set yet.
            dialog->component = component;
            dialog->currentButtonIndex = buttonIndex;
            dialog->Refresh();
        }
    } else {
        whenNotEnoughCoins.Invoke();
    }
}

bool UpgradePanel::SpendMoneyForUpgrade() {
    EconomicsManager* economy = EconomicsManager::Instance();
    const GradeLevelData* grade = SelectedGrade();
    if (!economy || !grade) {
        engine::Debug::LogError("upgrade panel: no economy or no grade record; nothing bought");
        return false;
    }
    // The price is looked up from the purchased grade, not the current one, so the charge is for a
    // grade that has not been paid for before.
    return economy->BuyUpgrade(grade->PurchasedLevel, selectedComponent);
}

void UpgradePanel::OnClickUpgradeAccept() {
    // Payment comes first; if it is refused, neither grade changes and nothing is reported.
    if (!SpendMoneyForUpgrade()) return;
    GradeLevelData* grade = SelectedGrade();
    if (!grade) return;
    // Raised before IncreseGradeByValue because that call saves the game; the other way round, the
    // save would miss the purchase.
    grade->PurchasedLevel = grade->PurchasedLevel + 1;
    IncreseGradeByValue(+1);
    // Fetched again so that the event hub and analytics receive the grade as it stands after the
    // raise.
    const GradeLevelData* now = SelectedGrade();
    if (EventTriggerCreator* hub = EventTriggerCreator::Instance(); hub && now)
        hub->CarUpgradedTrigger(selectedComponent, *now);
    const DataController* data = DataController::Instance();
    if (AnalyticsHelper* analytics = AnalyticsHelper::Instance(); analytics && data && now)
        analytics->UpgradeComponent(data->ActiveVehicle(), selectedComponent, now->CurrentLevel);
}

void UpgradePanel::IncreseGradeByValue(int value) {
    DataController* data = DataController::Instance();
    const GradeLevelData* grade = SelectedGrade();
    // Refuses to go below zero: at grade 0 a value of -1 gives -1 and nothing is changed or saved.
    if (!data || !grade || grade->CurrentLevel + value < 0) return;
    data->UpdateCarDataGrade(data->ActiveVehicle(), selectedComponent, value);
    // Listeners are told after the data has changed, so they read the new grade, and the save
    // comes last.
    VehicleUpgraded(selectedComponent);
    data->SaveGameData();
}

void UpgradePanel::VehicleUpgraded(CarComponentsEnum) {
    if (Garage::CarSwitcher* switcher = Garage::GarageLinks::Switcher()) switcher->CarUpgraded();
    dirty = true;
}

void UpgradePanel::UpgradePurchasedLevels() {
    const GradeLevelData* grade = SelectedGrade();
    // One step per call: going from grade 3 back to a purchased 5 takes two presses.
    if (grade && grade->PurchasedLevel != grade->CurrentLevel) IncreseGradeByValue(+1);
}

// The flag flips first and then reaches every button still alive, so all of them share the same
// mode. RefreshPrice keeps the arrows current afterwards.
void UpgradePanel::ToggleDowngradePanel() {
    downgradePanelVisible = !downgradePanelVisible;
    for (auto& b : upgradeButtons) {
        UpgradeButton* button = b.Get();
        if (!button) continue;
        if (downgradePanelVisible)
            button->ShowDowngrade();
        else
            button->HideDowngrade();
    }
}

void UpgradePanel::OnClickDowngrade(CarComponentsEnum component) {
    selectedComponent = component;
    IncreseGradeByValue(-1);
}

void UpgradePanel::OnDialogAnimOutFinish() {
    // Switches the object that last opened the dialog back on once the closing animation has
    // ended; the reference may be empty if no affordable press came before.
    if (engine::GameObject* pressed = selectedButton.Get()) pressed->SetActive(true);
}
