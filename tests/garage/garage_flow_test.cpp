// The garage played with the mouse: every step is a click at a button's place on screen, and
// every check reads what the screen shows and what the save on disk holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/style/style.h"
#include "garage/car_switcher.h"
#include "garage/unlock_vehicle.h"
#include "garage/upgrade_panel.h"
#include "garage/vehicle_animation_helper.h"
#include "services/analytics/analytics_helper.h"
#include "platform/engine/log.h"
#include "platform/ui/graphic.h"
#include "platform/engine/transform.h"
#include "platform/render/material.h"
#include "platform/ui/selectable.h"
#include "tests/garage/garage_game.h"
#include "tests/support/temp_dir.h"

namespace {

using garage_test::GarageGame;
using garage_test::SavedCar;
namespace names = content::garage_names;

// A missing object or text comes back as a marker with its name, so a comparison fails with a
// readable message instead of crashing.
std::string TextOf(GarageGame& game, const std::string& name) {
    engine::GameObject* o = game.Object(name);
    const ui::Text* text = o ? o->GetComponent<ui::Text>() : nullptr;
    return text ? text->text() : "<no text " + name + ">";
}
// A missing object or graphic gives a default colour, which keeps a failed look-up from crashing
// the test.
engine::Color ColorOf(GarageGame& game, const std::string& name) {
    engine::GameObject* o = game.Object(name);
    const ui::Graphic* g = o ? o->GetComponent<ui::Graphic>() : nullptr;
    return g ? g->color : engine::Color{};
}
// Counts the parents too: an object that is active itself but sits under a hidden panel is not
// shown.
bool Shown(GarageGame& game, const std::string& name) {
    engine::GameObject* o = game.Object(name);
    return o && o->activeInHierarchy();
}
// Reads the Style instance without a null check; the tests ask for it only after their GarageGame
// has been built.
const Style::Colors& Colors() { return Style::Instance()->colors; }
// Open: shown and not on its way out (the content stays up while the hide clip plays).
bool DialogOpen(GarageGame& game) {
    engine::GameObject* o = game.Object("UpgradeDialog");
    const UpgradeDialog* dialog = o ? o->GetComponent<UpgradeDialog>() : nullptr;
    return dialog && dialog->visible && Shown(game, "UpgradeDialogContent");
}
// The table's price of a grade of the active car's component, as the screens show it.
std::string PriceOf(GarageGame& game, CarComponentsEnum component, int grade) {
    // The grade is the index of the step to buy, so 0 is the price of going from grade 0 to 1. The
    // list belongs to whichever car is active at the call, and a grade past its end throws.
    for (const VehicleUpgradePrices& entry : game.Data().GetCurrentCarProperties()->ComponentsPrices) {
        if (entry.CarComponent == component) return std::to_string(entry.Prices.at(size_t(grade)).Price);
    }
    return "<no price>";
}
int Price(GarageGame& game, CarComponentsEnum component, int grade) {
    // The "<no price>" marker is not a number, so a component without prices makes stoi throw and
    // the test fail.
    return std::stoi(PriceOf(game, component, grade));
}
// The component behind a button is asked for, not assumed, so the tests hold whatever order the
// car lists its components in. The button must exist.
CarComponentsEnum ComponentOf(GarageGame& game, int button) {
    return game.Object(names::UpgradeButtonName(button))->GetComponent<UpgradeButton>()->component;
}

TEST(GarageFlow, TheArrowsBrowseTheCarsAndEachShownCarBecomesTheActiveOne) {
    testing_support::TempDir folder;
    // Opened before the game is built, so that errors from the start-up count in the check at the
    // end.
    engine::LogCapture log;
    GarageGame game(folder.path());
    Garage::CarSwitcher& switcher = *game.Switcher();
    // Every car but the hidden one, in table order; the first garage opens on the street view.
    ASSERT_EQ(switcher.AllCarsTypes.size(), 17u);
    EXPECT_EQ(game.Data().ActiveVehicle(), CarsEnum::Tractor);
    EXPECT_EQ(TextOf(game, "CurrentCar"), "1");
    EXPECT_EQ(TextOf(game, "TotalCars"), "/17");
    EXPECT_EQ(ColorOf(game, names::kPlay), Colors().buttonColorPositive);
    EXPECT_EQ(ColorOf(game, names::kToStreet), Colors().tabSelected);
    // Kept for comparison later: browsing on only switches the model off, so the same object
    // should come back after a full round.
    engine::GameObject* tractor = switcher.CurrentVehicle.Get();
    ASSERT_NE(tractor, nullptr);

    ASSERT_TRUE(game.Click(names::kNext));
    // The counter moves at once; the car follows after the switch delay.
    EXPECT_EQ(TextOf(game, "CurrentCar"), "2");
    // Until the delay is over the counter is ahead of the car, so the checks on the active car
    // wait for Settle.
    EXPECT_TRUE(switcher.SpawnPending());
    game.Settle();
    EXPECT_EQ(game.Data().ActiveVehicle(), CarsEnum::SmartFortwo);
    // The car on show is the cached object itself, not a copy of it.
    EXPECT_EQ(switcher.CurrentVehicle.Get(), switcher.CachedVehicle(CarsEnum::SmartFortwo));
    EXPECT_FALSE(tractor->activeSelf());
    // A locked car: the unlock panel instead of the upgrades, and play is not offered.
    EXPECT_TRUE(Shown(game, "UnlockPanel"));
    EXPECT_FALSE(Shown(game, names::UpgradeButtonName(0)));
    EXPECT_EQ(ColorOf(game, names::kPlay), Colors().buttonColorNeutral);
    EXPECT_EQ(TextOf(game, "KeysCount"), "0/5");
    EXPECT_EQ(TextOf(game, "RentPriceText"), "60");

    // Previous twice from the second car wraps to the last.
    ASSERT_TRUE(game.Click(names::kPrev));
    // Pressed without settling in between: the counter goes from 2 to 1 and then wraps to 17, and
    // only the last car is waited for.
    ASSERT_TRUE(game.Click(names::kPrev));
    game.Settle();
    EXPECT_EQ(game.Data().ActiveVehicle(), CarsEnum::TukTuk);
    EXPECT_EQ(TextOf(game, "CurrentCar"), "17");
    // Next from the last shows the first again, the same model as before, not a new one.
    ASSERT_TRUE(game.Click(names::kNext));
    game.Settle();
    EXPECT_EQ(game.Data().ActiveVehicle(), CarsEnum::Tractor);
    EXPECT_EQ(switcher.CurrentVehicle.Get(), tractor);
    EXPECT_TRUE(tractor->activeSelf());
    // The message is evaluated only when the check fails, so front() is not called on an empty log
    // in a passing run. It prints the first line captured, of whatever level.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << log.Lines().front().text;
}

TEST(GarageFlow, TwoQuickPressesShowOnlyTheSecondCar) {
    testing_support::TempDir folder;
    engine::LogCapture log;
    GarageGame game(folder.path());
    int spawned = 0;
    // Added after the game is up, so the car shown at the start is not counted.
    game.Switcher()->CarSpawnEvent.Add([&](bool, const CarProperties&) { ++spawned; });
    ASSERT_TRUE(game.Click(names::kNext));
    // The second press comes before the first car's delay has run out and replaces the pending
    // spawn: one spawn in all, for the third car.
    ASSERT_TRUE(game.Click(names::kNext));
    game.Settle();
    EXPECT_EQ(spawned, 1);
    EXPECT_EQ(game.Data().ActiveVehicle(), CarsEnum::VWBeetle);
    // No cached model means that the skipped car was never built, not merely hidden quickly.
    EXPECT_EQ(game.Switcher()->CachedVehicle(CarsEnum::SmartFortwo), nullptr);
}

TEST(GarageFlow, PlayOnALockedCarBringsBackTheLastDrivableCarAndStartsNoRun) {
    testing_support::TempDir folder;
    engine::LogCapture log;
    GarageGame game(folder.path());
    ASSERT_TRUE(game.Click(names::kNext));
    game.Settle();
    ASSERT_EQ(game.Data().ActiveVehicle(), CarsEnum::SmartFortwo);
    // The press is accepted, but on a locked car it only brings back the last drivable one; no
    // scene switch may begin.
    ASSERT_TRUE(game.Click(names::kPlay));
    game.Settle();
    EXPECT_EQ(game.Data().ActiveVehicle(), CarsEnum::Tractor);
    EXPECT_FALSE(SceneController::Instance()->IsSwitching());
    EXPECT_EQ(game.engine.ActiveScene()->name(), "Garage");
}

TEST(GarageFlow, AnUpgradeIsPaidWithEnoughCoinsAndRefusedWithout) {
    testing_support::TempDir folder;
    engine::LogCapture log;
    // The callback prepares the player's data for this game before the garage is used.
    GarageGame game(folder.path(), [](DataController& data) { data.SetCoinsProperty(1000); });
    services::FakeAnalytics analytics;
    // Puts a recording service in place, so that the event sent by a purchase can be read back
    // below.
    AnalyticsHelper::Instance()->service = &analytics;
    // A first garage opens on the street view, while the upgrades are bought in the garage view.
    ASSERT_TRUE(game.OpenGarageView());
    // The tractor has four components: four buttons, the other three hidden.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Shown(game, names::UpgradeButtonName(i)), i < 4) << i;
    const CarComponentsEnum first = ComponentOf(game, 0);
    const int price0 = Price(game, first, 0);
    // Guards the test's own premise: if the price table ever asked more than 1000, this would fail
    // here and not as a puzzling refusal further down.
    ASSERT_LE(price0, 1000);
    EXPECT_EQ(TextOf(game, "UpgradeButton0PriceText"), PriceOf(game, first, 0));
    // Grade 0 is shown as a blank on a transparent badge rather than as the figure 0.
    EXPECT_EQ(TextOf(game, "UpgradeButton0GradeText"), " ");
    EXPECT_EQ(ColorOf(game, "UpgradeButton0Grade"), Colors().transparent);
    EXPECT_EQ(ColorOf(game, "UpgradeButton0PriceBackground"), Colors().buttonColorPositive);
    EXPECT_EQ(TextOf(game, std::string(names::kCoinBalance) + "Text"), "1000");

    // A hidden button's place takes no press.
    const glm::vec2 hiddenAt = game.CentreOf(names::UpgradeButtonName(5));
    game.interface.InjectPointerDown(hiddenAt);
    game.interface.InjectPointerUp(hiddenAt);
    game.Frames(2);
    EXPECT_FALSE(DialogOpen(game));

    ASSERT_TRUE(game.Click(names::UpgradeButtonName(0)));
    ASSERT_TRUE(DialogOpen(game));
    EXPECT_EQ(TextOf(game, "UpgradeDialogPrice"), PriceOf(game, first, 0));
    EXPECT_EQ(TextOf(game, "UpgradeDialogGrade"), "Grade 1");
    EXPECT_EQ(TextOf(game, "UpgradeDialogTitle"), "Engine");
    // The upgrade buttons give way to the dialog while it is open and come back once it has
    // closed.
    EXPECT_FALSE(Shown(game, names::UpgradeButtonName(0)));
    ASSERT_TRUE(game.Click(names::kAccept));
    game.AwaitAnimations();
    EXPECT_FALSE(DialogOpen(game));
    EXPECT_TRUE(Shown(game, names::UpgradeButtonName(0)));
    // A purchase takes the price off the balance and raises the current and the purchased level
    // together; the two part only on a downgrade.
    EXPECT_EQ(int(game.Data().CoinsProperty()), 1000 - price0);
    EXPECT_EQ(TextOf(game, std::string(names::kCoinBalance) + "Text"), std::to_string(1000 - price0));
    // Points into the live data, so the later checks through it see the effect of the presses that
    // follow.
    const GradeLevelData* grade = game.Car(CarsEnum::Tractor).Grade(first);
    EXPECT_EQ(int(grade->CurrentLevel), 1);
    EXPECT_EQ(int(grade->PurchasedLevel), 1);
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.events[0].name, "Component Upgraded");
    // The level sent is the one reached, 1, and not the one the car had before.
    const services::AnalyticsValues sent = {
        {"car", std::string("Tractor")}, {"component", std::string(ToString(first))}, {"level", int64_t(1)}};
    EXPECT_EQ(analytics.events[0].values, sent);
    EXPECT_EQ(TextOf(game, "UpgradeButton0GradeText"), "1");
    EXPECT_EQ(TextOf(game, "UpgradeButton0PriceText"), PriceOf(game, first, 1));
    // Nothing here asks for a save: the purchase itself has to have written one.
    auto saved = game.Saved();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(int(saved->Coins), 1000 - price0);
    EXPECT_EQ(int(SavedCar(*saved, CarsEnum::Tractor)->Grade(first)->CurrentLevel), 1);

    // Too few coins: the price turns inactive and a press opens nothing.
    game.Economy().SetCoinsCount(Price(game, first, 1) - 1);
    game.Frames(2);
    EXPECT_EQ(ColorOf(game, "UpgradeButton0PriceBackground"), Colors().buttonColorInactive);
    ASSERT_TRUE(game.Click(names::UpgradeButtonName(0)));
    EXPECT_FALSE(DialogOpen(game));
    EXPECT_EQ(int(grade->CurrentLevel), 1);

    // Coins that drop after the dialog opened: accepting pays and raises nothing.
    game.Economy().SetCoinsCount(Price(game, first, 1));
    game.Frames(2);
    ASSERT_TRUE(game.Click(names::UpgradeButtonName(0)));
    ASSERT_TRUE(DialogOpen(game));
    // The balance is checked again on accepting, not only when the dialog opens; the dialog still
    // closes, but nothing is bought.
    game.Economy().SetCoinsCount(10);
    ASSERT_TRUE(game.Click(names::kAccept));
    game.AwaitAnimations();
    EXPECT_EQ(int(game.Data().CoinsProperty()), 10);
    EXPECT_EQ(int(grade->CurrentLevel), 1);
    EXPECT_EQ(int(grade->PurchasedLevel), 1);
    saved = game.Saved();
    // The file still holds the balance left by the first purchase: neither setting the coins
    // directly nor the refused purchase wrote a save.
    EXPECT_EQ(int(saved->Coins), 1000 - price0);
    EXPECT_EQ(int(SavedCar(*saved, CarsEnum::Tractor)->Grade(first)->PurchasedLevel), 1);
}

TEST(GarageFlow, ADowngradedGradeComesBackForFreeWithoutTheDialog) {
    testing_support::TempDir folder;
    engine::LogCapture log;
    GarageGame game(folder.path(), [](DataController& data) { data.SetCoinsProperty(5000); });
    ASSERT_TRUE(game.OpenGarageView());
    const CarComponentsEnum first = ComponentOf(game, 0);
    // Two grades are bought so that a downgrade leaves grade 1 and not the bare car.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(game.Click(names::UpgradeButtonName(0)));
        ASSERT_TRUE(game.Click(names::kAccept));
        // The upgrade button is hidden while the dialog is up, so the next round can press it only
        // after the closing animation.
        game.AwaitAnimations();
    }
    GradeLevelData* grade = game.Car(CarsEnum::Tractor).Grade(first);
    ASSERT_EQ(int(grade->CurrentLevel), 2);
    // The balance after both purchases; the free return to grade 2 must leave it untouched.
    const int coins = game.Data().CoinsProperty();
    EXPECT_EQ(coins, 5000 - Price(game, first, 0) - Price(game, first, 1));

    ASSERT_TRUE(game.Click(names::kDowngradeToggle));
    EXPECT_TRUE(Shown(game, "UpgradeButton0Downgrade"));
    EXPECT_FALSE(Shown(game, "UpgradeButton1Downgrade"));  // still at grade 0
    ASSERT_TRUE(game.Click("UpgradeButton0Downgrade"));
    // Only the current level drops. The purchased level stays at 2, and that difference is what
    // makes the next upgrade free.
    EXPECT_EQ(int(grade->CurrentLevel), 1);
    EXPECT_EQ(int(grade->PurchasedLevel), 2);
    EXPECT_EQ(int(SavedCar(*game.Saved(), CarsEnum::Tractor)->Grade(first)->CurrentLevel), 1);
    EXPECT_TRUE(Shown(game, "UpgradeButton0FreeUpgrade"));

    // Current 1 is below purchased 2, so the press raises the grade at once, without dialog or
    // payment, and saves it.
    ASSERT_TRUE(game.Click(names::UpgradeButtonName(0)));
    EXPECT_FALSE(DialogOpen(game));
    EXPECT_EQ(int(grade->CurrentLevel), 2);
    EXPECT_EQ(int(game.Data().CoinsProperty()), coins);
    EXPECT_EQ(int(SavedCar(*game.Saved(), CarsEnum::Tractor)->Grade(first)->CurrentLevel), 2);
    // The next press is a purchase again, at the price of grade 2.
    ASSERT_TRUE(game.Click(names::UpgradeButtonName(0)));
    EXPECT_TRUE(DialogOpen(game));
    EXPECT_EQ(TextOf(game, "UpgradeDialogPrice"), PriceOf(game, first, 2));
}

TEST(GarageFlow, ARentedCarDrivesOneRunAndTheGarageOpensOnItsViewAfterwards) {
    testing_support::TempDir folder;
    engine::LogCapture log;
    GarageGame game(folder.path(), [](DataController& data) {
        data.SetCoinsProperty(100);
        data.GetCarData(CarsEnum::SmartFortwo)->CarKeysNum = 3;
    });
    ASSERT_TRUE(game.Click(names::kNext));
    game.Settle();
    ASSERT_EQ(game.Data().ActiveVehicle(), CarsEnum::SmartFortwo);
    // 3 of 5 keys: a partial bar, renting is the offer.
    EXPECT_EQ(TextOf(game, "KeysCount"), "3/5");
    auto* bar = game.Object("KeysBarFill")->GetComponent<ui::Image>();
    // 3 of 5 keys, so the bar is filled to 0.6.
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.6f);
    EXPECT_EQ(bar->color, Colors().buttonColorNeutral);
    EXPECT_EQ(ColorOf(game, names::kUnlock), Colors().buttonColorDark);
    EXPECT_EQ(ColorOf(game, names::kRent), Colors().buttonColorPositive);
    // With too few keys no button is preselected; with enough keys the unlock button is, as a
    // later test checks.
    EXPECT_EQ(game.interface.selected(), nullptr);
    // Not enough keys: the unlock changes nothing.
    ASSERT_TRUE(game.Click(names::kUnlock));
    EXPECT_EQ(game.Car(CarsEnum::SmartFortwo).Access, VehicleAccess::Locked);

    ASSERT_TRUE(game.Click(names::kRent));
    EXPECT_EQ(game.Car(CarsEnum::SmartFortwo).Access, VehicleAccess::Rented);
    // The rent of 60 comes off the 100 coins.
    EXPECT_EQ(int(game.Data().CoinsProperty()), 40);
    EXPECT_TRUE(Shown(game, "RentedMark"));
    // The rented mark takes the place of the price, while the key count stays, since the car can
    // still be unlocked later.
    EXPECT_FALSE(Shown(game, "RentPriceText"));
    EXPECT_TRUE(Shown(game, "KeysCount"));
    EXPECT_EQ(ColorOf(game, names::kRent), Colors().buttonColorDark);
    EXPECT_FALSE(game.Object(names::kRent)->GetComponent<ui::Button>()->interactable);
    EXPECT_EQ(ColorOf(game, names::kPlay), Colors().buttonColorPositive);
    game.Frames(2);
    EXPECT_FALSE(Shown(game, names::UpgradeButtonName(0)));  // a rented car is not upgraded
    // Access and coins must both be on disk already, as the rent was paid.
    auto saved = game.Saved();
    EXPECT_EQ(SavedCar(*saved, CarsEnum::SmartFortwo)->Access, VehicleAccess::Rented);
    EXPECT_EQ(int(saved->Coins), 40);

    // A second rent of the same car is refused: nothing is paid.
    game.Object(names::kRent)->GetComponent<ui::Button>()->interactable = true;
    ASSERT_TRUE(game.Click(names::kRent));
    EXPECT_EQ(int(game.Data().CoinsProperty()), 40);

    ASSERT_TRUE(game.Click(names::kPlay));
    EXPECT_TRUE(SceneController::Instance()->IsSwitching());
    // The limit on frames lets a switch that never arrives fail in the next check instead of
    // looping for ever.
    for (int i = 0; i < 600 && game.engine.ActiveScene()->name() != "LevelScene"; ++i) game.Frame();
    EXPECT_EQ(game.engine.ActiveScene()->name(), "LevelScene");
    saved = game.Saved();
    EXPECT_EQ(saved->ActiveVehicle, CarsEnum::SmartFortwo);

    // Back from the run, the garage opens on its garage view.
    for (int i = 0; i < 900 && (SceneController::Instance()->IsSwitching() || SceneController::Instance()->isFading);
         ++i)
        game.Frame();
    // The controller drops a request made during a switch, so the loop above waits until both the
    // switch and the fade are over.
    SceneController::Instance()->FadeAndLoadScene(SceneNamesEnum::Garage);
    for (int i = 0; i < 600 && !game.InGarage(); ++i) game.Frame();
    ASSERT_TRUE(game.InGarage());
    game.Settle();
    // A first start opens on the street view; returning from a run selects the garage tab instead.
    EXPECT_EQ(ColorOf(game, names::kToGarage), Colors().tabSelected);
    EXPECT_EQ(ColorOf(game, names::kToStreet), Colors().tabNormal);
}

TEST(GarageFlow, EnoughKeysUnlockTheCarForGood) {
    testing_support::TempDir folder;
    engine::LogCapture log;
    GarageGame game(folder.path(),
                    [](DataController& data) { data.GetCarData(CarsEnum::SmartFortwo)->CarKeysNum = 12; });
    ASSERT_TRUE(game.Click(names::kNext));
    game.Settle();
    EXPECT_EQ(TextOf(game, "KeysCount"), "12/5");
    // The fill stops at 1 although 12 keys are more than twice the 5 needed.
    EXPECT_FLOAT_EQ(game.Object("KeysBarFill")->GetComponent<ui::Image>()->fillAmount(), 1.0f);
    EXPECT_EQ(ColorOf(game, "KeysBarFill"), Colors().buttonColorPositive);
    EXPECT_EQ(ColorOf(game, names::kUnlock), Colors().buttonColorPositive);
    EXPECT_EQ(game.interface.selected(), game.Object(names::kUnlock));

    ASSERT_TRUE(game.Click(names::kUnlock));
    EXPECT_EQ(game.Car(CarsEnum::SmartFortwo).Access, VehicleAccess::Unlocked);
    // Unlocking spends the 5 keys it needs and keeps the rest: 12 leaves 7.
    EXPECT_EQ(int(game.Car(CarsEnum::SmartFortwo).CarKeysNum), 7);
    EXPECT_FALSE(Shown(game, "UnlockPanel"));
    EXPECT_EQ(ColorOf(game, names::kPlay), Colors().buttonColorPositive);
    // The upgrade buttons are read two frames later, giving the screen time to follow the new
    // access.
    game.Frames(2);
    EXPECT_TRUE(Shown(game, names::UpgradeButtonName(0)));
    auto saved = game.Saved();
    EXPECT_EQ(SavedCar(*saved, CarsEnum::SmartFortwo)->Access, VehicleAccess::Unlocked);
    EXPECT_EQ(int(SavedCar(*saved, CarsEnum::SmartFortwo)->CarKeysNum), 7);
}

}  // namespace

namespace {

// The Tractor with a magnet at level 2, owned but not fitted, and parts and coins for its next
// level.
void OwnAMagnet(DataController& data) {
    data.SetCoinsProperty(5000);
    EquipmentData* magnet = data.GetCarEquipmentData(EquipmentEnum::Magnet, CarsEnum::Tractor);
    // Ends only this helper when it fails; the test that passed it in carries on.
    ASSERT_NE(magnet, nullptr);
    magnet->level = 2;
    // Enough for the step from level 2 to 3, which asks for 6; the card shows it as 8/6.
    magnet->Stuck = 8;
}

}  // namespace

TEST(GarageFlow, TheEquipmentScreenFitsAndUpgradesAnItemOnTheCarOnShow) {
    testing_support::TempDir folder;
    engine::LogCapture log;
    GarageGame game(folder.path(), OwnAMagnet);
    ASSERT_TRUE(game.OpenGarageView());
    EXPECT_TRUE(Shown(game, "EquipmentMark"));  // parts and coins for the magnet's next level
    ASSERT_TRUE(game.Click(names::kEquipmentButton));
    game.AwaitAnimations();
    // The Tractor's four items fill the first four cards; the magnet is the fourth.
    EXPECT_EQ(TextOf(game, "InventoryMainCard3Level"), "2");
    EXPECT_EQ(TextOf(game, "InventoryMainCard3PartsText"), "8/6");
    ASSERT_TRUE(game.Click("InventoryMainCard3"));
    EXPECT_EQ(TextOf(game, "HeaderTitle"), "Magnet");
    // A card's buttons are named after the card with a suffix, hence the joined names here and
    // below.
    ASSERT_TRUE(game.Click(std::string("InventoryMainCard3") + names::kEquip));
    EXPECT_TRUE(game.Data().IsEquipped(EquipmentEnum::Magnet));
    EXPECT_TRUE(Shown(game, "InventoryEquippedCard0Picture"));
    engine::GameObject* car = Garage::GarageLinks::Switcher()->CurrentVehicle.Get();
    ASSERT_NE(car, nullptr);
    engine::Transform* slot = car->transform().Find("SlotMagnet");
    ASSERT_NE(slot, nullptr);
    // The fitted item is a single model under the slot, and its active state tells whether it is
    // worn.
    ASSERT_EQ(slot->childCount(), 1);
    EXPECT_TRUE(slot->GetChild(0)->gameObject().activeSelf());

    // Indexed by the level the item has now: entry 2 is the price from level 2 to 3. It is read
    // before the press, while that is still the level.
    const int price = game.Data().GetCurrentCarProperties()->FindEquipment(EquipmentEnum::Magnet)->Prices[2];
    ASSERT_TRUE(game.Click(std::string("InventoryMainCard3") + names::kEquipmentUpgrade));
    EXPECT_EQ(game.Data().GetCurrentCarEquipmentData(EquipmentEnum::Magnet)->level.GetValue(), 3);
    EXPECT_EQ(int(game.Data().CoinsProperty()), 5000 - price);
    EXPECT_EQ(TextOf(game, "InventoryMainCard3Level"), "3");

    // Parts short for the next level: the card's parts bar shakes and comes back to its place.
    auto* bar = game.Object("InventoryMainCard3Parts")->GetComponent<ui::RectTransform>();
    ASSERT_TRUE(game.Click(std::string("InventoryMainCard3") + names::kEquipmentUpgrade));
    EXPECT_EQ(game.Data().GetCurrentCarEquipmentData(EquipmentEnum::Magnet)->level.GetValue(), 3);
    // The bar swings to both sides, so a single frame could catch it near the middle. The largest
    // distance over 30 frames shows that it moved, and the check after the loop that it ended
    // exactly at its place.
    float farthest = 0.0f;
    for (int i = 0; i < 30; ++i) {
        game.Frame();
        farthest = std::max(farthest, std::fabs(bar->anchoredPosition.x));
    }
    EXPECT_GT(farthest, 5.0f);
    EXPECT_FLOAT_EQ(bar->anchoredPosition.x, 0.0f);

    ASSERT_TRUE(game.Click(std::string("InventoryMainCard3") + names::kUnequip));
    EXPECT_FALSE(game.Data().IsEquipped(EquipmentEnum::Magnet));
    // Taking the item off switches its model off but leaves it in the slot, so the child can still
    // be read here.
    EXPECT_FALSE(slot->GetChild(0)->gameObject().activeSelf());
    ASSERT_TRUE(game.Click(names::kEquipmentBack));
    game.AwaitAnimations();
    EXPECT_TRUE(Shown(game, names::kEquipmentButton));
}

namespace {

// Into the garage the car on show takes the indoor light over the fade's second, and back on
// the street the outdoor light; the road's car material keeps its own.
TEST(GarageFlow, TheCarOnShowFadesBetweenTheStreetsLightAndTheGarages) {
    testing_support::TempDir folder;
    engine::LogCapture log;
    GarageGame game(folder.path());
    ASSERT_TRUE(game.InGarage());
    auto* helper = game.Switcher()->gameObject().GetComponent<Garage::VehicleAnimationHelper>();
    ASSERT_NE(helper, nullptr);
    // The garage and the road have separate materials, and the fade may change only the garage's.
    // The first of the list is taken as the sample.
    const std::shared_ptr<render::Material> lit = Style::Instance()->CarsMaterials(SceneNamesEnum::Garage).front();
    const std::shared_ptr<render::Material> road = Style::Instance()->CarsMaterials(SceneNamesEnum::LevelScene).front();
    game.Frames(90);  // a fresh start: the street
    EXPECT_FLOAT_EQ(lit->GetFloat("_LightMapAttenuation"), helper->lightMapAttenuationOutdoor);

    ASSERT_TRUE(game.Click(names::kToGarage));
    // Half the fade's length in frames, at 60 frames a second.
    game.Frames(int(helper->animDuration * 60.0f * 0.5f));
    const float midway = lit->GetFloat("_LightMapAttenuation");
    // The value only has to lie at least 0.1 away from both ends: this proves a gradual change
    // without depending on the exact frame or the curve.
    EXPECT_LT(midway, helper->lightMapAttenuationOutdoor - 0.1f);
    EXPECT_GT(midway, helper->lightMapAttenuationIndoor + 0.1f);
    // A whole duration on top of the half already run, so the fade is certainly past its end and
    // the values can be compared with the indoor ones directly.
    game.Frames(int(helper->animDuration * 60.0f));
    EXPECT_FALSE(helper->fading());
    EXPECT_FLOAT_EQ(lit->GetFloat("_LightMapAttenuation"), helper->lightMapAttenuationIndoor);
    EXPECT_FLOAT_EQ(lit->GetFloat("_LightMapEffect"), helper->lightMapEffectIndoor);
    EXPECT_EQ(lit->GetColor("_ColorBleedRGB"), helper->bottomColorIndoor);
    // The road's material must not even have gained the property, which a fade writing to all car
    // materials would have added.
    EXPECT_FALSE(road->HasProperty("_LightMapAttenuation"));

    ASSERT_TRUE(game.Click(names::kToStreet));
    // Ten frames to spare beyond the full duration before the outdoor values are expected back.
    game.Frames(int(helper->animDuration * 60.0f) + 10);
    EXPECT_FLOAT_EQ(lit->GetFloat("_LightMapAttenuation"), helper->lightMapAttenuationOutdoor);
    EXPECT_EQ(lit->GetColor("_ColorBleedRGB"), helper->bottomColorOutdoor);
}

}  // namespace
