/*
 * Holds an object's place in the hierarchy and converts between local and world space. The local
 * position, rotation and scale are the stored truth; the world values are a cache, marked stale
 * down the tree by each change and worked out again up the parent chain when next read. World
 * setters convert into the parent's space and end in the local setters, so the marking happens in
 * one place. Reparenting also keeps the scene's root list in step, since an object is either in
 * its parent's child list or among the roots.
 */
#include "platform/engine/transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/scene.h"

namespace engine {
namespace {

constexpr float kDegToRad = Mathf::kDeg2Rad;

}  // namespace

// Keeps the rule that below a stale transform all are stale, which is what allows the early
// return. UpdateWorld upholds it from the other side by refreshing the parent before it clears its
// own flag.
void Transform::MarkDirty() {
    hasChanged = true;
    if (worldDirty_) return;  // children are dirty already
    worldDirty_ = true;
    for (Transform* child : children_) child->MarkDirty();
}

// Scale is applied first, then rotation, then the parent's position: under an unrotated parent at
// x = 10 with scale 2, a local x of 1 lands at 12. Scales multiply axis by axis, so the skew of a
// rotated child under an unevenly scaled parent is not represented. Being const does not make it
// read-only: it writes the cache.
void Transform::UpdateWorld() const {
    if (!worldDirty_) return;
    if (parent_) {
        parent_->UpdateWorld();
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        worldScale_ = parent_->worldScale_ * localScale_;
        worldPosition_ = parent_->worldPosition_ + parent_->worldRotation_ * (parent_->worldScale_ * localPosition_);
    } else {
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
        worldPosition_ = localPosition_;
    }
    worldDirty_ = false;
}

void Transform::SetLocalPosition(glm::vec3 p) {
    localPosition_ = p;
    // Clearing the flag gets MarkDirty past its early return, so the direct children are told of
    // the change through hasChanged even if this transform was stale already.
    worldDirty_ = false;
    MarkDirty();
}
void Transform::SetLocalRotation(glm::quat q) {
    // Normalized on every write, so rounding errors do not build up when small turns are
    // multiplied on frame after frame.
    localRotation_ = glm::normalize(q);
    worldDirty_ = false;
    MarkDirty();
}
void Transform::SetLocalScale(glm::vec3 s) {
    localScale_ = s;
    worldDirty_ = false;
    MarkDirty();
}
glm::vec3 Transform::localEulerAngles() const { return Quat::EulerAngles(localRotation_); }
void Transform::SetLocalEulerAngles(glm::vec3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }

glm::vec3 Transform::position() const {
    UpdateWorld();
    return worldPosition_;
}
glm::quat Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}
glm::vec3 Transform::lossyScale() const {
    UpdateWorld();
    return worldScale_;
}

void Transform::SetPosition(glm::vec3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }
// The parent's rotation is undone first, so that parent * local gives back q.
void Transform::SetRotation(glm::quat q) { SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q); }
void Transform::SetPositionAndRotation(glm::vec3 p, glm::quat q) {
    // The order is free: the position is converted through the parent alone and does not depend on
    // this rotation.
    SetPosition(p);
    SetRotation(q);
}
glm::vec3 Transform::eulerAngles() const { return Quat::EulerAngles(rotation()); }
void Transform::SetEulerAngles(glm::vec3 degrees) { SetRotation(Quat::Euler(degrees)); }

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }

glm::vec3 Transform::TransformPoint(glm::vec3 local) const {
    UpdateWorld();
    return worldPosition_ + worldRotation_ * (worldScale_ * local);
}

// Undoes TransformPoint's steps in reverse order: with position x = 10, scale 2 and no rotation, a
// world x of 14 gives 4, then 2. An axis with scale 0 has no inverse and yields 0 instead of
// infinity or NaN, which SetPosition then stores under such a parent.
glm::vec3 Transform::InverseTransformPoint(glm::vec3 world) const {
    UpdateWorld();
    const glm::vec3 unrotated = glm::inverse(worldRotation_) * (world - worldPosition_);
    auto safe = [](float v, float s) { return s != 0.0f ? v / s : 0.0f; };
    return {safe(unrotated.x, worldScale_.x), safe(unrotated.y, worldScale_.y), safe(unrotated.z, worldScale_.z)};
}

glm::vec3 Transform::TransformDirection(glm::vec3 local) const { return rotation() * local; }
glm::vec3 Transform::InverseTransformDirection(glm::vec3 world) const { return glm::inverse(rotation()) * world; }
glm::vec3 Transform::TransformVector(glm::vec3 local) const {
    UpdateWorld();
    return worldRotation_ * (worldScale_ * local);
}
glm::vec3 Transform::InverseTransformVector(glm::vec3 world) const {
    UpdateWorld();
    const glm::vec3 unrotated = glm::inverse(worldRotation_) * world;
    auto safe = [](float v, float s) { return s != 0.0f ? v / s : 0.0f; };
    return {safe(unrotated.x, worldScale_.x), safe(unrotated.y, worldScale_.y), safe(unrotated.z, worldScale_.z)};
}

glm::mat4 Transform::localToWorldMatrix() const {
    UpdateWorld();
    return glm::translate(glm::mat4(1.0f), worldPosition_) * glm::mat4_cast(worldRotation_) *
           glm::scale(glm::mat4(1.0f), worldScale_);
}
glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

void Transform::Translate(glm::vec3 offset, Space space) {
    // A Self offset is rotated but not scaled, so moving by 1 covers one world unit whatever the
    // scale.
    SetPosition(position() + (space == Space::Self ? TransformDirection(offset) : offset));
}

void Transform::Rotate(glm::vec3 eulerDegrees, Space space) {
    const glm::quat turn = Quat::Euler(eulerDegrees);
    if (space == Space::Self) {
        // Multiplied on the right, the turn is about the object's own axes; on the left of the
        // world rotation, as below, it is about the world's axes.
        SetLocalRotation(localRotation_ * turn);
    } else {
        SetRotation(turn * rotation());
    }
}

void Transform::RotateAround(glm::vec3 point, glm::vec3 axis, float degrees) {
    // A zero axis cannot be normalized and would fill the rotation with NaN.
    if (glm::length(axis) == 0.0f) return;
    const glm::quat turn = glm::angleAxis(degrees * kDegToRad, glm::normalize(axis));
    // Swings the offset from the point, then turns the object equally, so it keeps the same side
    // to the point: 180 degrees about y around the origin takes (3, 0, 0) to (-3, 0, 0).
    SetPosition(point + turn * (position() - point));
    SetRotation(turn * rotation());
}

void Transform::LookAt(glm::vec3 worldTarget, glm::vec3 worldUp) {
    const glm::vec3 f = worldTarget - position();
    // A target practically at this position gives no direction, so the rotation stays as it is.
    if (glm::length(f) < 1e-6f) return;
    SetRotation(Quat::LookRotation(f, worldUp));
}

std::vector<Transform*>& Transform::SiblingList() const {
    // Roots live in the scene's root list, which holds GameObjects: callers handle that case.
    return parent_->children_;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    for (Transform* p = newParent; p; p = p->parent_) {
        // The walk starts at newParent itself, so this also refuses making a transform its own
        // parent.
        if (p == this) return;  // would make a cycle
    }
    // Taken before any link changes, because afterwards the same calls would answer for the new
    // parent.
    const glm::vec3 worldPos = position();
    const glm::quat worldRot = rotation();
    const glm::vec3 worldScale = lossyScale();

    GameObject& self = gameObject();
    Engine* engine = Engine::Current();
    if (engine) ++engine->hierarchyVersion_;
    if (parent_) {
        std::erase(parent_->children_, this);
    } else {
        self.scene().RemoveRoot(self);
    }
    Scene& from = self.scene();
    // A transform detached to the root level stays in the scene it is in; only a new parent can
    // take it to another.
    Scene* to = newParent ? &newParent->gameObject().scene() : &from;
    if (to != &from) {
        if (engine) engine->MoveTree(self, *to);
    }
    parent_ = newParent;
    if (newParent) {
        newParent->children_.push_back(this);
    } else {
        to->AddRoot(self);
    }

    // Otherwise the local values are kept and the object jumps to where they put it under the new
    // parent.
    if (worldPositionStays) {
        if (newParent) {
            newParent->UpdateWorld();
            const glm::vec3 ps = newParent->worldScale_;
            auto safe = [](float v, float s) { return s != 0.0f ? v / s : 0.0f; };
            localRotation_ = glm::normalize(glm::inverse(newParent->worldRotation_) * worldRot);
            // A world scale of 4 under a parent scaled 2 becomes a local 2; an axis the parent
            // scales by 0 becomes 0.
            localScale_ = {safe(worldScale.x, ps.x), safe(worldScale.y, ps.y), safe(worldScale.z, ps.z)};
            localPosition_ = newParent->InverseTransformPoint(worldPos);
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
    }
    worldDirty_ = false;
    MarkDirty();
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == &other) return true;
    }
    return false;
}

Transform* Transform::GetChild(int index) const {
    return index >= 0 && index < int(children_.size()) ? children_[size_t(index)] : nullptr;
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
        return int(it - parent_->children_.begin());
    }
    const auto& roots = gameObject().scene().rootGameObjects();
    auto it = std::find(roots.begin(), roots.end(), &gameObject());
    return int(it - roots.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (parent_) {
        auto& list = SiblingList();
        std::erase(list, this);
        // Clamped after the removal, against the siblings that are left: of three, index 9 becomes
        // 2, which is the end. The index thus means the final position, not one counted with the
        // old entry still in the list.
        index = std::clamp(index, 0, int(list.size()));
        list.insert(list.begin() + index, this);
        return;
    }
    Scene& scene = gameObject().scene();
    scene.RemoveRoot(gameObject());
    index = std::clamp(index, 0, int(scene.rootGameObjects().size()));
    scene.AddRoot(gameObject(), index);
}

// Relies on the clamp in SetSiblingIndex to bring the huge index down to the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// Goes down one level for each part, looking only at direct children and taking the first with
// that name. It never goes back: if two children are called "a" and only the second has a "b",
// "a/b" finds nothing. An empty path gives this transform, and a trailing slash changes nothing,
// as the rest after it is empty.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* child : current->children_) {
            if (child->gameObject().name == part) {
                next = child;
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(current);
}

}  // namespace engine
