// The loot-box opening stage in the real garage, driven by taps on its full-screen button: every
// card credited once when it is revealed whatever the clip events do, one finish with one save
// and the garage's sounds given back, the places of 1 to 7 cards, the key-card exchange, and a
// stage that goes away in the middle of an opening losing nothing.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "content/garage/loot_box_stage.h"
#include "core/audio/music.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/render/text_mesh.h"
#include "progression/loot_box_system.h"
#include "progression/loot_stage/loot_box_behaviour.h"
#include "progression/loot_stage/loot_box_open_stage.h"
#include "progression/loot_stage/loot_box_sfx.h"
#include "progression/loot_stage/loot_cards.h"
#include "tests/garage/garage_game.h"
#include "tests/support/temp_dir.h"

namespace {

using garage_test::GarageGame;
namespace names = content::loot_stage_names;

// The tests raise the loot-box system's event, tap the stage's button and step the engine's time,
// then compare live values, the counters fed by the save and done events, and the save itself.
class OpeningStage : public testing::Test {
protected:
    void SetUp() override {
        game_ = std::make_unique<GarageGame>(folder_.path(), nullptr, [this](GarageGame& g) {
            g.engine.AddSubsystem(&audio_);
            // The asset root is set before the bank is loaded, since the bank is read through
            // these assets. The audio runs on a null backend, so volumes and playing states can be
            // read without a sound device.
            g.engine.assets().SetRoot(TW_ASSETS_DIR);
            EXPECT_TRUE(audio_.LoadBankAsset(g.engine.assets()));
        });
        stage_ = game_->engine.FindObjectOfType<LootBoxOpenStage>();
        ASSERT_NE(stage_, nullptr);
        system_ = LootBoxSystem::Instance();
        // The stage must have registered as a listener: without it the system opens boxes with no
        // stage, and these tests would have nothing to watch.
        ASSERT_TRUE(system_ && system_->OpeningStageListening);
        Data().SaveDataEvent.Add([this] { ++saves_; });
        stage_->OnLootBoxOpenDone.Add([this] { ++done_; });
    }

    // This and the readers below give the live values in memory; what was saved is read separately
    // through the game.
    DataController& Data() { return game_->Data(); }
    int Coins() { return game_->Economy().CoinsCount().GetValue(); }
    int Hard() { return game_->Economy().HardCurrency().GetValue(); }
    int Keys(CarsEnum car) { return game_->Car(car).CarKeysNum.GetValue(); }
    void Seconds(float s) { game_->engine.StepSeconds(s); }

    // Opens a box of these cards the way the queue does.
    void Open(std::vector<LootCardReward> cards) {
        LootBoxDescription record;
        record.Rarity = RarityEnum::Rare;
        record.State = LootBoxSlotStateEnum::Opened;
        // Set by hand because the event is raised directly, with no slot and no drawn reward
        // involved. The stage has to clear it when the opening ends.
        system_->UnboxingInProgress = true;
        system_->OnLootBoxOpen.Invoke(record, LootBoxReward{std::move(cards)});
    }
    // One tap on the stage a little more than a card's show later.
    void Tap() {
        Seconds(1.2f);
        game_->Click(names::kTapArea);
    }
    void TapThrough() {
        // The limit of 20 taps keeps an opening that never ends from hanging the run; the
        // assertion then reports it.
        for (int i = 0; i < 20 && stage_->opening(); ++i) Tap();
        ASSERT_FALSE(stage_->opening());
    }
    // Null for a card that has not come out yet. Fetch it anew after an exchange, which puts
    // another object in the same place.
    LootCard* Card(size_t i) { return i < stage_->spawnedCards.size() ? stage_->spawnedCards[i].Get() : nullptr; }

    testing_support::TempDir folder_;
    // Members are destroyed from the last to the first, so the game goes before the audio system
    // and the folder it uses.
    audio::AudioSystem audio_{std::make_unique<audio::NullAudioBackend>()};
    std::unique_ptr<GarageGame> game_;
    LootBoxOpenStage* stage_ = nullptr;
    LootBoxSystem* system_ = nullptr;
    // Counted from the data's save event and the stage's done event, both hooked up in SetUp.
    int saves_ = 0;
    int done_ = 0;
};

TEST_F(OpeningStage, EveryKindOfCardIsCreditedOnceWhenRevealedAndTheOpeningEndsInOneSave) {
    const CarsEnum tractor = CarsEnum::Tractor, locked = CarsEnum::SmartFortwo;
    const CarProperties* car = Data().GetCarProperties(tractor);
    ASSERT_TRUE(car && !car->InventoryEquipment.empty() && car->InventoryEquipment[0].InventoryEquipment);
    const EquipmentEnum kind = car->InventoryEquipment[0].InventoryEquipment->TypeName;
    std::vector<CarColorSave>& schemes = *Data().GetCarColorStates(tractor);
    ASSERT_GE(schemes.size(), 2u);
    // Locked by hand, so that the paint card has a scheme to unlock.
    schemes[1].carColorState = CarColorState::Locked;
    // The last field depends on the type: the equipment kind for a blueprint, the scheme's index
    // for paint. The paint card's 1 is therefore schemes[1], locked above.
    const std::vector<LootCardReward> cards = {
        {LootType::Coins, 120},
        {LootType::HardCurrency, 3},
        {LootType::Blueprint, 4, RarityEnum::Rare, tractor, int(kind)},
        {LootType::CarKey, 2, RarityEnum::Common, locked, std::nullopt},
        {LootType::CarPaint, 1, RarityEnum::Elite, tractor, 1},
    };
    const audio::Bus engineBus = audio_.GetBus(LootBoxSfx::kGarageCarBus);
    Music* music = Music::Instance();
    ASSERT_NE(music, nullptr);
    // A known volume to start from, so both the lowering during the opening and the exact return
    // to 0.8 can be measured.
    music->SetVolume(BackgroundMusicEnum::Garage, 0.8f);

    // Two boxes in a row: the second paint card finds its scheme unlocked and credits nothing.
    for (int box = 0; box < 2; ++box) {
        SCOPED_TRACE(box);
        saves_ = done_ = 0;
        // Read again for each box, because the first box has already raised these values by the
        // time the second opens.
        const int coins = Coins(), hard = Hard(), keys = Keys(locked);
        const int parts = Data().GetCarEquipmentData(kind, tractor)->Stuck.GetValue();
        Open(cards);
        // No time has passed since the event: the garage's music and the car's bus are lowered as
        // soon as the opening starts.
        EXPECT_LT(music->GetCurrentVolume(BackgroundMusicEnum::Garage), 0.8f);
        EXPECT_LT(engineBus.GetVolume(), 1.0f);
        EXPECT_TRUE(stage_->GetComponent<LootBoxSfx>()->boxMusic().IsPlaying());
        Seconds(0.5f);
        // The box wears the sign of its rarity, faded in.
        engine::GameObject* signs = stage_->lootBoxBehaviour->spritesRoot.Get();
        ASSERT_NE(signs, nullptr);
        EXPECT_TRUE(signs->transform().Find("Rare")->gameObject().activeSelf());
        EXPECT_FALSE(signs->transform().Find("Common")->gameObject().activeSelf());
        // The cutoff runs from 0 with the box fully shown to 1 with it faded out.
        EXPECT_FLOAT_EQ(stage_->lootBoxBehaviour->lootboxMaterial()->GetFloat("_Cutoff"), 0.0f);
        EXPECT_EQ(Coins(), coins) << "nothing is credited before its card is revealed";

        Seconds(1.6f);  // the box opened, the first card revealed; the box faded out half-way
        EXPECT_FLOAT_EQ(stage_->lootBoxBehaviour->lootboxMaterial()->GetFloat("_Cutoff"), 1.0f);
        // Only the first card is out, so the coins have come and the hard currency has not.
        EXPECT_EQ(Coins(), coins + 120);
        EXPECT_EQ(Hard(), hard);
        TapThrough();

        // However often the clips call again, nothing is credited twice.
        for (size_t i = 0; i < cards.size(); ++i) {
            ASSERT_NE(Card(i), nullptr);
            EXPECT_TRUE(Card(i)->credited);
            // These events can credit a card, so they are sent by hand once more to cards already
            // credited. The sums below must stay the same.
            for (const char* event : {LootCard::kRevealedEvent, LootCard::kReplaceInFinishedEvent})
                Card(i)->OnAnimationEvent(event);
        }
        // The stage's own entry points are called after the finish; none of them may start a
        // second one, so done_ and saves_ stay at 1.
        stage_->OnClickContinue();
        stage_->OnLootBoxOpened();
        stage_->OnLootBoxOpenedDelayed();
        Seconds(3.0f);

        EXPECT_EQ(Coins(), coins + 120);
        EXPECT_EQ(Hard(), hard + 3);
        EXPECT_EQ(Data().GetCarEquipmentData(kind, tractor)->Stuck.GetValue(), parts + 4);
        EXPECT_EQ(Keys(locked), keys + 2);
        EXPECT_EQ(schemes[1].carColorState, CarColorState::Unlocked);
        // Five cards are credited one by one, but the save is written once, at the end.
        EXPECT_EQ(saves_, 1);
        EXPECT_EQ(done_, 1);
        EXPECT_FALSE(system_->UnboxingInProgress);
        EXPECT_FLOAT_EQ(music->GetCurrentVolume(BackgroundMusicEnum::Garage), 0.8f);
        EXPECT_FLOAT_EQ(engineBus.GetVolume(), 1.0f);
        // The save must hold the credits too, not only the values in memory.
        const auto saved = game_->Saved();
        ASSERT_TRUE(saved);
        EXPECT_EQ(garage_test::SavedCar(*saved, locked)->CarKeysNum.GetValue(), keys + 2);
    }
}

TEST_F(OpeningStage, CardsRestOnTheirCountsLayoutAndLeaveOneAfterAnother) {
    const LootBoxOpenStagePreferences* prefs = LootBoxOpenStagePreferences::Instance();
    ASSERT_NE(prefs, nullptr);
    // Every count gets its own box, because the resting places depend on how many cards there are.
    for (int n = 1; n <= LootBoxOpenStagePreferences::kMaxCards; ++n) {
        SCOPED_TRACE(n);
        std::vector<LootCardReward> cards;
        // Amounts rise by one from 10, so a card credited twice or left out changes the sum.
        for (int i = 0; i < n; ++i) cards.emplace_back(LootType::Coins, 10 + i);
        const int coins = Coins();
        Open(cards);
        Seconds(0.2f);
        render::TextMesh* counter = stage_->lootCounter.Get();
        ASSERT_NE(counter, nullptr);
        // At 0.2 s no card has left the box, so the counter shows all of them.
        EXPECT_EQ(counter->text(), std::to_string(n));
        for (int shown = 1; shown < n; ++shown) {
            Tap();
            // The first card comes out by itself and each tap brings one more. With three cards
            // the first tap leaves 3 - 1 - 1 = 1 inside, and the second leaves none, shown as an
            // empty text.
            const int inside = n - shown - 1;
            EXPECT_EQ(counter->text(), inside > 0 ? std::to_string(inside) : std::string());
        }
        Seconds(3.0f);  // the last card has come out and settled
        EXPECT_FALSE(counter->gameObject().activeSelf());
        // The places are kept in two sets, for odd and even counts. The remap for n gives card i
        // its index in the set, so a smaller count can use some of the places in an order of its
        // own.
        const std::vector<LootCardPlace>& set = *prefs->cardsFinalPos.Find(n % 2 ? EvenOdd::Odd : EvenOdd::Even);
        const std::vector<int>& remap = *prefs->CardsFinalPosRemap.Find(n);
        for (int i = 0; i < n; ++i) {
            const glm::vec3 at = Card(size_t(i))->transform().localPosition();
            const glm::vec3 want = set[size_t(remap[size_t(i)])].position;
            EXPECT_NEAR(glm::distance(at, want), 0.0f, 1e-4f) << "card " << i;
        }
        // The sum of 10, 11 and so on: for three cards 3 * 10 + 3 * 2 / 2 = 33, the same as 10 +
        // 11 + 12.
        EXPECT_EQ(Coins(), coins + n * 10 + n * (n - 1) / 2);

        game_->Click(names::kTapArea);  // all rest: this tap finishes
        EXPECT_FALSE(stage_->opening());
        if (n >= 2) {
            // The click stepped two frames: card 0 is on its way, card 1 waits its 0.1 s.
            EXPECT_TRUE(Card(0)->leaving());
            const float y1 = Card(1)->transform().position().y;
            // Still within the delay, so the height must not have changed; the 0.1 s after it
            // carries the card past the delay and upwards.
            Seconds(0.03f);
            EXPECT_FLOAT_EQ(Card(1)->transform().position().y, y1) << "card 1 waits 0.1 s";
            Seconds(0.1f);
            EXPECT_GT(Card(1)->transform().position().y, y1);
        }
        // Gives the leaving cards time to go before the next box opens on the same stage.
        Seconds(3.0f);
    }
}

TEST_F(OpeningStage, AKeyCardOfAnOwnedCarBecomesItsKeysWorthAndALockedCarKeepsItsKeys) {
    const CarsEnum owned = CarsEnum::Tractor, locked = CarsEnum::SmartFortwo;
    // Three keys from before plus the card's 2 make the 5 that are exchanged below: the car's
    // whole store goes, not just the card's share.
    game_->Car(owned).CarKeysNum = Security::SafeInt(int32_t{3});
    const int lockedKeys = Keys(locked);
    const int coins = Coins();
    Open({{LootType::CarKey, 2, RarityEnum::Common, owned, std::nullopt},
          {LootType::CarKey, 2, RarityEnum::Common, locked, std::nullopt}});
    Seconds(1.1f + 0.7f);  // open, revealed
    EXPECT_EQ(Keys(owned), 5);
    // Still the key card at this point; the exchange comes only after it has rested.
    ASSERT_NE(dynamic_cast<LootCardCarKey*>(Card(0)), nullptr);
    Seconds(0.4f + 1.05f);  // rested, and a second later the exchange
    // The keys go and their worth comes in one step: 5 keys of a Common car at 25 coins.
    EXPECT_EQ(Keys(owned), 0);
    EXPECT_EQ(Coins(), coins + 5 * 25);
    Seconds(1.0f);
    // Fetched again, because the place now holds a coin card and no longer the key card seen
    // above.
    auto* replacement = dynamic_cast<LootCardCoins*>(Card(0));
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(replacement->reward, LootCardReward(LootType::Coins, 125));
    EXPECT_TRUE(replacement->stacked);
    EXPECT_EQ(stage_->reward().rewardList[0].Type, LootType::CarKey) << "the opening's list keeps the key card";

    Tap();
    // Long enough for an exchange to have happened; the locked car's card stays a key card and its
    // keys stay with the car.
    Seconds(3.0f);
    EXPECT_EQ(Keys(locked), lockedKeys + 2);
    ASSERT_NE(dynamic_cast<LootCardCarKey*>(Card(1)), nullptr);
    TapThrough();
    // The exchange has already paid the 125 coins, so the replacement card must not credit them
    // again when the opening ends.
    EXPECT_EQ(Coins(), coins + 125);
    const auto saved = game_->Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(garage_test::SavedCar(*saved, owned)->CarKeysNum.GetValue(), 0);
    EXPECT_EQ(garage_test::SavedCar(*saved, locked)->CarKeysNum.GetValue(), lockedKeys + 2);
}

TEST_F(OpeningStage, AStageGoneInTheMiddleOfAnOpeningCreditsTheRestAndSavesTheEmptySlot) {
    std::vector<LootBoxDescription>& slots = Data().PendingLootBoxes();
    slots[0].Rarity = RarityEnum::Rare;
    slots[0].Subtype = LootBoxSubtype::None;
    slots[0].State = LootBoxSlotStateEnum::Opened;
    Music* music = Music::Instance();
    music->SetVolume(BackgroundMusicEnum::Garage, 0.6f);
    // Taken before the box is opened, so that everything the opening adds counts as a difference.
    const int coins = Coins(), hard = Hard();
    // Goes through the system with a real slot, so the cards are not known beforehand and the
    // expected sums are worked out from the reward it returns.
    const std::optional<LootBoxReward> reward = system_->OpenLootBox(slots[0]);
    // Three cards or more, so that some are still in the box when the stage goes away.
    ASSERT_TRUE(reward && reward->rewardList.size() >= 3);
    int wantCoins = coins, wantHard = hard;
    // First gathers the card amounts for each car, starting from 0, and then adds the keys the car
    // already holds: cards of 2 and 1 for a car with 4 keys make 7.
    std::map<CarsEnum, int> wantKeys;
    for (const LootCardReward& card : reward->rewardList) {
        if (card.Type == LootType::Coins) wantCoins += card.Amount;
        if (card.Type == LootType::HardCurrency) wantHard += card.Amount;
        if (card.Type == LootType::CarKey) wantKeys[card.Car] += card.Amount;
    }
    for (auto& [car, keys] : wantKeys) keys += Keys(car);
    Seconds(1.8f);  // the first card is out and revealed; the others are still in the box
    ASSERT_TRUE(stage_->opening());

    engine::LogCapture log;
    // Destroys the stage at once. Everything after this goes through the system, the music and the
    // save, since stage_ no longer points to a live object.
    game_->engine.DestroyImmediate(&stage_->gameObject());
    EXPECT_TRUE(log.Contains("closed during an opening"));
    EXPECT_EQ(done_, 1);
    EXPECT_FALSE(system_->UnboxingInProgress);
    EXPECT_FALSE(system_->OpeningStageListening) << "later boxes open without a stage";
    EXPECT_FLOAT_EQ(music->GetCurrentVolume(BackgroundMusicEnum::Garage), 0.6f);
    // No frame has run since the stage went, so the remaining cards have to be credited and saved
    // while it is being destroyed.
    const auto saved = game_->Saved();
    ASSERT_TRUE(saved);
    // The slot is empty in the same save that holds the rewards, so the box cannot be opened a
    // second time after a reload.
    EXPECT_EQ(saved->PendingLootBoxes[0].State, LootBoxSlotStateEnum::None);
    EXPECT_EQ(saved->Coins.GetValue(), wantCoins);
    EXPECT_EQ(saved->HardCurrency.GetValue(), wantHard);
    for (const auto& [car, keys] : wantKeys) EXPECT_EQ(garage_test::SavedCar(*saved, car)->CarKeysNum.GetValue(), keys);
}

TEST_F(OpeningStage, ABoxWithoutCardsFinishesAtOnceAndACardOfAnUnknownCarShowsNoModel) {
    Open({});
    Seconds(0.05f);
    // With no cards there is nothing to tap: the opening ends by itself, still with its one save
    // and one done event.
    EXPECT_FALSE(stage_->opening());
    EXPECT_EQ(done_, 1);
    EXPECT_EQ(saves_, 1);

    engine::LogCapture log;
    // 99 is a value outside the known cars. The card gets no model and a line in the log, but the
    // opening must still run to its end.
    Open({{LootType::CarPaint, 1, RarityEnum::Common, CarsEnum(99), 0}});
    Seconds(2.5f);
    EXPECT_TRUE(log.Contains("unknown; no car model"));
    TapThrough();
    // The counter was not reset after the empty box, so 2 means one finish for each box.
    EXPECT_EQ(done_, 2);
}

}  // namespace
