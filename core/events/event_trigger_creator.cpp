/*
 * Keeps the hub in state held by the current engine, which Awake fills and Instance reads; with no
 * current engine, Instance gives null.
 */
#include "core/events/event_trigger_creator.h"

#include "platform/engine/engine.h"

namespace {

struct HubSlot {
    engine::Ref<EventTriggerCreator> instance;
};

}  // namespace

EventTriggerCreator* EventTriggerCreator::Instance() {
    engine::Engine* e = engine::Engine::Current();
    return e ? e->StaticState<HubSlot>().instance.Get() : nullptr;
}

void EventTriggerCreator::Awake() {
    engine::Ref<EventTriggerCreator>& registered = engine::Engine::Current()->StaticState<HubSlot>().instance;
    // A destroyed hub reads as empty, so the next one to awake takes its place.
    if (!registered) {
        registered = this;
    } else if (registered.Get() != this) {
        engine::Engine::Current()->Destroy(&gameObject());
    }
}
