/*
 * Answers ray casts, sphere casts and sphere overlaps against the Bullet world in terms of
 * colliders. Each query turns down unusable input, calls Flush unless a step is running, and
 * filters candidates through Admit inside a Bullet callback. Rays run their exact tests during
 * that filtering, and Resolve must follow to choose between the exact hit and Bullet's. A sphere
 * cast begins with an overlap test and sweeps only when that finds nothing. ColliderOf turns an
 * object's tag and the index kept by the callback into the collider.
 */
#include "platform/physics/physics_world.h"

// Queries: ray tests (exact on boxes, spheres and capsules), sphere casts and sphere overlaps,
// filtered by layer mask and trigger rule.

#include <algorithm>
#include <cmath>

#include "platform/physics/world_impl.h"

namespace physics {

using namespace detail;

namespace {

// Keeps the end point finite. With an infinite distance, direction (0, 0, 1) would give 0 times
// infinity, which is NaN, in x and y.
constexpr float kMaxRayLength = 1.0e5f;

// Objects without a tag are never reported. A trigger riding on a body carries that body in its
// tag, so ignoring the body skips its triggers too.
bool Admit(const ObjectTag* t, LayerMask mask, bool hitTriggers, const Rigidbody* ignore) {
    if (!t) return false;
    if (IsTrigger(*t) && !hitTriggers) return false;
    if (ignore && t->body == ignore) return false;
    return mask.Contains(LayerOfTag(*t));
}

// Exact ray hits on boxes, spheres and capsules. Bullet casts rays at convex shapes with an
// iterative method whose error grows with the shape's size (centimetres on a long ground box),
// which a suspension ray cannot live with. Meshes and hulls still go to Bullet.
struct PrimitiveHit {
    btScalar fraction = 2;
    btVector3 normal;
};

// Slab test in the box's own space, with h as half extents: the box is hit when the latest entry
// into a pair of faces comes before the earliest exit. With h = (1, 1, 1), from (-3, 0, 0) to (1,
// 0, 0), x is entered at 2 / 4 = 0.5 and left at 1, so fraction is 0.5 and the normal is -x.
bool RayBox(const btVector3& from, const btVector3& to, const btVector3& h, PrimitiveHit& out) {
    const btVector3 d = to - from;
    btScalar tNear = -1e30, tFar = 1e30;
    int axis = -1;
    btScalar sign = 0;
    for (int k = 0; k < 3; ++k) {
        if (btFabs(d[k]) < 1e-12) {
            if (from[k] < -h[k] || from[k] > h[k]) return false;
            continue;
        }
        btScalar t1 = (-h[k] - from[k]) / d[k], t2 = (h[k] - from[k]) / d[k];
        // Moving towards +k enters through the -k face, hence -1; a swap below means the segment
        // runs the other way and enters through +k.
        btScalar s = -1;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        if (t1 > tNear) {
            tNear = t1;
            axis = k;
            sign = s;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return false;
    }
    if (axis < 0 || tNear < 0 || tNear > 1) return false;  // starts inside, or beyond the end
    out.fraction = tNear;
    out.normal = btVector3(0, 0, 0);
    out.normal[axis] = sign;
    return true;
}

// Takes the first root of |m + d t| = r; b is half the usual linear term, so disc has no factor 4.
// For r = 1 at the origin, from (-3, 0, 0) to (1, 0, 0): a = 16, b = -12, c = 8, disc = 16, t =
// (12 - 4) / 16 = 0.5.
bool RaySphere(const btVector3& from, const btVector3& to, const btVector3& centre, btScalar r, PrimitiveHit& out) {
    const btVector3 d = to - from, m = from - centre;
    const btScalar a = d.dot(d), b = m.dot(d), c = m.dot(m) - r * r;
    if (c < 0 || a <= 0) return false;  // starts inside
    const btScalar disc = b * b - a * c;
    if (disc < 0) return false;
    const btScalar t = (-b - btSqrt(disc)) / a;
    if (t < 0 || t > 1) return false;
    out.fraction = t;
    out.normal = (m + d * t).normalized();
    return true;
}

// Capsule centred on the origin along upAxis: a cylinder side and two end spheres, of which the
// smallest fraction wins. With upAxis 1, halfHeight 1 and r 0.5, from (-2, 0, 0) to (2, 0, 0)
// gives qa = 16, qb = -8, qc = 3.75, disc = 4 and t = 6 / 16 = 0.375, which is x = -0.5.
bool RayCapsule(const btVector3& from, const btVector3& to, int upAxis, btScalar halfHeight, btScalar r,
                PrimitiveHit& out) {
    btVector3 axisDir(0, 0, 0);
    axisDir[upAxis] = 1;
    const btVector3 a = -axisDir * halfHeight, b = axisDir * halfHeight;
    // Starts inside: no hit.
    const btScalar along = btClamped(from.dot(axisDir), -halfHeight, halfHeight);
    if ((from - axisDir * along).length2() < r * r) return false;
    bool found = false;
    PrimitiveHit best;
    PrimitiveHit h;
    // Side of the cylinder.
    const btVector3 d = to - from;
    const btVector3 dPerp = d - axisDir * d.dot(axisDir), fPerp = from - axisDir * from.dot(axisDir);
    const btScalar qa = dPerp.dot(dPerp), qb = fPerp.dot(dPerp), qc = fPerp.dot(fPerp) - r * r;
    if (qa > 1e-12) {
        const btScalar disc = qb * qb - qa * qc;
        if (disc >= 0) {
            const btScalar t = (-qb - btSqrt(disc)) / qa;
            const btVector3 p = from + d * t;
            const btScalar y = p.dot(axisDir);
            // The quadratic describes an endless cylinder; crossings beyond the straight part are
            // left to the end spheres.
            if (t >= 0 && t <= 1 && y >= -halfHeight && y <= halfHeight) {
                best.fraction = t;
                best.normal = (p - axisDir * y).normalized();
                found = true;
            }
        }
    }
    // Half of each end sphere is buried in the capsule, but a ray reaching that half has already
    // crossed the outer surface at a smaller fraction.
    for (const btVector3& c : {a, b}) {
        if (RaySphere(from, to, c, r, h) && h.fraction < best.fraction) {
            best = h;
            found = true;
        }
    }
    if (found) out = best;
    return found;
}

// Ray against one shape placed at `pose`; false when the shape is not a primitive.
bool RayPrimitive(const btCollisionShape* shape, const btTransform& pose, const btVector3& from, const btVector3& to,
                  bool& isPrimitive, PrimitiveHit& out) {
    // Test in the shape's own space. A pose only rotates and moves, so the fraction holds in the
    // world too and the normal needs just the rotation back.
    const btTransform inv = pose.inverse();
    const btVector3 lf = inv * from, lt = inv * to;
    PrimitiveHit h;
    bool hit = false;
    // Stays true on a miss: the caller uses it to decide whether Bullet must still test the
    // object.
    isPrimitive = true;
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            hit = RayBox(lf, lt, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), h);
            break;
        case SPHERE_SHAPE_PROXYTYPE:
            hit = RaySphere(lf, lt, btVector3(0, 0, 0), static_cast<const btSphereShape*>(shape)->getRadius(), h);
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* c = static_cast<const btCapsuleShape*>(shape);
            hit = RayCapsule(lf, lt, c->getUpAxis(), c->getHalfHeight(), c->getRadius(), h);
            break;
        }
        default: isPrimitive = false; return false;
    }
    if (!hit) return false;
    out.fraction = h.fraction;
    out.normal = pose.getBasis() * h.normal;
    return true;
}

// Closest-hit callback that runs exact tests beside Bullet's. Call Resolve after rayTest and
// before reading a result; until then the exact hit sits in its own fields.
struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, LayerMask m, bool t, const Rigidbody* i)
        : ClosestRayResultCallback(from, to), mask(m), triggers(t), ignore(i) {}

    // Bullet asks this for each object whose bounds the ray may meet. The exact tests happen here,
    // and returning false then keeps Bullet from testing the same object with its iterative
    // method.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!Admit(TagOf(object), mask, triggers, ignore)) return false;
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& pose = object->getWorldTransform();
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            bool allPrimitive = true;
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                bool primitive = false;
                PrimitiveHit h;
                if (RayPrimitive(compound->getChildShape(i), pose * compound->getChildTransform(i), m_rayFromWorld,
                                 m_rayToWorld, primitive, h)) {
                    Keep(object, i, h);
                }
                allPrimitive = allPrimitive && primitive;
            }
            // One child of another kind sends the whole compound to Bullet; exact hits on its
            // siblings are already kept.
            return !allPrimitive;
        }
        bool primitive = false;
        PrimitiveHit h;
        if (RayPrimitive(shape, pose, m_rayFromWorld, m_rayToWorld, primitive, h)) Keep(object, -1, h);
        return !primitive;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // Bullet puts the child of a compound or the triangle of a mesh in m_triangleIndex. It
        // reports no hit farther than the last one, so the final index belongs to the closest.
        index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }

    // Merges the exact primitive hit with Bullet's; true when anything was hit.
    bool Resolve() {
        // An exactFraction above 1 means no exact hit. On a tie the exact result wins, and index
        // changes along with the other fields so that they describe one hit.
        if (exactFraction <= 1 && (!hasHit() || exactFraction <= m_closestHitFraction)) {
            m_closestHitFraction = exactFraction;
            m_collisionObject = exactObject;
            m_hitNormalWorld = exactNormal;
            m_hitPointWorld = m_rayFromWorld.lerp(m_rayToWorld, exactFraction);
            index = exactIndex;
        }
        return m_collisionObject != nullptr;
    }

    void Keep(const btCollisionObject* object, int child, const PrimitiveHit& h) const {
        if (h.fraction >= exactFraction) return;
        exactFraction = h.fraction;
        exactNormal = h.normal;
        exactObject = object;
        exactIndex = child;
    }

    LayerMask mask;
    bool triggers;
    const Rigidbody* ignore;
    int index = -1;
    mutable btScalar exactFraction = 2;
    mutable btVector3 exactNormal;
    mutable const btCollisionObject* exactObject = nullptr;
    mutable int exactIndex = -1;
};

struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to, LayerMask m, bool t)
        : ClosestConvexResultCallback(from, to), mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Admit(TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)), mask, triggers, nullptr);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
    LayerMask mask;
    bool triggers;
    int index = -1;
};

// Bullet reports single contact points, so one collider can turn up several times; found holds it
// once. The vector belongs to the caller.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const btCollisionObject* self, LayerMask m, bool t, std::vector<Collider*>& out)
        : self_(self), mask(m), triggers(t), found(out) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Admit(TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)), mask, triggers, nullptr);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports points that are near but still apart; a positive distance is a gap,
        // not an overlap.
        if (cp.getDistance() > 0) return 0;
        const bool selfFirst = w0->getCollisionObject() == self_;
        const btCollisionObjectWrapper* other = selfFirst ? w1 : w0;
        const int index = selfFirst ? index1 : index0;
        const ObjectTag* tag = TagOf(other->getCollisionObject());
        if (!tag) return 0;
        Collider* c = WorldImpl::ColliderOf(*tag, index);
        if (c && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0;
    }
    const btCollisionObject* self_;
    LayerMask mask;
    bool triggers;
    std::vector<Collider*>& found;
};

bool HitTriggers(QueryTriggerInteraction q, bool global) {
    return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && global);
}

}  // namespace

// direction may have any length above zero. hit is filled in before the collider is checked, so
// read it only when the result is true.
bool PhysicsWorld::RaycastIgnoring(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance,
                                   LayerMask mask, const Rigidbody* ignore, QueryTriggerInteraction triggers) {
    const float len = glm::length(direction);
    if (!(len > 0.0f) || !(maxDistance > 0.0f) || std::isnan(maxDistance)) return false;
    // A query made during a step skips Flush and sees the world as the step has left it so far.
    if (!impl_->stepping) impl_->Flush();
    const glm::vec3 dir = direction / len;
    const float dist = std::min(maxDistance, kMaxRayLength);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * dist);
    RayCallback cb(from, to, mask, HitTriggers(triggers, queriesHitTriggers), ignore);
    impl_->world->rayTest(from, to, cb);
    if (!cb.Resolve()) return false;
    const ObjectTag* tag = TagOf(cb.m_collisionObject);
    if (!tag) return false;
    hit.point = ToGlm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
    // The fraction covers dist, the capped length, and not maxDistance: half of a ray cut to
    // 100000 is 50000.
    hit.distance = float(cb.m_closestHitFraction) * dist;
    hit.collider = WorldImpl::ColliderOf(*tag, cb.index);
    // For a body the index names a compound child, not a triangle; below, only a mesh collider
    // keeps it.
    hit.triangleIndex = tag->kind == TagKind::Body ? -1 : cb.index;
    if (hit.collider && !dynamic_cast<MeshCollider*>(hit.collider)) hit.triangleIndex = -1;
    return hit.collider != nullptr;
}

bool PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask,
                           QueryTriggerInteraction triggers) {
    return RaycastIgnoring(origin, direction, hit, maxDistance, mask, nullptr, triggers);
}

// Moves a sphere along direction and reports the first contact; hit.distance is how far its centre
// travelled. A maxDistance of 0 is accepted, since the overlap test alone can still find a hit.
bool PhysicsWorld::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit& hit, float maxDistance,
                              LayerMask mask, QueryTriggerInteraction triggers) {
    const float len = glm::length(direction);
    if (!(len > 0.0f) || !(radius > 0.0f) || !(maxDistance >= 0.0f)) return false;
    if (!impl_->stepping) impl_->Flush();
    const bool hitTriggers = HitTriggers(triggers, queriesHitTriggers);
    // Starting inside something: that is the hit, at distance 0.
    std::vector<Collider*> inside = OverlapSphere(origin, radius, mask, triggers);
    if (!inside.empty()) {
        hit = RaycastHit{};
        hit.collider = inside.front();
        hit.point = inside.front()->ClosestPoint(origin);
        // No surface was crossed, so the normal simply faces back along the motion.
        hit.normal = -direction / len;
        hit.distance = 0.0f;
        return true;
    }
    const glm::vec3 dir = direction / len;
    const float dist = std::min(maxDistance, kMaxRayLength);
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    const btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * dist));
    SweepCallback cb(from.getOrigin(), to.getOrigin(), mask, hitTriggers);
    impl_->world->convexSweepTest(&sphere, from, to, cb);
    if (!cb.hasHit()) return false;
    const ObjectTag* tag = TagOf(cb.m_hitCollisionObject);
    if (!tag) return false;
    hit.point = ToGlm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
    hit.distance = float(cb.m_closestHitFraction) * dist;
    hit.collider = WorldImpl::ColliderOf(*tag, cb.index);
    hit.triangleIndex = (tag->kind != TagKind::Body && dynamic_cast<MeshCollider*>(hit.collider)) ? cb.index : -1;
    return hit.collider != nullptr;
}

// The sphere and its object belong to impl_ and are reused, so size and position have to be set
// before each contactTest. A zero, negative or NaN radius gives an empty list.
std::vector<Collider*> PhysicsWorld::OverlapSphere(glm::vec3 centre, float radius, LayerMask mask,
                                                   QueryTriggerInteraction triggers) {
    std::vector<Collider*> found;
    if (!(radius > 0.0f)) return found;
    if (!impl_->stepping) impl_->Flush();
    impl_->querySphere->setUnscaledRadius(radius);
    impl_->queryObject->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
    OverlapCallback cb(impl_->queryObject.get(), mask, HitTriggers(triggers, queriesHitTriggers), found);
    impl_->world->contactTest(impl_->queryObject.get(), cb);
    return found;
}

}  // namespace physics
