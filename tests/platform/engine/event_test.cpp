/*
 * Checks that an event calls its handlers in step with additions and removals, including those
 * made while it is being raised. Handlers are known by object and method, by a token, or by an
 * owner whose destruction silences them. Each test raises distinct numbers, so the recorded values
 * show which raise reached which handler.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/event.h"

using namespace engine;

namespace {

struct Listener {
    std::vector<int> seen;
    Event<int>* event = nullptr;
    void On(int v) { seen.push_back(v); }
    // Removes its own entry while Invoke is still going through the handlers. The event pointer
    // must be set before the first raise.
    void OnceThenLeave(int v) {
        seen.push_back(v);
        event->Remove(this, &Listener::OnceThenLeave);
    }
};

TEST(Event, AddRemoveByObjectAndMethod) {
    Event<int> e;
    Listener a, b;
    e.Add(&a, &Listener::On);
    e.Add(&b, &Listener::On);
    e.Invoke(1);
    e.Remove(&a, &Listener::On);
    e.Remove(&a, &Listener::On);  // a second remove does nothing
    e.Invoke(2);
    EXPECT_EQ(a.seen, (std::vector<int>{1}));
    EXPECT_EQ(b.seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(e.Count(), 1u);
}

TEST(Event, HandlersMayRemoveThemselvesAndAddOthersDuringARaise) {
    Event<int> e;
    Listener leaver, late;
    leaver.event = &e;
    e.Add(&leaver, &Listener::OnceThenLeave);
    // A lambda has no object and method to name it by, so the token is kept for removal. The test
    // on v adds late once, not again on the second raise.
    auto token = e.Add([&](int v) {
        if (v == 1) e.Add(&late, &Listener::On);  // joins from the next raise
    });
    e.Invoke(1);
    e.Invoke(2);
    EXPECT_EQ(leaver.seen, (std::vector<int>{1}));
    EXPECT_EQ(late.seen, (std::vector<int>{2}));
    e.Remove(token);
    // The leaver took itself out and the token removed the lambda, which leaves late.
    EXPECT_EQ(e.Count(), 1u);
}

TEST(Event, AHandlerOnADestroyedObjectNeverRuns) {
    class Counter : public Component {
    public:
        int count = 0;
        void On(int) { ++count; }
    };
    Engine engine;
    Event<int> e;
    GameObject& object = GameObject::Create("counter");
    Counter& counter = object.AddComponent<Counter>();
    e.Add(&counter, &Counter::On);
    int ownedCalls = 0;
    // Passing an owner ties a plain lambda to the object's life, as Add does for a component's
    // method.
    e.AddOwned(&object, [&](int) { ++ownedCalls; });
    e.Invoke(1);
    EXPECT_EQ(counter.count, 1);
    engine.DestroyImmediate(&object);
    e.Invoke(2);  // would touch freed memory if it ran
    EXPECT_EQ(ownedCalls, 1);
}

}  // namespace
