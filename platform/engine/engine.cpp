/*
 * Runs the frame loop and the lives of scenes, objects and components. Step drives everything: a
 * new component goes through WakeComponent, EnableComponent and RunStarts before AddToPasses lets
 * the update passes call it, and DisableComponent takes it out again. Destroy only queues an id,
 * which ProcessDestroys handles at the end of the frame. Callbacks may add, disable or destroy
 * objects while a loop is running, so the loops here mostly hold ObjectIds or Refs and look them
 * up again before touching a pointer.
 */
#include "platform/engine/engine.h"

#include <algorithm>
#include <atomic>
#include <cxxabi.h>
#include <cstdlib>

#include "platform/engine/log.h"

namespace engine {
namespace {

// Engines can nest: the constructor saves the previous one in previous_ and the destructor puts it
// back, so they must be destroyed in the reverse order of their creation.
Engine* gCurrent = nullptr;
std::atomic<size_t> gTypeSlots{0};

std::string TypeName(const Component& component) {
    int status = 0;
    // The demangled text is allocated with malloc and belongs to the caller, hence the free below,
    // which accepts null. If demangling fails, the raw type name is used.
    char* demangled = abi::__cxa_demangle(typeid(component).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeid(component).name();
    std::free(demangled);
    return name;
}

// Lower order first, then earlier attachment: order -10 with sequence 7 runs before order 0 with
// sequence 3. Sequences are unique within an engine, so no two components tie and binary search
// can find an exact entry.
bool EntryBefore(const auto& a, const auto& b) {
    return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
}

// Collects an object and everything below it, parents before children.
void CollectTree(GameObject& object, std::vector<GameObject*>& out) {
    out.push_back(&object);
    for (Transform* child : object.transform().children()) CollectTree(child->gameObject(), out);
}

}  // namespace

// Slots are shared by all engines of the process. Relaxed ordering is enough, since callers need
// only a distinct number and no other data is published with it.
size_t detail::NextTypeSlot() { return gTypeSlots.fetch_add(1, std::memory_order_relaxed); }

void ReportCallbackFailure(Component& component, std::string_view what, const char* message) {
    Debug::LogError(std::string(what) + " of " + TypeName(component) + " on \"" + std::string(component.Name()) +
                    "\" threw: " + message);
}

// An empty data folder gives Prefs an empty path, and FlushPrefs then never writes. The fixed step
// is raised to the minimum, as a step of zero would keep the loop in RunFixedSteps from making
// progress.
Engine::Engine(EngineConfig config)
    : dataFolder_(config.dataFolder),
      prefs_(std::make_unique<Prefs>(config.dataFolder.empty() ? std::filesystem::path()
                                                               : config.dataFolder / "prefs.json")),
      random_(config.seed),
      previous_(gCurrent) {
    time_.fixedDeltaTime = std::max(config.fixedDeltaTime, Time::kMinFixedDeltaTime);
    gCurrent = this;
}

Engine::~Engine() {
    // Every scene hears of the quit before the first one is torn down, so these handlers can still
    // reach objects in other scenes. The index survives a handler that loads a scene and makes the
    // vector grow.
    for (size_t i = 0; i < scenes_.size(); ++i) {
        scenes_[i]->ForEachObject([this](GameObject& object) {
            SendToComponents(object, "OnApplicationQuit", [](Component& c) { c.OnApplicationQuit(); });
        });
    }
    while (!scenes_.empty()) UnloadSceneNow(*scenes_.back());
    ProcessDestroys();
    // Comes after all OnDestroy calls, so that preferences they change are included.
    FlushPrefs();
    operations_.clear();
    statics_.clear();
    // Restored last, so that callbacks during the teardown above still find this engine through
    // Current().
    gCurrent = previous_;
}

Engine* Engine::Current() { return gCurrent; }

// ---- frame -------------------------------------------------------------------------------

void Engine::Step(float unscaledSeconds) {
    // A negative or NaN frame time fails the comparison and counts as 0.
    const float unscaled = unscaledSeconds > 0.0f ? unscaledSeconds : 0.0f;
    ++time_.frameCount;
    time_.unscaledDeltaTime = unscaled;
    time_.unscaledTime += unscaled;
    // The cap applies before the scale: with a maximum of 0.1 and a scale of 2, a hitch of 0.5
    // seconds gives a deltaTime of 0.2. The unscaled values above keep the full 0.5.
    time_.deltaTime = std::min(unscaled, time_.maximumDeltaTime) * time_.timeScale;
    time_.time += time_.deltaTime;

    for (Subsystem* s : subsystems_) s->PollInput();
    // Runs before every pass, so a component queued by now has had its Start when its first
    // FixedUpdate or Update comes.
    RunStarts();
    RunFixedSteps();
    RunPass(updatePass_, &Component::Update);
    routines_.RunFrame();
    AdvanceOperations();
    RunPass(latePass_, &Component::LateUpdate);
    for (Subsystem* s : subsystems_) s->Layout();
    for (Subsystem* s : subsystems_) s->Render();
    routines_.RunEndOfFrame();
    for (Subsystem* s : subsystems_) s->EndFrame();
    // Destruction waits until rendering and end-of-frame routines are done, so an object passed to
    // Destroy during the frame stays valid for the rest of it.
    ProcessDestroys();
    FlushPrefs();
}

void Engine::FlushPrefs() {
    if (!prefs_->IsDirty() || prefs_->File().empty()) return;
    // After a failed write (Save logs why) try again every few seconds, not every frame.
    if (prefsRetryFrame_ != 0 && time_.frameCount < prefsRetryFrame_) return;
    // A write that fails in frame 10 sets 310, the first frame that tries again. Success sets 0,
    // which means no waiting.
    prefsRetryFrame_ = prefs_->Save() ? 0 : time_.frameCount + 300;
}

void Engine::StepSeconds(float seconds, float dt) {
    if (dt <= 0.0f) return;
    // The small bias absorbs rounding in the division: a quotient of 3.00001 gives 3 frames, not
    // 4. A real remainder still adds a frame, so 3.5 gives 4.
    const int frames = int(std::ceil(seconds / dt - 1e-4f));
    for (int i = 0; i < frames; ++i) Step(dt);
}

void Engine::RunFixedSteps() {
    // Clamped again here because time_.fixedDeltaTime can change after construction.
    const float step = std::max(time_.fixedDeltaTime, Time::kMinFixedDeltaTime);
    fixedAccumulator_ += time_.deltaTime;
    const float frameDelta = time_.deltaTime;
    int steps = 0;
    // With a step of 0.02 and 0.05 accumulated, two steps run (if the cap allows) and about 0.01
    // carries over to the next frame.
    while (fixedAccumulator_ >= step) {
        if (steps == Time::kMaxFixedStepsPerFrame) {
            fixedAccumulator_ = 0.0;  // too far behind: drop the rest rather than spiral
            break;
        }
        time_.inFixedStep = true;
        // During a fixed step deltaTime reads as the step length, so FixedUpdate code can use the
        // same field. The frame's own value is put back after each step for the Update pass.
        time_.deltaTime = step;
        time_.fixedTime += step;
        RunPass(fixedPass_, &Component::FixedUpdate);
        for (Subsystem* s : subsystems_) s->StepPhysics(step);
        routines_.RunFixedStep();
        time_.inFixedStep = false;
        time_.deltaTime = frameDelta;
        fixedAccumulator_ -= step;
        ++steps;
    }
}

// Works in rounds: take the queue, sort it, run it, then look at what the Starts have queued.
// After 64 rounds the rest stays in pendingStart_ for the next frame, so components that keep
// creating others cannot hang this one.
void Engine::RunStarts() {
    // Components enabled by a Start get their own Start in the same pass.
    for (int round = 0; round < 64 && !pendingStart_.empty(); ++round) {
        std::vector<Component*> batch;
        for (ObjectId id : pendingStart_) {
            if (auto* c = static_cast<Component*>(ObjectRegistry::Resolve(id))) {
                // Cleared before the checks below, so a component skipped because it is disabled
                // can be queued again by its next EnableComponent.
                c->startQueued_ = false;
                batch.push_back(c);
            }
        }
        pendingStart_.clear();
        std::stable_sort(batch.begin(), batch.end(), [](Component* a, Component* b) {
            return a->executionOrder_ != b->executionOrder_ ? a->executionOrder_ < b->executionOrder_
                                                            : a->sequence_ < b->sequence_;
        });
        // From here on only ids are kept, because one Start may destroy a component later in the
        // batch.
        std::vector<ObjectId> ids;
        ids.reserve(batch.size());
        for (Component* c : batch) ids.push_back(c->id());
        for (ObjectId id : ids) {
            auto* c = static_cast<Component*>(ObjectRegistry::Resolve(id));
            if (!c || c->started_ || c->destroyed_ || !c->isActiveAndEnabled()) continue;
            // Set before the call: if Start switches its own component off and on, EnableComponent
            // then adds it to the passes instead of queuing a second Start.
            c->started_ = true;
            Guarded(*c, "Start", [c] { c->Start(); });
            // The id is resolved first, since Start may have destroyed c. A component that
            // disabled itself in Start stays out of the passes until it is enabled again.
            if (ObjectRegistry::Resolve(id) && c->isActiveAndEnabled()) AddToPasses(*c);
        }
    }
}

// While iterating is set, entries keeps its size and order: removals only null an entry and
// additions wait in added. That makes the index loop valid whatever a callback does to other
// components.
void Engine::RunPass(Pass& pass, void (Component::*callback)()) {
    pass.iterating = true;
    const char* what = callback == &Component::Update        ? "Update"
                       : callback == &Component::FixedUpdate ? "FixedUpdate"
                                                             : "LateUpdate";
    for (size_t i = 0; i < pass.entries.size(); ++i) {
        Component* c = pass.entries[i].component;
        if (!c) continue;
        Guarded(*c, what, [c, callback] { (c->*callback)(); });
    }
    pass.iterating = false;
    if (pass.hasHoles) {
        // Holes go before the additions are merged, so a component removed and added again in the
        // same pass ends up with one entry.
        std::erase_if(pass.entries, [](const PassEntry& e) { return e.component == nullptr; });
        pass.hasHoles = false;
    }
    if (!pass.added.empty()) {
        for (const PassEntry& e : pass.added) {
            auto at = std::upper_bound(pass.entries.begin(), pass.entries.end(), e, EntryBefore<PassEntry, PassEntry>);
            pass.entries.insert(at, e);
        }
        pass.added.clear();
    }
}

void Engine::AddToPasses(Component& c) {
    if (c.inPasses_) return;
    c.inPasses_ = true;
    const PassEntry entry{c.executionOrder_, c.sequence_, &c};
    for (auto [flag, pass] :
         {std::pair{Component::kFixedUpdate, &fixedPass_}, std::pair{Component::kUpdate, &updatePass_},
          std::pair{Component::kLateUpdate, &latePass_}}) {
        if (!(c.callbacks_ & flag)) continue;
        // Only the running pass defers. A started component enabled from another's Update joins
        // the Update list for the next frame, but goes straight into the LateUpdate list and is
        // called there this frame.
        if (pass->iterating) {
            pass->added.push_back(entry);
        } else {
            auto at =
                std::upper_bound(pass->entries.begin(), pass->entries.end(), entry, EntryBefore<PassEntry, PassEntry>);
            pass->entries.insert(at, entry);
        }
    }
}

void Engine::RemoveFromPasses(Component& c) {
    if (!c.inPasses_) return;
    c.inPasses_ = false;
    const PassEntry key{c.executionOrder_, c.sequence_, &c};
    for (auto [flag, pass] :
         {std::pair{Component::kFixedUpdate, &fixedPass_}, std::pair{Component::kUpdate, &updatePass_},
          std::pair{Component::kLateUpdate, &latePass_}}) {
        if (!(c.callbacks_ & flag)) continue;
        // The component may have been added and removed within the same pass, in which case it is
        // still waiting here.
        std::erase_if(pass->added, [&](const PassEntry& e) { return e.component == &c; });
        // Holes keep their order and sequence, so the list stays sorted for this search even in
        // the middle of a pass.
        auto at = std::lower_bound(pass->entries.begin(), pass->entries.end(), key, EntryBefore<PassEntry, PassEntry>);
        if (at == pass->entries.end() || at->component != &c) continue;
        if (pass->iterating) {
            at->component = nullptr;
            pass->hasHoles = true;
        } else {
            pass->entries.erase(at);
        }
    }
}

void Engine::AdvanceOperations() {
    // Completion handlers may start new operations: they join from the next frame.
    const size_t count = operations_.size();
    for (size_t i = 0; i < count; ++i) {
        // The copied pointer keeps the operation alive if Advance calls Track and the vector
        // reallocates.
        std::shared_ptr<AsyncOperation> op = operations_[i];
        if (!op->isDone()) op->Advance();
    }
    std::erase_if(operations_, [](const auto& op) { return op->isDone(); });
}

// Null and finished operations are dropped, so AdvanceOperations can use every entry without a
// null check.
void Engine::Track(std::shared_ptr<AsyncOperation> operation) {
    if (operation && !operation->isDone()) operations_.push_back(std::move(operation));
}

// ---- components --------------------------------------------------------------------------

void Engine::OnComponentAttached(Component& c) {
    c.sequence_ = nextSequence_++;
    ++hierarchyVersion_;
    // While objects are under construction Awake is put off, so that it sees the complete set. On
    // an inactive object nothing happens yet; ActivateTree wakes the component later.
    if (constructionDepth_ > 0) {
        pendingAwake_.push_back(c.id());
    } else if (c.gameObject().activeInHierarchy()) {
        WakeComponent(c);
    }
}

void Engine::WakeComponent(Component& c) {
    if (c.awoken_ || c.destroyed_) return;
    // Set before the call, so that Awake runs once even if the callback leads back here.
    c.awoken_ = true;
    const ObjectId id = c.id();
    Guarded(c, "Awake", [&c] { c.Awake(); });
    if (!ObjectRegistry::Resolve(id)) return;
    // Awake may have disabled the component or its object, so OnEnable depends on the state as it
    // is now.
    if (c.enabled_ && !c.destroyed_ && c.gameObject().activeInHierarchy()) EnableComponent(c);
}

// Sends OnEnable, then either rejoins the passes or queues the first Start. Nothing is queued if
// OnEnable destroyed or disabled the component, and startQueued_ keeps a repeated switch from
// queuing it twice.
void Engine::EnableComponent(Component& c) {
    const ObjectId id = c.id();
    Guarded(c, "OnEnable", [&c] { c.OnEnable(); });
    if (!ObjectRegistry::Resolve(id) || !c.isActiveAndEnabled()) return;
    if (c.started_) {
        AddToPasses(c);
    } else if (!c.startQueued_) {
        c.startQueued_ = true;
        pendingStart_.push_back(id);
    }
}

void Engine::DisableComponent(Component& c) {
    // Removal comes first: if OnDisable enables the component again, the entries made by that call
    // must survive.
    RemoveFromPasses(c);
    Guarded(c, "OnDisable", [&c] { c.OnDisable(); });
}

// Callers must have changed the object's own flag already, because the loop stops as soon as
// activeInHierarchy() differs from active. That check also ends the walk when a callback switches
// the object back. Children that are inactive themselves are skipped with everything below them,
// since their effective state has not changed.
void Engine::ActivateTree(GameObject& object, bool active) {
    if (active) ++hierarchyVersion_;
    const Ref<GameObject> alive(object);
    for (size_t i = 0; i < object.components_.size(); ++i) {
        if (!alive || object.activeInHierarchy() != active) return;
        Component& c = *object.components_[i];
        if (c.destroyed_) continue;
        if (active) {
            if (!c.awoken_) {
                if (constructionDepth_ > 0) {
                    pendingAwake_.push_back(c.id());
                } else {
                    WakeComponent(c);
                }
            } else if (c.enabled_) {
                EnableComponent(c);
            }
        } else {
            if (c.awoken_ && c.enabled_ && !detail::CastComponent<Transform>(&c)) DisableComponent(c);
            // Routines stop for disabled components too, as their owner's object is no longer
            // active.
            routines_.StopAll(c.id());
        }
    }
    if (!alive) return;
    const std::vector<Transform*> children = object.transform().children();
    for (Transform* child : children) {
        const Ref<Transform> childAlive(child);
        if (childAlive && child->gameObject().activeSelf_) ActivateTree(child->gameObject(), active);
    }
}

Engine::ConstructionScope::ConstructionScope(Engine& engine) : engine_(engine) { ++engine_.constructionDepth_; }

Engine::ConstructionScope::~ConstructionScope() {
    // Only the outermost scope flushes. The depth is already 0 by then, so a component attached by
    // an Awake wakes at once instead of being queued.
    if (--engine_.constructionDepth_ == 0) engine_.FlushAwakes();
}

void Engine::FlushAwakes() {
    while (!pendingAwake_.empty()) {
        std::vector<Component*> batch;
        for (ObjectId id : pendingAwake_) {
            if (auto* c = static_cast<Component*>(ObjectRegistry::Resolve(id))) batch.push_back(c);
        }
        pendingAwake_.clear();
        // Sorted by execution order across all objects built together. Each component gets its
        // Awake and OnEnable before the next one gets its Awake.
        std::stable_sort(batch.begin(), batch.end(), [](Component* a, Component* b) {
            return a->executionOrder_ != b->executionOrder_ ? a->executionOrder_ < b->executionOrder_
                                                            : a->sequence_ < b->sequence_;
        });
        std::vector<ObjectId> ids;
        for (Component* c : batch) ids.push_back(c->id());
        for (ObjectId id : ids) {
            auto* c = static_cast<Component*>(ObjectRegistry::Resolve(id));
            // An id can be queued twice, on attachment and on activation, and awoken_ filters the
            // repeat. Inactive ones are dropped here and woken by ActivateTree later.
            if (c && !c->awoken_ && c->gameObject().activeInHierarchy()) WakeComponent(*c);
        }
    }
}

// ---- destruction -------------------------------------------------------------------------

void Engine::Destroy(GameObject* object) {
    // The flag makes repeated calls harmless, and the id may safely outlive the object.
    if (!object || object->destroyQueued_) return;
    object->destroyQueued_ = true;
    pendingDestroy_.push_back(object->id());
}

void Engine::Destroy(Component* component) {
    if (!component || component->destroyQueued_) return;
    if (auto* t = detail::CastComponent<Transform>(component)) {
        Destroy(&t->gameObject());  // a transform cannot leave its object: the object goes
        return;
    }
    component->destroyQueued_ = true;
    pendingDestroy_.push_back(component->id());
}

void Engine::DestroyImmediate(GameObject* object) {
    if (object) DestroyObjectNow(*object);
}

void Engine::DestroyImmediate(Component* component) {
    if (!component) return;
    if (auto* t = detail::CastComponent<Transform>(component)) {
        DestroyObjectNow(t->gameObject());
        return;
    }
    DestroyComponentNow(*component, false);
}

// With objectGoing the caller has already sent OnDisable through ActivateTree, and the component
// stays in its list until the whole object is freed. Otherwise erasing it from the list frees it,
// so c must not be used after this call.
void Engine::DestroyComponentNow(Component& c, bool objectGoing) {
    if (c.destroyed_) return;
    if (!objectGoing && c.awoken_ && c.enabled_ && c.gameObject().activeInHierarchy()) DisableComponent(c);
    RemoveFromPasses(c);
    routines_.StopAll(c.id());
    // Set before OnDestroy, so a nested destroy returns early and StartCoroutine refuses new
    // routines.
    c.destroyed_ = true;
    if (c.awoken_) Guarded(c, "OnDestroy", [&c] { c.OnDestroy(); });
    if (objectGoing) return;
    auto& list = c.gameObject().components_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != list.end()) list.erase(it);
}

// Goes in stages: deactivate the tree, send OnDestroy from parents to children, detach the root,
// then free everything. Memory is released only after the last callback, so an OnDestroy can still
// reach its parent and siblings.
void Engine::DestroyObjectNow(GameObject& object) {
    const Ref<GameObject> alive(object);
    if (object.activeInHierarchy()) {
        // ActivateTree expects the flag to be changed already; without this line it would stop at
        // its first check.
        object.activeSelf_ = false;
        ActivateTree(object, false);
        if (!alive) return;
    }
    std::vector<GameObject*> tree;
    CollectTree(object, tree);
    std::vector<ObjectId> ids;
    for (GameObject* o : tree) ids.push_back(o->id());
    for (ObjectId id : ids) {
        auto* o = static_cast<GameObject*>(ObjectRegistry::Resolve(id));
        if (!o) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) DestroyComponentNow(*o->components_[i], true);
    }
    if (!alive) return;
    tree.clear();
    // Collected afresh, because OnDestroy handlers may have added or freed children and the old
    // pointers can no longer be relied on.
    CollectTree(object, tree);

    Transform& t = object.transform();
    if (t.parent_) {
        std::erase(t.parent_->children_, &t);
        t.parent_ = nullptr;
    } else {
        object.scene().RemoveRoot(object);
    }
    std::vector<std::unique_ptr<GameObject>> doomed;
    doomed.reserve(tree.size());
    // Ownership of the whole tree moves out of the scene first, so no object is freed while others
    // are still being looked up.
    for (GameObject* o : tree) doomed.push_back(o->scene().Release(*o));
    doomed.clear();
}

void Engine::ProcessDestroys() {
    for (int round = 0; round < 64 && !pendingDestroy_.empty(); ++round) {
        std::vector<ObjectId> batch;
        // The swap lets an OnDestroy queue more objects without disturbing this loop; they are
        // handled in the next round, up to 64 rounds per call.
        batch.swap(pendingDestroy_);
        for (ObjectId id : batch) {
            Object* o = ObjectRegistry::Resolve(id);
            // If a parent and its child were both queued, destroying the parent frees the child
            // too, and the child's id then resolves to null.
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                DestroyObjectNow(*go);
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                DestroyComponentNow(*c, false);
            }
        }
    }
}

// ---- scenes ------------------------------------------------------------------------------

void Engine::RegisterScene(std::string name, SceneBuilder builder) { builders_[std::move(name)] = std::move(builder); }

bool Engine::HasSceneBuilder(std::string_view name) const { return builders_.count(std::string(name)) > 0; }

Scene& Engine::CreateScene(std::string name) {
    scenes_.push_back(std::make_unique<Scene>(std::move(name), nextSceneHandle_++));
    Scene& scene = *scenes_.back();
    scene.loaded_ = true;
    // The first scene becomes active by itself; later ones leave the active scene alone.
    if (!active_) active_ = &scene;
    return scene;
}

// The scene under construction wins over the active one. With neither, an "Untitled" scene is
// created, so even this const call can add a scene.
Scene* Engine::BuildTarget() const {
    if (building_) return building_;
    if (active_) return active_;
    return &const_cast<Engine*>(this)->CreateScene("Untitled");
}

// Adds a scene without unloading others; an unknown name answers null.
Scene* Engine::LoadScene(std::string_view name) {
    auto it = builders_.find(std::string(name));
    if (it == builders_.end()) {
        Debug::LogWarning("scene \"" + std::string(name) + "\" is not registered");
        return nullptr;
    }
    Scene& scene = CreateScene(std::string(name));
    scene.loaded_ = false;
    {
        // Awakes run when this scope closes, after building_ is restored and the scene is marked
        // loaded. Inside an outer scope they wait for that one to close.
        ConstructionScope scope(*this);
        Scene* previous = building_;
        building_ = &scene;
        // After a failed build the scene stays, with whatever the builder had made, and is still
        // returned.
        try {
            it->second(scene);
        } catch (const std::exception& e) {
            Debug::LogError("scene \"" + std::string(name) + "\" failed to build: " + e.what());
        }
        building_ = previous;
        scene.loaded_ = true;
    }
    time_.levelLoadTime = time_.time;
    return &scene;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string name) {
    // The name is copied into the operation and looked up only when it runs, so the scene can
    // still be registered after this call.
    auto op = std::make_shared<DeferredOperation>(1, [this, name] { return LoadScene(name) != nullptr; });
    Track(op);
    return op;
}

std::shared_ptr<AsyncOperation> Engine::UnloadSceneAsync(std::string name) {
    auto op = std::make_shared<DeferredOperation>(1, [this, name] {
        Scene* scene = GetSceneByName(name);
        if (!scene || scene == persistent_) return false;
        UnloadSceneNow(*scene);
        return true;
    });
    Track(op);
    return op;
}

void Engine::UnloadScene(std::string_view name) {
    if (Scene* scene = GetSceneByName(name); scene && scene != persistent_) UnloadSceneNow(*scene);
}

// Has no guard for the persistent scene, since the destructor must unload that one as well; the
// public unload calls check for it themselves.
void Engine::UnloadSceneNow(Scene& scene) {
    const int handle = scene.handle();
    // A copy, because each DestroyObjectNow takes its object off the scene's root list.
    const std::vector<GameObject*> roots = scene.rootGameObjects();
    std::vector<ObjectId> ids;
    for (GameObject* root : roots) ids.push_back(root->id());
    for (ObjectId id : ids) {
        if (auto* o = static_cast<GameObject*>(ObjectRegistry::Resolve(id))) DestroyObjectNow(*o);
    }
    // Objects made during teardown callbacks go with the scene too.
    while (!scene.rootGameObjects().empty()) DestroyObjectNow(*scene.rootGameObjects().front());
    // Searched by handle only now, as callbacks may have loaded or unloaded scenes and shifted the
    // positions.
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](const auto& s) { return s->handle() == handle; });
    if (it == scenes_.end()) return;
    Scene* gone = it->get();
    if (persistent_ == gone) persistent_ = nullptr;
    if (building_ == gone) building_ = nullptr;
    // Keeps the scene alive until the function ends, after the pointers to it have been replaced.
    std::unique_ptr<Scene> owned = std::move(*it);
    scenes_.erase(it);
    if (active_ == gone) {
        active_ = nullptr;
        // The oldest remaining scene takes over, but not the persistent one; if no other is left,
        // there is no active scene.
        for (const auto& s : scenes_) {
            if (s.get() != persistent_) {
                active_ = s.get();
                break;
            }
        }
    }
}

// If a scene is loaded twice under one name, the older one is found. The persistent scene can be
// found by name too, hence the checks in the unload calls.
Scene* Engine::GetSceneByName(std::string_view name) const {
    for (const auto& s : scenes_) {
        if (s->name() == name) return s.get();
    }
    return nullptr;
}

bool Engine::SetActiveScene(Scene* scene) {
    if (!scene || !scene->isLoaded()) return false;
    active_ = scene;
    return true;
}

// The persistent scene is not counted: with A, persistent and B loaded, index 1 gives B. A
// negative or too large index gives null.
Scene* Engine::GetSceneAt(int index) const {
    for (const auto& s : scenes_) {
        if (s.get() == persistent_) continue;
        if (index-- == 0) return s.get();
    }
    return nullptr;
}

void Engine::MoveTree(GameObject& object, Scene& to) {
    std::vector<GameObject*> tree;
    CollectTree(object, tree);
    // Moves ownership only; the parent links stay, and the caller must update the root lists of
    // both scenes.
    for (GameObject* o : tree) to.Adopt(o->scene().Release(*o));
}

void Engine::DontDestroyOnLoad(GameObject& object) {
    if (object.transform().parent()) {
        Debug::LogWarning("DontDestroyOnLoad works only on root objects: \"" + object.name + "\"");
        return;
    }
    if (!persistent_) {
        Scene* keepActive = active_;
        persistent_ = &CreateScene("DontDestroyOnLoad");
        active_ = keepActive ? keepActive : active_;
    }
    if (&object.scene() == persistent_) return;
    // Must come before MoveTree, while object.scene() still names the scene whose root list holds
    // the object.
    object.scene().RemoveRoot(object);
    MoveTree(object, *persistent_);
    persistent_->AddRoot(object);
}

// ---- application ------------------------------------------------------------------------

void Engine::SetFocus(bool focused) {
    // By index: a callback may load or unload a scene.
    for (size_t i = 0; i < scenes_.size(); ++i) {
        scenes_[i]->ForEachObject([&](GameObject& o) {
            SendToComponents(o, "OnApplicationFocus", [&](Component& c) { c.OnApplicationFocus(focused); });
        });
    }
}

// Only passes the news on: Step does not look at the flag and keeps time and updates running.
void Engine::SetPaused(bool paused) {
    for (size_t i = 0; i < scenes_.size(); ++i) {
        scenes_[i]->ForEachObject([&](GameObject& o) {
            SendToComponents(o, "OnApplicationPause", [&](Component& c) { c.OnApplicationPause(paused); });
        });
    }
}

// The order of adding is the order of calls within each phase of Step. The list holds plain
// pointers, so a subsystem must be removed before it is deleted.
void Engine::AddSubsystem(Subsystem* subsystem) {
    if (subsystem && std::find(subsystems_.begin(), subsystems_.end(), subsystem) == subsystems_.end()) {
        subsystems_.push_back(subsystem);
        subsystemSlots_.clear();
    }
}

void Engine::RemoveSubsystem(Subsystem* subsystem) {
    std::erase(subsystems_, subsystem);
    subsystemSlots_.clear();
}

}  // namespace engine
