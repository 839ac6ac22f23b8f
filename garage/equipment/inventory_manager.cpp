/*
 * Fills the equipment grids from the current car and carries out what the player does on their
 * cards. RebuildInventory empties both grids, refills them and selects the first card. A card
 * keeps just its item and its state flags; level, parts and the equipped mark are read from the
 * save record at each refresh. Clicks go from the card to the manager, which changes the record
 * and then has the cards redraw from it. The cards need the manager reference that OnEnable hands
 * them, and a grid must be emptied before it is filled again.
 */
#include "garage/equipment/inventory_manager.h"

#include <algorithm>
#include <string>

#include "core/events/event_trigger_creator.h"
#include "core/save/data_controller.h"
#include "core/style/style.h"
#include "garage/car_switcher.h"
#include "platform/anim/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/localization/localization.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "progression/economics_manager.h"
#include "services/analytics/analytics_helper.h"

namespace {

engine::Ref<InventoryManager>& Registered() {
    static engine::Ref<InventoryManager> manager;
    return manager;
}

void Show(const engine::Ref<engine::GameObject>& object, bool on) {
    if (engine::GameObject* o = object.Get()) o->SetActive(on);
}

// Null when there is no style or its list is empty. Otherwise the rarity's value plus one is the
// index, held to the last entry: with four entries, value 0 reads index 1 and value 5 reads index
// 3. The pointer leads into the style's own list, so use it at once and don't keep it.
const Style::EquipmentRarityStyle* RarityLook(RarityEnum rarity) {
    const Style* style = Style::Instance();
    if (!style || style->equipmentRarityStyle.empty()) return nullptr;
    // The list's first entry is not a rarity.
    const size_t index = std::min(size_t(int(rarity) + 1), style->equipmentRarityStyle.size() - 1);
    return &style->equipmentRarityStyle[index];
}

}  // namespace

// With 3 parts of 12 the share is 0.25 and the fill offset 0.75 * -224 = -168. With 15 of 12 the
// share stops at 1 and the offset at 0, but stuck stays 15, so the card's text reads "15/12".
PartsProgress ProgressOf(int stuck, int need) {
    PartsProgress p;
    p.stuck = std::max(stuck, 0);
    p.need = std::max(need, 0);
    // A level that needs no parts is as good as full.
    p.share = p.need > 0 ? std::clamp(float(p.stuck) / float(p.need), 0.0f, 1.0f) : 1.0f;
    p.fillOffset = (1.0f - p.share) * -PartsProgress::kBarWidth;
    p.enough = p.stuck >= p.need;
    return p;
}

// The size becomes an int before 1 is taken off; an unsigned 0 - 1 would wrap to a huge number. An
// empty list gives -1, raised to 0.
int LastLevel(const EquipmentScriptableObj& item) { return std::max(int(item.EquipmentLevelsList.size()) - 1, 0); }

// With five levels a saved 9 becomes 4 and a saved -2 becomes 0. LastLevel is at least 0, which
// std::clamp needs, as its lower bound may not exceed the upper one.
int ClampedLevel(const EquipmentScriptableObj& item, int savedLevel) {
    return std::clamp(savedLevel, 0, LastLevel(item));
}

// ---- InventorySlotBtn

const EquipmentData* InventorySlotBtn::Data() const {
    // Looked up anew at each call, so the card follows the current car's record. Null for a card
    // without an item.
    DataController* data = DataController::Instance();
    return item && data ? data->GetCurrentCarEquipmentData(item->TypeName) : nullptr;
}

// An item without a save record counts as locked, like one at level 0. The state is assigned
// outright, dropping any Selected flag; the grids call this just for cards that hold no item.
void InventorySlotBtn::AddItem(const EquipmentScriptableObj* newItem) {
    item = newItem;
    const EquipmentData* data = Data();
    const bool owned = data && data->level.GetValue() > 0;
    slotState = owned ? SlotState::Normal : SlotState::Locked;
    if (!owned) {
        if (ui::Image* picture = itemImage.Get()) picture->color = engine::Color::White();
    }
    UpdateSlotState();
}

// The first refresh clears the item, then Deselect resets size, buttons and place. Taking the
// Selected bit from Empty leaves Empty (1 & ~8 = 1), so the second refresh keeps the card free.
void InventorySlotBtn::Emptify() {
    slotState = SlotState::Empty;
    UpdateSlotState();
    Deselect();
}

// Read before any selection moves the card to the end of its siblings; Deselect puts it back at
// this index.
void InventorySlotBtn::Awake() { cachedSiblingIndex = transform().GetSiblingIndex(); }

void InventorySlotBtn::Select() {
    // Drawn over its neighbours, with its buttons, while selected.
    transform().SetAsLastSibling();
    if (ui::Image* back = cardBackground.Get()) back->transform().SetLocalScale(glm::vec3(1.15f));
    selected = true;
    // The flag is added to the base state, so Normal becomes 4 | 8 = 12 and Locked 2 | 8 = 10.
    slotState = SlotState(int(slotState) | int(SlotState::Selected));
    UpdateSlotState();
}

void InventorySlotBtn::Deselect() {
    if (ui::Image* back = cardBackground.Get()) back->transform().SetLocalScale(glm::vec3(1.0f));
    Show(unequip, false);
    Show(equip, false);
    Show(upgrade, false);
    selected = false;
    // The flag has to go before the refresh: while it is set, UpdateDetails would show the buttons
    // hidden above again.
    slotState = SlotState(int(slotState) & ~int(SlotState::Selected));
    UpdateSlotState();
    transform().SetSiblingIndex(cachedSiblingIndex);
}

// Redraws the whole card from its state and save record. The parts are switched by their masks
// first, because UpdateDetails then overrides some of those choices, such as hiding the upgrade
// button at the last level.
void InventorySlotBtn::UpdateSlotState() {
    for (EquipmentSlotUIComponent* part : gameObject().GetComponentsInChildren<EquipmentSlotUIComponent>(true)) {
        // One shared bit is enough for the state: mask 4 matches a selected owned card, 12. The
        // variant must be wholly inside the mask: mask 5 shows a part for Inventory (1) and
        // Equiped (4) but not for Header (2).
        const bool stateOk = (int(slotState) & part->turnOnAtSlotState) != 0;
        const bool variantOk = (part->turnOnAtSlotVariant & int(slotVariant)) == int(slotVariant);
        part->gameObject().SetActive(stateOk && variantOk);
    }
    // A null item is what marks a card as free for AddItem and HasFreeSlot. It is cleared before
    // Data() runs, so an empty card takes the else branch below.
    if (slotState == SlotState::Empty) item = nullptr;
    const EquipmentData* data = Data();
    if (item && data) {
        ui::Image* picture = itemImage.Get();
        // An exact comparison: a selected locked card (10) matches neither branch and keeps the
        // blueprint picture it got when the item was added.
        if (slotState == SlotState::Locked) {
            if (picture) picture->sprite = item->ItemSpriteBlueprint;
        } else if (Has(slotState, SlotState::Normal)) {
            // A missing owned picture falls back to the blueprint one.
            if (picture) picture->sprite = item->ItemSprite.empty() ? item->ItemSpriteBlueprint : item->ItemSprite;
        }
        UpdateDetails(*data);
    } else {
        // Cleared here because CheckIfAnyCanBeUpgraded reads the stored flag and would otherwise
        // see the previous item's answer.
        canUpgrade = false;
        Show(isApplyedObject, false);
        if (ui::Image* arrow = progressBarUpArrow.Get()) arrow->gameObject().SetActive(false);
    }
    for (StateDoppler* doppler : gameObject().GetComponentsInChildren<StateDoppler>(true)) doppler->UpdateState();
}

// Needs a non-null item, which UpdateSlotState has checked before calling.
void InventorySlotBtn::UpdateDetails(const EquipmentData& data) {
    const InventoryManager* owner = manager.Get();
    const Inventory* equipped = owner ? owner->InventoryEquiped.Get() : nullptr;
    const int level = ClampedLevel(*item, data.level.GetValue());
    const int last = LastLevel(*item);
    Show(isApplyedObject, slotVariant == SlotVariant::Inventory && data.Equipped);
    if (ui::VerticalLayoutGroup* column = buttonsContainer.Get()) {
        column->padding.top = slotVariant == SlotVariant::Equiped ? kEquippedButtonsPadding : kButtonsPadding;
        column->SetDirty();
    }
    if (Has(slotState, SlotState::Selected) && slotVariant != SlotVariant::Header) {
        Show(unequip, data.Equipped);
        // Depends on the other grid as well as on this card: with the equipped grid full the
        // button stays hidden. That is why equipping or unequipping one item ends in a refresh of
        // both grids.
        Show(equip, !data.Equipped && Has(slotState, SlotState::Normal) && equipped && equipped->HasFreeSlot());
        if (slotVariant == SlotVariant::Inventory) {
            const EconomicsManager* economy = EconomicsManager::Instance();
            const float price = economy ? economy->GetEquipmentPrice(item->TypeName, level) : 0.0f;
            // The cast drops the fraction, so 149.9 reads 149. Without an economics manager the
            // price reads 0.
            if (ui::Text* text = upgradePrice.Get()) text->SetText(std::to_string(int(price)));
            // Shown by its state part on a selected card; nothing is left to buy at the last level.
            if (level >= last) Show(upgrade, false);
        }
    }
    if (const auto* look = RarityLook(item->Rarity); look && cardBackground) cardBackground->color = look->color;
    if (ui::Text* text = levelTxt.Get()) text->SetText(std::to_string(level));
    // An item with an empty level list also leaves here, since level and last are both 0, so the
    // list is never indexed below without an entry for the level.
    if (level >= last) {
        Show(progressBar, false);
        canUpgrade = false;
        return;
    }
    Show(progressBar, true);
    const PartsProgress parts =
        ProgressOf(data.Stuck.GetValue(), item->EquipmentLevelsList[size_t(level)].StuckToUpgrade);
    const EconomicsManager* economy = EconomicsManager::Instance();
    // Needs both the parts and the coins, so the answer can change when coins are spent on another
    // item. The bar's colour below follows the parts alone, the arrow follows both.
    canUpgrade = parts.enough && economy && economy->IsEnoughMoneyToBuyEquipment(item->TypeName);
    if (ui::Text* text = stuckNumText.Get())
        text->SetText(std::to_string(parts.stuck) + "/" + std::to_string(parts.need));
    if (ui::Image* fill = progressBarFill.Get()) {
        if (auto* rect = fill->gameObject().GetComponent<ui::RectTransform>())
            rect->sizeDelta = {parts.fillOffset, 48.0f};
        if (const Style* style = Style::Instance()) {
            fill->color = parts.enough ? style->colors.progressBarFilled : style->colors.progressBarNormal;
        }
    }
    if (ui::Image* arrow = progressBarUpArrow.Get()) arrow->gameObject().SetActive(canUpgrade);
}

// A locked card can be selected, which shows its details in the header. Clicks on a card already
// selected are ignored, and header cards don't react.
void InventorySlotBtn::OnClick() {
    if (slotState == SlotState::Empty || Has(slotState, SlotState::Selected)) return;
    if (slotVariant != SlotVariant::Inventory && slotVariant != SlotVariant::Equiped) return;
    if (InventoryManager* owner = manager.Get()) owner->Select(*this);
}

// The result is dropped on purpose: on a refusal the manager has changed nothing, so there is
// nothing to redraw.
void InventorySlotBtn::OnClickEquip() {
    if (InventoryManager* owner = manager.Get(); owner && item) (void)owner->EquipItem(item);
}

void InventorySlotBtn::OnClickUnequip() {
    if (InventoryManager* owner = manager.Get(); owner && item) (void)owner->UnequipItem(item);
}

// Passes no item, because the manager upgrades the card it last selected.
void InventorySlotBtn::OnClickUpgrade() {
    if (InventoryManager* owner = manager.Get()) (void)owner->UpgradeSelectedItem();
}

void InventorySlotBtn::OnNotEnoughBlueprintParts() {
    ++shakes;
    if (anim::Animator* animator = progressBarAnimator.Get()) animator->SetTrigger("shake");
}

// ---- Inventory

InventorySlotBtn* Inventory::Find(const EquipmentScriptableObj* item) const {
    // Free cards have a null item, so without this check a search for null would return the first
    // free card.
    if (!item) return nullptr;
    for (const auto& ref : SlotBtns) {
        if (InventorySlotBtn* card = ref.Get(); card && card->item == item) return card;
    }
    return nullptr;
}

bool Inventory::CheckForDublicate(const EquipmentScriptableObj* item) const { return Find(item) != nullptr; }

bool Inventory::HasFreeSlot() const {
    // The same test AddItem uses to pick a card: a live reference without an item.
    return std::any_of(SlotBtns.begin(), SlotBtns.end(), [](const auto& ref) { return ref && !ref->item; });
}

// Takes the first free card in list order, so a gap is filled before later cards: with A, B and C
// mounted, removing B and adding D puts D in the second place.
bool Inventory::AddItem(const EquipmentScriptableObj* item) {
    if (!item || CheckForDublicate(item)) return false;
    for (const auto& ref : SlotBtns) {
        if (InventorySlotBtn* card = ref.Get(); card && !card->item) {
            card->AddItem(item);
            return true;
        }
    }
    return false;
}

void Inventory::RemoveItem(const EquipmentScriptableObj* item) {
    if (InventorySlotBtn* card = Find(item)) card->Emptify();
}

void Inventory::RemoveAllItems() {
    for (const auto& ref : SlotBtns) {
        if (InventorySlotBtn* card = ref.Get()) card->Emptify();
    }
}

void Inventory::SelectItem(const EquipmentScriptableObj* item) {
    if (InventorySlotBtn* card = Find(item)) card->Select();
}

void Inventory::DeselectItem(const EquipmentScriptableObj* item) {
    if (InventorySlotBtn* card = Find(item)) card->Deselect();
}

// Reads the flags left by each card's last refresh and works nothing out anew, so refresh the
// cards before asking after a change to coins, parts or levels.
bool Inventory::CheckIfAnyCanBeUpgraded() const {
    return std::any_of(SlotBtns.begin(), SlotBtns.end(),
                       [](const auto& ref) { return ref && ref->item && ref->canUpgrade; });
}

void Inventory::UpdateItem(const EquipmentScriptableObj* item) {
    if (InventorySlotBtn* card = Find(item)) card->UpdateSlotState();
}

void Inventory::UpdateItems() {
    for (const auto& ref : SlotBtns) {
        if (InventorySlotBtn* card = ref.Get()) card->UpdateSlotState();
    }
}

// ---- InventoryHeader

void InventoryHeader::UpdateHeader(const InventorySlotBtn& card) {
    const EquipmentScriptableObj* item = card.item;
    // A card without an item leaves the header as it was.
    if (!item) return;
    if (auto* t = title.Get()) t->SetText(localization::LocalizedString(item->Title));
    if (auto* d = description.Get()) d->SetText(localization::LocalizedString(item->Description));
    // Adding the item again also rereads its record, so the header's level and picture are up to
    // date after an upgrade.
    if (InventorySlotBtn* picture = image.Get()) picture->AddItem(item);
    if (const auto* look = RarityLook(item->Rarity)) {
        if (auto* r = rarity.Get()) r->SetText(localization::LocalizedString(look->title));
        // The title and the rarity take the rarity's colour; the description keeps its own.
        for (auto* text : {title.Get(), rarity.Get()}) {
            if (!text) continue;
            if (auto* label = text->gameObject().GetComponent<ui::Text>()) label->color = look->color;
        }
    }
}

// ---- InventoryManager

InventoryManager* InventoryManager::Instance() { return Registered().Get(); }

// The latest screen to wake takes the place of an earlier one.
void InventoryManager::Awake() { Registered() = this; }

void InventoryManager::OnDestroy() {
    // A screen destroyed after its successor woke must not wipe the successor's registration.
    if (Registered().Get() == this) Registered() = nullptr;
}

// Links the cards and subscribes, but fills nothing itself: the grids are rebuilt when a car
// spawns or when the economics manager calls back.
void InventoryManager::OnEnable() {
    for (Inventory* grid : {InventoryMain.Get(), InventoryEquiped.Get()}) {
        if (!grid) continue;
        for (const auto& ref : grid->SlotBtns) {
            if (ref) ref->manager = this;
        }
    }
    if (inventoryHeader && inventoryHeader->image) inventoryHeader->image->manager = this;
    if (Garage::CarSwitcher* switcher = Garage::GarageLinks::Switcher()) {
        // Kept together with the token so that OnDisable unsubscribes from this very switcher,
        // even if the garage has another by then.
        switcher_ = switcher;
        spawnToken_ =
            switcher->CarSpawnEvent.AddOwned(this, [this](bool, const CarProperties&) { RebuildInventory(); });
    }
    if (EconomicsManager* economy = EconomicsManager::Instance()) {
        // The callback is held by the economics manager, so it captures a reference it can test
        // and not a bare this.
        economy->rebuildInventory = [self = engine::Ref<InventoryManager>(this)] {
            if (self) self->RebuildInventory();
        };
    }
}

void InventoryManager::OnDisable() {
    // The cast holds because OnEnable stores nothing but a CarSwitcher here.
    if (auto* switcher = static_cast<Garage::CarSwitcher*>(switcher_.Get()))
        switcher->CarSpawnEvent.Remove(spawnToken_);
    switcher_ = nullptr;
    if (EconomicsManager* economy = EconomicsManager::Instance()) economy->rebuildInventory = nullptr;
}

void InventoryManager::RebuildInventory() {
    Inventory* main = InventoryMain.Get();
    if (!main) return;
    // Both grids are emptied before filling because Inventory::AddItem takes free cards alone and
    // refuses an item already present.
    main->RemoveAllItems();
    if (Inventory* equipped = InventoryEquiped.Get()) equipped->RemoveAllItems();
    selectedSlot = nullptr;
    FillInventoryGrid();
    if (!main->SlotBtns.empty() && main->SlotBtns.front() && main->SlotBtns.front()->item)
        Select(*main->SlotBtns.front());
}

// Redraws the cards in place, keeping items and selection. Listeners are told last, so they find
// fresh canUpgrade flags.
void InventoryManager::UpdateInventory() {
    for (Inventory* grid : {InventoryMain.Get(), InventoryEquiped.Get()}) {
        if (grid) grid->UpdateItems();
    }
    Changed();
}

void InventoryManager::FillInventoryGrid() {
    DataController* data = DataController::Instance();
    const CarProperties* props = data ? data->GetCurrentCarProperties() : nullptr;
    itemsInfo = props ? props->InventoryEquipment : std::vector<EquipmentInfo>{};
    Inventory* main = InventoryMain.Get();
    Inventory* equipped = InventoryEquiped.Get();
    // Items follow the order of the car's list; those beyond the number of cards are left out.
    for (const EquipmentInfo& info : itemsInfo) {
        if (main) main->AddItem(info.InventoryEquipment);
    }
    CarsData* car = data ? data->GetCurrentCarData() : nullptr;
    if (car && props && equipped) {
        // The save record has just a type name, so the item itself comes from the car's
        // properties. Both grids then hold the same pointer, which Find compares. A record whose
        // type the car doesn't list is passed over.
        for (const EquipmentData& record : car->InventoryEquipment) {
            if (!record.Equipped) continue;
            if (const EquipmentInfo* info = props->FindEquipment(record.TypeName))
                equipped->AddItem(info->InventoryEquipment);
        }
    }
    Changed();
}

// Gives the save's own record, not a copy: EquipItem, UnequipItem and UpgradeSelectedItem write
// through it. Null for a null item, which callers rely on.
EquipmentData* InventoryManager::GetCurrentEquipmentData(const EquipmentScriptableObj* item) const {
    DataController* data = DataController::Instance();
    return item && data ? data->GetCurrentCarEquipmentData(item->TypeName) : nullptr;
}

void InventoryManager::Select(InventorySlotBtn& card) {
    selectedSlot = &card;
    if (InventoryHeader* header = inventoryHeader.Get()) header->UpdateHeader(card);
    // Each grid has its own selection, so choosing a mounted item leaves the main grid's card
    // selected. The loop below clears other cards of this grid alone.
    Inventory* grid = card.slotVariant == SlotVariant::Inventory ? InventoryMain.Get() : InventoryEquiped.Get();
    if (!grid) return;
    for (const auto& ref : grid->SlotBtns) {
        if (ref && ref.Get() != &card && ref->item && ref->selected) ref->Deselect();
    }
    grid->SelectItem(card.item);
}

bool InventoryManager::EquipItem(const EquipmentScriptableObj* item) {
    EquipmentData* data = GetCurrentEquipmentData(item);
    if (!data || data->level.GetValue() <= 0) return false;
    Inventory* equipped = InventoryEquiped.Get();
    // Done before the record changes, so a full grid or a duplicate refuses with nothing altered.
    // The new card is drawn here while the record still says not equipped; UpdateInventory below
    // draws it again.
    if (!equipped || !equipped->AddItem(item)) return false;
    data->Equipped = true;
    if (Inventory* main = InventoryMain.Get()) main->UpdateItem(item);
    CarEquipmentUpgradeEvent.Invoke();
    if (EventTriggerCreator* hub = EventTriggerCreator::Instance()) hub->EquipmentEquippedTrigger(item->TypeName, true);
    if (DataController* save = DataController::Instance()) save->SaveGameData();
    UpdateInventory();
    return true;
}

// The item pointer is a copy, so it stays usable for the hub call after the card it came from has
// been emptied.
bool InventoryManager::UnequipItem(const EquipmentScriptableObj* item) {
    EquipmentData* data = GetCurrentEquipmentData(item);
    if (!data || !data->Equipped) return false;
    data->Equipped = false;
    if (Inventory* equipped = InventoryEquiped.Get()) equipped->RemoveItem(item);
    if (Inventory* main = InventoryMain.Get()) main->UpdateItem(item);
    CarEquipmentUpgradeEvent.Invoke();
    UpdateInventory();
    if (EventTriggerCreator* hub = EventTriggerCreator::Instance())
        hub->EquipmentEquippedTrigger(item->TypeName, false);
    if (DataController* save = DataController::Instance()) save->SaveGameData();
    return true;
}

bool InventoryManager::UpgradeSelectedItem() {
    InventorySlotBtn* card = selectedSlot.Get();
    const EquipmentScriptableObj* item = card ? card->item : nullptr;
    EquipmentData* data = GetCurrentEquipmentData(item);
    // No selected card or an empty one gives a null item and so null data; past this line card and
    // item are both non-null.
    if (!data) return false;
    const int level = ClampedLevel(*item, data->level.GetValue());
    if (level >= LastLevel(*item)) return false;
    const int need = std::max(item->EquipmentLevelsList[size_t(level)].StuckToUpgrade, 0);
    const int stuck = std::max(data->Stuck.GetValue(), 0);
    // Parts are checked before coins, so a shortage shakes the bar and spends nothing.
    if (stuck < need) {
        card->OnNotEnoughBlueprintParts();
        return false;
    }
    EconomicsManager* economy = EconomicsManager::Instance();
    if (!economy) return false;
    // The player acts on a level a damaged save put out of range: it is the level shown (and
    // priced) from now on.
    if (data->level.GetValue() != level) data->level = level;
    // A refused purchase returns before parts and level are touched. After a paid one, 14 parts
    // with 10 needed at level 2 become 4 parts at level 3.
    if (!economy->BuyCurrentCarEquipment(item->TypeName)) return false;
    data->Stuck = stuck - need;
    data->level = level + 1;
    const DataController* saved = DataController::Instance();
    const CarProperties* car = saved ? saved->GetCurrentCarProperties() : nullptr;
    if (AnalyticsHelper* analytics = AnalyticsHelper::Instance(); analytics && car)
        analytics->UpgradeEquipment(car->type, item->TypeName, level + 1);
    for (Inventory* grid : {InventoryMain.Get(), InventoryEquiped.Get()}) {
        InventorySlotBtn* shown = grid ? grid->Find(item) : nullptr;
        if (!shown) continue;
        // Assigned and not merged, because an item going from level 0 to 1 has just become owned
        // and its Locked flag must go: 10 becomes 12.
        shown->slotState = SlotState(int(SlotState::Normal) | int(SlotState::Selected));
        shown->UpdateSlotState();
    }
    if (InventoryHeader* header = inventoryHeader.Get()) header->UpdateHeader(*card);
    if (EventTriggerCreator* hub = EventTriggerCreator::Instance())
        hub->EquipmentUpgradedTrigger(item->TypeName, *data);
    // Refreshes the other cards too, as the coins just spent may leave them unable to upgrade.
    UpdateInventory();
    if (DataController* save = DataController::Instance()) save->SaveGameData();
    return true;
}

// The main grid is enough, since mounted items have a card there as well.
bool InventoryManager::AnyCanBeUpgraded() const {
    const Inventory* main = InventoryMain.Get();
    return main && main->CheckIfAnyCanBeUpgraded();
}

void InventoryManager::Changed() { EquipmentMarksChanged.Invoke(); }
