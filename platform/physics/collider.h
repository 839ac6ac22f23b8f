#pragma once
// Colliders give a GameObject a shape in the physics world. A collider below a Rigidbody (on its
// object or a child) becomes part of that body's shape; a collider with no body above it is
// static geometry. A trigger takes no part in the solver and only reports overlaps
// (OnTriggerEnter/Stay/Exit). Disabling the component or its object takes the shape out of the
// world; enabling puts it back.
//
// Shape sizes are in the object's local units and follow the object's scale at the time the
// shape is built; changing a size rebuilds it before the next step or query.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/component.h"

namespace physics {

class Rigidbody;
class PhysicsWorld;
namespace detail {
struct ColliderData;
struct ShapeDesc;
struct WorldImpl;
}  // namespace detail

// An axis-aligned box in world space.
struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};  // half the size
    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    glm::vec3 size() const { return extents * 2.0f; }
    bool Contains(glm::vec3 p) const;
    glm::vec3 ClosestPoint(glm::vec3 p) const;
};

class Collider : public engine::Component {
public:
    Collider();
    ~Collider() override;

    void OnEnable() override;
    void OnDisable() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);

    // Coulomb friction coefficient and restitution (0..1) of this surface; a pair uses the
    // product of frictions and the larger bounce.
    float friction() const { return friction_; }
    void SetFriction(float friction);
    float bounciness() const { return bounciness_; }
    void SetBounciness(float bounce);

    // The shape's centre in the object's local space.
    glm::vec3 center() const { return center_; }
    void SetCenter(glm::vec3 c);

    // The body this collider is part of; null for static geometry or while not in a world.
    Rigidbody* attachedRigidbody() const;
    // World-space bounding box; empty at the object's position while not in a world.
    Bounds bounds() const;
    // The point of this collider nearest to `position` (the position itself when inside).
    // Triangle meshes answer with their bounding box.
    glm::vec3 ClosestPoint(glm::vec3 position) const;
    // Nearest point of the bounding box.
    glm::vec3 ClosestPointOnBounds(glm::vec3 position) const;

protected:
    // Tells the world to rebuild the shape (size or mesh changed).
    void Invalidate();
    virtual detail::ShapeDesc Describe() const = 0;

private:
    friend class PhysicsWorld;
    friend struct detail::WorldImpl;

    bool isTrigger_ = false;
    float friction_ = 0.6f;
    float bounciness_ = 0.0f;
    glm::vec3 center_{0.0f};
    std::unique_ptr<detail::ColliderData> data_;
};

class BoxCollider final : public Collider {
public:
    glm::vec3 size() const { return size_; }
    void SetSize(glm::vec3 size);

protected:
    detail::ShapeDesc Describe() const override;

private:
    glm::vec3 size_{1.0f};
};

class SphereCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float radius);

protected:
    detail::ShapeDesc Describe() const override;

private:
    float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
    // Height counts the two caps; a height below twice the radius is taken as a sphere.
    float radius() const { return radius_; }
    float height() const { return height_; }
    int direction() const { return direction_; }  // 0 x, 1 y, 2 z
    void SetRadius(float radius);
    void SetHeight(float height);
    void SetDirection(int axis);

protected:
    detail::ShapeDesc Describe() const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// A mesh from vertex and index arrays (three indices per triangle). Convex meshes use the hull
// of the vertices; a non-convex mesh is allowed on static geometry only, and a body uses the
// hull instead, with a warning.
class MeshCollider final : public Collider {
public:
    // Indices that point past the vertex array drop the mesh with an error.
    void SetMesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices);
    const std::vector<glm::vec3>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    bool convex() const { return convex_; }
    void SetConvex(bool convex);

protected:
    detail::ShapeDesc Describe() const override;

private:
    std::vector<glm::vec3> vertices_;
    std::vector<uint32_t> indices_;
    bool convex_ = false;
};

}  // namespace physics
