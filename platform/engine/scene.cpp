/*
 * Keeps a scene's objects in two lists: an owning one in no fixed order, where each object
 * remembers its slot, and a plain list of roots in hierarchy order. Adopt and Release touch only
 * the first, AddRoot and RemoveRoot only the second, so a new root has to go through both.
 */
#include "platform/engine/scene.h"

#include <algorithm>

namespace engine {
namespace {

void VisitTree(GameObject& object, const std::function<void(GameObject&)>& visit) {
    visit(object);
    // Copy: a visitor may reparent or create objects.
    const std::vector<Transform*> children = object.transform().children();
    for (Transform* child : children) VisitTree(child->gameObject(), visit);
}

}  // namespace

Scene::~Scene() = default;

GameObject& Scene::Create(std::string name) {
    auto object = std::make_unique<GameObject>(std::move(name));
    GameObject& ref = *object;
    Adopt(std::move(object));
    AddRoot(ref);
    return ref;
}

void Scene::ForEachObject(const std::function<void(GameObject&)>& visit) const {
    const std::vector<GameObject*> roots = roots_;
    for (GameObject* root : roots) VisitTree(*root, visit);
}

void Scene::Adopt(std::unique_ptr<GameObject> object) {
    object->scene_ = this;
    object->sceneSlot_ = objects_.size();
    objects_.push_back(std::move(object));
}

std::unique_ptr<GameObject> Scene::Release(GameObject& object) {
    const size_t slot = object.sceneSlot_;
    std::unique_ptr<GameObject> owned = std::move(objects_[slot]);
    // The last object fills the gap, so nothing is shifted: releasing slot 1 of 4 moves slot 3
    // into 1 and corrects its number. Releasing the last slot skips this, as its pointer has just
    // been moved out.
    if (slot + 1 != objects_.size()) {
        objects_[slot] = std::move(objects_.back());
        objects_[slot]->sceneSlot_ = slot;
    }
    objects_.pop_back();
    object.scene_ = nullptr;
    return owned;
}

void Scene::AddRoot(GameObject& object, int index) {
    if (index < 0 || index > int(roots_.size())) {
        roots_.push_back(&object);
    } else {
        roots_.insert(roots_.begin() + index, &object);
    }
}

void Scene::RemoveRoot(GameObject& object) { std::erase(roots_, &object); }

}  // namespace engine
