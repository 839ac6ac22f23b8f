#pragma once
// The paint shop: one card per paint scheme of the car on show. A scheme for sale can be
// previewed on the car (the paint fades over 0.4 s, coloured particles fly) and bought; an owned
// one is applied by choosing it. Leaving the shop in any way (the equipment tab, back, play, the
// garage unloading) puts the applied scheme back over an unbought preview, so a preview never
// reaches the road. The shop and the equipment screen are the two tabs of one screen.
//
// Saved states a damaged save can carry (a state outside the four, a second applied scheme) are
// shown the forgiving way, logged once when the cards are filled, and left in the save until the
// player chooses or buys a scheme.

#include <optional>
#include <vector>

#include "core/data/car_properties.h"
#include "core/screens/ui_screen.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "vehicle/car_paint.h"

namespace render {
class ParticleSystem;
}
namespace ui {
class CanvasGroup;
class Image;
class Text;
}  // namespace ui
class InventoryManager;

namespace Garage {

class CarSwitcher;

// Paints the car on show by recolouring the style's recolourable car materials, which every
// garage and road model draws with: what it sets shows on the car on show and, later, on the road.
class GarageVehicleRecolor : public engine::Component {
public:
    std::vector<engine::Ref<render::ParticleSystem>> particleSystems;
    float colorChangeDelay = 0.0f;     // s of game time before a change starts
    float colorChangeDuration = 0.4f;  // s of the fade

    void OnEnable() override;
    void OnDisable() override;

    // Scheme `colorIndex` of the car on show, faded in, with the particles in its colours.
    void ColorPreview(int colorIndex);
    void PlayParticles();
    // The car's applied scheme at once (a new car on show, a preview left).
    void ApplyAppliedScheme();
    bool fading() const { return fading_; }
    // The scheme the recolourable materials hold now (the first one's).
    PaintColors Current() const;

private:
    engine::Routine UpdateMaterials(PaintColors target, float delay, bool animated);
    void Start(PaintColors target, float delay, bool animated);
    engine::Coroutine routine_;
    bool fading_ = false;
    bool running_ = false;
    engine::Ref<engine::Component> switcher_;
    engine::EventToken spawnToken_;
};

class PaintShop;

class PaintShopItem : public engine::Component {
public:
    bool selectable = true;
    engine::Ref<PaintShop> paintShop;
    engine::Ref<ui::Image> top, middle, bottom, root;
    engine::Ref<engine::GameObject> applied, locked, preview, purchaseButton;
    engine::Ref<ui::Text> purchasePrice;
    engine::Ref<ui::CanvasGroup> canvasGroup;
    bool selected = false;
    int colorIndex = 0;

    void UpdateItem(int index, PaintShop& shop, const CarProperties& props);
    void Select(bool playParticles);
    void Deselect();
    void OnClick();
    void OnClickPurchaseColor();
    // The saved state of this card's scheme; nullopt without a record.
    std::optional<CarColorState> State() const;
    float opacity() const { return opacity_; }

private:
    float opacity_ = 1.0f;
};

class PaintShop : public engine::Component {
public:
    engine::Ref<GarageVehicleRecolor> garageVehicleRecolor;
    std::vector<engine::Ref<PaintShopItem>> paintShopItems;
    // Makes one more card under the grid; the cards are never removed.
    std::function<PaintShopItem*()> makeItem;
    engine::Ref<PaintShopItem> selectedItem;
    std::optional<CarProperties> CarProps;

    void OnShowPaintShop();
    void OnClosePaintShop();
    [[nodiscard]] bool PurchaseColor();
    void FillInventoryGrid(const CarProperties& props);
    void SelectItem(PaintShopItem& card, bool playParticles);
    // The garage is going: no preview stays on the shared paint.
    void OnDisable() override;

    const ColorScheme* Scheme(int index) const;
};

}  // namespace Garage

namespace Quoravel::UI {

// The equipment screen and the paint shop as two tabs of one screen.
class EquipmentAndPaintScreen : public UIScreen {
public:
    engine::Ref<ui::CanvasGroup> equipment, paintshop;
    engine::Ref<ui::Image> equipmentTabBackground, paintshopTabBackground;
    engine::Ref<Garage::PaintShop> paintShop;
    engine::Ref<InventoryManager> inventory;

    void ShowEquipment();
    void ShowPaintShop();
    // Another car on show while the shop is open: its schemes.
    void OnEnable() override;
    void OnDisable() override;
    // Leaving the screen leaves the paint shop too.
    void Hide() override;
    void Show() override;

private:
    engine::Ref<engine::Component> switcher_;
    engine::EventToken spawnToken_;
};

}  // namespace Quoravel::UI
