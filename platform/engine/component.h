#pragma once
// Components are the game's behaviour: attached to a GameObject, called by the engine at fixed
// moments. Override the callbacks you need (publicly); the engine only calls FixedUpdate, Update
// and LateUpdate on classes that declare them. A class may set its place in every callback pass
// with `static constexpr int kExecutionOrder` (lower runs first, 0 by default).
//
// Life cycle: Awake once (when its object is first active), OnEnable each time it becomes
// enabled and active, Start once before its first update (after every component created with it
// was enabled), then FixedUpdate / Update / LateUpdate, OnDisable, and OnDestroy.

#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace physics {
class Collider;
struct Collision;
}  // namespace physics

namespace engine {

class GameObject;
class Transform;
class Engine;

class Component;
namespace detail {
template <class T>
T* CastComponent(Component* component);
}

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    virtual void OnCollisionEnter(const physics::Collision&) {}
    virtual void OnCollisionStay(const physics::Collision&) {}
    virtual void OnCollisionExit(const physics::Collision&) {}
    virtual void OnTriggerEnter(physics::Collider&) {}
    virtual void OnTriggerStay(physics::Collider&) {}
    virtual void OnTriggerExit(physics::Collider&) {}

    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    std::string_view Name() const override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    int executionOrder() const { return executionOrder_; }

    template <class T>
    T* GetComponent() const;

    // Starts a routine owned by this component; refused (null, with a warning) while the object
    // is inactive.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(Coroutine coroutine);
    void StopAllCoroutines();
    // Calls `action` after `delaySeconds` of scaled time, as a routine of this component.
    Coroutine Invoke(std::function<void()> action, float delaySeconds);

private:
    friend class Engine;
    friend class GameObject;
    template <class T>
    friend T* detail::CastComponent(Component* component);

    enum CallbackFlags : uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4 };

    GameObject* gameObject_ = nullptr;
    uint32_t class_ = 0;  // detail::ComponentClass of the most derived class; 0 until attached
    int executionOrder_ = 0;
    uint64_t sequence_ = 0;  // orders components of equal execution order
    uint8_t callbacks_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool inPasses_ = false;
    bool destroyed_ = false;  // OnDestroy has run
    bool destroyQueued_ = false;
};

namespace detail {

// Looking components up by type (GetComponent and its kin) is the engine's busiest question: a
// dynamic_cast walks the class tree and compares type names on every miss. The answer is the
// same for every component of one class, so it is asked once per pair of classes and kept: each
// component class gets a small number when its first component is attached, and each asked-for
// type a table by that number of the step from the Component base to the T base, or "not a T".
// Main thread only, like the objects themselves.
uint32_t NextComponentClass();
template <class T>
uint32_t ComponentClass() {
    static const uint32_t number = NextComponentClass();
    return number;
}

template <class T>
T* CastComponent(Component* component) {
    if (!component) return nullptr;
    const uint32_t number = component->class_;
    if (number == 0) return dynamic_cast<T*>(component);
    constexpr int64_t kUnknown = std::numeric_limits<int64_t>::min();
    constexpr int64_t kNotA = kUnknown + 1;
    static std::vector<int64_t> steps;
    if (number >= steps.size()) steps.resize(number + 1, kUnknown);
    int64_t& step = steps[number];
    char* base = reinterpret_cast<char*>(component);
    if (step == kUnknown) {
        T* cast = dynamic_cast<T*>(component);
        step = cast ? reinterpret_cast<char*>(cast) - base : kNotA;
    }
    return step == kNotA ? nullptr : reinterpret_cast<T*>(base + step);
}

}  // namespace detail

}  // namespace engine
