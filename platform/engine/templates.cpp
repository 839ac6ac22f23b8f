/*
 * Builds objects from factories stored by path, at once or some frames later. The delayed way only
 * fills in a request, which on its due frame goes through the same Instantiate and so shares its
 * warnings and its handling of a failed factory. A request keeps a plain pointer to its registry,
 * which must outlive it.
 */
#include "platform/engine/templates.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace engine {

void TemplateRegistry::Register(std::string path, TemplateFactory factory) {
    factories_[std::move(path)] = std::move(factory);
}

bool TemplateRegistry::Has(std::string_view path) const { return factories_.count(std::string(path)) > 0; }

GameObject* TemplateRegistry::Instantiate(std::string_view path, Transform* parent) {
    auto it = factories_.find(std::string(path));
    Engine* engine = Engine::Current();
    if (it == factories_.end() || !engine) {
        Debug::LogWarning("template \"" + std::string(path) + "\" is not registered");
        return nullptr;
    }
    const size_t slash = path.rfind('/');
    const std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    Ref<GameObject> made;
    {
        Engine::ConstructionScope scope(*engine);
        GameObject& root = GameObject::Create(name, parent);
        made = Ref<GameObject>(root);
        try {
            it->second(root);
        } catch (const std::exception& e) {
            Debug::LogError("template \"" + std::string(path) + "\" failed: " + e.what());
            // Still inside the construction scope, so the half-filled object is gone before its
            // components would wake.
            engine->DestroyImmediate(&root);
            made = nullptr;
        }
    }
    // Asked through the Ref after the scope has closed, so an object destroyed by then comes back
    // as null.
    return made.Get();
}

std::shared_ptr<TemplateRequest> TemplateRegistry::InstantiateAsync(std::string path, Transform* parent, int frames) {
    auto request = std::make_shared<TemplateRequest>();
    request->registry_ = this;
    request->path_ = std::move(path);
    request->parent_ = parent;
    request->hasParent_ = parent != nullptr;
    // Asked in frame 100, 0 and 1 both give frame 101, and 3 gives 103.
    request->dueFrame_ = Time::frameCount() + uint64_t(frames < 1 ? 1 : frames);
    if (Engine* engine = Engine::Current()) engine->Track(request);
    return request;
}

void TemplateRequest::Advance() {
    if (isDone()) return;
    if (Time::frameCount() < dueFrame_) {
        SetProgress(0.5f);
        return;
    }
    // hasParent_ tells a destroyed parent from none given; without it the object would turn up as
    // a root.
    if (hasParent_ && !parent_) {
        Debug::LogWarning("template \"" + path_ + "\" not made: its parent was destroyed");
        Complete(false);
        return;
    }
    GameObject* object = registry_->Instantiate(path_, parent_.Get());
    result_ = object;
    Complete(object != nullptr);
}

}  // namespace engine
