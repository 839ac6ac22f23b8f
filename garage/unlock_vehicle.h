#pragma once
// The panel of a locked car: the keys the player holds against the keys the car needs ("3/10"
// and a bar), a button that unlocks the car for those keys, and a button that rents it for one
// run for coins. Unlocking or renting tells the garage through the switcher's state event,
// reports to the event hub and saves; the purchase itself is the economy's.

#include <optional>

#include "core/data/car_properties.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"

namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
class UpgradePanel;

class UnlockVehicle : public engine::Component {
public:
    engine::Ref<UpgradePanel> upgradePanel;
    engine::Ref<engine::GameObject> unlockPanel;
    engine::Ref<ui::Text> priceTextMesh;
    engine::Ref<ui::Image> keysProgress;
    engine::Ref<ui::Image> imageKey;
    engine::Ref<ui::Image> unlockImageButton;
    engine::Ref<ui::Button> unlockButton;
    engine::Event<> onCarUnlock;
    engine::Ref<ui::Text> rentTextMesh;
    engine::Ref<ui::Button> rentButton;
    engine::Ref<ui::Image> rentImageButton;
    engine::Ref<engine::GameObject> rented;
    engine::Event<> onCarRent;
    std::optional<CarProperties> currentCarProps;

    void BuyVehicle();
    void RentVehicle();
    void OnCarSpawn(bool firstSpawnedCar, const CarProperties& props);

    void OnEnable() override;
    void OnDisable() override;

private:
    void OnCarStateChanged();
    void UpdateButtons();
    void UpdatePriceColor();

    engine::Ref<engine::Component> subscribed_;
};
