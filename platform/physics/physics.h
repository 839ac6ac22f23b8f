#pragma once
// The physics layer as game code sees it: force modes, layers and their collision matrix, ray and
// sphere casts, overlap tests, world gravity and manual stepping. Everything here acts on the
// current engine's PhysicsWorld; with no world registered, queries miss and setters only store.
//
// Layers: 32 of them, each with an optional name. Two colliders touch only when the matrix lets
// their layers collide. A collider's layer is the layer of the GameObject it sits on (for the
// shapes that make up a moving body, the layer of the body's object); a change is picked up at
// the next step or query.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace physics {

class Collider;
class Rigidbody;

enum class ForceMode {
    Force,           // newtons, scaled by the step time
    Acceleration,    // m/s², mass-independent
    Impulse,         // N·s, applied at once
    VelocityChange,  // m/s, applied at once, mass-independent
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// A set of layers, one bit each.
struct LayerMask {
    uint32_t value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(uint32_t bits) : value(bits) {}
    constexpr bool Contains(int layer) const {
        return layer >= 0 && layer < 32 && (value & (1u << uint32_t(layer))) != 0;
    }
    constexpr operator uint32_t() const { return value; }

    // Layer index of a name, or -1 when no layer has it.
    static int NameToLayer(std::string_view name);
    // Name of a layer; empty for an unnamed or out-of-range layer.
    static std::string LayerToName(int layer);
    // Mask of the named layers; unknown names are skipped with a warning.
    static LayerMask GetMask(std::initializer_list<std::string_view> names);
};

constexpr int kLayerCount = 32;
constexpr int kIgnoreRaycastLayer = 2;
constexpr uint32_t kAllLayers = 0xffffffffu;
// Every layer but "Ignore Raycast".
constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;  // valid for the caller's current call only
    int triangleIndex = -1;        // the triangle hit on a triangle mesh, else -1

    Rigidbody* rigidbody() const;
};

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    static glm::vec3 gravity();
    static void SetGravity(glm::vec3 g);

    // When true (default) the world steps itself in the engine's fixed loop; otherwise the game
    // calls Simulate.
    static bool autoSimulation();
    static void SetAutoSimulation(bool automatic);
    // One step of `dt` seconds now. A step that is not positive is refused with a warning.
    static void Simulate(float dt);
    // Pushes every transform edited by hand into the world now, for queries in the same frame.
    static void SyncTransforms();

    // Whether queries that do not say otherwise hit trigger colliders (default true).
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);

    static void SetLayerName(int layer, std::string name);
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);

    // Closest hit along the ray within maxDistance; `direction` need not be unit length.
    static bool Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                        LayerMask mask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance = kInfinity,
                        LayerMask mask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // A sphere of `radius` swept from origin along direction; hit.distance is how far its centre
    // travelled. A sphere that starts inside a collider reports that collider at distance 0.
    static bool SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit& hit,
                           float maxDistance = kInfinity, LayerMask mask = kDefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Colliders that touch or lie inside the sphere, each once.
    static std::vector<Collider*> OverlapSphere(glm::vec3 centre, float radius, LayerMask mask = kAllLayers,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
};

}  // namespace physics
