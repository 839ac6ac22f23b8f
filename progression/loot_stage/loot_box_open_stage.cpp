/*
 * Runs one loot box opening from the system's open event to the finishing save. Opening spawns a
 * card object per reward; the stage animation's events, or direct calls when there is no animator,
 * then bring out the first card, and taps bring out the rest. Cards report back when they are
 * credited, revealed and done animating, and a key card for an unlocked car is exchanged for its
 * worth. The reward list, the card objects and the credited and pending flags share one index.
 * Finish ends every opening: it credits what is still owed, then announces the end and saves.
 */
#include "progression/loot_stage/loot_box_open_stage.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "core/dialogs/dialogs_manager.h"
#include "core/save/data_controller.h"
#include "core/style/style.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/render/particle_system.h"
#include "platform/render/text_mesh.h"
#include "progression/loot_box_system.h"
#include "progression/loot_credit.h"
#include "progression/loot_stage/loot_box_behaviour.h"
#include "progression/loot_stage/loot_card.h"

using engine::Debug;

void LootBoxOpenStage::Awake() { _animator = engine::Ref<anim::Animator>(GetComponent<anim::Animator>()); }

void LootBoxOpenStage::OnEnable() {
    if (LootBoxSystem* system = LootBoxSystem::Instance()) {
        system->OnLootBoxOpen.Add(this, &LootBoxOpenStage::OnLootBoxOpen);
        system->OpeningStageListening = true;
    }
}

// Finish must run before the stage leaves the system's events, while the opening's state is still
// whole.
void LootBoxOpenStage::OnDisable() {
    // Going away in the middle of an opening: what was not credited yet is, and the opening ends.
    if (opening_) {
        Debug::LogWarning("loot box stage: closed during an opening; the cards left are credited now");
        Finish();
    }
    if (LootBoxSystem* system = LootBoxSystem::Instance()) {
        system->OnLootBoxOpen.Remove(this, &LootBoxOpenStage::OnLootBoxOpen);
        system->OpeningStageListening = false;
    }
}

void LootBoxOpenStage::OnAnimationEvent(std::string_view function) {
    if (function == kLandedEvent) return OnLootBoxLanded();
    if (function == kMiddleHidingEvent) return OnLootBoxMiddleHiding();
    if (function == kOpenedEvent) return OnLootBoxAnimationOpened();
}

// A set of preferences assigned to this stage wins over the shared instance; both may be missing,
// so callers check for null.
const LootBoxOpenStagePreferences* LootBoxOpenStage::Prefs() const {
    return lootBoxOpenStagePrefs ? lootBoxOpenStagePrefs : LootBoxOpenStagePreferences::Instance();
}

// ---- The beginning

void LootBoxOpenStage::OnLootBoxOpen(const LootBoxDescription& record, const LootBoxReward& reward) {
    // The queue opens one box at a time; one still on the stage is settled first.
    if (opening_) Finish();
    onLootBoxOpen.Invoke();
    if (UIDialogsManager* dialogs = dialogsManager.Get()) dialogs->CloseActiveDialog();

    _lootboxReward = reward;
    _lastLootbox = record;
    // Counts the cards not yet shown; the index of the next card is derived from it.
    _rewardCounter = CardCount();
    UpdateCounter();

    if (engine::Transform* point = cardSpawnPoint.Get()) LootCard::DestroyAllChildren(*point);
    spawnedCards.clear();
    if (render::ParticleSystem* particles = particleSystem.Get()) particles->startColor = engine::Color::White();
    // A card that fails to spawn still takes its place as an empty reference, which keeps the
    // indices equal to those of the reward list.
    for (const LootCardReward& card : _lootboxReward.rewardList) spawnedCards.emplace_back(SpawnCard(card.Type));

    _lootboxOpened = false;
    _lootBoxOpenFinished = false;
    opening_ = true;
    // Sized to the reward list, one flag per card; CreditTheRest later pays the ones still false.
    cardCredited_.assign(size_t(CardCount()), false);
    exchangePending_.assign(size_t(CardCount()), false);
    if (localization::LocalizedText* text = tapTo.Get()) text->SetText(tapToShowNextLoot);
    if (engine::GameObject* button = continueButton.Get()) button->SetActive(false);

    // An empty box has nothing to show; it finishes on the next frame, after the queue has
    // emptied its slot, so the finishing save carries the empty slot.
    if (CardCount() == 0) {
        Invoke([this] { OnLootBoxOpened(); }, 0.0f);
        return;
    }
    if (anim::Animator* a = _animator.Get()) {
        a->SetTrigger(kOpenTrigger);
    } else {
        // Without an animator no events will come, so the three moments run at once in the
        // animation's order.
        OnLootBoxLanded();
        OnLootBoxMiddleHiding();
        OnLootBoxAnimationOpened();
    }
}

// Returns null when there is no template, engine or spawn point, or when the template carries no
// card; callers then do without the object.
LootCard* LootBoxOpenStage::SpawnCard(LootType type) {
    const LootBoxOpenStagePreferences* prefs = Prefs();
    const std::string* path = prefs ? prefs->CardTemplate(type) : nullptr;
    engine::Engine* e = engine::Engine::Current();
    engine::Transform* point = cardSpawnPoint.Get();
    if (!path || !e || !point) {
        Debug::LogError("loot box stage: no card template for loot type " + std::to_string(int(type)));
        return nullptr;
    }
    engine::GameObject* object = e->templates().Instantiate(*path, point);
    if (!object) return nullptr;
    object->transform().SetPositionAndRotation(point->position(), point->rotation());
    LootCard* card = object->GetComponent<LootCard>();
    if (!card) {
        Debug::LogError("loot box stage: \"" + *path + "\" carries no card");
        // The object already hangs under the spawn point and would stay there unused.
        e->Destroy(object);
        return nullptr;
    }
    card->lbos = engine::Ref<LootBoxOpenStage>(this);
    return card;
}

// ---- The stage animation's moments

void LootBoxOpenStage::OnLootBoxLanded() { OnLootBoxLandedEvent.Invoke(); }

void LootBoxOpenStage::OnLootBoxMiddleHiding() {
    if (LootBoxBehaviour* box = lootBoxBehaviour.Get()) box->OnLootBoxMiddleHiding();
    const LootBoxSystem* system = LootBoxSystem::Instance();
    const LootBoxScriptableObj* definition = system ? system->GetLootBoxScriptableObj(_lastLootbox) : nullptr;
    if (render::ParticleSystem* particles = particleSystem.Get()) {
        // Without a definition the particles keep the white set when the opening began.
        if (definition) particles->startColor = definition->Color;
        particles->Play();
    }
}

void LootBoxOpenStage::OnLootBoxAnimationOpened() {
    // A repeated event must not bring out a second card, and a late one after the end must do
    // nothing.
    if (!opening_ || _lootboxOpened) return;
    _lootboxOpened = true;
    NextLoot();
}

// ---- Cards coming out

void LootBoxOpenStage::NextLoot() {
    const int n = CardCount();
    if (n == 0) return;
    // With three cards the counter goes 3, 2, 1, giving indices 0, 1, 2. The clamp keeps the index
    // valid if this is called once more at zero.
    const int i = std::clamp(n - _rewardCounter, 0, n - 1);
    const LootCardReward& cardReward = _lootboxReward.rewardList[size_t(i)];
    if (render::ParticleSystem* particles = particleSystem.Get()) {
        const Style* style = Style::Instance();
        const size_t r = size_t(cardReward.Rarity);
        if (style && r < style->carKeyRarityStyle.size()) particles->startColor = style->carKeyRarityStyle[r].color;
        particles->Play();
    }
    // Lowered before the card is shown, because OnLootCardRevealed takes a zero counter to mean
    // that the last card is out.
    _rewardCounter = std::clamp(_rewardCounter - 1, 0, kMaxRewardCounter);
    UpdateCounter();
    if (LootCard* card = spawnedCards[size_t(i)].Get()) {
        card->UpdateCard(i, cardReward);
        card->ShowCard();
    } else {
        // A card that could not be made is still the player's.
        Debug::LogWarning("loot box stage: card " + std::to_string(i) + " has no object; credited unseen");
        CreditLootCard(cardReward);
        cardCredited_[size_t(i)] = true;
        // No card object will report this reveal, so the stage does it itself; otherwise the
        // continue button would not appear after a missing last card.
        if (_rewardCounter == 0) OnLootCardRevealed(i);
    }
    OnLootCardShowEvent.Invoke();
}

int LootBoxOpenStage::LastShownIndex() const {
    const int n = CardCount();
    // With three cards and one left to show, 3 - 1 - 1 gives index 1, the second card. The inner
    // max keeps the clamp's bounds in order when there are no cards.
    return std::clamp(n - _rewardCounter - 1, 0, std::max(n - 1, 0));
}

// While cards are left, a tap sends the shown card to its place and brings out the next. After the
// last one, a tap settles that card and ends the opening once the cards are all stacked.
void LootBoxOpenStage::OnClickStage() {
    if (!opening_ || _lootBoxOpenFinished) return;
    if (_rewardCounter > 0) {
        // A tap before the box has opened does nothing.
        if (!_lootboxOpened) return;
        MoveLoot(LastShownIndex());
        NextLoot();
        return;
    }
    MoveLoot(LastShownIndex());
    if (AllStacked()) OnLootBoxOpened();
}

void LootBoxOpenStage::OnClickContinue() { OnLootBoxOpened(); }

// Finishes after a pause, two seconds without preferences. If the opening has ended by then, the
// check in OnLootBoxOpened makes the call harmless.
void LootBoxOpenStage::OnLootBoxOpenedDelayed() {
    const LootBoxOpenStagePreferences* prefs = Prefs();
    Invoke([this] { OnLootBoxOpened(); }, prefs ? prefs->delayAfterAllLootReveal : 2.0f);
}

bool LootBoxOpenStage::AllStacked() const {
    for (const engine::Ref<LootCard>& ref : spawnedCards) {
        const LootCard* card = ref.Get();
        // A slot without a card object does not hold the opening back.
        if (card && !card->stacked) return false;
    }
    return true;
}

// Looks up the card's resting place in two steps: the remap row for this card count turns the card
// index into a place index, which then picks from the odd or even set. With three cards and a row
// of 1, 0, 2, card 0 takes place 1 of the odd set. Any missing row or index out of range gives
// null.
const LootCardPlace* LootBoxOpenStage::FinalPlace(int index, int count) const {
    const LootBoxOpenStagePreferences* prefs = Prefs();
    const std::vector<int>* remap = prefs ? prefs->CardsFinalPosRemap.Find(count) : nullptr;
    if (!remap || index < 0 || size_t(index) >= remap->size()) return nullptr;
    const EvenOdd set = count % 2 == 1 ? EvenOdd::Odd : EvenOdd::Even;
    const std::vector<LootCardPlace>* places = cardsFinalPos.Find(set);
    // The stage's own places win; the preferences fill in for a missing or empty set. They cannot
    // be null here, since the remap row came from them.
    if (!places || places->empty()) places = prefs->cardsFinalPos.Find(set);
    const int p = (*remap)[size_t(index)];
    if (!places || p < 0 || size_t(p) >= places->size()) return nullptr;
    return &(*places)[size_t(p)];
}

void LootBoxOpenStage::MoveLoot(int index) {
    if (_lootBoxOpenFinished) return;
    const int n = CardCount();
    if (n == 0) return;
    const int a = std::clamp(index, 0, n - 1);
    LootCard* card = spawnedCards[size_t(a)].Get();
    if (!card) return;
    const LootCardPlace* place = FinalPlace(a, n);
    if (!place) {
        Debug::LogWarning("loot box stage: no place for card " + std::to_string(a) + " of " + std::to_string(n));
        return;
    }
    card->MoveToCollection(*place);
}

void LootBoxOpenStage::UpdateCounter() {
    render::TextMesh* counter = lootCounter.Get();
    if (!counter) return;
    counter->SetText(_rewardCounter > 0 ? std::to_string(_rewardCounter) : std::string());
    counter->gameObject().SetActive(_rewardCounter > 0);
}

// ---- The cards' moments

void LootBoxOpenStage::OnLootCardTurn() { OnLootCardTurnEvent.Invoke(); }

// Marks the card as paid, so that CreditTheRest does not pay it again. Reports outside an opening
// or with a foreign index are ignored.
void LootBoxOpenStage::OnLootCardCredited(const LootCard& card) {
    const int i = card.lootIndex;
    if (!opening_ || i < 0 || i >= CardCount()) return;
    // A replacement card is not one of the opening's cards.
    if (card.reward == _lootboxReward.rewardList[size_t(i)]) cardCredited_[size_t(i)] = true;
}

void LootBoxOpenStage::OnLootCardRevealed(int) {
    // Only the last card changes the prompt and brings up the continue button.
    if (_rewardCounter > 0) return;
    if (localization::LocalizedText* text = tapTo.Get()) text->SetText(tapToContinue);
    if (engine::GameObject* button = continueButton.Get()) button->SetActive(true);
}

void LootBoxOpenStage::OnLootCardAnimationFinished(int index) {
    UpdateCounter();
    if (index < 0 || index >= CardCount()) return;
    // When an exchange is scheduled the card is not moved, and clearing its stacked flag makes
    // AllStacked count it as not yet at rest.
    if (ReplaceKeysCard(index)) {
        // Its replacement rests in its stead.
        if (LootCard* card = spawnedCards[size_t(index)].Get()) card->stacked = false;
        return;
    }
    MoveLoot(index);
}

// ---- The key-card exchange

bool LootBoxOpenStage::ReplaceKeysCard(int index) {
    // Applies to a key card whose car is already unlocked and holds at least one key. The pending
    // flag stops the same card from being scheduled twice.
    LootCard* card = spawnedCards[size_t(index)].Get();
    if (!card || card->reward.Type != LootType::CarKey || exchangePending_[size_t(index)]) return false;
    DataController* data = DataController::Instance();
    const CarsData* car = data ? data->GetCarData(card->reward.Car) : nullptr;
    if (!car || car->Access != VehicleAccess::Unlocked || car->CarKeysNum.GetValue() <= 0) return false;
    exchangePending_[size_t(index)] = true;
    Invoke([this, index] { ExchangeKeys(index); }, delayBeforeReplaceKeyCard);
    return true;
}

// Turns all the keys the car holds, not just this card's amount, into the reward set for the car's
// rarity. If the value or the new card cannot be had, the keys stay and the key card goes to its
// place.
void LootBoxOpenStage::ExchangeKeys(int index) {
    if (!opening_ || index < 0 || index >= CardCount()) return;
    exchangePending_[size_t(index)] = false;
    LootCard* keyCard = spawnedCards[size_t(index)].Get();
    DataController* data = DataController::Instance();
    const LootBoxOpenStagePreferences* prefs = Prefs();
    CarsData* car = keyCard && data ? data->GetCarData(keyCard->reward.Car) : nullptr;
    const CarProperties* properties = keyCard && data ? data->GetCarProperties(keyCard->reward.Car) : nullptr;
    const LootCardReward* value = prefs && properties ? prefs->CarKeyValue.Find(properties->Rarity) : nullptr;
    if (!car || !value) {
        Debug::LogWarning("loot box stage: no key value for the car; its keys stay keys");
        if (keyCard) {
            keyCard->stacked = true;
            MoveLoot(index);
        }
        return;
    }
    const int64_t keys = std::max<int64_t>(car->CarKeysNum.GetValue(), 0);
    // 12 keys worth 50 each give 600. The product is taken in 64 bits and capped, so a huge stock
    // cannot wrap round to a negative amount.
    const LootCardReward replacement(value->Type, int(std::min<int64_t>(keys * value->Amount, INT32_MAX)));
    LootCard* card = SpawnCard(replacement.Type);
    if (!card) {
        keyCard->stacked = true;
        MoveLoot(index);
        return;
    }
    // The keys go and their worth comes in one step: nothing is lost if the game stops between.
    car->CarKeysNum = Security::SafeInt(int32_t{0});
    card->UpdateCard(index, replacement);
    // Credited before the swap animation starts, so the payment does not depend on its callback
    // running.
    card->CreditLootIfShould();
    // References rather than plain pointers, checked again in the callback: either card may be
    // gone by the time the old one is out.
    const engine::Ref<LootCard> outgoing(keyCard), incoming(card);
    keyCard->ReplaceCardOut([this, index, outgoing, incoming] {
        LootCard* in = incoming.Get();
        LootCard* out = outgoing.Get();
        if (!in) return;
        if (out) {
            in->transform().SetLocalPosition(out->transform().localPosition());
            in->transform().SetLocalScale(out->transform().localScale());
        }
        // From here on the new card stands for this index, so taps and AllStacked look at it; the
        // old one is destroyed last, after its position and scale were copied.
        if (index < int(spawnedCards.size())) spawnedCards[size_t(index)] = incoming;
        in->ReplaceCardIn();
        if (out) {
            if (engine::Engine* e = engine::Engine::Current()) e->Destroy(&out->gameObject());
        }
    });
}

// ---- The end

void LootBoxOpenStage::OnLootBoxOpened() {
    // The continue button, a tap and the delayed call can all end up here; the first one finishes
    // and the others do nothing.
    if (!opening_ || _lootBoxOpenFinished) return;
    Finish();
}

void LootBoxOpenStage::CreditTheRest() {
    for (size_t i = 0; i < cardCredited_.size(); ++i) {
        if (cardCredited_[i]) continue;
        LootCard* card = i < spawnedCards.size() ? spawnedCards[i].Get() : nullptr;
        // Only a card that carries this index and this very reward is asked to credit itself. With
        // no object, or a replacement in its place, the listed reward goes straight to the save.
        if (card && card->lootIndex == int(i) && card->reward == _lootboxReward.rewardList[i]) {
            card->CreditLootIfShould();
        } else {
            CreditLootCard(_lootboxReward.rewardList[i]);
        }
        cardCredited_[i] = true;
    }
}

void LootBoxOpenStage::Finish() {
    StopAllCoroutines();  // the pending finish and exchanges
    // Runs while opening_ is still set, so OnLootCardCredited accepts the reports of cards
    // credited here.
    CreditTheRest();
    _lootBoxOpenFinished = true;
    // Cleared before the listeners run: one that disables the stage would otherwise start Finish
    // again from OnDisable.
    opening_ = false;
    OnLootBoxOpenDone.Invoke();
    if (LootBoxSystem* system = LootBoxSystem::Instance()) system->LootBoxOpenFinished(_lastLootbox);
    // Saved last, so that the save holds the credits and whatever the system changed on being told
    // of the end.
    if (DataController* data = DataController::Instance()) data->SaveGameData();
}
