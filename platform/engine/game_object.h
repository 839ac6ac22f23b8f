#pragma once
// A named object in a scene: a transform, a list of components, a tag, a layer and an active
// flag. The scene owns it; keep a Ref<GameObject> to refer to it past the current call.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/transform.h"

namespace engine {

class Scene;

class GameObject final : public Object {
public:
    explicit GameObject(std::string name);
    ~GameObject() override;

    // Creates an object under `parent` (in the parent's scene), or as a root of the scene being
    // built or else of the active scene.
    static GameObject& Create(std::string name, Transform* parent = nullptr);
    // First active object with this name in the loaded scenes, or null.
    static GameObject* Find(std::string_view name);

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    std::string_view Name() const override { return name; }
    bool CompareTag(std::string_view other) const { return tag == other; }

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }
    Scene& scene() const { return *scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    template <class T, class... Args>
    T& AddComponent(Args&&... args);

    template <class T>
    T* GetComponent() const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const;
    // Depth first from this object; inactive objects are skipped unless asked for.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Engine;
    friend class Scene;
    friend class Transform;

    Component& Attach(std::unique_ptr<Component> component, uint32_t componentClass, int executionOrder,
                      uint8_t callbacks);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;
    // The same below an object known to be active (or with inactive ones included): a child
    // is then active when it is active itself, with no walk up its parents.
    template <class T>
    void CollectBelow(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    size_t sceneSlot_ = 0;
    bool activeSelf_ = true;
    bool destroyQueued_ = false;
    std::vector<std::unique_ptr<Component>> components_;
};

namespace detail {

template <class T, class = void>
struct ExecutionOrderOf {
    static constexpr int value = 0;
};
template <class T>
struct ExecutionOrderOf<T, std::void_t<decltype(T::kExecutionOrder)>> {
    static constexpr int value = T::kExecutionOrder;
};

// &T::Update names the class that declares Update: Component itself unless T overrides it.
template <class T>
constexpr uint8_t CallbacksOf() {
    uint8_t flags = 0;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) flags |= 1;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) flags |= 2;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) flags |= 4;
    return flags;
}

}  // namespace detail

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent takes a Component");
    static_assert(!std::is_same_v<T, Transform>, "every GameObject has its Transform already");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component), detail::ComponentClass<T>(), detail::ExecutionOrderOf<T>::value,
           detail::CallbacksOf<T>());
    return ref;
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_) {
        if (auto* t = detail::CastComponent<T>(c.get()); t && !c->destroyed_) return t;
    }
    return nullptr;
}

template <class T>
void GameObject::GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_) {
        if (auto* t = detail::CastComponent<T>(c.get()); t && !c->destroyed_) out.push_back(t);
    }
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy()) return;
    CollectBelow(out, includeInactive, firstOnly);
}

template <class T>
void GameObject::CollectBelow(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    for (const auto& c : components_) {
        if (auto* t = detail::CastComponent<T>(c.get()); t && !c->destroyed_) {
            out.push_back(t);
            if (firstOnly) return;
        }
    }
    for (Transform* child : transform_->children()) {
        const GameObject& below = child->gameObject();
        if (!includeInactive && !below.activeSelf_) continue;
        below.CollectBelow(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> found;
    CollectInChildren(found, includeInactive, true);
    return found.empty() ? nullptr : found.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    CollectInChildren(found, includeInactive, false);
    return found;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent()) {
        if (T* found = t->gameObject().GetComponent<T>()) return found;
    }
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}

}  // namespace engine
