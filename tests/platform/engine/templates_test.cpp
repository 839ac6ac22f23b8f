/*
 * Checks how an engine builds objects from registered templates, looks up assets and keeps
 * preferences. A template is a path with a factory that fills in a root object; instantiating it
 * runs the factory first and wakes the components afterwards, either at once or on a later step
 * through a request. Failures come back as null or empty results with a log entry, which
 * LogCapture picks up.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "tests/support/temp_dir.h"

using namespace engine;

namespace {

class Wheel : public Component {
public:
    float radius = 0.0f;
    // Starts at -1, which no factory here sets, so a test can tell an Awake that never ran from
    // one that ran too early and saw 0.
    float radiusSeenInAwake = -1.0f;
    void Awake() override { radiusSeenInAwake = radius; }
};

void MakeCar(GameObject& root) {
    GameObject& wheel = GameObject::Create("Wheel", &root.transform());
    wheel.AddComponent<Wheel>().radius = 0.4f;  // set before Awake, as an editor field would be
}

TEST(Templates, InstantiateNamesTheRootAfterThePathAndWakesAfterTheFactory) {
    Engine engine;
    engine.templates().Register("Cars/Track/Tractor", MakeCar);
    GameObject& parent = GameObject::Create("spawn");
    GameObject* car = engine.templates().Instantiate("Cars/Track/Tractor", &parent.transform());
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->name, "Tractor");
    EXPECT_EQ(car->transform().parent(), &parent.transform());
    Wheel* wheel = car->GetComponentInChildren<Wheel>();
    ASSERT_NE(wheel, nullptr);
    EXPECT_FLOAT_EQ(wheel->radiusSeenInAwake, 0.4f);

    LogCapture log;
    EXPECT_EQ(engine.templates().Instantiate("Cars/Track/Nothing"), nullptr);
    EXPECT_TRUE(log.Contains("\"Cars/Track/Nothing\" is not registered"));
}

TEST(Templates, AsyncInstantiateArrivesOnALaterFrameAndFailsWhenTheParentWentAway) {
    Engine engine;
    engine.templates().Register("Cars/Track/Buggy", MakeCar);
    // With a delay of 2 the request is still open after the first step and done after the second.
    auto request = engine.templates().InstantiateAsync("Cars/Track/Buggy", nullptr, 2);
    engine.Step(0.02f);
    EXPECT_FALSE(request->isDone());
    engine.Step(0.02f);
    ASSERT_TRUE(request->isDone());
    ASSERT_NE(request->result(), nullptr);
    EXPECT_EQ(request->result()->name, "Buggy");

    GameObject& parent = GameObject::Create("parent");
    auto orphan = engine.templates().InstantiateAsync("Cars/Track/Buggy", &parent.transform());
    // The parent goes away while the request is pending, so the next step must finish it as
    // failed, with no object left in the result.
    engine.DestroyImmediate(&parent);
    LogCapture log;
    engine.Step(0.02f);
    EXPECT_TRUE(orphan->isDone());
    EXPECT_FALSE(orphan->succeeded());
    EXPECT_EQ(orphan->result(), nullptr);
}

TEST(Templates, AFactoryThatThrowsLeavesNothingBehind) {
    Engine engine;
    engine.templates().Register("Broken", [](GameObject& root) {
        // The child exists before the throw, so finding no "half" afterwards proves that the
        // partly built tree was removed.
        GameObject::Create("half", &root.transform());
        throw std::runtime_error("missing mesh");
    });
    LogCapture log;
    EXPECT_EQ(engine.templates().Instantiate("Broken"), nullptr);
    EXPECT_TRUE(log.Contains("missing mesh"));
    EXPECT_EQ(GameObject::Find("half"), nullptr);
}

// Two empty types that differ only as types, so a lookup for one must not return the other.
struct CarTable : DataAsset {};
struct TrackTable : DataAsset {};

TEST(Assets, FoundByTypeAndNameAndReadOnlyInsideTheRoot) {
    testing_support::TempDir dir;
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // ReadText opens it.
    std::ofstream(dir / "cars.json") << R"({"cars": []})";
    Engine engine;
    engine.assets().SetRoot(dir.path());
    auto& cars = engine.assets().Add(std::make_unique<CarTable>());
    cars.name = "Cars";
    EXPECT_EQ(engine.assets().Find<CarTable>(), &cars);
    EXPECT_EQ(engine.assets().Find<TrackTable>(), nullptr);
    EXPECT_EQ(engine.assets().FindByName<CarTable>("Cars"), &cars);
    EXPECT_EQ(engine.assets().ReadText("cars.json").value_or(""), R"({"cars": []})");

    LogCapture log;
    EXPECT_FALSE(engine.assets().ReadText("../outside.json"));
    EXPECT_FALSE(engine.assets().ReadText("/etc/passwd"));
    EXPECT_FALSE(engine.assets().ReadText("missing.json"));
    // One warning for each refused read: the path climbing out of the root, the absolute path and
    // the missing file.
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);
}

TEST(EnginePrefs, ChangesReachTheFileAtTheEndOfTheFrame) {
    testing_support::TempDir dir;
    {
        EngineConfig config;
        config.dataFolder = dir.path();
        Engine engine(config);
        engine.prefs().SetInt("settingMAXFPS", 30);
        engine.Step(0.02f);
    }
    Prefs reread(dir / "prefs.json");
    EXPECT_EQ(reread.GetInt("settingMAXFPS"), 30);
}

}  // namespace
