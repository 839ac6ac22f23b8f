/*
 * Drives the equipment screen on a small tree of grids, cards and buttons built in code over the
 * progression test world, with an InventoryManager running on it. A test writes equipment records
 * first, opens the screen so that the cards are rebuilt from them, then selects, upgrades or
 * equips and reads the cards, the counters fed by the events, and the save. Reading the save
 * starts the world again, so the tests do it last. The parts bar's arithmetic is checked apart
 * from the screen, by a table of cases.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/events/event_trigger_creator.h"
#include "garage/equipment/inventory_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "core/style/style.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "services/analytics/analytics_helper.h"
#include "tests/progression/progression_world.h"

namespace {

// The length of one step at 60 frames a second, about 16.7 ms.
constexpr float kFrame = 1.0f / 60.0f;

// The equipment screen's logic on the Tractor (spikes, flaps, low-fuel booster, magnet): a
// main grid of six cards and an equipped grid of three, each card with its picture and texts.
struct Screen : progression_test::World {
    // The hub, the analytics helper and the counting listeners are in place before the manager is
    // added, and the manager gets its two grids while the construction scope is still open.
    Screen() {
        engine::Engine::ConstructionScope scope(*engine);
        hub = &engine::GameObject::Create("Hub").AddComponent<EventTriggerCreator>();
        engine::GameObject::Create("Analytics").AddComponent<AnalyticsHelper>().service = &analytics;
        // One event reports both directions: true counts as an equip, false as an unequip.
        hub->EquipmentQuippedEvent.Add([this](EquipmentEnum, bool on) { ++(on ? equips : unequips); });
        hub->EquipmentUpgradedEvent.Add([this](EquipmentEnum, const EquipmentData&) { ++upgrades; });
        economy->DelegateNotEnoughCoins.Add([this] { ++coinsShort; });
        engine::GameObject& root = engine::GameObject::Create("EquipmentScreen");
        main = &MakeGrid(root, "Main", 6, SlotVariant::Inventory);
        // Three cards are the whole room on the car; the full-grid test fills them with three
        // kinds and tries a fourth.
        equipped = &MakeGrid(root, "Equipped", 3, SlotVariant::Equiped);
        manager = &root.AddComponent<InventoryManager>();
        manager->InventoryMain = main;
        manager->InventoryEquiped = equipped;
        manager->CarEquipmentUpgradeEvent.Add([this] { ++carRefreshes; });
    }

    // Cards are named by grid and index, "Main0" to "Main5" for six, and each gets its child
    // objects before it joins the grid's list. The engine's tree holds the grid, so the returned
    // reference is good only while that object exists.
    Inventory& MakeGrid(engine::GameObject& root, const std::string& name, int cards, SlotVariant variant) {
        engine::GameObject& object = engine::GameObject::Create(name, &root.transform());
        auto& grid = object.AddComponent<Inventory>();
        for (int i = 0; i < cards; ++i) {
            engine::GameObject& cardObject = engine::GameObject::Create(name + std::to_string(i), &object.transform());
            auto& card = cardObject.AddComponent<InventorySlotBtn>();
            card.slotVariant = variant;
            card.itemImage = &engine::GameObject::Create("Picture", &cardObject.transform()).AddComponent<ui::Image>();
            card.stuckNumText = &engine::GameObject::Create("Parts", &cardObject.transform()).AddComponent<ui::Text>();
            card.levelTxt = &engine::GameObject::Create("Level", &cardObject.transform()).AddComponent<ui::Text>();
            card.progressBar = &engine::GameObject::Create("Bar", &cardObject.transform());
            AddButtons(card);
            grid.SlotBtns.emplace_back(&card);
        }
        return grid;
    }

    // A card's own buttons in their column (the upgrade button shown by its state part on a
    // selected main-grid card), and a backdrop that shows while any of them does.
    static void AddButtons(InventorySlotBtn& card) {
        engine::Transform& t = card.transform();
        engine::GameObject& column = engine::GameObject::Create("Buttons", &t);
        card.buttonsContainer = &column.AddComponent<ui::VerticalLayoutGroup>();
        card.equip = &engine::GameObject::Create("Equip", &column.transform());
        card.unequip = &engine::GameObject::Create("Unequip", &column.transform());
        card.upgrade = &engine::GameObject::Create("Upgrade", &column.transform());
        auto& upgradeState = card.upgrade->AddComponent<EquipmentSlotUIComponent>();
        // States are passed as ints because they combine by bits: a selected blueprint is Locked
        // and Selected at once.
        upgradeState.turnOnAtSlotState = int(SlotState::Selected);
        upgradeState.turnOnAtSlotVariant = int(SlotVariant::Inventory);
        // All three start hidden, so a button that a test finds active was switched on by the
        // screen.
        for (engine::GameObject* b : {card.equip.Get(), card.unequip.Get(), card.upgrade.Get()}) b->SetActive(false);
        engine::GameObject& backdrop = engine::GameObject::Create("Backdrop", &t);
        backdrop.AddComponent<StateDoppler>().duplicateStateOf = {card.equip, card.unequip, card.upgrade};
        backdrop.SetActive(false);
    }

    // Sets the record of a kind and shows the screen afresh.
    void Own(EquipmentEnum kind, int level, int parts, bool on = false) {
        // A fatal assertion leaves only this function: a missing record fails the test before
        // anything is written through the null pointer. The record is changed in memory alone,
        // without a save, and the cards take it up when Open rebuilds them.
        EquipmentData* record = data->GetCurrentCarEquipmentData(kind);
        ASSERT_NE(record, nullptr);
        record->level = level;
        record->Stuck = parts;
        record->Equipped = on;
    }
    void Open() {
        // One frame passes before the rebuild, so the manager works on components that the engine
        // has already stepped.
        engine->Step(kFrame);
        manager->RebuildInventory();
    }
    // Null when the current car has no equipment of this kind.
    const EquipmentScriptableObj* Item(EquipmentEnum kind) const {
        const EquipmentInfo* info = data->GetCurrentCarProperties()->FindEquipment(kind);
        return info ? info->InventoryEquipment : nullptr;
    }
    // The result of Find is dereferenced unchecked, so the kind must have a card on the main grid.
    // The equipped grid has a separate card for the same item.
    InventorySlotBtn& Card(EquipmentEnum kind) { return *main->Find(Item(kind)); }
    // The car's record as the save on disk has it, read by a new process.
    EquipmentData Saved(EquipmentEnum kind) {
        // The restart comes before the lookup, so the record is the loaded one and not the one a
        // test wrote in memory. It is returned by value, and a missing record comes back as a
        // default one.
        Start();
        const EquipmentData* record = data->GetCurrentCarEquipmentData(kind);
        return record ? *record : EquipmentData{};
    }

    // Captures the log from before the constructor's body runs until the screen is gone.
    engine::LogCapture quiet;
    services::FakeAnalytics analytics;
    EventTriggerCreator* hub = nullptr;
    Inventory* main = nullptr;
    Inventory* equipped = nullptr;
    InventoryManager* manager = nullptr;
    // Fed by the listeners that the constructor adds; each test makes its own Screen, so they
    // count from zero.
    int equips = 0, unequips = 0, upgrades = 0, coinsShort = 0, carRefreshes = 0;
};

// The bar's offset follows from the share as (share - 1) * 224: 7 of 10 parts give 0.7 and -0.3 *
// 224 = -67.2, an empty bar -224 and a full one 0.
struct ProgressCase {
    int stuck, need;
    float share, fillOffset;
    bool enough;
};
class PartsBar : public testing::TestWithParam<ProgressCase> {};

// The share is held between 0 and 1, so 25 of 10 parts fill the bar no further than 10 of 10. A
// need of 0 counts as met, which keeps the division by zero out.
TEST_P(PartsBar, ShowsTheShareOfTheNextLevelsParts) {
    const ProgressCase c = GetParam();
    const PartsProgress p = ProgressOf(c.stuck, c.need);
    EXPECT_FLOAT_EQ(p.share, c.share);
    EXPECT_FLOAT_EQ(p.fillOffset, c.fillOffset);
    EXPECT_EQ(p.enough, c.enough);
}

INSTANTIATE_TEST_SUITE_P(Inventory, PartsBar,
                         testing::Values(ProgressCase{7, 10, 0.7f, -67.2f, false},
                                         ProgressCase{10, 10, 1.0f, 0.0f, true}, ProgressCase{25, 10, 1.0f, 0.0f, true},
                                         ProgressCase{0, 0, 1.0f, 0.0f, true},          // no parts needed: full
                                         ProgressCase{-4, 10, 0.0f, -224.0f, false}));  // negative: none

// Three records cover the kinds of card: level 0 is a blueprint, level 3 an owned item, and 14
// lies beyond the last level, 10.
TEST(InventoryScreen, CardsShowTheBlueprintPartsAndLevelTheSaveGives) {
    Screen s;
    s.Own(EquipmentEnum::Spikes, 0, 1);
    s.Own(EquipmentEnum::Magnet, 3, 7);
    s.Own(EquipmentEnum::FlipForce, 14, 3);  // past the last level
    s.Open();
    InventorySlotBtn& spikes = s.Card(EquipmentEnum::Spikes);
    // The test selects nothing here: the Selected bit comes from opening the screen, and Locked
    // from level 0.
    EXPECT_EQ(spikes.slotState, SlotState(int(SlotState::Locked) | int(SlotState::Selected)));
    EXPECT_EQ(spikes.itemImage->sprite, spikes.item->ItemSpriteBlueprint);
    EXPECT_EQ(spikes.stuckNumText->text(), "1/2");

    InventorySlotBtn& magnet = s.Card(EquipmentEnum::Magnet);
    EXPECT_EQ(magnet.itemImage->sprite, magnet.item->ItemSprite);
    EXPECT_EQ(magnet.levelTxt->text(), "3");
    EXPECT_EQ(magnet.stuckNumText->text(), "7/10");

    InventorySlotBtn& flaps = s.Card(EquipmentEnum::FlipForce);
    // The stored 14 is shown as 10. With no next level there is nothing to fill, so the bar is
    // hidden and no upgrade is offered.
    EXPECT_EQ(flaps.levelTxt->text(), "10");
    EXPECT_FALSE(flaps.progressBar->activeSelf());
    EXPECT_FALSE(flaps.canUpgrade);
}

// What a selected card's own buttons offer, by its item and grid; the backdrop follows them.
TEST(InventoryScreen, TheSelectedCardShowsItsOwnButtonsForItsItem) {
    Screen s;
    s.Own(EquipmentEnum::Magnet, 3, 0);
    s.Own(EquipmentEnum::Spikes, 0, 1);
    s.Own(EquipmentEnum::FlipForce, 10, 0, true);  // the last level, on the car
    s.Open();
    // The flags stand in the order equip, unequip, upgrade, which the short initialisers below
    // rely on.
    struct Shown {
        bool equip, unequip, upgrade;
    };
    const auto shown = [](const InventorySlotBtn& card) {
        return Shown{card.equip->activeSelf(), card.unequip->activeSelf(), card.upgrade->activeSelf()};
    };
    const auto backdrop = [](const InventorySlotBtn& card) {
        // Looks the backdrop up by the name AddButtons gives it; the two must stay the same.
        return card.transform().Find("Backdrop")->gameObject().activeSelf();
    };
    struct Case {
        EquipmentEnum kind;
        Shown expected;
    };
    // Selecting a card deselects the one before, so after the loop FlipForce is the selected card
    // and Magnet has been left behind.
    for (const Case& c : {Case{EquipmentEnum::Magnet, {true, false, true}},         // owned: fit it, upgrade it
                          Case{EquipmentEnum::Spikes, {false, false, true}},        // a blueprint: upgrade only
                          Case{EquipmentEnum::FlipForce, {false, true, false}}}) {  // at the top: take it off
        InventorySlotBtn& card = s.Card(c.kind);
        s.manager->Select(card);
        const Shown now = shown(card);
        EXPECT_EQ(now.equip, c.expected.equip) << ToString(c.kind);
        EXPECT_EQ(now.unequip, c.expected.unequip) << ToString(c.kind);
        EXPECT_EQ(now.upgrade, c.expected.upgrade) << ToString(c.kind);
        EXPECT_TRUE(backdrop(card)) << ToString(c.kind);
        EXPECT_EQ(card.buttonsContainer->padding.top, InventorySlotBtn::kButtonsPadding);
    }
    // The card left behind shows none of them, nor its backdrop.
    const InventorySlotBtn& magnet = s.Card(EquipmentEnum::Magnet);
    EXPECT_FALSE(magnet.equip->activeSelf() || magnet.unequip->activeSelf() || magnet.upgrade->activeSelf());
    EXPECT_FALSE(backdrop(magnet));

    // On the equipped grid: take it off, with the buttons over the card's own foot.
    InventorySlotBtn& placed = *s.equipped->Find(s.Item(EquipmentEnum::FlipForce));
    s.manager->Select(placed);
    EXPECT_TRUE(placed.unequip->activeSelf());
    EXPECT_FALSE(placed.equip->activeSelf() || placed.upgrade->activeSelf());
    EXPECT_EQ(placed.buttonsContainer->padding.top, InventorySlotBtn::kEquippedButtonsPadding);
    placed.OnClickUnequip();
    EXPECT_FALSE(s.data->IsEquipped(EquipmentEnum::FlipForce));
}

TEST(InventoryScreen, AnUpgradePaysPartsAndCoinsIsSavedAndReported) {
    Screen s;
    s.Own(EquipmentEnum::Magnet, 1, 5);
    s.economy->SetCoinsCount(10000);
    s.Open();
    s.manager->Select(s.Card(EquipmentEnum::Magnet));
    ASSERT_TRUE(s.Card(EquipmentEnum::Magnet).canUpgrade);
    EXPECT_TRUE(s.manager->AnyCanBeUpgraded());
    // Prices is indexed by the level being left: entry 1 is the price from level 1 to 2. It is
    // read before the upgrade changes the level.
    const int price = s.data->GetCurrentCarProperties()->FindEquipment(EquipmentEnum::Magnet)->Prices[1];
    ASSERT_TRUE(s.manager->UpgradeSelectedItem());
    EXPECT_EQ(s.economy->CoinsCount().GetValue(), 10000 - price);
    EXPECT_EQ(s.upgrades, 1);
    ASSERT_EQ(s.analytics.events.size(), 1u);
    EXPECT_EQ(s.analytics.events[0].name, "Equipment Upgraded");
    // The event carries the level reached, 2, not the one left. The whole set is compared, so an
    // extra value would fail too.
    const services::AnalyticsValues sent = {
        {"car", std::string("Tractor")}, {"equipment", std::string("Magnet")}, {"level", int64_t(2)}};
    EXPECT_EQ(s.analytics.events[0].values, sent);
    EXPECT_EQ(s.Card(EquipmentEnum::Magnet).levelTxt->text(), "2");
    const EquipmentData saved = s.Saved(EquipmentEnum::Magnet);
    EXPECT_EQ(saved.level.GetValue(), 2);
    EXPECT_EQ(saved.Stuck.GetValue(), 1);  // 5 less the 4 of level 1
}

TEST(InventoryScreen, ShortOfCoinsOrPartsTheUpgradeChangesNothing) {
    Screen s;
    // Five parts are enough for Magnet at level 1, which takes 4, so only the coins fall short.
    // Spikes later has the coins but a single part.
    s.Own(EquipmentEnum::Magnet, 1, 5);
    s.Own(EquipmentEnum::Spikes, 1, 1);
    s.economy->SetCoinsCount(10);
    s.Open();
    s.manager->Select(s.Card(EquipmentEnum::Magnet));
    EXPECT_FALSE(s.Card(EquipmentEnum::Magnet).canUpgrade);
    EXPECT_FALSE(s.manager->UpgradeSelectedItem());
    // Lack of coins is told through the economy's delegate, lack of parts by a shake of the card.
    EXPECT_EQ(s.coinsShort, 1);

    s.economy->SetCoinsCount(10000);
    s.manager->Select(s.Card(EquipmentEnum::Spikes));
    EXPECT_FALSE(s.manager->UpgradeSelectedItem());
    EXPECT_EQ(s.Card(EquipmentEnum::Spikes).shakes, 1);
    EXPECT_EQ(s.economy->CoinsCount().GetValue(), 10000);
    EXPECT_EQ(s.upgrades, 0);
    EXPECT_TRUE(s.analytics.events.empty());
    // The record in memory stood at level 1, so a 0 after the restart shows that neither refusal
    // wrote a save.
    EXPECT_EQ(s.Saved(EquipmentEnum::Spikes).level.GetValue(), 0);  // nothing was ever saved
}

TEST(InventoryScreen, EquipAndUnequipAreSavedReportedAndShownOnTheCar) {
    Screen s;
    s.Own(EquipmentEnum::Magnet, 2, 0);
    s.Own(EquipmentEnum::Spikes, 0, 0);
    s.Open();
    // Level 0 is still a blueprint. The refusal raises no event either, as the count of equips
    // below is 1 after Magnet alone.
    EXPECT_FALSE(s.manager->EquipItem(s.Item(EquipmentEnum::Spikes)));  // not owned yet
    ASSERT_TRUE(s.manager->EquipItem(s.Item(EquipmentEnum::Magnet)));
    EXPECT_NE(s.equipped->Find(s.Item(EquipmentEnum::Magnet)), nullptr);
    EXPECT_EQ(s.equips, 1);
    EXPECT_EQ(s.carRefreshes, 1);
    ASSERT_TRUE(s.manager->UnequipItem(s.Item(EquipmentEnum::Magnet)));
    EXPECT_EQ(s.equipped->Find(s.Item(EquipmentEnum::Magnet)), nullptr);
    EXPECT_EQ(s.unequips, 1);
    // The car is refreshed once for each direction, so the count goes from 1 to 2.
    EXPECT_EQ(s.carRefreshes, 2);
    EXPECT_FALSE(s.Saved(EquipmentEnum::Magnet).Equipped);
}

TEST(InventoryScreen, AFullEquippedGridRefusesAndSavesNothing) {
    Screen s;
    // Three kinds already on the car take all three places, and Magnet would be the fourth.
    for (EquipmentEnum kind : {EquipmentEnum::Spikes, EquipmentEnum::FlipForce, EquipmentEnum::LowFuelBoost}) {
        s.Own(kind, 1, 0, true);
    }
    s.Own(EquipmentEnum::Magnet, 1, 0);
    s.Open();
    EXPECT_FALSE(s.equipped->HasFreeSlot());
    EXPECT_FALSE(s.manager->EquipItem(s.Item(EquipmentEnum::Magnet)));
    // A refusal raises no equip event, so listeners see nothing of the attempt.
    EXPECT_EQ(s.equips, 0);
    EXPECT_FALSE(s.Saved(EquipmentEnum::Magnet).Equipped);
}

TEST(InventoryScreen, ItsInstanceGoesWithItsGarage) {
    Screen s;
    s.Open();
    EXPECT_EQ(InventoryManager::Instance(), s.manager);
    // The object goes at once, without a frame in between, and the static instance must be cleared
    // with it. The manager pointer is not used after this.
    s.engine->DestroyImmediate(&s.manager->gameObject());
    EXPECT_EQ(InventoryManager::Instance(), nullptr);
}

}  // namespace
