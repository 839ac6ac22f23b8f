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
#include <string_view>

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

    enum CallbackFlags : uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4 };

    GameObject* gameObject_ = nullptr;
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

}  // namespace engine
