#pragma once
// Object templates ("prefabs"): factories registered by path, such as "Cars/Track/Tractor".
// Instantiating one makes a root object named after the last part of the path, lets the
// factory fill it in, and only then wakes its components, as an editor-made object would be.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/engine/async_operation.h"
#include "platform/engine/game_object.h"

namespace engine {

using TemplateFactory = std::function<void(GameObject& root)>;

// Completes with the made object, or fails when the path is unknown or the parent went away.
class TemplateRequest : public AsyncOperation {
public:
    GameObject* result() const { return result_.Get(); }
    void Advance() override;

private:
    friend class TemplateRegistry;
    class TemplateRegistry* registry_ = nullptr;
    std::string path_;
    Ref<Transform> parent_;
    bool hasParent_ = false;
    uint64_t dueFrame_ = 0;
    Ref<GameObject> result_;
};

class TemplateRegistry {
public:
    void Register(std::string path, TemplateFactory factory);
    bool Has(std::string_view path) const;
    // Null, with a warning, when no template has this path or its factory failed.
    GameObject* Instantiate(std::string_view path, Transform* parent = nullptr);
    // Made `frames` frames later (at least one), as a streamed asset would arrive.
    std::shared_ptr<TemplateRequest> InstantiateAsync(std::string path, Transform* parent = nullptr, int frames = 1);

private:
    std::unordered_map<std::string, TemplateFactory> factories_;
};

}  // namespace engine
