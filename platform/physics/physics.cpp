/*
 * Forwards the static calls of game code to the current engine's PhysicsWorld. Without a world,
 * reads give default values, queries find nothing and world settings such as gravity stay
 * unchanged. Layer names and the collision matrix live outside the world in LayerSettings, so they
 * can be set before a world exists; the world's pair filter and sweeps read the same matrix
 * through LayersCollide.
 */
#include "platform/physics/physics.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics_world.h"

namespace physics {

using engine::Debug;

namespace detail {

LayerSettings::LayerSettings() {
    // All bits set means that each layer starts out colliding with all 32, itself included.
    collides.fill(0xffffffffu);
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[5] = "UI";
}

LayerSettings& Layers() {
    if (engine::Engine* e = engine::Engine::Current()) return e->StaticState<LayerSettings>();
    // Changes made while no engine is current stay in this one object and do not carry over to an
    // engine's own settings.
    static LayerSettings fallback;  // no engine: settings still readable
    return fallback;
}

}  // namespace detail

namespace {

bool ValidLayer(int layer) { return layer >= 0 && layer < kLayerCount; }

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them,
    // which is layer 3 by default.
    if (name.empty()) return -1;
    const auto& names = detail::Layers().names;
    for (int i = 0; i < kLayerCount; ++i) {
        // When two layers share a name, the lower index wins.
        if (names[size_t(i)] == name) return i;
    }
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (!ValidLayer(layer)) return {};
    return detail::Layers().names[size_t(layer)];
}

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t bits = 0;
    // "Default" and "Water" set bits 0 and 4, which makes 0x11. If no name is known the mask is 0
    // and contains no layer.
    for (std::string_view n : names) {
        const int layer = NameToLayer(n);
        if (layer < 0) {
            Debug::LogWarning("physics: no layer named \"" + std::string(n) + "\"");
            continue;
        }
        bits |= 1u << uint32_t(layer);
    }
    return LayerMask(bits);
}

engine::GameObject* Collision::gameObject() const { return collider ? &collider->gameObject() : nullptr; }

// The body is looked up at the time of this call, not of the query, so the collider must still be
// alive.
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

glm::vec3 Physics::gravity() {
    if (auto* w = PhysicsWorld::Current()) return w->gravity();
    return glm::vec3(0.0f, -9.81f, 0.0f);
}

void Physics::SetGravity(glm::vec3 g) {
    if (auto* w = PhysicsWorld::Current()) w->SetGravity(g);
}

bool Physics::autoSimulation() {
    auto* w = PhysicsWorld::Current();
    return w ? w->autoSimulation : true;
}

void Physics::SetAutoSimulation(bool automatic) {
    if (auto* w = PhysicsWorld::Current()) w->autoSimulation = automatic;
}

void Physics::Simulate(float dt) {
    if (auto* w = PhysicsWorld::Current()) w->Simulate(dt);
}

void Physics::SyncTransforms() {
    if (auto* w = PhysicsWorld::Current()) w->SyncTransforms();
}

bool Physics::queriesHitTriggers() {
    auto* w = PhysicsWorld::Current();
    return w ? w->queriesHitTriggers : true;
}

void Physics::SetQueriesHitTriggers(bool hit) {
    if (auto* w = PhysicsWorld::Current()) w->queriesHitTriggers = hit;
}

void Physics::SetLayerName(int layer, std::string name) {
    if (!ValidLayer(layer)) {
        Debug::LogWarning("physics: no layer " + std::to_string(layer) + " to name");
        return;
    }
    detail::Layers().names[size_t(layer)] = std::move(name);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) {
        Debug::LogWarning("physics: layer collision " + std::to_string(a) + "/" + std::to_string(b) + " out of range");
        return;
    }
    auto& m = detail::Layers().collides;
    // The matrix is kept symmetric by changing both rows together, because LayersCollide reads
    // just the row of its first argument. Ignoring 4 and 5 clears bit 5 in row 4 and bit 4 in row
    // 5; with a equal to b both lines touch the same bit.
    const uint32_t bitA = 1u << uint32_t(a), bitB = 1u << uint32_t(b);
    if (ignore) {
        m[size_t(a)] &= ~bitB;
        m[size_t(b)] &= ~bitA;
    } else {
        m[size_t(a)] |= bitB;
        m[size_t(b)] |= bitA;
    }
    // Pairs already found keep going otherwise: the world re-files every object.
    if (auto* w = PhysicsWorld::Current()) w->SyncTransforms();
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    // LayersCollide answers false for a layer out of range, so without this check such a layer
    // would be reported as ignored.
    if (!ValidLayer(a) || !ValidLayer(b)) return false;
    return !detail::LayersCollide(a, b);
}

bool Physics::Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
    auto* w = PhysicsWorld::Current();
    // With no world the result is false and hit is left as the caller passed it.
    return w && w->Raycast(origin, direction, hit, maxDistance, mask, triggers);
}

bool Physics::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    // Runs the full query above and throws the hit away, so it is no cheaper than asking for the
    // details.
    return Raycast(origin, direction, hit, maxDistance, mask, triggers);
}

bool Physics::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit& hit, float maxDistance,
                         LayerMask mask, QueryTriggerInteraction triggers) {
    auto* w = PhysicsWorld::Current();
    return w && w->SphereCast(origin, radius, direction, hit, maxDistance, mask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(glm::vec3 centre, float radius, LayerMask mask,
                                              QueryTriggerInteraction triggers) {
    auto* w = PhysicsWorld::Current();
    if (!w) return {};
    return w->OverlapSphere(centre, radius, mask, triggers);
}

}  // namespace physics
