/*
 * Checks how singletons are found, kept and given up, how a dictionary is written to and read from
 * JSON, and how assets are reset. Tests that need game objects or assets make their own Engine
 * first and create everything after it. Where an object should disappear, the test usually steps
 * the engine before looking, so that pending removals are carried out. The dictionary tests need
 * no engine and compare exact JSON text or single entries.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/patterns/serialized_dictionary_json.h"
#include "core/patterns/singleton_pattern.h"
#include "core/patterns/singleton_scriptable_object.h"

using namespace engine;

namespace {

class Manager : public DesignPatterns::SingletonPattern<Manager> {};

TEST(SingletonPattern, TheFirstInitialisedWinsAndTheDuplicateObjectGoes) {
    Engine engine;
    GameObject& first = GameObject::Create("first");
    Manager& a = first.AddComponent<Manager>();
    GameObject& second = GameObject::Create("second");
    second.AddComponent<Manager>();
    // Taken while the duplicate still exists. The Ref turns false once its object is gone, whereas
    // the plain reference could no longer be used.
    const Ref<GameObject> secondRef(second);
    engine.Step(0.02f);
    EXPECT_EQ(Manager::Instance(), &a);
    EXPECT_FALSE(secondRef);
    // The winner has been moved out of the scene it was created in, into the one that outlives
    // scene changes.
    EXPECT_EQ(first.scene().name(), "DontDestroyOnLoad");
}

TEST(SingletonPattern, InstanceFindsAnUninitialisedManagerAndAnswersNullAfterNormalDestroy) {
    Engine engine;
    GameObject& holder = GameObject::Create("holder");
    // The object is put to sleep before the component is added, so that Awake does not run yet.
    holder.SetActive(false);
    Manager& m = holder.AddComponent<Manager>();  // asleep: not registered yet
    EXPECT_EQ(Manager::Instance(), nullptr);
    holder.SetActive(true);  // Awake registers it
    EXPECT_EQ(Manager::Instance(), &m);

    GameObject::Create("late").AddComponent<Manager>();  // removes itself
    // A normal destroy of the registered instance, in contrast to the ForceDestroy of the next
    // test, which lets a later instance take its place.
    engine.DestroyImmediate(&holder);
    engine.Step(0.02f);
    // The door is closed: even with no other copy alive, nothing new is searched for.
    GameObject::Create("after").SetActive(false);
    EXPECT_EQ(Manager::Instance(), nullptr);
}

TEST(SingletonPattern, ForceDestroyLetsALaterInstanceBeFound) {
    Engine engine;
    Manager& m = GameObject::Create("m").AddComponent<Manager>();
    m.ForceDestroy();
    engine.Step(0.02f);
    EXPECT_EQ(Manager::Instance(), nullptr);
    Manager& next = GameObject::Create("next").AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), &next);
}

class Links : public DesignPatterns::SceneSingleton<Links> {};

// The loader makes two copies on each load. The one created first wins and the other object is
// removed, and unloading the scene ends the winner too, so a reload has to find a new one.
TEST(SceneSingleton, LivesWithItsSceneAndIsSearchedAgainAfter) {
    Engine engine;
    engine.RegisterScene("Level", [](Scene&) {
        GameObject::Create("links").AddComponent<Links>();
        GameObject::Create("copy").AddComponent<Links>();
    });
    engine.LoadScene("Level");
    Links* first = Links::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name(), "links");
    engine.Step(0.02f);
    EXPECT_EQ(GameObject::Find("copy"), nullptr);
    engine.UnloadScene("Level");
    // From here on the pointer in first is stale, so the checks look only at what Instance()
    // returns.
    EXPECT_EQ(Links::Instance(), nullptr);
    engine.LoadScene("Level");
    EXPECT_NE(Links::Instance(), nullptr);
}

class Table : public SingletonScriptableObject<Table> {};

// The first call finds nothing, and that answer must not stick: the asset added afterwards is
// found by the next call.
TEST(SingletonScriptableObject, FindsTheLoadedAssetOrNothing) {
    Engine engine;
    EXPECT_EQ(Table::Instance(), nullptr);
    Table& t = engine.assets().Add(std::make_unique<Table>());
    EXPECT_EQ(Table::Instance(), &t);
}

TEST(SerializedDictionary, WritesTwoListsInInsertionOrder) {
    SerializedDictionary<int, std::string> d;
    d[7] = "seven";
    d[2] = "two";
    // Setting an existing key replaces its value but keeps its place, so 7 stays ahead of 2 and
    // the keys are not sorted.
    d.Set(7, "SEVEN");
    nlohmann::ordered_json j = d;
    EXPECT_EQ(j.dump(), R"({"keyData":[7,2],"valueData":["SEVEN","two"]})");
    EXPECT_EQ(nlohmann::ordered_json(SerializedDictionary<int, int>{}).dump(), R"({"keyData":[],"valueData":[]})");
}

// Four keys meet three values, so key 9 is dropped. The pairs left are 1:10, 2:20 and 1:30, and
// the second 1 overwrites the first, which leaves two entries.
TEST(SerializedDictionary, ReadsTheShorterListAndTheLastOfARepeatedKey) {
    auto j = nlohmann::ordered_json::parse(R"({"keyData":[1,2,1,9],"valueData":[10,20,30]})");
    auto d = j.get<SerializedDictionary<int, int>>();
    EXPECT_EQ(d.size(), 2u);
    EXPECT_EQ(*d.Find(1), 30);
    EXPECT_EQ(*d.Find(2), 20);
    EXPECT_FALSE(d.ContainsKey(9));
    EXPECT_TRUE(d.Remove(1));
    EXPECT_EQ(d.Find(1), nullptr);
    // Removing one key must not disturb the lookup of those that remain.
    EXPECT_EQ(*d.Find(2), 20);
    EXPECT_THROW((nlohmann::ordered_json::parse(R"({"keyData":"x"})").get<SerializedDictionary<int, int>>()),
                 nlohmann::json::type_error);
}

TEST(DataResetter, ResetsEveryAssetWhenCreated) {
    struct Counted : ResettableScriptableObject {
        int resets = 0;
        void Reset() override { ++resets; }
    };
    Engine engine;
    Counted a, b;
    {
        Engine::ConstructionScope scope(engine);
        auto& resetter = GameObject::Create("resetter").AddComponent<DataResetter>();
        // The list is filled only after AddComponent has returned, so the reset has to come later
        // than that for each count to be 1. The null entry must be skipped without stopping the
        // assets after it.
        resetter.resettableScriptableObjects = {&a, nullptr, &b};
    }
    EXPECT_EQ(a.resets, 1);
    EXPECT_EQ(b.resets, 1);
}

}  // namespace
