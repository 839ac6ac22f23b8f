#pragma once
// The game's long-lived managers (scene controller, clock, settings, ads) are components that
// register themselves as the one instance of their class and survive scene loads. The first one
// initialised wins; a later copy, say in a scene loaded again, removes itself. Once the
// registered instance has been destroyed normally (as at exit), Instance answers null for good,
// so late callers during shutdown get nothing instead of a fresh search.

#include <mutex>

#include "platform/engine/engine.h"

namespace DesignPatterns {

class ISingleton {
public:
    virtual ~ISingleton() = default;
    virtual void ForceDestroy() = 0;
};

template <class T>
class SingletonPattern : public engine::Component, public ISingleton {
public:
    // The registered instance, found in the loaded scenes if none is registered yet. Never
    // creates an object; null when none exists or after the instance was destroyed.
    static T* Instance();
    static void SetInstance(T* instance) { Statics().instance = instance; }

    engine::Transform& CachedTransform() {
        if (!m_transform) m_transform = &transform();
        return *m_transform.Get();
    }
    engine::GameObject& CachedGameObject() {
        if (!m_gameObject) m_gameObject = &gameObject();
        return *m_gameObject.Get();
    }

    // Destroys the object without closing the door on a later instance.
    void ForceDestroy() override {
        m_isForcefullyDestroyed = true;
        if (engine::Engine* e = engine::Engine::Current()) e->Destroy(&gameObject());
    }
    virtual void Reset() {
        m_transform = nullptr;
        m_gameObject = nullptr;
        m_isInitialized = false;
        m_isForcefullyDestroyed = false;
    }
    void OnDestroy() override {
        if (Statics().instance.Get() == static_cast<T*>(this) && !m_isForcefullyDestroyed) {
            Statics().destroyedOnApplicationQuit = true;
        }
    }
    // Registers this component, or removes its object when another instance is registered.
    virtual void Init();

    // A manager with a creation step of its own overrides Awake and is then registered by the
    // first Instance read.
    void Awake() override {
        if (!m_isInitialized) Init();
    }

    bool IsInitialized() const { return m_isInitialized; }

protected:
    engine::Ref<engine::Transform> m_transform;
    engine::Ref<engine::GameObject> m_gameObject;
    bool m_isInitialized = false;
    bool m_isForcefullyDestroyed = false;

private:
    struct State {
        engine::Ref<T> instance;
        bool destroyedOnApplicationQuit = false;
        // A search that found none is made again only after a change that could find one.
        bool missed = false;
        uint64_t missedAt = 0;
        std::mutex instanceLock;
    };
    // Kept per engine, so each engine (each test) starts with no instance.
    static State& Statics() { return engine::Engine::Current()->template StaticState<State>(); }
};

template <class T>
T* SingletonPattern<T>::Instance() {
    if (!engine::Engine::Current()) return nullptr;
    State& s = Statics();
    if (s.destroyedOnApplicationQuit) return nullptr;
    T* found = nullptr;
    {
        std::lock_guard lock(s.instanceLock);
        engine::Engine& engine = *engine::Engine::Current();
        if (!s.instance && !(s.missed && s.missedAt == engine.hierarchyVersion())) {
            std::vector<T*> all = engine.FindObjectsOfType<T>();
            if (!all.empty()) {
                s.instance = all.front();
                for (size_t i = 1; i < all.size(); ++i) engine.Destroy(&all[i]->gameObject());
            }
            s.missed = all.empty();
            s.missedAt = engine.hierarchyVersion();
        }
        found = s.instance.Get();
    }
    if (found && !found->m_isInitialized) found->Init();
    return s.instance.Get();
}

template <class T>
void SingletonPattern<T>::Init() {
    m_isInitialized = true;
    State& s = Statics();
    T* self = static_cast<T*>(this);
    if (!s.instance) {
        s.instance = self;
    } else if (s.instance.Get() != self) {
        engine::Engine::Current()->Destroy(&gameObject());
        return;
    }
    if (!gameObject().transform().parent()) engine::Engine::Current()->DontDestroyOnLoad(gameObject());
}

// One per scene: found in the loaded scenes on first use and forgotten with its scene.
template <class T>
class SceneSingleton : public engine::Component {
public:
    static T* Instance() {
        engine::Engine* e = engine::Engine::Current();
        if (!e) return nullptr;
        return e->template StaticState<Slot>().instance.Get(*e);
    }
    static void SetInstance(T* instance) {
        if (engine::Engine* e = engine::Engine::Current()) e->template StaticState<Slot>().instance.Set(instance);
    }

    void Awake() override {
        T* self = static_cast<T*>(this);
        T* current = Instance();
        if (!current) {
            SetInstance(self);
        } else if (current != self) {
            engine::Engine::Current()->Destroy(&gameObject());
        }
    }

private:
    struct Slot {
        engine::ObjectLookup<T> instance;
    };
};

}  // namespace DesignPatterns
