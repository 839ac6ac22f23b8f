/*
 * Checks what the static Physics queries and the colliders' own geometry calls report about small
 * hand-placed scenes. The tests place objects through the fixture or GameObject::Create and query
 * at once, without simulating a step, so a new, moved or disabled collider has to show in the very
 * next query. Rays mostly point straight down, which makes the expected distance a plain
 * difference of heights. Tests of bad input also open a LogCapture before the faulty call, so that
 * the message can be counted.
 */
#include <algorithm>

#include "platform/engine/log.h"
#include "tests/platform/physics/physics_fixture.h"

using namespace physics;
using physics_test::PhysicsTest;

namespace {

using Queries = PhysicsTest;

TEST_F(Queries, RayReportsPointNormalDistanceAndCollider) {
    engine::GameObject& ground = Ground();
    RaycastHit hit;
    // The direction has length 2 on purpose: the distance must still come out as 10 in world units
    // and not as 5, so the query has to normalise it.
    ASSERT_TRUE(Physics::Raycast({1, 10, 2}, {0, -2, 0}, hit, 20.0f));
    EXPECT_NEAR(hit.distance, 10.0f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 1.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_EQ(hit.collider, ground.GetComponent<Collider>());
    // Ground adds a collider but no Rigidbody, so a hit on it has no body, and a box has no
    // triangles to number, hence the -1 below.
    EXPECT_EQ(hit.rigidbody(), nullptr);
    EXPECT_EQ(hit.triangleIndex, -1);
    EXPECT_FALSE(Physics::Raycast({1, 10, 2}, {0, -1, 0}, 9.5f));   // too short
    EXPECT_FALSE(Physics::Raycast({1, 10, 2}, {0, 0, 0}, 100.0f));  // no direction
}

TEST_F(Queries, LayerMaskAndTriggersFilterHits) {
    engine::GameObject& ground = Ground();
    ground.layer = 8;
    // The downward ray meets the shelf at 5.1, the zone at 3.5 and the ground at 0, in that order.
    // Each query below filters out some of these, and the first one left must be the hit.
    engine::GameObject& shelf = engine::GameObject::Create("shelf");
    shelf.layer = kIgnoreRaycastLayer;
    shelf.transform().SetPosition({0, 5, 0});
    shelf.AddComponent<BoxCollider>().SetSize({4, 0.2f, 4});
    engine::GameObject& zone = engine::GameObject::Create("zone");
    zone.transform().SetPosition({0, 3, 0});
    auto& trigger = zone.AddComponent<BoxCollider>();
    trigger.SetSize({4, 1, 4});
    trigger.SetIsTrigger(true);

    RaycastHit hit;
    // The default mask skips "Ignore Raycast"; triggers are hit by default.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, &trigger);
    ASSERT_TRUE(
        Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 100.0f, kDefaultRaycastLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, ground.GetComponent<Collider>());
    // The ground alone is on layer 8, so this mask passes over both the shelf and the trigger even
    // though triggers are not ignored.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 100.0f, LayerMask(1u << 8)));
    EXPECT_EQ(hit.collider, ground.GetComponent<Collider>());
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 100.0f, LayerMask(1u << 3)));
    // With every layer allowed the shelf is no longer skipped, and being the highest it hides the
    // ground.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 100.0f, kAllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, shelf.GetComponent<Collider>());
}

TEST_F(Queries, RayOnATriangleMeshGivesTheTriangleIndex) {
    engine::GameObject& terrain = engine::GameObject::Create("terrain");
    auto& mesh = terrain.AddComponent<MeshCollider>();
    // Two triangles covering x in [0, 2], z in [0, 1]: left square then right square.
    mesh.SetMesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {2, 0, 0}, {2, 0, 1}},
                 {0, 2, 1, 1, 2, 5, 1, 5, 4, 0, 3, 2});
    RaycastHit hit;
    // Triangle numbers count index triples from 0. Number 2 is the triple 1, 5, 4, the half of the
    // right square where z is less than x - 1; here 0.1 is less than 0.8.
    ASSERT_TRUE(Physics::Raycast({1.8f, 1, 0.1f}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, &mesh);
    EXPECT_EQ(hit.triangleIndex, 2);
    // Number 3 is the triple 0, 3, 2, the half of the left square where z is greater than x; here
    // 0.9 is greater than 0.2.
    ASSERT_TRUE(Physics::Raycast({0.2f, 1, 0.9f}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.triangleIndex, 3);
}

TEST_F(Queries, BadMeshIsDroppedWithAnError) {
    engine::GameObject& o = engine::GameObject::Create("broken");
    auto& mesh = o.AddComponent<MeshCollider>();
    engine::LogCapture log;
    // Three vertices allow indices 0 to 2, so 7 is out of range. The whole mesh is refused: the
    // index list ends up empty and the ray finds nothing.
    mesh.SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7});
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "broken"), 1);
    EXPECT_TRUE(mesh.indices().empty());
    EXPECT_FALSE(Physics::Raycast({0.1f, 1, 0.1f}, {0, -1, 0}, 5.0f));
}

TEST_F(Queries, RayFindsTheRightPartOfACompoundBody) {
    engine::GameObject& car = engine::GameObject::Create("car");
    car.transform().SetPosition({0, 5, 0});
    auto& body = car.AddComponent<Rigidbody>();
    body.SetUseGravity(false);
    // The colliders sit on children while the Rigidbody is on the parent. A hit must name the
    // child's collider, yet rigidbody() must find the parent's body.
    engine::GameObject& front = engine::GameObject::Create("front", &car.transform());
    front.transform().SetLocalPosition({0, 0, 2});
    auto& frontBox = front.AddComponent<BoxCollider>();
    engine::GameObject& rear = engine::GameObject::Create("rear", &car.transform());
    rear.transform().SetLocalPosition({0, 0, -2});
    auto& rearBox = rear.AddComponent<BoxCollider>();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 2}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, &frontBox);
    EXPECT_EQ(hit.rigidbody(), &body);
    ASSERT_TRUE(Physics::Raycast({0, 10, -2}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, &rearBox);
    // The box is 1 unit high and centred at 5, so its top is at 5.5, which is 4.5 below the ray's
    // start.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

TEST_F(Queries, SphereCastTravelsUntilTheSphereTouches) {
    Ground();
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast({0, 10, 0}, 0.5f, {0, -1, 0}, hit, 50.0f));
    // The distance is how far the centre travels: a sphere of radius 0.5 touches the ground when
    // its centre is at 0.5, after 9.5. A limit of 9 therefore finds nothing.
    EXPECT_NEAR(hit.distance, 9.5f, 0.05f);
    EXPECT_NEAR(hit.point.y, 0.0f, 0.05f);
    EXPECT_FALSE(Physics::SphereCast({0, 10, 0}, 0.5f, {0, -1, 0}, hit, 9.0f));
    // Starting inside: distance 0.
    ASSERT_TRUE(Physics::SphereCast({0, 0.2f, 0}, 0.5f, {0, -1, 0}, hit, 5.0f));
    EXPECT_FLOAT_EQ(hit.distance, 0.0f);
}

TEST_F(Queries, OverlapSphereListsEachTouchingColliderOnce) {
    Ground();
    Rigidbody& near = Box("near", {0, 0.5f, 0}, 1.0f);
    Box("far", {20, 0.5f, 0}, 1.0f);
    // The sphere's lowest point is at 0.2, clear of the ground, and its centre is 0.3 from the
    // near box's side at x = 0.5, within the radius. That leaves exactly one collider.
    std::vector<Collider*> found = Physics::OverlapSphere({0.8f, 0.7f, 0}, 0.5f);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], near.GetComponent<Collider>());
    found = Physics::OverlapSphere({0, 0, 0}, 1.0f);
    EXPECT_EQ(found.size(), 2u);  // ground and the near box
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 1.0f, LayerMask(1u << 5)).empty());
}

TEST_F(Queries, BoundsAndClosestPoint) {
    engine::GameObject& o = engine::GameObject::Create("crate");
    o.transform().SetPosition({10, 0, 0});
    // The unit box scaled by 2 reaches 1 from its centre, so the bounds and the closest point must
    // both take the object's scale into account.
    o.transform().SetLocalScale({2, 2, 2});
    auto& box = o.AddComponent<BoxCollider>();
    const Bounds b = box.bounds();
    EXPECT_NEAR(b.extents.x, 1.0f, 0.05f);
    EXPECT_NEAR(b.center.x, 10.0f, 1e-4f);
    const glm::vec3 p = box.ClosestPoint({10, 5, 0});
    EXPECT_NEAR(p.y, 1.0f, 1e-4f);
    // A point inside the box comes back unchanged, so an exact comparison is right here.
    EXPECT_EQ(box.ClosestPoint({10.2f, 0.1f, 0}), glm::vec3(10.2f, 0.1f, 0));  // inside

    engine::GameObject& s = engine::GameObject::Create("ball");
    auto& sphere = s.AddComponent<SphereCollider>();
    sphere.SetRadius(2.0f);
    // The closest point lies on the line from the centre to the query point, one radius out: 2
    // along z.
    EXPECT_NEAR(glm::length(sphere.ClosestPoint({0, 0, 10}) - glm::vec3(0, 0, 2)), 0.0f, 1e-4f);
}

TEST_F(Queries, DisabledColliderIsNotHit) {
    engine::GameObject& ground = Ground();
    EXPECT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}));
    // Switching the collider off takes it out of queries at once while its object stays active.
    ground.GetComponent<Collider>()->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}));
    ground.SetActive(true);
    ground.GetComponent<Collider>()->SetEnabled(true);
    EXPECT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}));
}

TEST_F(Queries, LayerNamesAndMasks) {
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    Physics::SetLayerName(8, "Ground");
    EXPECT_EQ(LayerMask::NameToLayer("Ground"), 8);
    EXPECT_EQ(LayerMask::LayerToName(8), "Ground");
    engine::LogCapture log;
    // An unknown name adds no bit and logs one warning, so the mask is just 1 << 8 = 256.
    // NameToLayer answers -1 for such a name, which must not be used as a shift count.
    EXPECT_EQ(LayerMask::GetMask({"Ground", "Nowhere"}).value, 1u << 8);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Nowhere"), 1);
    EXPECT_EQ(LayerMask::NameToLayer("Nowhere"), -1);
    // Layer 40 is past the last bit of a 32-bit mask, and shifting by that much is undefined in
    // C++, so the answer has to come from a range check.
    EXPECT_FALSE(LayerMask(0xffu).Contains(40));
}

}  // namespace
