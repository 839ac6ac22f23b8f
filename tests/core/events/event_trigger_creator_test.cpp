/*
 * Checks the hub that passes game happenings to listeners: which hub becomes the instance, and who
 * hears what. Listeners join an event, the test fires it through a trigger method or directly, and
 * the recorded calls are compared.
 */
#include "core/events/event_trigger_creator.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"

using namespace engine;

namespace {

struct DistanceTask {
    std::vector<int> seen;
    void OnDistance(int d) { seen.push_back(d); }
};

TEST(EventHub, TheFirstHubIsTheInstanceAndALaterOneRemovesItself) {
    Engine engine;
    EXPECT_EQ(EventTriggerCreator::Instance(), nullptr);
    auto& first = GameObject::Create("hub").AddComponent<EventTriggerCreator>();
    GameObject& second = GameObject::Create("hub copy");
    second.AddComponent<EventTriggerCreator>();
    // The Ref can be tested after its object is gone, which a plain reference could not.
    const Ref<GameObject> secondRef(second);
    engine.Step(0.02f);
    EXPECT_EQ(EventTriggerCreator::Instance(), &first);
    EXPECT_FALSE(secondRef);
}

TEST(EventHub, ListenersGetTheirHappeningsUntilTheyLeave) {
    Engine engine;
    auto& hub = GameObject::Create("hub").AddComponent<EventTriggerCreator>();
    hub.AchieveDistanceTrigger(5);  // nobody listens: nothing happens
    DistanceTask a, b;
    hub.AchieveDistanceEvent.Add(&a, &DistanceTask::OnDistance);
    hub.AchieveDistanceEvent.Add(&b, &DistanceTask::OnDistance);
    hub.AchieveDistanceTrigger(12);
    hub.AchieveDistanceTrigger(12);  // a car standing still reports the same distance each frame
    // Removal takes the same object and method pair as Add, so b, with the same method, keeps
    // listening and alone gets 13.
    hub.AchieveDistanceEvent.Remove(&a, &DistanceTask::OnDistance);
    hub.AchieveDistanceTrigger(13);
    EXPECT_EQ(a.seen, (std::vector<int>{12, 12}));
    EXPECT_EQ(b.seen, (std::vector<int>{12, 12, 13}));

    std::vector<std::string> stunts;
    hub.FlipDoneEvent.Add([&](const Flip& f) { stunts.push_back("flip x" + std::to_string(f.Count)); });
    hub.GameOverEvent.Add([&](GameOverCasesEnum c) { stunts.push_back("over " + std::to_string(int(c))); });
    Flip flip;
    flip.Count = 2;
    hub.FlipDoneTrigger(flip);
    hub.GameOverTrigger(GameOverCasesEnum::DriverDown);
    int found = 0;
    hub.HiddenCaveFoundDelegate.Add([&] { ++found; });
    hub.HiddenCaveFoundDelegate.Invoke();
    // The text "over 3" ties DriverDown to the number 3, so reordering the enum breaks this test.
    EXPECT_EQ(stunts, (std::vector<std::string>{"flip x2", "over 3"}));
    EXPECT_EQ(found, 1);
}

}  // namespace
