/*
 * Keeps the surface and shape settings of colliders and answers geometric questions about them. A
 * setter stores its value, in several cases after clamping it, and calls Invalidate, which asks
 * the current world for a rebuild and does nothing for a collider that is not registered. Each
 * concrete collider turns its settings into a ShapeDesc through Describe. ClosestPoint works from
 * that description, while bounds measures the built Bullet shape and so needs a registered
 * collider.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/physics/bullet_data.h"
#include "platform/physics/physics_world.h"

namespace physics {

using engine::Debug;

using namespace detail;

// Faces count as inside, so a box with zero extents still contains its own centre.
bool Bounds::Contains(glm::vec3 p) const {
    const glm::vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

glm::vec3 Bounds::ClosestPoint(glm::vec3 p) const { return glm::clamp(p, min(), max()); }

Collider::Collider() = default;
Collider::~Collider() {
    // A collider that was taken out earlier, or whose data the world cleared when it was
    // destroyed, has nothing to remove.
    if (data_ && data_->registered) {
        if (auto* w = PhysicsWorld::Current()) w->RemoveCollider(*this);
    }
}

void Collider::OnEnable() {
    if (auto* w = PhysicsWorld::Current()) w->AddCollider(*this);
}

void Collider::OnDisable() {
    if (auto* w = PhysicsWorld::Current()) w->RemoveCollider(*this);
}

void Collider::Invalidate() {
    if (!data_ || !data_->registered) return;
    if (auto* w = PhysicsWorld::Current()) w->InvalidateCollider(*this);
}

void Collider::SetIsTrigger(bool trigger) {
    // Setting the same value again must not cost a rebuild.
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    Invalidate();
}

void Collider::SetFriction(float friction) {
    friction_ = std::max(friction, 0.0f);
    Invalidate();
}

void Collider::SetBounciness(float bounce) {
    bounciness_ = std::clamp(bounce, 0.0f, 1.0f);
    Invalidate();
}

void Collider::SetCenter(glm::vec3 c) {
    center_ = c;
    Invalidate();
}

Rigidbody* Collider::attachedRigidbody() const { return data_ && data_->registered ? data_->attached : nullptr; }

Bounds Collider::bounds() const {
    Bounds b;
    b.center = transform().position();
    if (!data_ || !data_->registered || !data_->shape) return b;
    btVector3 lo, hi;
    const engine::Transform& t = transform();
    // The shape is placed at the transform's present pose, not the one last given to Bullet, so a
    // move made by hand shows here before the next step.
    data_->shape->getAabb(ToBt(t.TransformPoint(center_), t.rotation()), lo, hi);
    b.center = ToGlm((lo + hi) * 0.5);
    b.extents = ToGlm((hi - lo) * 0.5);
    return b;
}

glm::vec3 Collider::ClosestPointOnBounds(glm::vec3 position) const { return bounds().ClosestPoint(position); }

glm::vec3 Collider::ClosestPoint(glm::vec3 position) const {
    const engine::Transform& t = transform();
    // The work is done in a frame that sits at the shape's centre and turns with the object but is
    // not scaled. Scale goes into the sizes instead, so lengths here are world lengths, and its
    // absolute value keeps a mirrored object's sizes positive.
    const ShapeDesc d = Describe();
    const glm::vec3 s = glm::abs(t.lossyScale());
    const glm::quat q = t.rotation();
    const glm::vec3 origin = t.TransformPoint(center_);
    const glm::vec3 local = glm::inverse(q) * (position - origin);
    switch (d.kind) {
        case ShapeKind::Box: {
            const glm::vec3 h = d.halfExtents * s;
            return origin + q * glm::clamp(local, -h, h);
        }
        case ShapeKind::Sphere: {
            // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 at
            // scale (1, 2, 1) gives r = 1.
            const float r = d.radius * std::max({s.x, s.y, s.z});
            const float len = glm::length(local);
            // This return also keeps the division below away from zero, because r is not negative.
            if (len <= r) return position;
            return origin + q * (local * (r / len));
        }
        case ShapeKind::Capsule: {
            const int axis = std::clamp(d.axis, 0, 2);
            const float r = d.radius * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            // Half the length of the core segment, once a cap is taken off each end. At unit
            // scale, height 2 and radius 0.5 give 0.5; height 0.8 gives 0.4 - 0.5, which is raised
            // to 0 and leaves a sphere.
            const float half = std::max(d.height * s[axis] * 0.5f - r, 0.0f);
            glm::vec3 core(0.0f);
            core[axis] = std::clamp(local[axis], -half, half);
            const glm::vec3 off = local - core;
            const float len = glm::length(off);
            if (len <= r) return position;
            return origin + q * (core + off * (r / len));
        }
        case ShapeKind::ConvexMesh:
        case ShapeKind::TriangleMesh: break;
    }
    const Bounds b = bounds();
    return b.Contains(position) ? position : b.ClosestPoint(position);
}

void BoxCollider::SetSize(glm::vec3 size) {
    size_ = glm::max(size, glm::vec3(0.0f));
    Invalidate();
}

ShapeDesc BoxCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeKind::Box;
    d.halfExtents = size_ * 0.5f;
    return d;
}

void SphereCollider::SetRadius(float radius) {
    radius_ = std::max(radius, 0.0f);
    Invalidate();
}

ShapeDesc SphereCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeKind::Sphere;
    d.radius = radius_;
    return d;
}

void CapsuleCollider::SetRadius(float radius) {
    radius_ = std::max(radius, 0.0f);
    Invalidate();
}

void CapsuleCollider::SetHeight(float height) {
    height_ = std::max(height, 0.0f);
    Invalidate();
}

void CapsuleCollider::SetDirection(int axis) {
    // A bad axis is refused rather than clamped, so the previous direction stays.
    if (axis < 0 || axis > 2) {
        Debug::LogWarning("physics: capsule direction " + std::to_string(axis) + " is not 0, 1 or 2");
        return;
    }
    direction_ = axis;
    Invalidate();
}

ShapeDesc CapsuleCollider::Describe() const {
    ShapeDesc d;
    d.kind = ShapeKind::Capsule;
    d.radius = radius_;
    d.height = height_;
    d.axis = direction_;
    return d;
}

void MeshCollider::SetMesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices) {
    // After these checks the stored indices are whole triangles inside the vertex array, or the
    // mesh is empty. An empty index array passes both checks and the vertices are kept.
    if (indices.size() % 3 != 0) {
        Debug::LogError("physics: mesh for '" + gameObject().name + "' has " + std::to_string(indices.size()) +
                        " indices, not whole triangles; mesh dropped");
        vertices.clear();
        indices.clear();
    }
    for (uint32_t i : indices) {
        if (i >= vertices.size()) {
            Debug::LogError("physics: mesh for '" + gameObject().name + "' indexes vertex " + std::to_string(i) +
                            " of " + std::to_string(vertices.size()) + "; mesh dropped");
            vertices.clear();
            indices.clear();
            // The loop must end here, since clearing indices has made its iterators invalid.
            break;
        }
    }
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    Invalidate();
}

void MeshCollider::SetConvex(bool convex) {
    convex_ = convex;
    Invalidate();
}

ShapeDesc MeshCollider::Describe() const {
    ShapeDesc d;
    d.kind = convex_ ? ShapeKind::ConvexMesh : ShapeKind::TriangleMesh;
    // The description points at this collider's own arrays and copies nothing, so it must not be
    // kept beyond the collider's life.
    d.vertices = &vertices_;
    d.indices = &indices_;
    return d;
}

}  // namespace physics
