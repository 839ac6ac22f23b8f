/*
 * Dresses each kind of loot card for its reward. The base update runs first, and what follows then
 * works from the card's own reward and stencil id. The blueprint, key and paint cards next clear
 * their spawn points and make new models there, while the money cards only put the stencil on a
 * mesh they already have. The blueprint and key cards also set up a progress bar during the update
 * and fill it when the card is revealed, so the two calls must come in that order.
 */
#include "progression/loot_stage/loot_cards.h"

#include <memory>
#include <optional>
#include <vector>

#include "core/data/car_properties.h"
#include "core/save/data_controller.h"
#include "core/style/style.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/localization/localization.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/render/text_mesh.h"
#include "progression/loot_stage/loot_box_card_progress_bar.h"
#include "vehicle/car_paint.h"

namespace {

// Coins and hard currency dress alike: "+amount" and the coin model inside the card.
void DressMoneyCard(LootCard& card, render::MeshRenderer* lootMesh) {
    // The amount is written even when the card has no coin mesh; only the stencil step depends on
    // it.
    card.UpdateAmountAndCardMaterial("+");
    if (!lootMesh) return;
    // A mesh can carry several materials, and one left without the stencil id would draw outside
    // the card. Empty slots are skipped.
    for (const std::shared_ptr<render::Material>& m : lootMesh->materials()) {
        if (m) card.SetStencilID(*m);
    }
}

void SetText(const engine::Ref<render::TextMesh>& text, std::string value) {
    if (render::TextMesh* t = text.Get()) t->SetText(std::move(value));
}

// Makes a template under a spawn point, drawn inside the card; null (logged) when it is missing.
engine::GameObject* PlaceModel(const LootCard& card, const std::string& path, engine::Transform& point) {
    engine::Engine* e = engine::Engine::Current();
    // An empty path is never handed to the templates. It ends in the same warning as a failed
    // instantiation or an absent engine.
    engine::GameObject* model = e && !path.empty() ? e->templates().Instantiate(path, &point) : nullptr;
    if (!model) {
        engine::Debug::LogWarning("loot card: no model \"" + path + "\"");
        return nullptr;
    }
    // Puts the model exactly on the spawn point, whatever position its template was saved with.
    // Rotation and scale are left alone.
    model->transform().SetLocalPosition(glm::vec3(0.0f));
    card.SetStencilOnRenderers(*model);
    return model;
}

}  // namespace

void LootCardCoins::UpdateCard(int index, const LootCardReward& cardReward) {
    LootCard::UpdateCard(index, cardReward);
    DressMoneyCard(*this, lootMesh.Get());
}

void LootCardHardCurrency::UpdateCard(int index, const LootCardReward& cardReward) {
    LootCard::UpdateCard(index, cardReward);
    DressMoneyCard(*this, lootMesh.Get());
}

void LootCardBlueprint::UpdateCard(int index, const LootCardReward& cardReward) {
    // What the player held is read before the card credits.
    DataController* data = DataController::Instance();
    const bool knownKind = cardReward.SubType && IsValidEquipment(*cardReward.SubType);
    // Spikes only gives the variable a value when the subtype is absent or invalid. Both lookups
    // that use it test knownKind first, so an unknown part never shows as spikes.
    const EquipmentEnum kind = knownKind ? EquipmentEnum(*cardReward.SubType) : EquipmentEnum::Spikes;
    const EquipmentData* held = data && knownKind ? data->GetCarEquipmentData(kind, cardReward.Car) : nullptr;
    const CarProperties* car = data ? data->GetCarProperties(cardReward.Car) : nullptr;
    const EquipmentInfo* info = car && knownKind ? car->FindEquipment(kind) : nullptr;
    const EquipmentScriptableObj* equipment = info ? info->InventoryEquipment : nullptr;

    LootCard::UpdateCard(index, cardReward);
    // The same card can be dressed more than once, and without this the models of the previous
    // reward would stay beside the new ones.
    if (engine::Transform* point = spawnPointEquipment.Get()) DestroyAllChildren(*point);
    if (engine::Transform* point = spawnPointCar.Get()) {
        DestroyAllChildren(*point);
        InstantiateCar(*point);
    }
    if (engine::Transform* point = spawnPointEquipment.Get(); point && equipment)
        PlaceModel(*this, equipment->prefabCard, *point);
    UpdateAmountAndCardMaterial("×");
    SetText(subType, equipment ? localization::LocalizedString(equipment->Title).Value() : std::string());
    if (LootBoxCardProgressBar* bar = progressBar.Get()) {
        const int stuck = held ? held->Stuck.GetValue() : 0;
        const int level = held ? held->level.GetValue() : 0;
        int needed = 0;
        // The level indexes the list directly: with five entries, level 2 reads entry 2, while
        // level 5 is past the end and leaves needed at 0. A part without a record counts as level
        // 0.
        if (equipment && level >= 0 && size_t(level) < equipment->EquipmentLevelsList.size())
            needed = equipment->EquipmentLevelsList[size_t(level)].StuckToUpgrade;
        bar->InitProgressBar(stuck, needed, reward.Amount);
    }
    ShowShining();
    // The sign needs an existing record with both counters at zero. A part with no record at all
    // gets no sign.
    ShowIsNew(held && held->Stuck.GetValue() == 0 && held->level.GetValue() == 0);
}

void LootCardBlueprint::OnCardRevealed() {
    // The base call credits the reward if that is still due; the bar fills only after it.
    LootCard::OnCardRevealed();
    if (LootBoxCardProgressBar* bar = progressBar.Get()) bar->FillProgressBar();
}

void LootCardCarKey::UpdateCard(int index, const LootCardReward& cardReward) {
    DataController* data = DataController::Instance();
    const CarsData* held = data ? data->GetCarData(cardReward.Car) : nullptr;
    const CarProperties* car = data ? data->GetCarProperties(cardReward.Car) : nullptr;
    // The count is copied into an int here, so crediting the reward later cannot change what the
    // bar starts from. A negative count reads as 0.
    const int keys = held ? std::max(held->CarKeysNum.GetValue(), 0) : 0;
    // New means the car is not unlocked and no key is held yet; with three keys already collected
    // the sign stays off.
    const bool isNew = held && held->Access != VehicleAccess::Unlocked && keys == 0;

    LootCard::UpdateCard(index, cardReward);
    if (engine::Transform* point = spawnPointKey.Get()) DestroyAllChildren(*point);
    if (engine::Transform* point = spawnPointCar.Get()) {
        DestroyAllChildren(*point);
        InstantiateCar(*point);
    }
    if (engine::Transform* point = spawnPointKey.Get()) {
        if (engine::GameObject* key = PlaceModel(*this, keyPrefab, *point)) {
            // The key wears the colour of its rarity.
            const Style* style = Style::Instance();
            const size_t r = size_t(reward.Rarity);
            // The cast to size_t turns a negative rarity into a huge number, so this one
            // comparison rejects values on both sides of the list. The key then keeps its own
            // colours.
            if (style && r < style->carKeyRarityStyle.size()) {
                for (render::Renderer* renderer : key->GetComponentsInChildren<render::Renderer>(true)) {
                    for (const std::shared_ptr<render::Material>& m : renderer->materials())
                        if (m) m->SetColor(style->carKeyRarityStyle[r].color);
                }
            }
        }
    }
    UpdateAmountAndCardMaterial("×");
    if (LootBoxCardProgressBar* bar = progressBar.Get())
        bar->InitProgressBar(keys, car ? car->Keys.KeysNum : 0, reward.Amount);
    ShowShining();
    ShowIsNew(isNew);
}

void LootCardCarKey::OnCardRevealed() {
    LootCard::OnCardRevealed();
    if (LootBoxCardProgressBar* bar = progressBar.Get()) bar->FillProgressBar();
}

void LootCardColor::UpdateCard(int index, const LootCardReward& cardReward) {
    LootCard::UpdateCard(index, cardReward);
    DataController* data = DataController::Instance();
    const CarProperties* car = data ? data->GetCarProperties(cardReward.Car) : nullptr;
    const int s = cardReward.SubType.value_or(-1);
    std::optional<ColorScheme> scheme;
    // With three colours, subtype 2 picks the last one. Subtype 3 or a missing one, read as -1,
    // leaves the scheme empty, and the car then appears in its first scheme.
    if (car && s >= 0 && size_t(s) < car->colors.size()) scheme = car->colors[size_t(s)];
    if (engine::Transform* point = spawnPointCar.Get()) {
        DestroyAllChildren(*point);
        InstantiateCar(*point, scheme);
    }
    if (render::MeshRenderer* can = paintCan.Get()) {
        for (const std::shared_ptr<render::Material>& m : can->materials()) {
            if (!m) continue;
            // The stencil is needed even without a scheme; only the repainting below depends on
            // one.
            SetStencilID(*m);
            if (scheme) car_paint::SetScheme(*m, car_paint::ColorsOf(*scheme));
        }
    }
    UpdateAmountAndCardMaterial("×");
    ShowShining();
}
