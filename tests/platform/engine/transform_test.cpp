/*
 * Checks how transforms combine through the hierarchy: world poses, rotation order, and the order
 * and lookup of children. Poses are set locally and read back in world space, so a change to a
 * parent must show in its children without touching them. Results are compared within a small
 * tolerance because they pass through float rotations.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/engine/engine.h"

using namespace engine;

namespace {

void ExpectNear(glm::vec3 a, glm::vec3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Transform, WorldPoseFollowsParentsAndSurvivesReparenting) {
    Engine engine;
    GameObject& parent = GameObject::Create("parent");
    GameObject& child = GameObject::Create("child", &parent.transform());
    parent.transform().SetLocalPosition({10, 0, 0});
    parent.transform().SetLocalEulerAngles({0, 90, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    child.transform().SetLocalPosition({0, 0, 1});
    // +z turned 90° about y is +x; scaled by 2.
    ExpectNear(child.transform().position(), {12, 0, 0});
    ExpectNear(child.transform().forward(), {1, 0, 0});
    ExpectNear(child.transform().InverseTransformPoint(child.transform().position()), {0, 0, 0});

    parent.transform().SetLocalPosition({0, 5, 0});  // children see the change
    ExpectNear(child.transform().position(), {2, 5, 0});

    GameObject& other = GameObject::Create("other");
    // Passing true keeps the world pose: other sits at the origin unscaled, so the child's local
    // values become what its world values were. Passing false below keeps the local values
    // instead, which without a parent are the world ones.
    child.transform().SetParent(&other.transform(), true);
    ExpectNear(child.transform().position(), {2, 5, 0});
    ExpectNear(child.transform().lossyScale(), {2, 2, 2});
    child.transform().SetParent(nullptr, false);
    ExpectNear(child.transform().position(), child.transform().localPosition());
}

TEST(Transform, EulerTurnsAboutZThenXThenY) {
    Engine engine;
    Transform& t = GameObject::Create("t").transform();
    t.SetLocalEulerAngles({-90, 0, 0});
    const glm::vec3 f{0.3f, 0.5f, 0.8f};
    // Turning by -90° about x sends y to -z and z to y, so (0.3, 0.5, 0.8) becomes (0.3, 0.8,
    // -0.5).
    ExpectNear(t.TransformDirection(f), {f.x, f.z, -f.y});

    t.SetLocalEulerAngles({30, 40, 50});
    // A quaternion product applies its rightmost factor first: 50° about z, then 30° about x, then
    // 40° about y.
    const glm::quat expected = glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0)) *
                               glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0)) *
                               glm::angleAxis(glm::radians(50.0f), glm::vec3(0, 0, 1));
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::abs(glm::dot(t.localRotation(), expected)), 1.0f, 1e-5f);
    ExpectNear(t.localEulerAngles(), {30, 40, 50}, 1e-2f);
}

TEST(Transform, SiblingOrderFindAndCycles) {
    Engine engine;
    GameObject& root = GameObject::Create("root");
    GameObject& a = GameObject::Create("a", &root.transform());
    GameObject& b = GameObject::Create("b", &root.transform());
    GameObject& c = GameObject::Create("c", &b.transform());
    EXPECT_EQ(b.transform().GetSiblingIndex(), 1);
    // The children go from a, b to b, a, which moves a from index 0 to 1.
    b.transform().SetAsFirstSibling();
    EXPECT_EQ(root.transform().GetChild(0), &b.transform());
    EXPECT_EQ(a.transform().GetSiblingIndex(), 1);
    EXPECT_EQ(root.transform().Find("b/c"), &c.transform());
    EXPECT_EQ(root.transform().Find("b/x"), nullptr);
    // c lies under b, which lies under root, so this would close a loop; the call leaves root
    // without a parent.
    root.transform().SetParent(&c.transform());  // refused: would be its own ancestor
    EXPECT_EQ(root.transform().parent(), nullptr);
    EXPECT_TRUE(c.transform().IsChildOf(root.transform()));
}

}  // namespace
