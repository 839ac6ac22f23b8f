// The garage against broken surroundings and hostile data: no scene controller, no cars to
// browse, editor values a screen would divide by or index with, and a button target that
// throws. Each is logged and the game goes on.

#include <gtest/gtest.h>

#include <stdexcept>

#include "content/garage/garage_scene.h"
#include "content/scenes.h"
#include "core/style/style.h"
#include "garage/car_switcher.h"
#include "garage/click_guard.h"
#include "garage/upgrade_panel.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "progression/economics_manager.h"
#include "tests/garage/garage_game.h"
#include "tests/support/temp_dir.h"

namespace {

namespace names = content::garage_names;

// The garage opened on its own beside a data controller and the economy, with no main scene:
// there is no scene controller. The car and track tables are copies a test may spoil.
class LoneGarage {
public:
    LoneGarage(const std::filesystem::path& folder,
               const std::function<void(CarsPropertiesScriptableObject&, TracksSegmentsScriptableObject&)>& spoil)
        : engine(garage_test::ConfigFor(folder)), interface(engine) {
        engine.assets().SetRoot(TW_ASSETS_DIR);
        EXPECT_TRUE(content::LoadDataAssets(engine));
        content::RegisterAll(engine);
        cars = LoadCarsTable(*engine.assets().ReadText("cars.json"));
        tracks = LoadTracksTable(*engine.assets().ReadText("tracks.json"));
        EXPECT_TRUE(cars && tracks);
        if (spoil) spoil(*cars, *tracks);
        engine.SetActiveScene(&engine.CreateScene("Base"));
        {
            engine::Engine::ConstructionScope scope(engine);
            auto& data = engine::GameObject::Create("DataController").AddComponent<DataController>();
            data.CarProps = cars.get();
            data.TrackSegments = tracks.get();
            data.dataFolder = folder;
            engine::GameObject::Create("EconomicsManager").AddComponent<EconomicsManager>();
        }
        engine::Scene* garage = engine.LoadScene("Garage");
        EXPECT_NE(garage, nullptr);
        // Opened on its own the garage would fetch the main scene; this one stays alone.
        if (auto* consistency = engine.FindObjectOfType<ScenesConsistency>()) consistency->SetEnabled(false);
        for (int i = 0; i < 120; ++i) engine.Step(1.0f / 60.0f);
    }

    engine::GameObject* Find(const std::string& name) { return garage_test::FindObject(engine, name); }
    void Click(const std::string& name) {
        engine::GameObject* o = Find(name);
        ASSERT_NE(o, nullptr) << name;
        const glm::vec2 at = o->GetComponent<ui::RectTransform>()->ScreenRect().center();
        interface.InjectPointerDown(at);
        interface.InjectPointerUp(at);
        for (int i = 0; i < 60; ++i) engine.Step(1.0f / 60.0f);
    }
    std::string TextOf(const std::string& name) {
        engine::GameObject* o = Find(name);
        return o && o->GetComponent<ui::Text>() ? o->GetComponent<ui::Text>()->text() : "<none>";
    }

    engine::Engine engine;
    ui::UISystem interface;
    std::unique_ptr<CarsPropertiesScriptableObject> cars;
    std::unique_ptr<TracksSegmentsScriptableObject> tracks;
};

TEST(GarageMends, PlayWithoutASceneControllerIsLoggedAndTheGarageStays) {
    testing_support::TempDir folder;
    engine::LogCapture log;
    LoneGarage game(folder.path(), {});
    ASSERT_NE(Garage::GarageLinks::Switcher()->CurrentVehicle.Get(), nullptr);
    EXPECT_NO_THROW(game.Click(names::kPlay));
    EXPECT_TRUE(log.Contains("SceneController == null"));
    EXPECT_NE(game.engine.GetSceneByName("Garage"), nullptr);
    // The garage still answers.
    game.Click(names::kNext);
    EXPECT_EQ(DataController::Instance()->ActiveVehicle(), CarsEnum::SmartFortwo);
}

TEST(GarageMends, AnEmptyCarListRefusesBrowsingWithALogLine) {
    testing_support::TempDir folder;
    engine::LogCapture log;
    LoneGarage game(folder.path(), [](CarsPropertiesScriptableObject& cars, TracksSegmentsScriptableObject&) {
        for (CarProperties& car : cars.carProperties) car.access = VehicleAccess::Hidden;
    });
    ASSERT_TRUE(Garage::GarageLinks::Switcher()->AllCarsTypes.empty());
    EXPECT_NO_THROW(game.Click(names::kNext));
    EXPECT_NO_THROW(game.Click(names::kPrev));
    EXPECT_EQ(log.Count("no cars to switch between"), 2);
    EXPECT_EQ(game.TextOf("TotalCars"), "/0");
    EXPECT_EQ(game.TextOf("CurrentCar"), "0");
}

TEST(GarageMends, ZeroDivisorsAndShortPriceListsShowFullOrMaximumInsteadOfFailing) {
    testing_support::TempDir folder;
    engine::LogCapture log;
    LoneGarage game(folder.path(), [](CarsPropertiesScriptableObject& cars, TracksSegmentsScriptableObject& tracks) {
        for (CarProperties& car : cars.carProperties) {
            if (car.type == CarsEnum::SmartFortwo) car.Keys.KeysNum = 0;
            if (car.type == CarsEnum::Tractor) car.ComponentsPrices[0].Prices.clear();
        }
        for (TrackProps& track : tracks.tracksProps) track.ExpToUnlock = 0;
    });
    // No experience threshold: a full bar, not an undefined one.
    EXPECT_FLOAT_EQ(game.Find("ExperienceBarFill")->GetComponent<ui::Image>()->fillAmount(), 1.0f);
    // A component with no price left is at its maximum and takes no press.
    auto* first = game.Find(names::UpgradeButtonName(0))->GetComponent<UpgradeButton>();
    EXPECT_TRUE(game.Find("UpgradeButton0Maximum")->activeSelf());
    EXPECT_FALSE(first->button->interactable);
    game.Click(names::UpgradeButtonName(0));
    EXPECT_FALSE(game.Find("UpgradeDialogContent")->activeSelf());
    // The dialog asked about that component shows no price rather than reading past the list.
    auto* dialog = game.Find("UpgradeDialog")->GetComponent<UpgradeDialog>();
    dialog->ShowDialog(0, first->component);
    EXPECT_EQ(game.TextOf("UpgradeDialogPrice"), "");
    // A car that needs no keys reads as fully paid for.
    game.Click(names::kNext);
    ASSERT_EQ(DataController::Instance()->ActiveVehicle(), CarsEnum::SmartFortwo);
    EXPECT_EQ(game.TextOf("KeysCount"), "0/0");
    EXPECT_FLOAT_EQ(game.Find("KeysBarFill")->GetComponent<ui::Image>()->fillAmount(), 1.0f);
}

TEST(GarageMends, AThrowingButtonTargetIsLoggedAndGoesNoFurther) {
    engine::Engine engine;
    ui::UISystem interface(engine);
    engine.SetActiveScene(&engine.CreateScene("Buttons"));
    engine::GameObject& canvas = ui::CreateUIObject("Canvas");
    canvas.AddComponent<ui::Canvas>();
    engine::GameObject& object = ui::CreateUIObject("Broken", &canvas.transform());
    object.AddComponent<ui::Image>();
    auto& button = object.AddComponent<ui::Button>();
    int after = 0;
    Garage::AddGuardedClick(button, &button, [] { throw std::runtime_error("boom"); });
    Garage::AddGuardedClick(button, &button, [&] { ++after; });
    engine::LogCapture log;
    const glm::vec2 at = object.GetComponent<ui::RectTransform>()->ScreenRect().center();
    interface.InjectPointerDown(at);
    interface.InjectPointerUp(at);
    EXPECT_NO_THROW(engine.Step(1.0f / 60.0f));
    EXPECT_TRUE(log.Contains("button Broken: boom"));
    EXPECT_EQ(after, 1);
}

TEST(GarageMends, GradeBadgesTakeTheLevelColourWithAlphaByPlaceInItsBand) {
    engine::Engine engine;
    engine.assets().SetRoot(TW_ASSETS_DIR);
    ASSERT_TRUE(content::LoadDataAssets(engine));
    const Style& style = *Style::Instance();
    struct Case {
        int level;
        float alpha;
    };
    for (const Case c : {Case{1, 0.44f}, Case{5, 0.3f}, Case{7, 0.58f}, Case{19, 0.86f}, Case{20, 1.0f}}) {
        const engine::Color got = GradeBadgeColor(c.level);
        const engine::Color want = style.GetColorForCarLevel(c.level);
        EXPECT_NEAR(got.a, c.alpha, 1e-5f) << c.level;
        EXPECT_EQ(got.r, want.r) << c.level;
    }
    EXPECT_EQ(GradeBadgeColor(0), style.colors.transparent);
    EXPECT_EQ(GradeBadgeColor(-3), style.colors.transparent);
}

}  // namespace
