/*
 * Builds game objects with their transform in place, finds them by name, switches them on and off,
 * and takes ownership of added components. Create picks a scene and has it make the object, while
 * Attach fills in a component's bookkeeping before the engine hears of it. An object is active in
 * the hierarchy only while its own flag and those of its ancestors are set.
 */
#include "platform/engine/game_object.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"

namespace engine {

GameObject::GameObject(std::string objectName) : name(std::move(objectName)) {
    components_.reserve(4);  // its transform and the few components most objects carry
    auto transform = std::make_unique<Transform>();
    // The transform does not pass through Attach, so its owner and class are set here and
    // OnComponentAttached is not called for it.
    transform->gameObject_ = this;
    transform->class_ = detail::ComponentClass<Transform>();
    transform->awoken_ = true;
    transform->started_ = true;
    transform_ = transform.get();
    components_.push_back(std::move(transform));
}

GameObject::~GameObject() {
    // Components go in reverse order of addition; the transform, added first, goes last.
    while (!components_.empty()) components_.pop_back();
}

GameObject& GameObject::Create(std::string name, Transform* parent) {
    Engine* engine = Engine::Current();
    Scene* scene = parent ? &parent->gameObject().scene() : engine ? engine->BuildTarget() : nullptr;
    if (!scene) {
        // No engine at all only happens in careless tests; an engine makes its first scene itself.
        Debug::LogError("GameObject::Create without an engine");
        std::abort();
    }
    GameObject& object = scene->Create(std::move(name));
    if (parent) object.transform().SetParent(parent, false);
    return object;
}

GameObject* GameObject::Find(std::string_view name) {
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    GameObject* found = nullptr;
    engine->ForEachScene([&](Scene& scene) {
        scene.ForEachObject([&](GameObject& object) {
            // The walk goes on after a match, so the !found test is what keeps the first hit.
            if (!found && object.name == name && object.activeInHierarchy()) found = &object;
        });
    });
    return found;
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->parent()) {
        if (!t->gameObject().activeSelf_) return false;
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Under an inactive parent both readings are false, so only the flag changes and the engine is
    // not called.
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    const bool now = activeInHierarchy();
    if (was != now) {
        if (Engine* engine = Engine::Current()) engine->ActivateTree(*this, now);
    }
}

Component& GameObject::Attach(std::unique_ptr<Component> component, uint32_t componentClass, int executionOrder,
                              uint8_t callbacks) {
    // This reference outlives the move below, which hands over the pointer and leaves the
    // component where it is.
    Component& c = *component;
    c.gameObject_ = this;
    c.class_ = componentClass;
    c.executionOrder_ = executionOrder;
    c.callbacks_ = callbacks;
    components_.push_back(std::move(component));
    if (Engine* engine = Engine::Current()) engine->OnComponentAttached(c);
    return c;
}

}  // namespace engine
