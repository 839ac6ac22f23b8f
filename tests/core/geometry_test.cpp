/*
 * Checks the point tests of the capsule and the sphere, with attention to surfaces, rounded ends
 * and degenerate shapes. A capsule is built from two end points or from a centre, direction and
 * length, and both ways must lead to the same kind of shape.
 */
#include "core/extensions/geometry.h"

#include <gtest/gtest.h>

#include <glm/vec3.hpp>

struct PointCase {
    glm::vec3 point;
    bool inside;
};

class CapsuleContains : public testing::TestWithParam<PointCase> {};

TEST_P(CapsuleContains, AlongTheAxisAndAroundTheEnds) {
    const Capsule capsule(glm::vec3(0, 0, 0), glm::vec3(0, 0, 10), 1.0f);
    const auto [point, inside] = GetParam();
    EXPECT_EQ(capsule.Contains(point), inside) << point.x << ", " << point.y << ", " << point.z;
}

// The ends are round: at x 0.8, z 10.5 the squared distance to the end point is 0.64 + 0.25 =
// 0.89, inside radius 1, while z 10.7 gives 1.13, outside. Points exactly on the surface count as
// inside.
INSTANTIATE_TEST_SUITE_P(Cases, CapsuleContains,
                         testing::Values(PointCase{{0, 0.5f, 5}, true}, PointCase{{0, 0, -0.5f}, true},
                                         PointCase{{0, 2, 5}, false}, PointCase{{0, 1, 5}, true},
                                         PointCase{{0.6f, 0.6f, 0.1f}, true}, PointCase{{0, 0, 11}, true},
                                         PointCase{{0, 0, 11.01f}, false}, PointCase{{0.8f, 0, 10.5f}, true},
                                         PointCase{{0.8f, 0, 10.7f}, false}, PointCase{{0, 0, -1.5f}, false},
                                         PointCase{{1.01f, 0, 0}, false}));

// With both ends equal the axis has length 0, so a projection onto it must not divide by that
// length.
TEST(Capsule, ZeroLengthAxisIsASphere) {
    const Capsule capsule(glm::vec3(1, 2, 3), glm::vec3(1, 2, 3), 2.0f);
    EXPECT_TRUE(capsule.Contains({1, 2, 4.9f}));
    EXPECT_TRUE(capsule.Contains({3, 2, 3}));
    EXPECT_FALSE(capsule.Contains({1, 2, 5.1f}));
    EXPECT_FALSE(capsule.Contains({1, -0.5f, 3}));
}

TEST(Capsule, BuiltFromCentreDirectionAndLength) {
    // The direction need not have unit length: only its heading counts, and the ends lie 5 either
    // side of the centre.
    const Capsule capsule(glm::vec3(0, 0, 5), glm::vec3(0, 0, 3), 10.0f, 0.5f);
    EXPECT_EQ(capsule.Pos1, glm::vec3(0, 0, 0));
    EXPECT_EQ(capsule.Pos2, glm::vec3(0, 0, 10));
    EXPECT_EQ(capsule.Radius, 0.5f);
    EXPECT_EQ(capsule.Direction(), glm::vec3(0, 0, 10));
    EXPECT_EQ(capsule.Center(), glm::vec3(0, 0, 5));

    // A zero direction gives no heading, so both ends fall on the centre despite the length of 4.
    const Capsule flat(glm::vec3(1, 1, 1), glm::vec3(0), 4.0f, 1.0f);
    EXPECT_EQ(flat.Pos1, glm::vec3(1, 1, 1));
    EXPECT_EQ(flat.Pos2, glm::vec3(1, 1, 1));
    EXPECT_TRUE(flat.Contains({1, 1, 1.5f}));
}

TEST(Sphere, SurfaceCountsAsInside) {
    EXPECT_TRUE(Sphere::Contains({0, 0, 0}, 2.0f, {0, 2, 0}));
    EXPECT_TRUE(Sphere::Contains({1, 1, 1}, 1.0f, {1, 1, 1}));
    EXPECT_FALSE(Sphere::Contains({0, 0, 0}, 2.0f, {0, 2.01f, 0}));
    const Sphere sphere({1, 2, 3}, 4.0f);
    EXPECT_TRUE(Sphere::Contains(sphere.Center, sphere.Radius, {1, 2, 7}));
}
