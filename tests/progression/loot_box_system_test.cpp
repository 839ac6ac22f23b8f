// The loot-box queue over the game's own loot-box data, a scripted device clock and the test
// notification service: the drop cycle, queueing, delivery across a restart, the unlock price,
// paying and opening, the rewarded-ad speed-up and the beginner order; the slot dialog's buttons
// by situation and its delivery notes.

#include "progression/loot_box_system.h"
#include "progression/loot_box_ui.h"
#include "progression/loot_credit.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <ostream>

#include "core/clock/time_manager.h"
#include "core/events/event_trigger_creator.h"
#include "platform/engine/log.h"
#include "core/style/style.h"
#include "platform/services/fake_notifications.h"
#include "tests/progression/progression_world.h"

namespace {

using namespace std::chrono;
using Security::SafeInt;

// Stands in for the device's time source. Both readings come from the one field `now`, so
// wall-clock and monotonic time move forward together, and only when a test changes it.
class FakeDeviceClock : public DeviceClock {
public:
    // Starts at 10:00 on 14 March 2026, a fixed moment, so due times such as start plus 180
    // minutes come out the same on each run.
    DateTime now = sys_days{year{2026} / 3 / 14} + hours{10};
    DateTime Now() const override { return now; }
    // The offset of `now` from DateTime's own epoch becomes the steady time, so a jump of one hour
    // in `now` is a jump of one hour here too.
    steady_clock::time_point Monotonic() const override { return steady_clock::time_point{} + (now - DateTime{}); }
};

// Fixture shared by the queue and dialog tests. The world holds what a restart rebuilds, while the
// table, clock, service queue and notification service are members outside it and live through a
// restart, as a phone outlives the game's process.
struct LootBoxes : ::testing::Test {
    progression_test::World world;
    std::unique_ptr<LootBoxesDropCycle> table = LoadLootBoxTables(progression_test::AssetText("loot_boxes.json"));
    std::shared_ptr<FakeDeviceClock> device = std::make_shared<FakeDeviceClock>();
    services::ServiceQueue queue;
    services::FakeNotifications notifications{queue};
    // Not owned: the engine's object holds the component. StartGame sets it again after a restart,
    // so a copy of this pointer, or a reference into slots(), must not be kept across Restart().
    LootBoxSystem* system = nullptr;
    int updates = 0;

    // Without the table StartGame would dereference null in ApplySettings, so a failed load ends
    // the test here.
    void SetUp() override {
        ASSERT_TRUE(table);
        StartGame();
    }
    // The main scene's managers on the world's engine (after a restart, a new process).
    void StartGame() {
        // The style is added only when no instance exists, since this also runs on each restart.
        // The delivery note takes its colour from it.
        if (!Style::Instance()) world.engine->assets().Add(LoadStyle(progression_test::AssetText("style.json")));
        {
            // The managers are built and wired inside this scope: the scripted clock, the tables
            // and the notification service are all set before the first frame below runs.
            engine::Engine::ConstructionScope scope(*world.engine);
            engine::GameObject::Create("EventTriggerCreator").AddComponent<EventTriggerCreator>();
            TimeManager& clock = engine::GameObject::Create("TimeManager").AddComponent<TimeManager>();
            clock.SetDeviceClock(device);
            system = &engine::GameObject::Create("LootBoxSystem").AddComponent<LootBoxSystem>();
            system->ApplySettings(*table);
            engine::GameObject::Create("NotificationManager").AddComponent<NotificationManager>().service =
                &notifications;
        }
        // Subscribed anew for each system that StartGame creates. Tests set `updates` back to zero
        // just before the call they measure, because start-up and queueing may already have raised
        // the event.
        system->OnQueueUpdated.Add([this] { ++updates; });
        // One frame runs as part of starting, which is why a box that fell due while the game was
        // closed is already ReadyToOpen when Restart() returns.
        Frame();
    }
    // Starts the world again and builds new managers on it. Slots and counters then come from the
    // last save, so a change that was not saved is gone, and so are handlers added to the old
    // data.
    void Restart() {
        world.Start();
        StartGame();
    }
    // Advances engine time by a sixtieth of a second and leaves the device clock alone. Deliveries
    // follow the device clock, so a test moves that with Later() and then calls Frame() to let the
    // system notice.
    void Frame() { world.engine->Step(1.0f / 60.0f); }
    void Later(seconds s) { device->now += s; }
    DataController& data() { return *world.data; }
    // Returns the live slots and not a copy, so tests can put a slot into a state directly. Such
    // an edit goes past the system: no event is raised and the other slots are not refreshed until
    // the queue updates.
    std::vector<LootBoxDescription>& slots() { return data().PendingLootBoxes(); }
    // A box as the drop cycle would deal it, in state New. Queueing is what moves it on to a slot
    // state.
    LootBoxDescription Box(RarityEnum rarity, LootBoxSubtype subtype = LootBoxSubtype::None) {
        LootBoxDescription box;
        box.Rarity = rarity;
        box.Subtype = subtype;
        box.State = LootBoxSlotStateEnum::New;
        return box;
    }
    // Reads the time from the ordinary box of that rarity (subtype None), so it does not fit the
    // beginner boxes. The lookup result is dereferenced unchecked, so the rarity must have such a
    // box in the table.
    int Minutes(RarityEnum rarity) const {
        return int(table->GetLootBoxSObjByType(LootBoxSubtype::None, rarity)->MinutesToUnlock);
    }
};

TEST_F(LootBoxes, TheCycleDealsTheBeginnerBoxesOnlyOnTheFirstPass) {
    const auto& cycle = table->DropCycles.Find(LootBoxTierEnum::Tier1)->LootBoxesList;
    // The first three entries are dealt once and the rest repeat, so the arithmetic below needs
    // more than three entries; with exactly three, `n - 3` would be a division by zero.
    ASSERT_GE(cycle.size(), 5u);
    const int n = int(cycle.size());
    auto dealt = [&](int entry, const LootBoxDescription& box, int pick) {
        EXPECT_EQ(box.Rarity, cycle[size_t(entry)].LootBoxRarity) << "pick " << pick;
        EXPECT_EQ(box.Subtype, cycle[size_t(entry)].Subtype) << "pick " << pick;
        EXPECT_EQ(box.State, LootBoxSlotStateEnum::New);
    };
    for (int pick = 1; pick <= n; ++pick) dealt(pick - 1, system->NextLootBox(LootBoxTierEnum::Tier1), pick);
    // After the first pass the cycle repeats from entry 3. With n = 10, pick 11 gives entry 3 + 0
    // = 3, pick 17 gives entry 9 and pick 18 is back at 3. Running to 3 * n covers 2n picks of a
    // loop n - 3 long, so the wrap is seen at least twice.
    for (int pick = n + 1; pick <= 3 * n; ++pick) {
        dealt(3 + (pick - n - 1) % (n - 3), system->NextLootBox(LootBoxTierEnum::Tier1), pick);
    }
    // Dealing a box is what moves this total: one per NextLootBox call, with nothing queued or
    // opened here.
    EXPECT_EQ(data().LootBoxesPickedUpCount().GetValue(), 3 * n);
    EXPECT_EQ(cycle[0].Subtype, LootBoxSubtype::Newbie);

    // A cursor a tampered save left outside the cycle is brought back inside it.
    for (int cursor : {999, -5}) {
        // Replaces the whole cursor list with one entry for the tier, once far past the end and
        // once negative, as either would index outside the cycle if used as it stands.
        data().GameData.BoxDropCycleIDList = {{cursor, LootBoxTierEnum::Tier1}};
        const LootBoxDescription box = system->NextLootBox(LootBoxTierEnum::Tier1);
        EXPECT_EQ(box.State, LootBoxSlotStateEnum::New) << cursor;
        // The cursor is checked after the deal, so the value left for the next save has to be in
        // range as well, not just the entry that was read.
        const int id = data().GameData.BoxDropCycleIDList[0].Id;
        EXPECT_TRUE(id >= 0 && id < n) << cursor;
    }
}

TEST_F(LootBoxes, ABoxGoesIntoTheFirstFreeSlotAndIsDroppedWhenAllFourAreFull) {
    data().GameData.PendingLootBoxes.resize(3);  // a save with three slots reads as four empty ones
    // The size is put right by the PendingLootBoxes() accessor. Code that reads
    // GameData.PendingLootBoxes directly may still meet the short list.
    ASSERT_EQ(slots().size(), 4u);
    for (const auto& slot : slots()) EXPECT_EQ(slot.State, LootBoxSlotStateEnum::None);

    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(system->QueueHasFreeSlot());
        system->QueueLootBox(system->NextLootBox(LootBoxTierEnum::Tier1));
        // With no delivery under way, a queued box may be started at once, and box i lands in slot
        // i because the lowest free slot is taken first.
        EXPECT_EQ(slots()[size_t(i)].State, LootBoxSlotStateEnum::CanStartOpen);
    }
    EXPECT_FALSE(system->QueueHasFreeSlot());
    // A copy on purpose: slots() returns a reference, and comparing that with itself would prove
    // nothing.
    const std::vector<LootBoxDescription> before = slots();
    updates = 0;
    system->QueueLootBox(Box(RarityEnum::Legendary));
    // The event is raised even though the box found no room, so listeners hear of a queueing
    // attempt that changed no slot.
    EXPECT_EQ(updates, 1);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(slots()[i].Rarity, before[i].Rarity);

    // A slot's own record queued again takes no second slot.
    slots()[3] = LootBoxDescription{};
    // Slot 3 was just emptied, so there is room. If the box stays out of it, that is because the
    // record passed in is itself one of the slots, not because the queue is full.
    updates = 0;
    system->QueueLootBox(slots()[1]);
    EXPECT_EQ(slots()[3].State, LootBoxSlotStateEnum::None);
    EXPECT_EQ(updates, 0);
}

TEST_F(LootBoxes, DeliveryEndsAtItsClockTimeAcrossASaveAndARestart) {
    system->QueueLootBox(Box(RarityEnum::Uncommon));
    system->QueueLootBox(Box(RarityEnum::Common));
    const DateTime start = device->now;
    system->LootBoxDeliveryStart(slots()[0]);
    EXPECT_EQ(slots()[0].State, LootBoxSlotStateEnum::InDelivery);
    // Only one box travels at a time: starting the first turns the other from CanStartOpen to
    // Waiting.
    EXPECT_EQ(slots()[1].State, LootBoxSlotStateEnum::Waiting);
    // An Uncommon box takes 180 minutes, so with the start at 10:00 it is due at 13:00.
    const DateTime due = start + minutes(Minutes(RarityEnum::Uncommon));
    EXPECT_EQ(slots()[0].DeliveryTime(), due);
    ASSERT_EQ(notifications.scheduled().size(), 1u);
    const auto& [id, note] = *notifications.scheduled().begin();
    EXPECT_EQ(note.notification.fireTime, due);
    EXPECT_EQ(note.channelId, "channel_id");
    EXPECT_EQ(note.notification.color, Style::Instance()->colors.dialogTitle);
    // The saved record keeps the id of the scheduled note. That id is how a later speed-up or
    // payment can find the note and take it back, also after a restart.
    EXPECT_EQ(data().Notifications().BoxDeliveryTimeNotification.Id, id);
    EXPECT_EQ(data().Notifications().BoxDeliveryTimeNotification.SmallIcon, "icon_0");

    // The game closes (the start saved) and opens again a second before the box is due.
    Later(minutes(Minutes(RarityEnum::Uncommon)) - seconds(1));
    Restart();
    ASSERT_EQ(slots()[0].State, LootBoxSlotStateEnum::InDelivery);
    EXPECT_EQ(slots()[0].DeliveryTime(), due);
    Frame();
    EXPECT_EQ(slots()[0].State, LootBoxSlotStateEnum::InDelivery);
    // Now it is exactly 13:00:00, and the due moment itself already counts as delivered.
    Later(seconds(1));
    Frame();
    EXPECT_EQ(slots()[0].State, LootBoxSlotStateEnum::ReadyToOpen);
    EXPECT_EQ(slots()[1].State, LootBoxSlotStateEnum::CanStartOpen);  // the same frame
    EXPECT_EQ(data().LootBoxesDeliveredCount().GetValue(), 1);

    // Closed past the time: delivered on the first frame.
    system->LootBoxDeliveryStart(slots()[1]);
    // The second box is Common and needs 60 minutes, so 30 hours puts the clock far past its time.
    // No extra Frame() follows, as the one inside StartGame has to deliver it.
    Later(hours(30));
    Restart();
    EXPECT_EQ(slots()[1].State, LootBoxSlotStateEnum::ReadyToOpen);
}

// A saved delivery time that is missing (0) or far before any clock (1601, 1650, the smallest
// number) is a time already past: the box arrives on the first frame and costs the least to
// unlock; the largest number is a far future, never an overflow.
struct SavedDelivery {
    int64_t ticks;
    bool deliveredAtOnce;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, so a
// failing case shows its tick value instead of raw bytes.
void PrintTo(const SavedDelivery& d, std::ostream* out) { *out << "ticks " << d.ticks; }
// Adds GetParam() to the same fixture, so these cases run with the same clock, tables and restart
// as the tests above.
class LootBoxSavedTimes : public LootBoxes, public ::testing::WithParamInterface<SavedDelivery> {};

TEST_P(LootBoxSavedTimes, ConvertWithoutOverflowAndAPastTimeDeliversOnTheFirstFrame) {
    system->QueueLootBox(Box(RarityEnum::Common));
    system->LootBoxDeliveryStart(slots()[0]);
    // Writes the raw field and not SetDeliveryTime(), so the exact number reaches the file without
    // passing through a conversion first.
    slots()[0].deliveryTime = JsonDateTime(GetParam().ticks);
    // Starting the delivery saved the proper time, and the edit above went past the system, so the
    // game has to be saved again for the restart to read the odd value.
    ASSERT_TRUE(data().SaveGameData());
    Restart();
    // Checked after the first frame has run: reading the time as a clock value must not write a
    // clamped number back into the record.
    ASSERT_EQ(slots()[0].deliveryTime.value, GetParam().ticks);  // kept as the file had it
    if (GetParam().deliveredAtOnce) {
        EXPECT_EQ(slots()[0].State, LootBoxSlotStateEnum::ReadyToOpen);
    } else {
        EXPECT_EQ(slots()[0].State, LootBoxSlotStateEnum::InDelivery);
        // A wait this long would cost far more by the rate, so the price stops at its cap of 1000.
        EXPECT_EQ(system->UnlockCost(slots()[0]), 1000);
        EXPECT_GT(system->TimeRemaining(slots()[0]), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(LootBoxes, LootBoxSavedTimes,
                         ::testing::Values(SavedDelivery{0, true}, SavedDelivery{15'000'000'000'000'000, true},
                                           SavedDelivery{std::numeric_limits<int64_t>::min(), true},
                                           SavedDelivery{-1, true},
                                           SavedDelivery{std::numeric_limits<int64_t>::max(), false}));

TEST_F(LootBoxes, UnlockingAtOnceCostsFivePerHalfHourLeft) {
    system->QueueLootBox(Box(RarityEnum::Uncommon));  // 180 minutes
    LootBoxDescription& box = slots()[0];
    // A box not yet started is priced on its full time: 180 / 30 * 5 = 30. Starting it changes
    // nothing until the clock moves.
    EXPECT_EQ(system->UnlockCost(box), 30);
    system->LootBoxDeliveryStart(box);
    EXPECT_EQ(system->UnlockCost(box), 30);
    Later(minutes(173));
    // Seven minutes are left: 7 / 30 * 5 is about 1.17, and the price rounds up to 2.
    EXPECT_EQ(system->UnlockCost(box), 2);
    Later(minutes(6) + seconds(40));
    // After 179 minutes and 40 seconds, 20 seconds are left. That is worth about 0.06, which
    // rounds up to 1; the price never reaches zero, not even for the overdue box below.
    EXPECT_EQ(system->UnlockCost(box), 1);
    Later(minutes(5));
    EXPECT_EQ(system->UnlockCost(box), 1);  // overdue
    LootBoxDescription legendary = Box(RarityEnum::Legendary);
    legendary.State = LootBoxSlotStateEnum::InDelivery;
    // By the rate 10000 minutes would cost about 1667, so this shows the cap. The box is not in a
    // slot: UnlockCost needs only the record.
    legendary.SetDeliveryTime(device->now + minutes(10000));
    EXPECT_EQ(system->UnlockCost(legendary), 1000);
    // A rate of zero never divides: the box is at its dearest.
    system->referencyTime = 0;
    EXPECT_EQ(system->UnlockCost(legendary), 1000);
}

TEST_F(LootBoxes, PayingToOpenChargesTheUnlockCostAndRefusesWhenShort) {
    system->QueueLootBox(Box(RarityEnum::Uncommon));
    system->QueueLootBox(Box(RarityEnum::Common));
    system->LootBoxDeliveryStart(slots()[0]);
    const int cost = system->UnlockCost(slots()[0]);
    ASSERT_EQ(cost, 30);
    // One short of the price of 30. A refusal must leave the money, the slot and the delivered
    // count as they were.
    data().SetHardCurrency(SafeInt(int32_t(cost - 1)));
    EXPECT_FALSE(system->OpenWithHardCurrency(0));
    EXPECT_EQ(data().HardCurrency().GetValue(), cost - 1);
    EXPECT_EQ(slots()[0].State, LootBoxSlotStateEnum::InDelivery);
    EXPECT_EQ(data().LootBoxesDeliveredCount().GetValue(), 0);
    EXPECT_FALSE(system->OpenWithHardCurrency(2));  // an empty slot
    // There are four slots, so index 7 has to be turned down before any slot is read.
    EXPECT_FALSE(system->OpenWithHardCurrency(7));

    data().SetHardCurrency(SafeInt(int32_t(cost)));
    EXPECT_TRUE(system->OpenWithHardCurrency(0));
    EXPECT_EQ(data().HardCurrency().GetValue(), 0);
    // Paying delivers the box but does not open it: the slot keeps it as Opened, and the cards
    // come from the OpenLootBox call further down. Payment counts as a delivery and frees the
    // waiting box to start.
    EXPECT_EQ(slots()[0].State, LootBoxSlotStateEnum::Opened);
    EXPECT_EQ(slots()[1].State, LootBoxSlotStateEnum::CanStartOpen);
    EXPECT_EQ(data().LootBoxesDeliveredCount().GetValue(), 1);

    // One opening at a time while a stage presents it; a box still waiting is not opened for free.
    system->OpeningStageListening = true;
    slots()[1].State = LootBoxSlotStateEnum::ReadyToOpen;
    int opened = 0;
    system->OnLootBoxOpen.Add([&](const LootBoxDescription&, const LootBoxReward&) { ++opened; });
    EXPECT_TRUE(system->OpenLootBox(slots()[0]));
    // The slot is emptied as soon as the opening begins, before the stage reports that it is done.
    EXPECT_EQ(slots()[0].State, LootBoxSlotStateEnum::None);
    // This box is ready, so the refusal comes from the first opening still being shown. It must
    // keep its state so that it can be opened later.
    EXPECT_FALSE(system->OpenLootBox(slots()[1]));
    EXPECT_EQ(slots()[1].State, LootBoxSlotStateEnum::ReadyToOpen);
    system->LootBoxOpenFinished(slots()[0]);
    // Slot 0 was emptied by the first opening, so the Rare box lands there and `slots()[0]` now
    // means a different box.
    system->QueueLootBox(Box(RarityEnum::Rare));
    EXPECT_FALSE(system->OpenLootBox(slots()[0]));  // in the queue, not delivered
    EXPECT_TRUE(system->OpenLootBox(slots()[1]));
    // Two of the four OpenLootBox calls were accepted, and the event was raised for those alone.
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(data().LootBoxesOpenedCount().GetValue(), 2);
}

TEST_F(LootBoxes, WithoutAStageTheQueueCreditsEveryCardFinishesAndSavesOnce) {
    system->QueueLootBox(Box(RarityEnum::Legendary));
    slots()[0].State = LootBoxSlotStateEnum::ReadyToOpen;
    const int coins = data().CoinsProperty().GetValue();
    const int nuts = data().HardCurrency().GetValue();
    int saves = 0, done = 0;
    data().OnAfterSave.Add([&] { ++saves; });
    system->OnLootBoxOpenDone.Add([&](const LootBoxDescription&) { ++done; });
    const std::optional<LootBoxReward> reward = system->OpenLootBox(slots()[0]);
    ASSERT_TRUE(reward);
    ASSERT_EQ(reward->rewardList.size(), 7u);
    // Saving finishes in the background, so the count is read only after waiting. One save for
    // seven cards shows that the write comes at the finish and not per card.
    data().WaitForPendingSave();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(system->UnboxingInProgress);

    int64_t coinCards = 0, nutCards = 0;
    // Summed by car, since several cards of one box can hold keys for the same car.
    std::map<CarsEnum, int> keys;
    for (const LootCardReward& card : reward->rewardList) {
        if (card.Type == LootType::Coins) coinCards += card.Amount;
        if (card.Type == LootType::HardCurrency) nutCards += card.Amount;
        if (card.Type == LootType::CarKey) keys[card.Car] += card.Amount;
    }
    // What the finish saved is what a new process reads.
    Restart();
    EXPECT_EQ(slots()[0].State, LootBoxSlotStateEnum::None);
    EXPECT_EQ(data().LootBoxesOpenedCount().GetValue(), 1);
    EXPECT_EQ(data().CoinsProperty().GetValue(), coins + coinCards);
    EXPECT_EQ(data().HardCurrency().GetValue(), nuts + nutCards);
    for (const auto& [car, n] : keys) EXPECT_EQ(data().GetCarData(car)->CarKeysNum.GetValue(), n);

    // A box opened outside the slots hands its cards to the caller and is credited the same way.
    const int coinsBefore = data().CoinsProperty().GetValue();
    std::optional<LootBoxReward> handed;
    saves = 0;
    // The earlier handler went with the old data at the restart. Were it still attached, the
    // single save below would be counted twice.
    data().OnAfterSave.Add([&] { ++saves; });
    system->OpenLootBoxImmediately(*table->GetLootBoxSObjByType(LootBoxSubtype::Newbie, RarityEnum::Common), 0.1f,
                                   [&](const LootBoxReward& reward) { handed = reward; });
    // The delay is 0.1 seconds of engine time, about six frames. Twelve frames make 0.2 seconds,
    // which leaves room for rounding in the frame step.
    for (int i = 0; i < 12; ++i) Frame();
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->rewardList.size(), 2u);
    // Opening this box outside the slots must still pay out: its coins add exactly 100 to the
    // balance, although the callback only copies the reward and credits nothing.
    EXPECT_EQ(data().CoinsProperty().GetValue(), coinsBefore + 100);
    data().WaitForPendingSave();
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(system->UnboxingInProgress);
}

TEST_F(LootBoxes, AnOpeningAStageShowsIsNotSavedBeforeItsCardsAre) {
    system->OpeningStageListening = true;
    system->QueueLootBox(Box(RarityEnum::Rare));
    slots()[0].State = LootBoxSlotStateEnum::ReadyToOpen;
    // The state above was set by hand, so it is saved here as the point to come back to. Waiting
    // for that save before the handler is added keeps it out of the count.
    ASSERT_TRUE(data().SaveGameData());
    data().WaitForPendingSave();
    int saves = 0;
    data().OnAfterSave.Add([&] { ++saves; });
    ASSERT_TRUE(system->OpenLootBox(slots()[0]));
    data().WaitForPendingSave();
    // A save at this moment would hold an empty slot without the cards credited, and closing the
    // game would then lose the box. The write therefore waits until the opening is finished.
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(system->UnboxingInProgress);
    // The game closed mid-opening: the box is still in its slot.
    Restart();
    EXPECT_EQ(slots()[0].State, LootBoxSlotStateEnum::ReadyToOpen);
    EXPECT_EQ(data().LootBoxesOpenedCount().GetValue(), 0);
}

TEST_F(LootBoxes, ACardOnATamperedSaveCreditsWhatItCanAndSaysSo) {
    CarsData* car = data().GetCarData(CarsEnum::SmartFortwo);
    ASSERT_TRUE(car);
    car->CarKeysNum = SafeInt(int32_t{-40});
    car->carColorSave.resize(1);  // fewer colour records than schemes
    engine::LogCapture log;
    EXPECT_TRUE(CreditLootCard(LootCardReward(LootType::CarKey, 3, RarityEnum::Common, CarsEnum::SmartFortwo, {})));
    // The negative count is taken as zero before the credit: 0 + 3 = 3, not -40 + 3 = -37. The old
    // value goes into the log.
    EXPECT_EQ(car->CarKeysNum.GetValue(), 3);
    EXPECT_TRUE(log.Contains("-40 keys"));
    EXPECT_TRUE(CreditLootCard(LootCardReward(LootType::CarPaint, 1, RarityEnum::Common, CarsEnum::SmartFortwo, 3)));
    // Only one colour record was left, yet scheme 3 is unlocked, so the missing records are filled
    // in before the credit. `at` would throw if they were not.
    EXPECT_EQ(data().GetCarColorStates(CarsEnum::SmartFortwo)->at(3).carColorState, CarColorState::Unlocked);
    // A scheme the car does not have, an unknown kind: nothing credited, one line each.
    EXPECT_FALSE(CreditLootCard(LootCardReward(LootType::CarPaint, 1, RarityEnum::Common, CarsEnum::SmartFortwo, 9)));
    EXPECT_FALSE(CreditLootCard(LootCardReward(LootType::Blueprint, 5, RarityEnum::Common, CarsEnum::Tractor, 42)));
    // Counts the two refused cards. The repaired key count is logged too but is not among these
    // lines, as that card was credited.
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "loot card: "), 2);
    // A paint already bought stays as it is.
    data().GetCarColorStates(CarsEnum::SmartFortwo)->at(2).carColorState = CarColorState::Purchased;
    EXPECT_TRUE(CreditLootCard(LootCardReward(LootType::CarPaint, 1, RarityEnum::Common, CarsEnum::SmartFortwo, 2)));
    // Unlocked is the lower state here: writing it over Purchased would take away a paint the
    // player already owns. The card still counts as credited.
    EXPECT_EQ(data().GetCarColorStates(CarsEnum::SmartFortwo)->at(2).carColorState, CarColorState::Purchased);
}

TEST_F(LootBoxes, ARewardedAdTakesAnHourOffOrEndsAShortDelivery) {
    system->QueueLootBox(Box(RarityEnum::Rare));  // 480 minutes
    LootBoxDescription& box = slots()[0];
    system->LootBoxDeliveryStart(box);
    Later(minutes(480 - 120));  // two hours left
    // The id is copied before the speed-up, because the record is overwritten with the id of the
    // new note.
    const int first = data().Notifications().BoxDeliveryTimeNotification.Id;
    system->SpeedUpWithRewardedAd(box);
    // Two hours less the one the ad takes leaves 3600 seconds. The old note is cancelled and a new
    // one is set for the earlier time.
    EXPECT_NEAR(system->TimeRemaining(box), 3600.0f, 0.5f);
    EXPECT_FALSE(notifications.scheduled().count(first));
    const int second = data().Notifications().BoxDeliveryTimeNotification.Id;
    ASSERT_TRUE(notifications.scheduled().count(second));
    EXPECT_EQ(notifications.scheduled().at(second).notification.fireTime, box.DeliveryTime());

    Later(minutes(15));  // 45 minutes left
    system->SpeedUpWithRewardedAd(box);
    // Less than an hour was left, so the ad brings the box home at once and no note is needed. The
    // slot itself changes state on the next frame.
    EXPECT_TRUE(notifications.scheduled().empty());
    Frame();
    EXPECT_EQ(box.State, LootBoxSlotStateEnum::ReadyToOpen);
}

TEST_F(LootBoxes, BeginnerBoxesOpenCommonThenUncommonThenRare) {
    system->QueueLootBox(Box(RarityEnum::Rare, LootBoxSubtype::Newbie));
    system->QueueLootBox(Box(RarityEnum::Uncommon, LootBoxSubtype::Newbie));
    system->QueueLootBox(Box(RarityEnum::Common, LootBoxSubtype::Newbie));
    // No box has been opened yet, so the Common one is due first. Slot 0 holds the Rare box, and
    // the two change places: Common moves to slot 0 and Rare to slot 2.
    system->CorrectIndexIfNewbieBox(0);
    EXPECT_EQ(slots()[0].Rarity, RarityEnum::Common);
    EXPECT_EQ(slots()[2].Rarity, RarityEnum::Rare);
    data().SetLootBoxesOpenedCount(SafeInt(int32_t{1}));
    // With one box opened, the Uncommon one is next. Slot 2 now holds the Rare box, so it takes
    // the Uncommon one from slot 1.
    system->CorrectIndexIfNewbieBox(2);
    EXPECT_EQ(slots()[2].Rarity, RarityEnum::Uncommon);
    system->CorrectIndexIfNewbieBox(9);  // no such slot: nothing
}

TEST_F(LootBoxes, TheRunsCountComesFromTheGameOverAndStartsAgainEachRun) {
    // The count reaches the system through the event and not by a direct call, so this also checks
    // that the system is subscribed. The saved total belongs to NextLootBox.
    EventTriggerCreator::Instance()->LootBoxPickedUpTrigger(1);
    EXPECT_EQ(system->LootBoxPickedUpNum, 1);
    EXPECT_EQ(data().LootBoxesPickedUpCount().GetValue(), 0);  // moves only when a box is dealt
}

// The dialog's parts, as the garage wires them.
struct DialogParts {
    LootBoxDialog* dialog = nullptr;
    engine::GameObject* timerParent = nullptr;
    engine::GameObject* note = nullptr;
    ui::Text* price = nullptr;
    ui::Text* coins = nullptr;

    explicit DialogParts(engine::Engine& engine) {
        engine::Engine::ConstructionScope scope(engine);
        engine::GameObject& root = engine::GameObject::Create("LootBoxDialog");
        dialog = &root.AddComponent<LootBoxDialog>();
        auto& panel = engine::GameObject::Create("LootBoxPanel").AddComponent<LootBoxUIPanel>();
        // Panel and dialog point at each other, so both links are set before the construction
        // scope ends.
        panel.lootBoxDialog = dialog;
        dialog->lootBoxPanel = &panel;
        timerParent = &engine::GameObject::Create("TimerParent", &root.transform());
        dialog->lootBoxTimer =
            &engine::GameObject::Create("Timer", &timerParent->transform()).AddComponent<LootBoxTimer>();
        note = &engine::GameObject::Create("Note", &root.transform());
        dialog->otherLootBoxIsUnlocking = note;
        auto button = [&](const char* name) {
            return &engine::GameObject::Create(name, &root.transform()).AddComponent<ui::Button>();
        };
        dialog->startUnlock = button("Start");
        dialog->watchAds = button("Ad");
        dialog->unlockNow = button("UnlockNow");
        dialog->openNow = button("Open");
        price = &engine::GameObject::Create("Price", &root.transform()).AddComponent<ui::Text>();
        dialog->unlockNowPrice = price;
        coins = &engine::GameObject::Create("Coins", &root.transform()).AddComponent<ui::Text>();
        dialog->coins = coins;
    }
    // Timer, note, start, ad, unlock now, open.
    std::string Shown() const {
        std::string shown;
        for (bool on : {timerParent->activeSelf(), note->activeSelf(), dialog->startUnlock->gameObject().activeSelf(),
                        dialog->watchAds->gameObject().activeSelf(), dialog->unlockNow->gameObject().activeSelf(),
                        dialog->openNow->gameObject().activeSelf()})
            shown += on ? '1' : '0';
        return shown;
    }
};

TEST_F(LootBoxes, TheDialogOffersWhatTheBoxsSituationAllows) {
    DialogParts parts(*world.engine);
    LootBoxDescription withAds = Box(RarityEnum::Uncommon);  // 180 minutes
    withAds.RewardedAds = true;
    system->QueueLootBox(withAds);
    system->QueueLootBox(Box(RarityEnum::Common));  // 60 minutes, no ads
    parts.dialog->UpdateDialog(0);
    EXPECT_EQ(parts.Shown(), "101000");
    EXPECT_EQ(parts.price->text(), "30<sprite name=\"ui_garage_currency_hard\">");
    EXPECT_EQ(parts.coins->text(), "200-400");  // the top amount a card can hold

    system->LootBoxDeliveryStart(slots()[0]);
    parts.dialog->UpdateDialog(0);
    // The ad button appears because this box has RewardedAds set and is on its way; before the
    // start it was off.
    EXPECT_EQ(parts.Shown(), "100110");
    parts.dialog->UpdateDialog(1);  // the other box: a note, and unlock-now at its full price
    EXPECT_EQ(parts.Shown(), "110010");
    // The Common box has not started, so it is priced on its full 60 minutes: 60 / 30 * 5 = 10.
    EXPECT_EQ(parts.price->text(), "10<sprite name=\"ui_garage_currency_hard\">");

    slots()[0].State = LootBoxSlotStateEnum::ReadyToOpen;
    // The state was set by hand, so the queue has to be updated for the other slot to learn that
    // the delivery has ended.
    system->UpdateQueue();
    parts.dialog->UpdateDialog(0);
    EXPECT_EQ(parts.Shown(), "000001");
    slots()[0].State = LootBoxSlotStateEnum::Opened;
    parts.dialog->UpdateDialog(0);
    EXPECT_EQ(parts.Shown(), "000000");
    slots()[0] = LootBoxDescription{};
    parts.dialog->UpdateDialog(1);  // no ads on this box, even in delivery
    system->UpdateQueue();
    system->LootBoxDeliveryStart(slots()[1]);
    parts.dialog->UpdateDialog(1);
    // The same situation as "100110" above, but this box has no RewardedAds, so the ad digit stays
    // 0.
    EXPECT_EQ(parts.Shown(), "100010");
}

TEST_F(LootBoxes, TheDialogTakesBackOnlyTheNoteOfTheBoxInDelivery) {
    DialogParts parts(*world.engine);
    system->QueueLootBox(Box(RarityEnum::Rare));
    system->QueueLootBox(Box(RarityEnum::Common));
    system->LootBoxDeliveryStart(slots()[0]);
    const int note = data().Notifications().BoxDeliveryTimeNotification.Id;
    ASSERT_TRUE(notifications.scheduled().count(note));
    data().SetHardCurrency(SafeInt(int32_t{1000}));

    // Paying for the waiting box leaves the delivery's note alone.
    parts.dialog->UpdateDialog(1);
    // The click acts on the slot last given to UpdateDialog, so that call must come first. No
    // stage is listening, so the box is paid for, opened and gone from its slot in one step.
    parts.dialog->UnlockNowClick();
    EXPECT_EQ(slots()[1].State, LootBoxSlotStateEnum::None);
    EXPECT_TRUE(notifications.scheduled().count(note));

    // After an ad the note follows the new time, but only while the box is still on its way.
    parts.dialog->UpdateDialog(0);
    // The ad takes an hour off, leaving 420 of the 480 minutes. The note's id is read only after
    // the focus call, since rescheduling gives it a new one.
    parts.dialog->OnAdWatched();
    parts.dialog->OnApplicationFocus(true);
    const int moved = data().Notifications().BoxDeliveryTimeNotification.Id;
    ASSERT_TRUE(notifications.scheduled().count(moved));
    EXPECT_EQ(notifications.scheduled().at(moved).notification.fireTime, slots()[0].DeliveryTime());
    // Passes 375 of the 420 minutes left, which leaves 45.
    Later(minutes(480 - 60 - 45));  // 45 minutes left: the ad delivers the box
    parts.dialog->OnAdWatched();
    Frame();
    ASSERT_EQ(slots()[0].State, LootBoxSlotStateEnum::ReadyToOpen);
    const size_t scheduled = notifications.scheduled().size();
    // The box has arrived, so coming back to the game must not schedule a note for it.
    parts.dialog->OnApplicationFocus(true);
    EXPECT_EQ(notifications.scheduled().size(), scheduled);

    // Paying for the box in delivery takes its note back.
    system->QueueLootBox(Box(RarityEnum::Common));
    system->LootBoxDeliveryStart(slots()[1]);
    const int third = data().Notifications().BoxDeliveryTimeNotification.Id;
    ASSERT_TRUE(notifications.scheduled().count(third));
    parts.dialog->UpdateDialog(0);
    parts.dialog->OpenNowClick();  // the delivered one first
    parts.dialog->UpdateDialog(1);
    parts.dialog->UnlockNowClick();
    EXPECT_FALSE(notifications.scheduled().count(third));
}

TEST_F(LootBoxes, TheRunsCounterReadsTheBoxesPickedUpOutOfThree) {
    ui::Text* text = nullptr;
    {
        engine::Engine::ConstructionScope scope(*world.engine);
        engine::GameObject& object = engine::GameObject::Create("LootBoxCounter");
        text = &object.AddComponent<ui::Text>();
        object.AddComponent<LootBoxDisplay>().counter = text;
    }
    Frame();
    // The text is filled in during the first frame. The later change to "1/3" comes from the event
    // itself, with no frame in between.
    EXPECT_EQ(text->text(), "0/3");
    EventTriggerCreator::Instance()->LootBoxPickedUpTrigger(1);
    EXPECT_EQ(text->text(), "1/3");
}

// Needs no fixture: the loader takes text and returns null on a bad file, so no game has to be
// running.
TEST(LootBoxFile, ABadFileIsRefusedWithTheFaultNamed) {
    const std::string good = progression_test::AssetText("loot_boxes.json");
    ASSERT_TRUE(LoadLootBoxTables(good));
    // Returns the asset with the first match of `from` changed, which is why the faults below name
    // box "Common" and index 0. The check inside reports a pattern that no longer occurs in the
    // asset, as the case would otherwise test an unchanged file.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    struct Case {
        std::string text;
        std::string fault;
    };
    // Each case has a single fault. Where a list is emptied, its old entries move under the key
    // "unread", so the text stays valid JSON and the fault is the empty list. The last case makes
    // min and max equal, which is refused too.
    const std::vector<Case> cases = {
        {"", "not a JSON object"},
        {replaced("\"referencyTime\": 30", "\"referencyTime\": 0"), "referencyTime: 0 is out of range"},
        {replaced("\"MinutesToUnlock\": 60", "\"MinutesToUnlock\": -60"), "MinutesToUnlock"},
        {replaced("\"Legendary\": \"Legendary\"", "\"Legendary\": \"Golden\""), "no box \"Golden\""},
        {replaced("\"Tier5\": [", "\"Tier6\": ["), "DropCycles.Tier5: expected at least one entry"},
        {replaced("\"Rare\": \"NewbieRare\"", "\"Elite\": \"NewbieRare\""), "no box for this rarity and subtype"},
        // The cards of a box: one line naming the box and the field.
        {replaced("\"CarEnums\": [\"Tractor\"", "\"CarEnums\": [\"Trabant\""),
         "box \"Common\".RarityRndProps[0].CarEnums[0]: unknown value \"Trabant\""},
        {replaced("\"EquipmentEnums\": [\"Spikes\"", "\"EquipmentEnums\": [\"Skis\""),
         "box \"Common\".RarityRndProps[0].EquipmentEnums[0]: unknown value \"Skis\""},
        {replaced("\"Type\": \"Coins\"", "\"Type\": \"Gems\""),
         "box \"Common\".RarityRndProps[0].CardChances[0].Type: unknown value \"Gems\""},
        {replaced("\"RarityRndProps\": [", "\"RarityRndProps\": [], \"unread\": ["),
         "box \"Common\".RarityRndProps: a box needs at least one card"},
        {replaced("\"BluprintsProps\": [", "\"BluprintsProps\": [], \"unread\": ["),
         "box \"Common\".RarityRndProps[0]: can deal a Common card, but BluprintsProps has no Common range"},
        {replaced("\"CoinsRange\": {\"min\": 100, \"max\": 201}", "\"CoinsRange\": {\"min\": 100, \"max\": 100}"),
         "box \"Common\".CoinsRange: max must be above min"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the count of exactly one error line belongs to this file
        // alone and a fault is not reported twice.
        engine::LogCapture log;
        EXPECT_FALSE(LoadLootBoxTables(c.text)) << c.fault;
        EXPECT_EQ(log.Count(engine::LogLevel::Error, "loot boxes: "), 1) << c.fault;
        EXPECT_TRUE(log.Contains(c.fault)) << c.fault;
    }
}

}  // namespace
