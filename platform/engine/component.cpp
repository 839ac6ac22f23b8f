/*
 * Switches components on and off and starts or stops their routines, passing the work on to the
 * current Engine. The enabled flag changes here, while OnEnable and OnDisable are sent by the
 * engine, and only to a component that has woken and sits on an active object. Without a current
 * engine the flag still changes, but new routines are refused.
 */
#include "platform/engine/component.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace engine {

// Numbering starts at 1 because CastComponent takes 0 to mean "no number yet" and falls back to a
// plain dynamic_cast.
uint32_t detail::NextComponentClass() {
    static uint32_t last = 0;
    return ++last;
}

Transform& Component::transform() const { return gameObject_->transform(); }

std::string_view Component::Name() const { return gameObject_ ? std::string_view(gameObject_->name) : ""; }

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !destroyed_;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled || detail::CastComponent<Transform>(this)) return;
    enabled_ = enabled;
    Engine* engine = Engine::Current();
    // Changing the flag is enough here: WakeComponent or ActivateTree reads it later and sends
    // OnEnable then.
    if (!engine || !awoken_ || destroyed_ || !gameObject_->activeInHierarchy()) return;
    if (enabled) {
        engine->EnableComponent(*this);
    } else {
        engine->DisableComponent(*this);
    }
}

Coroutine Component::StartCoroutine(Routine routine) {
    Engine* engine = Engine::Current();
    if (!engine || destroyed_ || !gameObject_->activeInHierarchy()) {
        Debug::LogWarning("routine not started: object \"" + gameObject_->name + "\" is inactive");
        return {};
    }
    return engine->routines().Start(this, std::move(routine));
}

void Component::StopCoroutine(Coroutine coroutine) {
    if (Engine* engine = Engine::Current()) engine->routines().Stop(coroutine);
}

void Component::StopAllCoroutines() {
    if (Engine* engine = Engine::Current()) engine->routines().StopAll(id());
}

namespace {

// The action is a by-value parameter, so the coroutine frame owns it across the wait.
Routine DelayedCall(std::function<void()> action, float delaySeconds) {
    co_await WaitForSeconds{delaySeconds};
    if (action) action();
}

}  // namespace

Coroutine Component::Invoke(std::function<void()> action, float delaySeconds) {
    return StartCoroutine(DelayedCall(std::move(action), delaySeconds));
}

}  // namespace engine
