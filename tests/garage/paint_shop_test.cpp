/*
 * Drives the garage's paint tab with clicks and checks the colour the car is drawn in against the
 * states stored for its schemes. PaintGarage seeds a save with coins and three states, and
 * OpenPaintShop walks to the tab; a test then clicks cards or the buy button and lets frames run
 * until the colour has settled. What is drawn and what is stored are read separately, because a
 * preview changes the first and leaves the second alone. The last test also follows which material
 * the car and a loot card are drawn with.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/cars/car_templates.h"
#include "core/save/data_controller.h"
#include "core/style/style.h"
#include "garage/car_switcher.h"
#include "garage/paint/paint_shop.h"
#include "platform/engine/log.h"
#include "platform/engine/templates.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/ui/canvas.h"
#include "tests/garage/garage_game.h"
#include "tests/support/temp_dir.h"
#include "vehicle/car_paint.h"
#include "vehicle/material_selector.h"

namespace {

using garage_test::GarageGame;
namespace names = content::garage_names;

// The Tractor's three schemes: the first applied, the second owned, the third for sale, with
// coins for it or not.
struct PaintGarage {
    explicit PaintGarage(int coins,
                         std::vector<CarColorState> states = {CarColorState::Applied, CarColorState::Purchased,
                                                              CarColorState::Unlocked})
        : coins(coins), game(folder.path(), [coins, states](DataController& data) {
              data.SetCoinsProperty(coins);
              std::vector<CarColorSave>* saved = data.GetCarColorStates(CarsEnum::Tractor);
              // A fatal assertion here leaves only the lambda, and the constructor carries on.
              // Both checks stand before the loop because it writes through the pointer and takes
              // its bound from the case's list, not from the saved one.
              ASSERT_NE(saved, nullptr);
              ASSERT_EQ(saved->size(), states.size());
              for (size_t i = 0; i < states.size(); ++i) (*saved)[i].carColorState = states[i];
          }) {}

    // The first garage's daily gift is taken first; the balance is then set back to the case's.
    bool OpenPaintShop() {
        // Gives up at the first step that fails, so a caller asserts the result before it touches
        // a card.
        if (!game.TakeDailyGift()) return false;
        game.Data().SetCoinsProperty(coins);
        if (!game.OpenGarageView() || !game.Click(names::kEquipmentButton)) return false;
        game.AwaitAnimations();
        if (!game.Click(names::kPaintTab)) return false;
        game.AwaitAnimations();
        return true;
    }
    engine::GameObject& Car() { return *Garage::GarageLinks::Switcher()->CurrentVehicle; }
    engine::Color Body() { return car_paint::SchemeShownBy(Car()).rgb[0]; }
    // This and State read the current car, while the constructor seeds the Tractor; the two agree
    // only while the Tractor is the car on show.
    const ColorScheme& Scheme(int i) { return game.Data().GetCurrentCarProperties()->colors[size_t(i)]; }
    CarColorState State(int i) { return (*game.Data().GetCurrentCarColorStates())[size_t(i)].carColorState; }
    Garage::PaintShopItem& Card(int i) {
        return *game.Object(names::PaintCardName(i))->GetComponent<Garage::PaintShopItem>();
    }

    int coins;
    // Members are built in this order and destroyed in reverse: the folder must exist before the
    // game is given its path and outlive it, and the log is already capturing while the game
    // starts.
    testing_support::TempDir folder;
    engine::LogCapture log;
    GarageGame game;
};

TEST(PaintShop, CardsShowTheirStateAndAPreviewFadesOverFourTenths) {
    PaintGarage g(0, {CarColorState::Applied, CarColorState::Unlocked, CarColorState::Locked});
    ASSERT_TRUE(g.OpenPaintShop());
    EXPECT_FLOAT_EQ(g.Card(0).opacity(), 1.0f);
    EXPECT_FLOAT_EQ(g.Card(1).opacity(), 0.66f);
    EXPECT_FLOAT_EQ(g.Card(2).opacity(), 0.33f);
    // Passes both when the click does not land and when it lands without selecting the card; only
    // a selected locked card fails.
    ASSERT_FALSE(g.game.Click(names::PaintCardName(2)) && g.Card(2).selected);  // a locked scheme is not chosen

    // Both ends of the fade are copied before the click, since Body() reads a colour that is about
    // to move.
    const engine::Color from = g.Body(), to = g.Scheme(1).colorR;
    ASSERT_TRUE(g.game.Click(names::PaintCardName(1)));  // one frame of the press, one of the release
    g.game.Frames(10);                                   // about 0.2 s into the fade
    const engine::Color half = g.Body();
    // Red and blue must differ from both ends by more than 0.05 in sum, which rules out a fade
    // that has not begun as well as a jump straight to the new colour.
    EXPECT_GT(std::abs(half.r - from.r) + std::abs(half.b - from.b), 0.05f);
    EXPECT_GT(std::abs(half.r - to.r) + std::abs(half.b - to.b), 0.05f);
    // The two frames of the click and the ten after it make about 0.2 s, so these twenty bring the
    // total to 32 frames, roughly 0.53 s, past the end of a 0.4 s fade.
    g.game.Frames(20);
    EXPECT_EQ(g.Body(), to);
    EXPECT_EQ(g.State(1), CarColorState::Unlocked);  // only a preview
}

struct ExitCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    const char* button;  // pressed to leave; null: the garage unloads
};
class PaintPreviewExit : public testing::TestWithParam<ExitCase> {};

TEST_P(PaintPreviewExit, PutsTheAppliedSchemeBack) {
    PaintGarage g(0);
    ASSERT_TRUE(g.OpenPaintShop());
    ASSERT_TRUE(g.game.Click(names::PaintCardName(2)));
    g.game.AwaitAnimations();
    // The preview must be fully on the car first; otherwise finding the applied scheme afterwards
    // would prove nothing.
    ASSERT_EQ(g.Body(), g.Scheme(2).colorR);
    if (GetParam().button) {
        ASSERT_TRUE(g.game.Click(GetParam().button));
        g.game.AwaitAnimations();
        EXPECT_EQ(g.Body(), g.Scheme(0).colorR);
    } else {
        // The material is held by its own shared_ptr so that it can still be read once the screen
        // is destroyed. No frame runs between the two, so the scheme has to be put back during the
        // destruction itself.
        std::shared_ptr<render::Material> body =
            g.Car().transform().Find("Body")->GetComponent<render::MeshRenderer>()->sharedMaterial();
        g.game.engine.DestroyImmediate(g.game.Object(names::kEquipmentScreen));
        EXPECT_EQ(car_paint::SchemeOf(*body).rgb[0], g.Scheme(0).colorR);
    }
    // The stored states are checked for all three exits: leaving neither buys the previewed scheme
    // nor takes the mark from the applied one.
    EXPECT_EQ(g.State(0), CarColorState::Applied);
    EXPECT_EQ(g.State(2), CarColorState::Unlocked);
}

// The last argument names each case, giving for example
// Exits/PaintPreviewExit.PutsTheAppliedSchemeBack/Back.
INSTANTIATE_TEST_SUITE_P(Exits, PaintPreviewExit,
                         testing::Values(ExitCase{"TheOtherTab", names::kEquipmentTab},
                                         ExitCase{"Back", names::kEquipmentBack},
                                         ExitCase{"TheGarageUnloading", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PaintShop, AnOwnedSchemeIsAppliedAndABoughtOneReplacesIt) {
    PaintGarage g(5000);
    ASSERT_TRUE(g.OpenPaintShop());
    // For an owned scheme the click on the card is enough: it becomes applied, and the one applied
    // before falls back to purchased, so a single scheme holds the applied state.
    ASSERT_TRUE(g.game.Click(names::PaintCardName(1)));
    g.game.AwaitAnimations();
    EXPECT_EQ(g.State(1), CarColorState::Applied);
    EXPECT_EQ(g.State(0), CarColorState::Purchased);
    EXPECT_EQ(g.Body(), g.Scheme(1).colorR);

    ASSERT_TRUE(g.game.Click(names::PaintCardName(2)));
    // Pressed without waiting for the fade, so the purchase arrives while the preview is still
    // moving.
    ASSERT_TRUE(g.game.Click(names::kPaintBuy));
    g.game.AwaitAnimations();
    // Only the third scheme's price is gone from the 5000, which also shows that applying the
    // owned scheme cost nothing.
    EXPECT_EQ(int(g.game.Data().CoinsProperty()), 5000 - g.Scheme(2).price);
    EXPECT_EQ(g.State(2), CarColorState::Applied);
    EXPECT_EQ(g.State(1), CarColorState::Purchased);
    EXPECT_FALSE(g.game.Object(names::PaintCardName(1) + "Applied")->activeSelf());
    EXPECT_EQ(g.Body(), g.Scheme(2).colorR);
}

TEST(PaintShop, APurchaseShortOfCoinsChangesNothingAndKeepsThePreview) {
    // The case depends on the third scheme costing more than these 10 coins.
    PaintGarage g(10);
    ASSERT_TRUE(g.OpenPaintShop());
    ASSERT_TRUE(g.game.Click(names::PaintCardName(2)));
    ASSERT_TRUE(g.game.Click(names::kPaintBuy));
    g.game.AwaitAnimations();
    EXPECT_EQ(int(g.game.Data().CoinsProperty()), 10);
    EXPECT_EQ(g.State(2), CarColorState::Unlocked);
    EXPECT_EQ(g.State(0), CarColorState::Applied);
    EXPECT_EQ(g.Body(), g.Scheme(2).colorR);
}

TEST(PaintShop, DamagedStatesAreLoggedOnceTheFirstAppliedCountsAndNothingIsRewritten) {
    // Two schemes claim to be applied and the third holds a value outside the known states, as a
    // damaged save might.
    PaintGarage g(0, {CarColorState::Applied, CarColorState::Applied, CarColorState(7)});
    ASSERT_TRUE(g.OpenPaintShop());
    EXPECT_EQ(g.log.Count("paint: scheme 1 is applied as well"), 1);
    EXPECT_EQ(g.log.Count("paint: scheme 2 has the unknown state 7"), 1);
    EXPECT_FALSE(g.game.Object(names::PaintCardName(1) + "Applied")->activeSelf());
    // An unknown state is drawn like a locked one, with the same 0.33 opacity, while the stored 7
    // stays as it was.
    EXPECT_FLOAT_EQ(g.Card(2).opacity(), 0.33f);
    EXPECT_EQ(g.State(1), CarColorState::Applied);
    EXPECT_EQ(int(g.State(2)), 7);
    EXPECT_EQ(g.Body(), g.Scheme(0).colorR);
}

// The car on show draws every painted part with the garage's shared paint; a loot card of the
// same car has its own paint, in its own scheme, which the shop's recolouring never reaches.
TEST(PaintShop, TheCarOnShowWearsTheSharedPaintAndACardKeepsItsOwnScheme) {
    PaintGarage g(0);
    ASSERT_TRUE(g.OpenPaintShop());
    const std::shared_ptr<render::Material> shared = Style::Instance()->CarsMaterials(SceneNamesEnum::Garage).front();
    for (const char* part : {"Body", "Cabin", "BumperFront", "BumperRear"}) {
        const engine::Transform* shape = g.Car().transform().Find(part);
        ASSERT_NE(shape, nullptr) << part;
        // Compares the material pointers, not the colours: equal colours in separate materials
        // would not pass.
        EXPECT_EQ(shape->gameObject().GetComponent<render::MeshRenderer>()->sharedMaterial(), shared) << part;
    }

    engine::GameObject* card =
        g.game.engine.templates().Instantiate(content::CarTemplatePath(CarPrefabType::Card, CarsEnum::Tractor));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->GetComponentsInChildren<MaterialSelector>(true).empty());
    // The card takes the third scheme because the car wears the first and later the second, so a
    // colour leaking either way would show.
    const PaintColors cardScheme{{g.Scheme(2).colorR, g.Scheme(2).colorG, g.Scheme(2).colorB}};
    car_paint::PaintOwnCopies(*card, cardScheme);
    // Gives anything that repaints on a frame the chance to disturb the card before it is checked.
    g.game.Frames(2);
    EXPECT_EQ(car_paint::SchemeShownBy(*card), cardScheme);
    EXPECT_EQ(g.Body(), g.Scheme(0).colorR);

    ASSERT_TRUE(g.game.Click(names::PaintCardName(1)));  // an owned scheme, applied
    g.game.AwaitAnimations();
    EXPECT_EQ(g.Body(), g.Scheme(1).colorR);
    EXPECT_EQ(car_paint::SchemeShownBy(*card), cardScheme);
    for (render::MeshRenderer* renderer : card->GetComponentsInChildren<render::MeshRenderer>(true)) {
        EXPECT_NE(renderer->sharedMaterial(), shared) << renderer->gameObject().name;
    }
}

}  // namespace
