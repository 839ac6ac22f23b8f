#pragma once
// A scene: the objects one builder made, loaded additively beside the others. The scene owns
// its objects; roots are kept in hierarchy order.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"

namespace engine {

class Scene {
public:
    explicit Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int handle() const { return handle_; }
    bool isLoaded() const { return loaded_; }
    const std::vector<GameObject*>& rootGameObjects() const { return roots_; }
    size_t objectCount() const { return objects_.size(); }

    // A new root object in this scene.
    GameObject& Create(std::string name);

    // Visits every object depth first in hierarchy order.
    void ForEachObject(const std::function<void(GameObject&)>& visit) const;

private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;

    void Adopt(std::unique_ptr<GameObject> object);
    std::unique_ptr<GameObject> Release(GameObject& object);
    void AddRoot(GameObject& object, int index = -1);
    void RemoveRoot(GameObject& object);

    std::string name_;
    int handle_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
};

// Makes the objects of a scene and wires their fields, as an editor would have.
using SceneBuilder = std::function<void(Scene&)>;

}  // namespace engine
