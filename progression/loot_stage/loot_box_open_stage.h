#pragma once
// The opening stage in the garage: when the queue opens a box, the box drops and bursts, the
// first card comes out as it opens and each tap on the stage brings the next; every card credits
// its reward when it is revealed. Cards that have been seen fly to the layout of their box's card
// count. A key card of a car the player already has is exchanged, a second after it landed, for a
// card of coins or hard currency worth all that car's keys. When everything has been seen, a tap,
// the continue button or the delayed call finishes the opening once: the queue is told and the
// game saved, that save carrying every credit of the opening.
//
// The stage's animation (drop, landing, mid-way hide, opening) calls back by clip events named
// after the operations below. A stage that goes away in the middle of an opening credits what
// was not credited yet and finishes it, so no card is lost.

#include <string_view>
#include <vector>

#include "core/patterns/serialized_dictionary.h"
#include "core/save/save_records.h"
#include "platform/anim/animation_clip.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/localization/localization.h"
#include "progression/loot_box_records.h"
#include "progression/loot_stage/loot_box_open_stage_preferences.h"

namespace anim {
class Animator;
}
namespace engine {
class GameObject;
class Transform;
}  // namespace engine
namespace render {
class ParticleSystem;
class TextMesh;
}  // namespace render
class LootBoxBehaviour;
class LootCard;
class UIDialogsManager;

class LootBoxOpenStage : public engine::Component, public anim::AnimationEventReceiver {
public:
    // The stage animation's trigger and clip events.
    static constexpr const char* kOpenTrigger = "open";
    static constexpr const char* kLandedEvent = "OnLootBoxLanded";
    static constexpr const char* kMiddleHidingEvent = "OnLootBoxMiddleHiding";
    static constexpr const char* kOpenedEvent = "OnLootBoxAnimationOpened";
    static constexpr int kMaxRewardCounter = 25;

    engine::Ref<UIDialogsManager> dialogsManager;
    engine::Ref<LootBoxBehaviour> lootBoxBehaviour;
    const LootBoxOpenStagePreferences* lootBoxOpenStagePrefs = nullptr;  // null: the loaded asset
    engine::Ref<render::TextMesh> lootCounter;                           // cards still in the box
    float delayBeforeReplaceKeyCard = 1.0f;                              // seconds of game time
    engine::Ref<engine::Transform> cardSpawnPoint;                       // the cards are its children
    engine::Ref<render::ParticleSystem> particleSystem;
    std::vector<engine::Ref<LootCard>> spawnedCards;  // index = card index
    SerializedDictionary<EvenOdd, std::vector<LootCardPlace>> cardsFinalPos;
    engine::Ref<localization::LocalizedText> tapTo;
    localization::LocalizedString tapToShowNextLoot;
    localization::LocalizedString tapToContinue;
    engine::Ref<engine::GameObject> continueButton;

    engine::Event<> onLootBoxOpen;
    engine::Event<> OnLootBoxOpenDone;
    engine::Event<> OnLootBoxLandedEvent;
    engine::Event<> OnLootCardShowEvent;
    engine::Event<> OnLootCardTurnEvent;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnAnimationEvent(std::string_view function) override;

    void OnLootBoxOpen(const LootBoxDescription& record, const LootBoxReward& reward);

    // The stage animation's moments.
    void OnLootBoxLanded();
    void OnLootBoxMiddleHiding();
    void OnLootBoxAnimationOpened();

    // The player's taps.
    void OnClickStage();
    void OnClickContinue();
    // Finishes after the preferences' delay of game time.
    void OnLootBoxOpenedDelayed();
    // Finishes the opening; only the first call of an opening does anything.
    void OnLootBoxOpened();

    // The cards' moments.
    void OnLootCardRevealed(int index);
    void OnLootCardAnimationFinished(int index);
    void OnLootCardTurn();
    void OnLootCardCredited(const LootCard& card);

    // Where card `index` of a box of `count` cards rests; null when the layout has no place.
    const LootCardPlace* FinalPlace(int index, int count) const;

    bool opening() const { return opening_; }
    bool lootboxOpened() const { return _lootboxOpened; }
    bool openFinished() const { return _lootBoxOpenFinished; }
    int rewardCounter() const { return _rewardCounter; }
    const LootBoxReward& reward() const { return _lootboxReward; }

private:
    const LootBoxOpenStagePreferences* Prefs() const;
    int CardCount() const { return int(_lootboxReward.rewardList.size()); }
    int LastShownIndex() const;
    void NextLoot();
    void MoveLoot(int index);
    void UpdateCounter();
    bool AllStacked() const;
    bool ReplaceKeysCard(int index);
    void ExchangeKeys(int index);
    LootCard* SpawnCard(LootType type);
    // Credits every card of the opening not credited yet (the stage is going away).
    void CreditTheRest();
    void Finish();

    engine::Ref<anim::Animator> _animator;
    LootBoxReward _lootboxReward;
    int _rewardCounter = 0;
    bool _lootboxOpened = false;
    bool _lootBoxOpenFinished = false;
    LootBoxDescription _lastLootbox;
    bool opening_ = false;               // an opening is on the stage and not finished
    std::vector<bool> cardCredited_;     // per card of the opening
    std::vector<bool> exchangePending_;  // per card: its key exchange is waiting
};
