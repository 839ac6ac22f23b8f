/*
 * Carries one reward card through its life on the stage: it is shown, credited, moved to its
 * place, perhaps exchanged, and finally flown away. ShowCard and the two replace calls set an
 * animator trigger, and the clip's events come back through OnAnimationEvent to the next step;
 * without an animator those steps run directly. The credited flag keeps the reward to one credit
 * across these paths. Moves, leaving and loading the car model are coroutines, each with a kept
 * handle that tells whether one is running or lets it be stopped.
 */
#include "progression/loot_stage/loot_card.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/data/car_properties.h"
#include "core/save/data_controller.h"
#include "core/style/style.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/localization/localization.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/render/text_mesh.h"
#include "progression/loot_box_system.h"
#include "progression/loot_credit.h"
#include "progression/loot_stage/loot_box_open_stage.h"
#include "vehicle/vehicle_loaders.h"
#include "vehicle/car_paint.h"

namespace {

constexpr const char* kStencil = "_Stencil";
// Closer than this a card is already where it is going.
constexpr float kAtPlace = 1e-4f;

}  // namespace

void LootCard::OnEnable() {
    // A stage set beforehand is kept; otherwise one is looked up among the parents, so the card
    // must already sit under the stage when it is enabled.
    if (!lbos) lbos = engine::Ref<LootBoxOpenStage>(gameObject().GetComponentInParent<LootBoxOpenStage>());
    if (LootBoxSystem* system = LootBoxSystem::Instance())
        system->OnLootBoxOpenDone.Add(this, &LootCard::OnLootBoxOpenDone);
}

void LootCard::OnDisable() {
    if (LootBoxSystem* system = LootBoxSystem::Instance())
        system->OnLootBoxOpenDone.Remove(this, &LootCard::OnLootBoxOpenDone);
}

void LootCard::OnAnimationEvent(std::string_view function) {
    if (function == kTurnEvent) return OnCardTurn();
    if (function == kRevealedEvent) return OnCardRevealed();
    if (function == kShowFinishedEvent) return ShowAnimationFinished();
    if (function == kReplaceOutFinishedEvent) return OnCardReplaceOutFinished();
    if (function == kReplaceInFinishedEvent) return OnCardReplaceInFinished();
}

// The stage's own preferences win over the loaded asset. The result can be null, so callers need a
// fallback: MoveToCollection places the card at once, OnLootBoxOpenDone uses half a second.
const LootBoxOpenStagePreferences* LootCard::Prefs() const {
    if (LootBoxOpenStage* stage = lbos.Get(); stage && stage->lootBoxOpenStagePrefs)
        return stage->lootBoxOpenStagePrefs;
    return LootBoxOpenStagePreferences::Instance();
}

// ---- The card's moments

void LootCard::UpdateCard(int index, const LootCardReward& cardReward) {
    lootIndex = index;
    reward = cardReward;
}

void LootCard::ShowCard() {
    if (anim::Animator* a = animator.Get()) return a->SetTrigger(kShow);
    // Without its animation the card turns, shows and rests at once.
    OnCardTurn();
    OnCardRevealed();
    ShowAnimationFinished();
}

void LootCard::ReplaceCardOut(std::function<void()> callback) {
    // Stored before the trigger is set, since without an animator OnCardReplaceOutFinished runs in
    // this very call and needs it.
    OnReplaceOutFinished = std::move(callback);
    if (anim::Animator* a = animator.Get()) return a->SetTrigger(kReplaceOut);
    OnCardReplaceOutFinished();
}

void LootCard::ReplaceCardIn() {
    if (anim::Animator* a = animator.Get()) return a->SetTrigger(kReplaceIn);
    OnCardReplaceInFinished();
}

void LootCard::OnCardTurn() {
    if (LootBoxOpenStage* stage = lbos.Get()) stage->OnLootCardTurn();
}

// Credit comes first, so the stage hears OnLootCardCredited before OnLootCardRevealed for the same
// card.
void LootCard::OnCardRevealed() {
    CreditLootIfShould();
    if (LootBoxOpenStage* stage = lbos.Get()) stage->OnLootCardRevealed(lootIndex);
}

void LootCard::ShowAnimationFinished() {
    // Set before the stage is told, so its handler already sees this card at rest.
    stacked = true;
    if (LootBoxOpenStage* stage = lbos.Get()) stage->OnLootCardAnimationFinished(lootIndex);
}

void LootCard::OnCardReplaceOutFinished() {
    // The stored step runs once, however often the clip's event fires.
    if (std::function<void()> next = std::exchange(OnReplaceOutFinished, {})) next();
}

void LootCard::OnCardReplaceInFinished() {
    CreditLootIfShould();
    stacked = true;
}

bool LootCard::CreditLoot() { return CreditLootCard(reward); }

void LootCard::CreditLootIfShould() {
    if (credited) return;
    // Set before crediting, so a repeated clip event, or a call back into the card from the stage,
    // cannot credit the reward twice.
    credited = true;
    CreditLoot();
    if (LootBoxOpenStage* stage = lbos.Get()) stage->OnLootCardCredited(*this);
}

// ---- Moves

void LootCard::MoveToCollection(const LootCardPlace& place) {
    // A running move is left to finish; a different place asked for meanwhile is ignored.
    if (translateAnimation_) return;
    // The distance sets the time. With a duration of 0.5 seconds, a card 2 units away takes 0.25
    // seconds, while one 0.5 units away would take 1 second and is held to 0.5. The check on
    // kAtPlace also keeps a near-zero distance out of the division.
    const float distance = glm::distance(transform().localPosition(), place.position);
    const LootBoxOpenStagePreferences* prefs = Prefs();
    if (distance < kAtPlace || !prefs) {
        transform().SetLocalPosition(place.position);
        transform().SetLocalScale(glm::vec3(place.scale));
        return;
    }
    // A far card moves faster: the time is the move's duration over the distance, and a card
    // already close by takes no longer than the duration itself rather than crawling.
    const float duration = std::min(prefs->lootCardAnimationDuration / distance, prefs->lootCardAnimationDuration);
    translateAnimation_ = StartCoroutine(Translate(place, duration));
}

// The place is taken by value because the coroutine runs on after the caller's reference may be
// gone.
engine::Routine LootCard::Translate(LootCardPlace place, float duration) {
    const glm::vec3 fromPosition = transform().localPosition();
    const glm::vec3 fromScale = transform().localScale();
    const glm::vec3 toScale(place.scale);
    const LootBoxOpenStagePreferences* prefs = Prefs();
    float elapsed = 0.0f;
    while (true) {
        elapsed += engine::Time::deltaTime();  // scaled: a paused stage holds its cards
        const float ratio = elapsed / duration;
        const float blend = prefs ? prefs->lootCardAnimationCurve.Evaluate(std::min(ratio, 1.0f)) : 1.0f;
        transform().SetLocalPosition(fromPosition + (place.position - fromPosition) * blend);
        transform().SetLocalScale(fromScale + (toScale - fromScale) * blend);
        if (ratio > 1.0f) break;
        co_await engine::NextFrame{};
    }
    // Lands exactly on the place even if the curve does not end at 1.
    transform().SetLocalPosition(place.position);
    transform().SetLocalScale(toScale);
    // Clearing the handle is what lets MoveToCollection start the next move.
    translateAnimation_ = {};
}

void LootCard::OnLootBoxOpenDone(const LootBoxDescription&) {
    if (hideAnimation_ || !gameObject().activeInHierarchy()) return;
    // Both coroutines write the position, so the move must stop before the leaving begins.
    if (translateAnimation_) StopCoroutine(translateAnimation_);
    translateAnimation_ = {};
    const LootBoxOpenStagePreferences* prefs = Prefs();
    const float duration = prefs ? prefs->lootCardAnimationDuration : 0.5f;
    // Cards leave in the order of their index: with a duration of 0.5 seconds card 0 starts at
    // once, card 3 after 0.3 seconds, and each flies for 1 second.
    hideAnimation_ = StartCoroutine(Leave(duration * float(lootIndex) / 5.0f, duration * 2.0f));
}

engine::Routine LootCard::Leave(float delay, float duration) {
    if (delay > 0.0f) co_await engine::WaitForSeconds{delay};  // scaled: one card after another
    // Read after the wait and in world space, so the rise follows the world's y axis whatever the
    // parent's rotation.
    const glm::vec3 from = transform().position();
    const glm::vec3 to = from + glm::vec3(0.0f, kLeaveHeight, 0.0f);
    const LootBoxOpenStagePreferences* prefs = Prefs();
    float elapsed = 0.0f;
    while (elapsed < duration) {
        elapsed += engine::Time::deltaTime();
        const float t = std::min(elapsed / duration, 1.0f);
        const float blend = prefs ? prefs->lootCardAnimationCurve.Evaluate(t) : t;
        transform().SetPosition(from + (to - from) * blend);
        co_await engine::NextFrame{};
    }
    transform().SetPosition(to);
}

// ---- The face

void LootCard::ShowShining() {
    engine::GameObject* shine = shining.Get();
    if (!shine) return;
    const bool shows = reward.Rarity == RarityEnum::Elite || reward.Rarity == RarityEnum::Legendary;
    shine->SetActive(shows);
    // Neighbouring shines do not pulse in step.
    if (shows && lootIndex % 2 == 1) {
        glm::vec3 p = shine->transform().localPosition();
        p.x += 0.1f;
        shine->transform().SetLocalPosition(p);
    }
}

void LootCard::ShowIsNew(bool isNew) {
    if (engine::GameObject* sign = newSign.Get()) sign->SetActive(isNew);
}

render::Material& LootCard::SetStencilID(render::Material& material) const {
    material.SetFloat(kStencil, float(stencilId()));
    return material;
}

void LootCard::SetStencilOnRenderers(engine::GameObject& root) const {
    for (render::Renderer* r : root.GetComponentsInChildren<render::Renderer>(true)) {
        for (const std::shared_ptr<render::Material>& m : r->materials()) {
            if (m) SetStencilID(*m);
        }
    }
}

void LootCard::UpdateAmountAndCardMaterial(std::string_view prefix) {
    const Style* style = Style::Instance();
    // A rarity of value 2 uses entry 3, so the style list needs at least four entries for it. Past
    // the end, or without a style, the card falls back to white and an empty title.
    const size_t entry = size_t(reward.Rarity) + 1;  // the first entry belongs to no rarity
    const bool styled = style && entry < style->equipmentRarityStyle.size();
    const engine::Color color = styled ? style->equipmentRarityStyle[entry].color : engine::Color::White();
    if (render::MeshRenderer* face = card.Get()) {
        const std::vector<std::shared_ptr<render::Material>>& materials = face->materials();
        if (materials.size() > 1 && materials[1]) materials[1]->SetColor("_ColorR", color);
        if (!materials.empty() && materials[0]) {
            SetStencilID(*materials[0]);
            // Later cards draw over earlier ones where they overlap.
            const int base = materials[0]->renderQueue < 0 ? 2000 : materials[0]->renderQueue;
            // A negative queue was taken as 2000 above, so card 3 gets 2003; adding to -1 would
            // have given 2 and lost the usual place in the draw order.
            materials[0]->renderQueue = base + lootIndex;
        }
    }
    if (render::MeshRenderer* back = cardBackground.Get()) {
        if (std::shared_ptr<render::Material> m = back->material()) SetStencilID(*m);
    }
    if (render::TextMesh* text = amount.Get()) {
        std::string value(prefix);
        value += std::to_string(reward.Amount);
        text->SetText(std::move(value));
    }
    if (render::TextMesh* text = rarity.Get()) {
        text->SetText(styled ? localization::LocalizedString(style->equipmentRarityStyle[entry].title).Value() : "");
        text->color = color;
    }
}

void LootCard::DestroyAllChildren(engine::Transform& transform) {
    engine::Engine* e = engine::Engine::Current();
    if (!e) return;
    // Runs backwards because detaching a child shortens the list; counting up would skip the one
    // that moves into its slot.
    for (int i = transform.childCount() - 1; i >= 0; --i) {
        engine::Transform* child = transform.GetChild(i);
        child->SetParent(nullptr, false);  // gone from the card now, destroyed at the frame's end
        e->Destroy(&child->gameObject());
    }
}

// ---- The car model

void LootCard::InstantiateCar(engine::Transform& spawnPoint, std::optional<ColorScheme> scheme) {
    // The model's path is made only from a car the game knows.
    if (!IsValidCar(int32_t(reward.Car))) {
        engine::Debug::LogError("loot card: car " + std::to_string(int(reward.Car)) + " is unknown; no car model");
        return;
    }
    // A newer request replaces one still loading, so the earlier car does not arrive on the card
    // as well.
    if (carLoad_) StopCoroutine(carLoad_);
    carLoad_ = StartCoroutine(PlaceCar(reward.Car, engine::Ref<engine::Transform>(spawnPoint), scheme));
}

engine::Routine LootCard::PlaceCar(CarsEnum car, engine::Ref<engine::Transform> spawnPoint,
                                   std::optional<ColorScheme> scheme) {
    const std::shared_ptr<CarPrefabRequest> request = VehicleLoaderResources::LoadPrefab(car, CarPrefabType::Card);
    co_await std::shared_ptr<engine::AsyncOperation>(request);
    carLoad_ = {};
    // The load takes time and the spawn point may have been destroyed meanwhile; the Ref then
    // gives null and no model is made.
    engine::Transform* point = spawnPoint.Get();
    if (!point) co_return;
    engine::GameObject* model = request->Instantiate(point, point->position(), point->rotation());
    if (!model) co_return;
    model->transform().SetLocalScale(glm::vec3(1.0f));
    // With no scheme given, the car's first colour is used; if no colours are found for the car
    // either, the model keeps the paint it came with.
    if (!scheme) {
        const DataController* data = DataController::Instance();
        const CarProperties* properties = data ? data->GetCarProperties(car) : nullptr;
        if (properties && !properties->colors.empty()) scheme = properties->colors.front();
    }
    // The card's own copies: the paint and the stencil of this card alone.
    for (render::Renderer* r : model->GetComponentsInChildren<render::Renderer>(true)) {
        for (const std::shared_ptr<render::Material>& m : r->materials()) {
            if (!m) continue;
            // Only paint materials take the scheme, but each material needs the stencil value.
            if (scheme && car_paint::IsPaint(*m)) car_paint::SetScheme(*m, car_paint::ColorsOf(*scheme));
            SetStencilID(*m);
        }
    }
}
