#pragma once
// The engine: owns the scenes, runs the frame and keeps the clocks. One engine is current at a
// time (the one constructed last); components reach it through Engine::Current().
//
// One frame, in order:
//   input → Start of newly enabled components → fixed steps (FixedUpdate, the physics step and
//   its contact callbacks, fixed-step routines; as many steps as the accumulated scaled time
//   holds) → Update → routines → async operations → LateUpdate → layout and render →
//   end-of-frame routines → destroys queued during the frame.
// An exception thrown by a component's callback is caught there, logged with the component's
// name, and the frame goes on.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/async_operation.h"
#include "platform/engine/game_object.h"
#include "platform/engine/prefs.h"
#include "platform/engine/random.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene.h"
#include "platform/engine/templates.h"
#include "platform/engine/time.h"

namespace engine {

namespace detail {
// A small number for each type that asks, the same in every engine: where the type's entry sits
// in an engine's per-type tables (static state, subsystem look-ups), so a use costs an index.
size_t NextTypeSlot();
template <class T>
size_t TypeSlot() {
    static const size_t slot = NextTypeSlot();
    return slot;
}
}  // namespace detail

// A platform system that takes part in the frame (physics, input, renderer, audio, ...).
class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual void PollInput() {}
    virtual void StepPhysics(float /*dt*/) {}
    virtual void Layout() {}
    virtual void Render() {}
    virtual void EndFrame() {}
};

struct EngineConfig {
    float fixedDeltaTime = 0.02f;
    uint64_t seed = 1;                 // of the game's random generator
    std::filesystem::path dataFolder;  // empty: nothing is written to disk
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();

    // Runs one frame that took `unscaledSeconds` of real time.
    void Step(float unscaledSeconds);
    // Runs frames of `dt` until `seconds` of real time have passed.
    void StepSeconds(float seconds, float dt = 1.0f / 60.0f);
    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }

    // Scenes.
    void RegisterScene(std::string name, SceneBuilder builder);
    bool HasSceneBuilder(std::string_view name) const;
    // Builds a scene now, additively. Null (with a warning) when no builder has that name.
    Scene* LoadScene(std::string_view name);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string name);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string name);
    void UnloadScene(std::string_view name);
    Scene* GetSceneByName(std::string_view name) const;
    Scene* ActiveScene() const { return active_; }
    bool SetActiveScene(Scene* scene);
    // The loaded scenes in load order, without the scene of objects kept across loads.
    int sceneCount() const { return int(scenes_.size()) - (persistent_ ? 1 : 0); }
    Scene* GetSceneAt(int index) const;
    // Every loaded scene, the kept-objects one included, in load order.
    template <class Fn>
    void ForEachScene(Fn&& fn) const {
        for (size_t i = 0; i < scenes_.size(); ++i) fn(*scenes_[i]);
    }
    // An empty scene, created if needed (tests, and the first scene of the game).
    Scene& CreateScene(std::string name);
    // Moves a root object into the scene that is never unloaded.
    void DontDestroyOnLoad(GameObject& object);

    // Destruction: Destroy waits for the end of the frame, DestroyImmediate acts now.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    void DestroyImmediate(GameObject* object);
    void DestroyImmediate(Component* component);

    // Every T on objects in the loaded scenes, in load then hierarchy order.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    // Counts the changes after which a search of the active objects can find what it did not
    // before: a component added, an object activated, an object moved under another.
    uint64_t hierarchyVersion() const { return hierarchyVersion_; }

    // While a scope is open, new components wait; when the last scope closes they are woken
    // (Awake, OnEnable) together, so builders can set fields first as an editor would.
    class ConstructionScope {
    public:
        explicit ConstructionScope(Engine& engine);
        ~ConstructionScope();
        ConstructionScope(const ConstructionScope&) = delete;
        ConstructionScope& operator=(const ConstructionScope&) = delete;

    private:
        Engine& engine_;
    };

    void AddSubsystem(Subsystem* subsystem);
    void RemoveSubsystem(Subsystem* subsystem);
    template <class T>
    T* GetSubsystem() const;

    RoutineScheduler& routines() { return routines_; }
    AssetDatabase& assets() { return assets_; }
    // The per-device preference store, kept in the data folder and written at the end of any
    // frame that changed it.
    Prefs& prefs() { return *prefs_; }
    // The game's seeded random generator.
    Rng& random() { return random_; }
    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    TemplateRegistry& templates() { return templates_; }
    void Track(std::shared_ptr<AsyncOperation> operation);

    void SetFocus(bool focused);
    void SetPaused(bool paused);
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Calls `fn` on every active and enabled component of `object` (contacts, messages),
    // catching and logging what a component throws.
    template <class Fn>
    void SendToComponents(GameObject& object, std::string_view what, Fn&& fn);

    // Per-engine storage for static state of game types (registered singletons and the like),
    // so that every engine starts clean.
    template <class S>
    S& StaticState();

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    struct PassEntry {
        int order;
        uint64_t sequence;
        Component* component;
    };
    struct Pass {
        std::vector<PassEntry> entries;
        std::vector<PassEntry> added;
        bool iterating = false;
        bool hasHoles = false;
    };
    struct StaticStateBase {
        virtual ~StaticStateBase() = default;
    };
    template <class S>
    struct StaticStateBox : StaticStateBase {
        S value;
    };
    // A subsystem look-up's answer, kept until the subsystems change.
    struct SubsystemSlot {
        bool known = false;
        void* found = nullptr;  // the T* of the type whose slot this is
    };

    Scene* BuildTarget() const;
    void OnComponentAttached(Component& component);
    void WakeComponent(Component& component);
    void EnableComponent(Component& component);
    void DisableComponent(Component& component);
    void ActivateTree(GameObject& object, bool active);
    void DestroyComponentNow(Component& component, bool objectGoing);
    void DestroyObjectNow(GameObject& object);
    void FlushAwakes();
    void RunStarts();
    void RunPass(Pass& pass, void (Component::*callback)());
    void RunFixedSteps();
    void AddToPasses(Component& component);
    void RemoveFromPasses(Component& component);
    void ProcessDestroys();
    void AdvanceOperations();
    void FlushPrefs();
    void UnloadSceneNow(Scene& scene);
    void MoveTree(GameObject& object, Scene& to);

    TimeState time_;
    double fixedAccumulator_ = 0.0;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* active_ = nullptr;
    Scene* persistent_ = nullptr;
    Scene* building_ = nullptr;
    int nextSceneHandle_ = 1;
    std::unordered_map<std::string, SceneBuilder> builders_;

    int constructionDepth_ = 0;
    std::vector<ObjectId> pendingAwake_;
    std::vector<ObjectId> pendingStart_;
    std::vector<ObjectId> pendingDestroy_;
    Pass fixedPass_, updatePass_, latePass_;
    uint64_t nextSequence_ = 1;
    uint64_t hierarchyVersion_ = 0;

    RoutineScheduler routines_;
    std::filesystem::path dataFolder_;
    std::unique_ptr<Prefs> prefs_;
    uint64_t prefsRetryFrame_ = 0;
    Rng random_;
    AssetDatabase assets_;
    TemplateRegistry templates_;
    std::vector<std::shared_ptr<AsyncOperation>> operations_;
    std::vector<Subsystem*> subsystems_;
    mutable std::vector<SubsystemSlot> subsystemSlots_;      // by type slot
    std::vector<std::unique_ptr<StaticStateBase>> statics_;  // by type slot
    bool quitRequested_ = false;
    Engine* previous_ = nullptr;
};

template <class T>
std::vector<T*> Engine::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> found;
    for (const auto& scene : scenes_) {
        for (GameObject* root : scene->rootGameObjects()) {
            std::vector<T*> part = root->GetComponentsInChildren<T>(includeInactive);
            found.insert(found.end(), part.begin(), part.end());
        }
    }
    return found;
}

template <class T>
T* Engine::FindObjectOfType(bool includeInactive) const {
    for (const auto& scene : scenes_) {
        for (GameObject* root : scene->rootGameObjects()) {
            if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
        }
    }
    return nullptr;
}

// The first active T in the loaded scenes, for a look-up made often: the one found is kept while
// it lives, and after a search that found none the next search waits for a change that could
// find one (see Engine::hierarchyVersion), so a missing object costs no walk of the scenes.
template <class T>
class ObjectLookup {
public:
    T* Get(const Engine& engine) {
        if (T* kept = found_.Get()) return kept;
        const uint64_t version = engine.hierarchyVersion();
        if (missed_ && missedAt_ == version) return nullptr;
        found_ = engine.FindObjectOfType<T>();
        missed_ = !found_;
        missedAt_ = version;
        return found_.Get();
    }
    // The one kept, without a search.
    T* kept() const { return found_.Get(); }
    // Takes `object` as the one found (null: search at the next Get).
    void Set(T* object) {
        found_ = object;
        missed_ = false;
    }

private:
    Ref<T> found_;
    bool missed_ = false;
    uint64_t missedAt_ = 0;
};

// Runs one callback of a component; an exception is logged with the component's name and type.
void ReportCallbackFailure(Component& component, std::string_view what, const char* message);

template <class Fn>
void Guarded(Component& component, std::string_view what, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        ReportCallbackFailure(component, what, e.what());
    } catch (...) {
        ReportCallbackFailure(component, what, "unknown exception");
    }
}

template <class Fn>
void Engine::SendToComponents(GameObject& object, std::string_view what, Fn&& fn) {
    const Ref<GameObject> alive(object);
    for (size_t i = 0; i < object.components().size(); ++i) {
        Component& c = *object.components()[i];
        if (!c.isActiveAndEnabled()) continue;
        Guarded(c, what, [&] { fn(c); });
        if (!alive) return;
    }
}

template <class T>
T* Engine::GetSubsystem() const {
    const size_t index = detail::TypeSlot<T>();
    if (index >= subsystemSlots_.size()) subsystemSlots_.resize(index + 1);
    SubsystemSlot& slot = subsystemSlots_[index];
    if (!slot.known) {
        T* found = nullptr;
        for (Subsystem* s : subsystems_) {
            if ((found = dynamic_cast<T*>(s))) break;
        }
        slot = {true, found};
    }
    return static_cast<T*>(slot.found);
}

template <class S>
S& Engine::StaticState() {
    const size_t index = detail::TypeSlot<S>();
    if (index >= statics_.size()) statics_.resize(index + 1);
    auto& slot = statics_[index];
    if (!slot) slot = std::make_unique<StaticStateBox<S>>();
    return static_cast<StaticStateBox<S>*>(slot.get())->value;
}

}  // namespace engine
