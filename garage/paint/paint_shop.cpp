/*
 * Runs the choice, preview and purchase of a car's paint schemes. PaintShop fills its cards from
 * the current car's properties and passes a chosen card through SelectItem, which saves an owned
 * scheme as applied, redraws the cards and lets the card start the recolouring. Cards draw
 * themselves from the saved states, so a state has to be written before the cards are redrawn.
 * GarageVehicleRecolor fades the shared materials in a single routine that a newer request
 * replaces. EquipmentAndPaintScreen switches the tabs and tells the shop when it opens or closes.
 */
#include "garage/paint/paint_shop.h"

#include <algorithm>
#include <string>

#include "core/save/data_controller.h"
#include "core/style/style.h"
#include "garage/car_switcher.h"
#include "garage/equipment/inventory_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/render/material.h"
#include "platform/render/particle_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "progression/economics_manager.h"

namespace Garage {
namespace {

using car_paint::ColorsOf;

// Linear per channel and not clamped here: from 0.2 to 0.8 at t 0.25 gives 0.35. The caller keeps
// t within 0 and 1.
engine::Color Blend(engine::Color a, engine::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Compared as a number, because a state read from a save can lie outside the enum.
bool KnownState(CarColorState state) { return int(state) >= 0 && int(state) <= 3; }

void Show(const engine::Ref<engine::GameObject>& object, bool on) {
    if (engine::GameObject* o = object.Get()) o->SetActive(on);
}

const ColorScheme* CurrentScheme(int index) {
    DataController* data = DataController::Instance();
    const CarProperties* props = data ? data->GetCurrentCarProperties() : nullptr;
    // The negative test must come before the cast: as a size_t, -1 would be a huge index.
    if (!props || index < 0 || size_t(index) >= props->colors.size()) return nullptr;
    return &props->colors[size_t(index)];
}

std::vector<std::shared_ptr<render::Material>> RecolourMaterials() {
    const Style* style = Style::Instance();
    return style ? style->CarsMaterialsForRecolor() : std::vector<std::shared_ptr<render::Material>>{};
}

// Writes the same colours to every recolourable material, which is why Current can read just the
// first one.
void Paint(const PaintColors& colors) {
    for (const auto& material : RecolourMaterials()) car_paint::SetScheme(*material, colors);
}

}  // namespace

// ---- GarageVehicleRecolor

void GarageVehicleRecolor::OnEnable() {
    if (CarSwitcher* switcher = GarageLinks::Switcher()) {
        switcher_ = switcher;
        spawnToken_ = switcher->CarSpawnEvent.AddOwned(this, [this](bool, const CarProperties&) {
            DataController* data = DataController::Instance();
            if (const ColorScheme* scheme = data ? CurrentScheme(data->GetCurrentCarActiveColorIndex()) : nullptr) {
                // A newly shown car gets its applied scheme without a fade. With a delay of 0 that
                // still happens one frame later.
                Start(ColorsOf(*scheme), colorChangeDelay, false);
            }
        });
    }
}

void GarageVehicleRecolor::OnDisable() {
    // The cast holds because OnEnable stores nothing but a CarSwitcher in this reference.
    if (auto* switcher = static_cast<CarSwitcher*>(switcher_.Get())) switcher->CarSpawnEvent.Remove(spawnToken_);
    switcher_ = nullptr;
}

PaintColors GarageVehicleRecolor::Current() const {
    const auto materials = RecolourMaterials();
    return materials.empty() ? PaintColors{} : car_paint::SchemeOf(*materials.front());
}

void GarageVehicleRecolor::Start(PaintColors target, float delay, bool animated) {
    // Two routines at once would overwrite each other's colours, so the earlier one is stopped
    // wherever it is in its wait or fade.
    if (running_) StopCoroutine(routine_);
    running_ = true;
    routine_ = StartCoroutine(UpdateMaterials(target, delay, animated));
}

// The target is taken by value: the routine runs on after its caller has returned, so a reference
// to the caller's colours could dangle.
engine::Routine GarageVehicleRecolor::UpdateMaterials(PaintColors target, float delay, bool animated) {
    if (delay > 0.0f) {
        co_await engine::WaitForSeconds{delay};
    } else {
        co_await engine::NextFrame{};
    }
    if (animated) {
        fading_ = true;
        // Read after the wait, so a fade that replaces another starts from the half-blended
        // colours on the car and does not jump.
        const PaintColors from = Current();
        float elapsed = 0.0f;
        // With a duration of 0.4 s and frames of 0.16 s, t is 0, 0.4 and 0.8; at 0.48 s the loop
        // ends. A duration of 0 skips the loop, so nothing is divided by zero.
        while (elapsed < colorChangeDuration) {
            const float t = std::clamp(elapsed / colorChangeDuration, 0.0f, 1.0f);
            PaintColors now;
            for (size_t i = 0; i < 3; ++i) now.rgb[i] = Blend(from.rgb[i], target.rgb[i], t);
            Paint(now);
            co_await engine::NextFrame{};
            // Added after the wait, so it counts the frame that has just passed.
            elapsed += engine::Time::deltaTime();
        }
    }
    // The loop stops short of t = 1, so the exact target is set here. Changes without a fade are
    // painted by this line alone.
    Paint(target);
    fading_ = false;
    running_ = false;
}

void GarageVehicleRecolor::ColorPreview(int colorIndex) {
    if (!DataController::Instance()) return;
    const ColorScheme* scheme = CurrentScheme(colorIndex);
    if (!scheme) return;
    for (size_t k = 0; k < particleSystems.size(); ++k) {
        // The three scheme colours repeat over the systems: system 3 takes colour 0 again. This
        // only sets the colour; PlayParticles starts the effect.
        if (render::ParticleSystem* ps = particleSystems[k].Get()) ps->startColor = ColorsOf(*scheme).rgb[k % 3];
    }
    Start(ColorsOf(*scheme), colorChangeDelay, true);
}

void GarageVehicleRecolor::PlayParticles() {
    if (!particleSystems.empty()) {
        if (render::ParticleSystem* ps = particleSystems.front().Get()) ps->Play();
    }
}

void GarageVehicleRecolor::ApplyAppliedScheme() {
    // A fade left running would paint the preview back over the applied scheme on its next frame.
    if (running_) StopCoroutine(routine_);
    running_ = fading_ = false;
    DataController* data = DataController::Instance();
    const ColorScheme* scheme = data ? CurrentScheme(data->GetCurrentCarActiveColorIndex()) : nullptr;
    if (scheme) Paint(ColorsOf(*scheme));
}

// ---- PaintShopItem

std::optional<CarColorState> PaintShopItem::State() const {
    DataController* data = DataController::Instance();
    std::vector<CarColorSave>* states = data ? data->GetCurrentCarColorStates() : nullptr;
    if (!states || states->empty()) return std::nullopt;
    // An index past the saved records reads the last one: with 4 records, card 6 gets the state of
    // record 3. An empty list has no last record, hence the return above.
    return (*states)[size_t(std::clamp(colorIndex, 0, int(states->size()) - 1))].carColorState;
}

void PaintShopItem::UpdateItem(int index, PaintShop& shop, const CarProperties& props) {
    if (!paintShop) paintShop = &shop;
    colorIndex = index;
    const bool shown = size_t(index) < props.colors.size();
    // Cards beyond the car's schemes are hidden, not removed, and serve again for a car with more
    // schemes.
    gameObject().SetActive(shown);
    if (shown) {
        const ColorScheme& scheme = props.colors[size_t(index)];
        if (ui::Image* i = top.Get()) i->color = scheme.colorR;
        if (ui::Image* i = middle.Get()) i->color = scheme.colorG;
        if (ui::Image* i = bottom.Get()) i->color = scheme.colorB;
    }
    // Has to follow the new colorIndex, since Deselect looks up the saved state by it.
    Deselect();
}

// Resets the card and redraws it from the saved state, so it also serves as the refresh after a
// state has changed. A card without a record is drawn as locked.
void PaintShopItem::Deselect() {
    if (ui::Image* r = root.Get()) r->transform().SetLocalScale(glm::vec3(1.0f));
    selected = false;
    for (const auto* part : {&preview, &locked, &applied, &purchaseButton}) Show(*part, false);
    const std::optional<CarColorState> state = State();
    DataController* data = DataController::Instance();
    switch (state.value_or(CarColorState::Locked)) {
        case CarColorState::Purchased: selectable = true, opacity_ = 1.0f; break;
        case CarColorState::Applied:
            selectable = true, opacity_ = 1.0f;
            // A second applied scheme in a damaged save shows as owned; the save keeps it until
            // the player chooses a scheme.
            Show(applied, data && data->GetCurrentCarActiveColorIndex() == colorIndex);
            break;
        // For sale: dimmer than an owned scheme but still selectable, so that it can be previewed.
        case CarColorState::Unlocked: selectable = true, opacity_ = 0.66f; break;
        case CarColorState::Locked:
        default:
            selectable = false, opacity_ = 0.33f;
            Show(locked, true);
            break;
    }
    if (ui::CanvasGroup* group = canvasGroup.Get()) group->alpha = opacity_;
}

void PaintShopItem::Select(bool playParticles) {
    const std::optional<CarColorState> state = State();
    // A card that is already selected is refused, so callers run Deselect first, which also brings
    // `selectable` up to date.
    if (selected || !selectable || !gameObject().activeSelf() || !state) return;
    if (ui::Image* r = root.Get()) r->transform().SetLocalScale(glm::vec3(1.15f));
    selected = true;
    // Makes this card the one PurchaseColor and OnClosePaintShop work on. ColorPreview comes
    // before PlayParticles so that the particles start in the new colours.
    const auto recolour = [&] {
        PaintShop* shop = paintShop.Get();
        if (!shop) return;
        shop->selectedItem = this;
        if (GarageVehicleRecolor* recolor = shop->garageVehicleRecolor.Get()) {
            recolor->ColorPreview(colorIndex);
            if (playParticles) recolor->PlayParticles();
        }
    };
    switch (*state) {
        case CarColorState::Purchased:
        case CarColorState::Applied:
            Show(preview, false);
            Show(locked, false);
            Show(applied, true);
            // Already the car's scheme: nothing to write (a damaged save keeps its records until
            // the player chooses).
            if (DataController* data = DataController::Instance();
                data && (*state == CarColorState::Purchased || data->GetCurrentCarActiveColorIndex() != colorIndex)) {
                // Choosing a second applied scheme is written too: with active index 1 and scheme
                // 3 also marked Applied, selecting card 3 saves 3.
                data->SetCurrentCarColorState(colorIndex, CarColorState::Applied);
            }
            recolour();
            break;
        // A preview only: the car is repainted but the save stays as it is until PurchaseColor
        // succeeds.
        case CarColorState::Unlocked: {
            Show(preview, true);
            Show(locked, false);
            Show(applied, false);
            Show(purchaseButton, true);
            recolour();
            const PaintShop* shop = paintShop.Get();
            const ColorScheme* scheme = shop ? shop->Scheme(colorIndex) : nullptr;
            if (ui::Text* price = purchasePrice.Get(); price && scheme) price->SetText(std::to_string(scheme->price));
            break;
        }
        default: break;
    }
}

void PaintShopItem::OnClick() {
    const std::optional<CarColorState> state = State();
    // A click on the selected card stops here; SelectItem would deselect and select it again and
    // so restart the fade and the particles.
    if (!state || !KnownState(*state) || *state == CarColorState::Locked || selected) return;
    if (PaintShop* shop = paintShop.Get()) shop->SelectItem(*this, true);
}

void PaintShopItem::OnClickPurchaseColor() {
    // The result is dropped on purpose: after a failed purchase the card simply stays in preview.
    if (PaintShop* shop = paintShop.Get()) (void)shop->PurchaseColor();
}

// ---- PaintShop

const ColorScheme* PaintShop::Scheme(int index) const {
    // Reads the copy made when the cards were filled, so there is no scheme before the first fill.
    if (!CarProps || index < 0 || size_t(index) >= CarProps->colors.size()) return nullptr;
    return &CarProps->colors[size_t(index)];
}

void PaintShop::OnShowPaintShop() {
    DataController* data = DataController::Instance();
    if (const CarProperties* props = data ? data->GetCurrentCarProperties() : nullptr) FillInventoryGrid(*props);
}

void PaintShop::FillInventoryGrid(const CarProperties& props) {
    CarProps = props;
    selectedItem = nullptr;
    // Adds only the cards that are lacking: 3 cards and 5 schemes make 2 more. If makeItem returns
    // null the list stops growing, so the break is what ends the loop.
    while (paintShopItems.size() < props.colors.size() && makeItem) {
        PaintShopItem* card = makeItem();
        if (!card) break;
        paintShopItems.emplace_back(card);
    }
    DataController* data = DataController::Instance();
    // This pass only logs; it changes neither the saved states nor the cards.
    if (std::vector<CarColorSave>* states = data ? data->GetCurrentCarColorStates() : nullptr) {
        int applied = 0;
        for (size_t i = 0; i < states->size(); ++i) {
            const CarColorState state = (*states)[i].carColorState;
            if (!KnownState(state)) {
                engine::Debug::LogWarning("paint: scheme " + std::to_string(i) + " has the unknown state " +
                                          std::to_string(int(state)) + "; it shows as locked");
            } else if (state == CarColorState::Applied && ++applied > 1) {
                engine::Debug::LogWarning("paint: scheme " + std::to_string(i) +
                                          " is applied as well; the first counts");
            }
        }
    }
    for (size_t k = 0; k < paintShopItems.size(); ++k) {
        if (PaintShopItem* card = paintShopItems[k].Get()) card->UpdateItem(int(k), *this, props);
    }
    // A car without schemes has nothing to select.
    if (props.colors.empty() || paintShopItems.empty() || !data) return;
    // An active index outside the cards is pulled to the nearest one, so -1 selects card 0.
    const int applied = std::clamp(data->GetCurrentCarActiveColorIndex(), 0, int(paintShopItems.size()) - 1);
    // The applied card is selected without particles, as the player has not chosen anything yet.
    if (PaintShopItem* card = paintShopItems[size_t(applied)].Get()) SelectItem(*card, false);
}

void PaintShop::SelectItem(PaintShopItem& card, bool playParticles) {
    DataController* data = DataController::Instance();
    // Written before the cards are redrawn, because Deselect takes the applied mark from the saved
    // state and active index. A scheme for sale is not written.
    if (data && card.State() == CarColorState::Purchased)
        data->SetCurrentCarColorState(card.colorIndex, CarColorState::Applied);
    for (const auto& ref : paintShopItems) {
        // This includes the chosen card itself; if it were still selected, Select below would
        // refuse it.
        if (PaintShopItem* other = ref.Get(); other && other->gameObject().activeSelf()) other->Deselect();
    }
    card.Select(playParticles);
}

bool PaintShop::PurchaseColor() {
    PaintShopItem* card = selectedItem.Get();
    DataController* data = DataController::Instance();
    EconomicsManager* economy = EconomicsManager::Instance();
    // Only a scheme for sale can be bought, so a second click after a purchase does not buy it
    // again.
    if (!card || !data || !economy || card->State() != CarColorState::Unlocked) return false;
    if (!economy->BuyColor(card->colorIndex)) return false;
    // Read before the write below, which makes the bought scheme the active one.
    const int previous = data->GetCurrentCarActiveColorIndex();
    data->SetCurrentCarColorState(card->colorIndex, CarColorState::Applied);
    // Goes through Deselect, which clears the card's selection and purchase button; otherwise
    // Select would return at once.
    if (CarProps) card->UpdateItem(card->colorIndex, *this, *CarProps);
    card->Select(true);
    if (previous >= 0 && size_t(previous) < paintShopItems.size() && previous != card->colorIndex) {
        // Redraws the formerly applied card so that it loses its applied mark.
        if (PaintShopItem* old = paintShopItems[size_t(previous)].Get()) old->Deselect();
    }
    return true;
}

void PaintShop::OnClosePaintShop() {
    PaintShopItem* card = selectedItem.Get();
    DataController* data = DataController::Instance();
    if (!card || !data || paintShopItems.empty()) return;
    const int applied = std::clamp(data->GetCurrentCarActiveColorIndex(), 0, int(paintShopItems.size()) - 1);
    // The applied scheme is already the selected one, so there is no preview to undo. This also
    // makes a repeated close harmless, as when the equipment tab is shown and the screen is then
    // hidden.
    if (applied == card->colorIndex) return;
    if (PaintShopItem* own = paintShopItems[size_t(applied)].Get()) SelectItem(*own, true);
}

void PaintShop::OnDisable() {
    if (!selectedItem) return;
    // Painted at once rather than through SelectItem, whose fade would need further frames.
    // Without a selected card the shop has put no preview on the car.
    if (GarageVehicleRecolor* recolor = garageVehicleRecolor.Get()) recolor->ApplyAppliedScheme();
}

}  // namespace Garage

namespace Quoravel::UI {

namespace {
// Alpha alone would leave the hidden tab taking clicks, so input is switched off with it.
// OnEnable's handler also reads this alpha to tell whether the paint tab is open.
void Group(ui::CanvasGroup* group, bool on) {
    if (!group) return;
    group->alpha = on ? 1.0f : 0.0f;
    group->interactable = on;
    group->blocksRaycasts = on;
}
}  // namespace

void EquipmentAndPaintScreen::ShowEquipment() {
    const Style* style = Style::Instance();
    Group(equipment.Get(), true);
    Group(paintshop.Get(), false);
    if (ui::Image* tab = equipmentTabBackground.Get(); tab && style) tab->color = style->colors.tabSelected;
    if (ui::Image* tab = paintshopTabBackground.Get(); tab && style) tab->color = style->colors.tabNormal;
    if (InventoryManager* manager = inventory.Get()) manager->UpdateInventory();
    // Leaving the paint tab takes an unbought preview off the car; if the shop was never filled,
    // this does nothing.
    if (Garage::PaintShop* shop = paintShop.Get()) shop->OnClosePaintShop();
}

void EquipmentAndPaintScreen::ShowPaintShop() {
    const Style* style = Style::Instance();
    Group(paintshop.Get(), true);
    Group(equipment.Get(), false);
    if (ui::Image* tab = paintshopTabBackground.Get(); tab && style) tab->color = style->colors.tabSelected;
    if (ui::Image* tab = equipmentTabBackground.Get(); tab && style) tab->color = style->colors.tabNormal;
    // The cards are filled anew each time the tab opens, so they follow the car and the save as
    // they are now.
    if (Garage::PaintShop* shop = paintShop.Get()) shop->OnShowPaintShop();
}

void EquipmentAndPaintScreen::OnEnable() {
    if (Garage::CarSwitcher* switcher = Garage::GarageLinks::Switcher()) {
        switcher_ = switcher;
        spawnToken_ = switcher->CarSpawnEvent.AddOwned(this, [this](bool, const CarProperties&) {
            const ui::CanvasGroup* paint = paintshop.Get();
            Garage::PaintShop* shop = paintShop.Get();
            // Group sets alpha to 0 or 1, so 0.5 tells the two apart. The open shop is refilled
            // because its cards still show the previous car's schemes.
            if (paint && shop && paint->alpha > 0.5f) shop->OnShowPaintShop();
        });
    }
}

void EquipmentAndPaintScreen::OnDisable() {
    if (auto* switcher = static_cast<Garage::CarSwitcher*>(switcher_.Get()))
        switcher->CarSpawnEvent.Remove(spawnToken_);
    switcher_ = nullptr;
}

void EquipmentAndPaintScreen::Show() {
    UIScreen::Show();
    // The screen opens on the equipment tab, whichever tab was open when it was last hidden.
    ShowEquipment();
}

void EquipmentAndPaintScreen::Hide() {
    if (Garage::PaintShop* shop = paintShop.Get()) shop->OnClosePaintShop();
    UIScreen::Hide();
}

}  // namespace Quoravel::UI
