/*
 * Turns colliders into Bullet shapes and ties each to the compound of a body or to a collision
 * object of its own. AddCollider leads to Attach, which looks up the body, builds the shape and
 * takes one of these two paths; Detach undoes whichever was taken. An object held in ColliderData
 * is what tells Detach and PartsOf the two cases apart. ColliderData also owns the shape Bullet
 * points at, so a collider must be detached before its shape is rebuilt or freed.
 */
#include "platform/physics/physics_world.h"

// Shapes and colliders: a collider's Bullet shape built from its description and the object's
// scale; static geometry and triggers as collision objects of their own, a body's parts as
// children of its compound.

#include <algorithm>

#include "platform/engine/log.h"
#include "platform/physics/world_impl.h"

namespace physics {

using engine::Debug;

using namespace detail;

namespace {

glm::vec3 AbsScale(const engine::Transform& t) { return glm::abs(t.lossyScale()); }

}  // namespace

void WorldImpl::BuildShape(Collider& c, bool forBody) {
    ColliderData& d = *c.data_;
    // The triangle mesh shape reads from meshInterface, so it has to go first. Nothing in the
    // world may still point at the old shape by now.
    d.shape.reset();
    d.meshInterface.reset();
    const ShapeDesc desc = c.Describe();
    const glm::vec3 s = AbsScale(c.transform());
    switch (desc.kind) {
        case ShapeKind::Box: {
            const glm::vec3 h = glm::max(desc.halfExtents * s, glm::vec3(1e-4f));
            d.shape = std::make_unique<btBoxShape>(ToBt(h));
            d.volume = 8.0f * h.x * h.y * h.z;
            break;
        }
        case ShapeKind::Sphere: {
            // A sphere cannot become an ellipsoid, so the largest scale wins: radius 0.5 under
            // scale (1, 2, 3) gives 1.5.
            const float r = std::max(desc.radius * std::max({s.x, s.y, s.z}), 1e-4f);
            d.shape = std::make_unique<btSphereShape>(r);
            d.volume = 4.18879f * r * r * r;
            break;
        }
        case ShapeKind::Capsule: {
            const int axis = std::clamp(desc.axis, 0, 2);
            const float along = s[axis];
            const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            const float r = std::max(desc.radius * across, 1e-4f);
            // height counts the round ends, while Bullet wants only the straight part. Height 2
            // and radius 0.5 along y under scale (1, 3, 1) give cyl = 6 - 1 = 5; a capsule shorter
            // than its diameter becomes a sphere.
            const float cyl = std::max(desc.height * along - 2.0f * r, 0.0f);
            if (axis == 0)
                d.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (axis == 2)
                d.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            else
                d.shape = std::make_unique<btCapsuleShape>(r, cyl);
            d.volume = 3.14159f * r * r * cyl + 4.18879f * r * r * r;
            break;
        }
        case ShapeKind::ConvexMesh:
        case ShapeKind::TriangleMesh: {
            const auto& verts = *desc.vertices;
            const auto& idx = *desc.indices;
            if (verts.empty()) {
                d.shape = std::make_unique<btEmptyShape>();
                d.volume = 0.0f;
                break;
            }
            bool convex = desc.kind == ShapeKind::ConvexMesh;
            // Bullet's triangle mesh shape is for geometry that does not move, so a part of a body
            // gets a hull of the same points.
            if (!convex && forBody) {
                Debug::LogWarning("physics: mesh collider on '" + c.gameObject().name +
                                  "' moves with a body; using its convex hull");
                convex = true;
            }
            glm::vec3 lo(1e30f), hi(-1e30f);
            for (const glm::vec3& v : verts) {
                lo = glm::min(lo, v * s);
                hi = glm::max(hi, v * s);
            }
            // volume is that of the bounding box, not of the mesh. The minimum thickness keeps a
            // flat mesh above zero: 10 by 0 by 10 counts as 0.1.
            const glm::vec3 ext = glm::max(hi - lo, glm::vec3(1e-3f));
            d.volume = ext.x * ext.y * ext.z;
            if (convex) {
                auto hull = std::make_unique<btConvexHullShape>();
                for (const glm::vec3& v : verts) hull->addPoint(ToBt(v * s), false);
                hull->recalcLocalAabb();
                hull->setMargin(0.01);
                d.shape = std::move(hull);
            } else {
                // Bullet keeps pointers to these arrays instead of copying them, so they live in
                // ColliderData beside the shape. The scale is baked into the points.
                d.meshVertices.clear();
                d.meshVertices.reserve(verts.size());
                for (const glm::vec3& v : verts) d.meshVertices.push_back(ToBt(v * s));
                d.meshIndices.assign(idx.begin(), idx.end());
                btIndexedMesh mesh;
                mesh.m_numTriangles = int(idx.size() / 3);
                mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(d.meshIndices.data());
                mesh.m_triangleIndexStride = 3 * sizeof(int);
                mesh.m_numVertices = int(d.meshVertices.size());
                mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(d.meshVertices.data());
                mesh.m_vertexStride = sizeof(btVector3);
                mesh.m_vertexType = sizeof(btScalar) == 8 ? PHY_DOUBLE : PHY_FLOAT;
                d.meshInterface = std::make_unique<btTriangleIndexVertexArray>();
                d.meshInterface->addIndexedMesh(mesh, PHY_INTEGER);
                if (mesh.m_numTriangles == 0) {
                    d.shape = std::make_unique<btEmptyShape>();
                } else {
                    d.shape = std::make_unique<btBvhTriangleMeshShape>(d.meshInterface.get(), true);
                }
            }
            break;
        }
    }
    d.shapeDirty = false;
}

// Pose of a collider's shape in world space (object pose and the collider's centre).
btTransform WorldImpl::ColliderWorld(const Collider& c) {
    const engine::Transform& t = c.transform();
    // The centre takes the object's full transform, scale included; the pose carries no scale
    // because BuildShape has put it into the shape.
    const glm::vec3 centre = t.TransformPoint(c.center());
    return ToBt(centre, t.rotation());
}

btTransform WorldImpl::ObjectWorld(const engine::Transform& t) { return ToBt(t.position(), t.rotation()); }

void WorldImpl::ApplyMaterial(btCollisionObject& o, const Collider& c) {
    o.setFriction(c.friction());
    o.setRestitution(c.bounciness());
    o.setRollingFriction(0.0);
}

// Nearest registered body, starting at the collider's own object. An unregistered one is passed
// over and the search goes on upwards.
Rigidbody* WorldImpl::FindBodyFor(Collider& c) {
    for (engine::Transform* t = &c.transform(); t; t = t->parent()) {
        if (auto* body = t->gameObject().GetComponent<Rigidbody>()) {
            if (body->data_ && body->data_->registered) return body;
        }
    }
    return nullptr;
}

void WorldImpl::Attach(Collider& c) {
    ColliderData& d = *c.data_;
    Rigidbody* body = FindBodyFor(c);
    d.attached = body;
    // Solid parts get no object of their own; the body is marked because its compound is now out
    // of date. Triggers stay separate, since within the compound they would collide as solid.
    if (!c.isTrigger() && body) {
        BuildShape(c, true);
        body->data_->shapeDirty = true;
        return;
    }
    BuildShape(c, false);
    d.object = std::make_unique<btCollisionObject>();
    d.object->setCollisionShape(d.shape.get());
    d.tag = ObjectTag{c.isTrigger() ? TagKind::Trigger : TagKind::Static, body, &c};
    d.object->setUserPointer(&d.tag);
    int flags = d.object->getCollisionFlags();
    if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // A trigger on a body moves with it, so it is kinematic and must not fall asleep; other
    // triggers and scenery are static.
    if (c.isTrigger() && body) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        d.object->setActivationState(DISABLE_DEACTIVATION);
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        // Scenery rests, as Bullet's own static bodies do: it is not re-bounded every step (its
        // pose is pushed, with its bounds, when it moves) and touches only awake bodies.
        if (!c.isTrigger()) d.object->setActivationState(ISLAND_SLEEPING);
    }
    d.object->setCollisionFlags(flags);
    ApplyMaterial(*d.object, c);
    d.object->setWorldTransform(ColliderWorld(c));
    d.lastPosition = c.transform().position();
    d.lastRotation = c.transform().rotation();
    d.lastLayer = c.gameObject().layer;
    // Added last: Bullet takes the broadphase bounds from the shape and pose at this moment.
    world->addCollisionObject(d.object.get());
}

void WorldImpl::Detach(Collider& c) {
    ColliderData& d = *c.data_;
    if (d.object) {
        world->removeCollisionObject(d.object.get());
        d.object.reset();
    } else if (d.attached && d.attached->data_) {
        d.attached->data_->shapeDirty = true;
        // The compound still points at the shape: drop it from the children now.
        RebuildBody(*d.attached, &c);
    }
    d.attached = nullptr;
}

// A body's trigger has attached set too, but also an object, which keeps it out of the parts. The
// without argument lets Detach drop a collider that is still attached.
std::vector<Collider*> WorldImpl::PartsOf(Rigidbody& b, const Collider* without) {
    std::vector<Collider*> parts;
    for (Collider* c : colliders) {
        if (c == without || !c->data_ || c->data_->object) continue;
        if (c->data_->attached == &b) parts.push_back(c);
    }
    return parts;
}

void PhysicsWorld::AddCollider(Collider& collider) {
    auto& d = collider.data_;
    if (!d) d = std::make_unique<ColliderData>();
    if (d->registered) return;
    d->registered = true;
    d->shapeDirty = true;
    impl_->colliders.push_back(&collider);
    impl_->Attach(collider);
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    if (!collider.data_ || !collider.data_->registered) return;
    auto& list = impl_->colliders;
    list.erase(std::remove(list.begin(), list.end(), &collider), list.end());
    collider.data_->registered = false;
    // Detach needs the shape alive while taking it out of the world or the compound, so the shape
    // is freed only afterwards.
    impl_->Detach(collider);
    collider.data_->shape.reset();
}

// Rebuilds shape and attachment from scratch, which also finds a new body after a change of
// parent. The collider keeps its place in the colliders list.
void PhysicsWorld::InvalidateCollider(Collider& collider) {
    if (!collider.data_ || !collider.data_->registered) return;
    impl_->Detach(collider);
    collider.data_->shapeDirty = true;
    impl_->Attach(collider);
}

}  // namespace physics
