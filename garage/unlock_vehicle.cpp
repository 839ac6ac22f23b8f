/*
 * Shows whether the current car is locked, rented or unlocked, and handles the presses that unlock
 * or rent it. Each switcher event ends in OnCarSpawn, which stores the car's properties, reads its
 * access from the save data and redraws the panel to match. BuyVehicle and RentVehicle leave the
 * payment to the economy and, when it succeeds, notify the switcher, mark the upgrade panel dirty,
 * raise their events and save last. The cached properties supply the prices, while access and key
 * counts are read afresh from the data controller.
 */
#include "garage/unlock_vehicle.h"

#include <string>

#include "core/events/event_trigger_creator.h"
#include "core/save/data_controller.h"
#include "core/style/style.h"
#include "garage/car_switcher.h"
#include "garage/upgrade_panel.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "progression/economics_manager.h"

namespace {

void SetShown(engine::GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

}  // namespace

void UnlockVehicle::OnEnable() {
    Garage::CarSwitcher* switcher = Garage::GarageLinks::Switcher();
    if (!switcher) return;
    // Kept so that OnDisable removes the handlers from the same switcher they were added to.
    subscribed_ = switcher;
    switcher->CarSpawnEvent.Add(this, &UnlockVehicle::OnCarSpawn);
    switcher->CarUpgradedEvent.Add(this, &UnlockVehicle::OnCarStateChanged);
    switcher->CarStateUpdateEvent.Add(this, &UnlockVehicle::OnCarStateChanged);
}

void UnlockVehicle::OnDisable() {
    auto* switcher = static_cast<Garage::CarSwitcher*>(subscribed_.Get());
    subscribed_ = nullptr;
    if (!switcher) return;
    switcher->CarSpawnEvent.Remove(this, &UnlockVehicle::OnCarSpawn);
    switcher->CarUpgradedEvent.Remove(this, &UnlockVehicle::OnCarStateChanged);
    switcher->CarStateUpdateEvent.Remove(this, &UnlockVehicle::OnCarStateChanged);
}

void UnlockVehicle::OnCarStateChanged() {
    // A copy is passed because OnCarSpawn assigns its argument to currentCarProps; a plain
    // reference would make that a self-assignment. Before the first spawn there is nothing to
    // redraw.
    if (currentCarProps) OnCarSpawn(false, CarProperties(*currentCarProps));
}

void UnlockVehicle::OnCarSpawn(bool, const CarProperties& props) {
    currentCarProps = props;
    DataController* data = DataController::Instance();
    const Style* style = Style::Instance();
    if (!data) return;
    const CarsData* record = data->GetCurrentCarData();
    // A car with no save record is treated as locked, so the panel offers it for keys or rent.
    const VehicleAccess access = record ? record->Access : VehicleAccess::Locked;
    switch (access) {
        case VehicleAccess::Locked:
            SetShown(unlockPanel.Get(), true);
            if (ui::Text* text = rentTextMesh.Get()) {
                text->SetText(std::to_string(props.RentPrice));
                text->gameObject().SetActive(true);
            }
            SetShown(rented.Get(), false);
            UpdateButtons();
            break;
        case VehicleAccess::Unlocked: SetShown(unlockPanel.Get(), false); break;
        // A hidden car leaves the panel as the previous car left it; just the rent button's state
        // is updated below.
        case VehicleAccess::Hidden: break;
        case VehicleAccess::Rented:
            SetShown(unlockPanel.Get(), true);
            if (ui::Text* text = rentTextMesh.Get()) text->gameObject().SetActive(false);
            SetShown(rented.Get(), true);
            UpdateButtons();
            // Must follow UpdateButtons, which paints the rent button in the positive colour when
            // keys are short; a car already rented has to end up dark.
            if (ui::Image* image = rentImageButton.Get(); image && style) image->color = style->colors.buttonColorDark;
            break;
    }
    UpdatePriceColor();
}

void UnlockVehicle::UpdateButtons() {
    DataController* data = DataController::Instance();
    const Style* style = Style::Instance();
    if (!data || !style || !currentCarProps) return;
    const CarsData* record = data->GetCurrentCarData();
    const int have = record ? int(record->CarKeysNum) : 0;
    const int need = currentCarProps->Keys.KeysNum;
    // A car that needs no keys counts as fully paid for rather than dividing by zero.
    const float progress = need > 0 ? float(have) / float(need) : 1.0f;
    const bool enough = progress >= 1.0f;
    if (ui::Image* bar = keysProgress.Get()) {
        bar->SetFillAmount(progress);
        bar->color = enough ? style->colors.buttonColorPositive : style->colors.buttonColorNeutral;
    }
    if (ui::Text* text = priceTextMesh.Get()) text->SetText(std::to_string(have) + "/" + std::to_string(need));
    const size_t rarity = size_t(currentCarProps->Rarity);
    // The rarity serves as an index into the style's list; a rarity beyond the list keeps the
    // sprite already shown.
    if (ui::Image* key = imageKey.Get(); key && rarity < style->carKeyRarityStyle.size()) {
        key->sprite = style->carKeyRarityStyle[rarity].sprite;
    }
    ui::Image* unlockImage = unlockImageButton.Get();
    ui::Image* rentImage = rentImageButton.Get();
    // The positive colour marks the suggested action: unlocking when the keys suffice, renting
    // when they don't. The selection follows it, landing on the unlock button or being cleared.
    if (enough) {
        if (unlockImage) unlockImage->color = style->colors.buttonColorPositive;
        if (rentImage) rentImage->color = style->colors.buttonColorDark;
        if (ui::Button* button = unlockButton.Get()) button->Select();
    } else {
        if (unlockImage) unlockImage->color = style->colors.buttonColorDark;
        if (rentImage) rentImage->color = style->colors.buttonColorPositive;
        if (ui::UISystem* system = ui::UISystem::Current()) system->SetSelected(nullptr);
    }
}

void UnlockVehicle::UpdatePriceColor() {
    DataController* data = DataController::Instance();
    const CarsData* record = data ? data->GetCurrentCarData() : nullptr;
    // Renting is blocked while the car is already rented. A missing record leaves the button
    // enabled, in line with OnCarSpawn treating such a car as locked.
    if (ui::Button* button = rentButton.Get())
        button->interactable = !record || record->Access != VehicleAccess::Rented;
}

void UnlockVehicle::BuyVehicle() {
    EconomicsManager* economy = EconomicsManager::Instance();
    DataController* data = DataController::Instance();
    if (!economy || !data) {
        engine::Debug::LogError("unlock panel: no economy or data controller; the car stays locked");
        return;
    }
    // The economy decides whether the keys suffice; on refusal nothing is announced or saved, and
    // the panel stays open.
    if (economy->BuyCurrentVehicleForKeys()) {
        const CarsEnum car = data->ActiveVehicle();
        SetShown(unlockPanel.Get(), false);
        if (Garage::CarSwitcher* switcher = Garage::GarageLinks::Switcher()) switcher->CarStateUpdate();
        if (UpgradePanel* panel = upgradePanel.Get()) panel->dirty = true;
        onCarUnlock.Invoke();
        if (EventTriggerCreator* hub = EventTriggerCreator::Instance()) hub->BuyCarTrigger(car);
        data->SaveGameData();
    }
    UpdatePriceColor();
}

void UnlockVehicle::RentVehicle() {
    DataController* data = DataController::Instance();
    EconomicsManager* economy = EconomicsManager::Instance();
    if (!data || !economy) return;
    const CarsData* record = data->GetCurrentCarData();
    // Rent applies to locked cars alone, so a second press on a rented car stops here before the
    // economy is asked to charge again.
    if (!record || record->Access != VehicleAccess::Locked) return;
    if (economy->RentCurrentVehicle()) {
        onCarRent.Invoke();
        if (Garage::CarSwitcher* switcher = Garage::GarageLinks::Switcher()) switcher->CarStateUpdate();
        if (UpgradePanel* panel = upgradePanel.Get()) panel->dirty = true;
        if (EventTriggerCreator* hub = EventTriggerCreator::Instance()) {
            // The trigger is raised only if someone listens to the delegate.
            if (!hub->RentCarDelegate.Empty()) hub->RentCarTrigger();
        }
        data->SaveGameData();
    }
    // Runs after a refused rent too, so the panel matches the record either way.
    if (currentCarProps) OnCarSpawn(false, CarProperties(*currentCarProps));
}
