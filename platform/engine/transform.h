#pragma once
// Position, rotation and scale of a GameObject, and its place in the hierarchy. World values are
// cached and recomputed only after this transform or one of its parents changed.

#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/engine/component.h"

namespace engine {

enum class Space { World, Self };

class Transform final : public Component {
public:
    Transform() = default;

    glm::vec3 localPosition() const { return localPosition_; }
    glm::quat localRotation() const { return localRotation_; }
    glm::vec3 localScale() const { return localScale_; }
    void SetLocalPosition(glm::vec3 p);
    void SetLocalRotation(glm::quat q);
    void SetLocalScale(glm::vec3 s);
    // Degrees, turning about z, then x, then y.
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(glm::vec3 degrees);

    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    void SetPosition(glm::vec3 p);
    void SetRotation(glm::quat q);
    void SetPositionAndRotation(glm::vec3 p, glm::quat q);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(glm::vec3 degrees);

    glm::vec3 forward() const;  // world +z of this transform
    glm::vec3 right() const;
    glm::vec3 up() const;

    glm::vec3 TransformPoint(glm::vec3 local) const;
    glm::vec3 InverseTransformPoint(glm::vec3 world) const;
    glm::vec3 TransformDirection(glm::vec3 local) const;  // rotation only
    glm::vec3 InverseTransformDirection(glm::vec3 world) const;
    glm::vec3 TransformVector(glm::vec3 local) const;  // rotation and scale
    glm::vec3 InverseTransformVector(glm::vec3 world) const;
    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;

    void Translate(glm::vec3 offset, Space space = Space::Self);
    void Rotate(glm::vec3 eulerDegrees, Space space = Space::Self);
    void RotateAround(glm::vec3 point, glm::vec3 axis, float degrees);
    void LookAt(glm::vec3 worldTarget, glm::vec3 worldUp = {0, 1, 0});

    Transform* parent() const { return parent_; }
    // Moves this transform under `parent` (null: a root of its scene). With `worldPositionStays`
    // the world pose is kept, otherwise the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform& root();
    bool IsChildOf(const Transform& other) const;

    int childCount() const { return int(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // A child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;

    // Set on every change; the game clears it when it has reacted.
    bool hasChanged = true;

private:
    friend class GameObject;
    friend class Engine;

    void MarkDirty();
    void UpdateWorld() const;
    std::vector<Transform*>& SiblingList() const;

    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;

    mutable bool worldDirty_ = true;
    mutable glm::vec3 worldPosition_{0.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 worldScale_{1.0f};
};

}  // namespace engine
