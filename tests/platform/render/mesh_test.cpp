/*
 * Checks how a mesh keeps its triangles, normals and bounds in step with its vertices, and how
 * several meshes are joined into one. Vertices go in first, because indices and per-vertex arrays
 * are judged against the vertex count. A refused array returns false and logs an error, while
 * replacing the vertices can drop arrays accepted earlier. Normals come from the triangles'
 * winding, so combining has to take care of mirrored parts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/log.h"
#include "platform/render/mesh.h"

using namespace render;
using engine::LogCapture;

namespace {

// A unit quad in the xy plane facing the camera at -z: two clockwise triangles.
std::shared_ptr<Mesh> Quad(std::string name = "quad") {
    auto m = std::make_shared<Mesh>(std::move(name));
    const std::vector<glm::vec3> v = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    m->SetVertices(v);
    const std::vector<uint32_t> t = {0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(m->SetTriangles(t));
    return m;
}

void ExpectVec(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(Mesh, NormalsFaceTheSideTheTrianglesAreWoundClockwiseFrom) {
    auto quad = Quad();
    quad->RecalculateNormals();
    ASSERT_EQ(quad->normals().size(), 4u);
    // For triangle 0, 1, 2 the edges from vertex 0 are (0,1,0) and (1,1,0); their cross product is
    // (0,0,-1), the normal expected at the four corners.
    for (const glm::vec3& n : quad->normals()) ExpectVec(n, {0, 0, -1});
}

TEST(Mesh, SharedVertexNormalIsTheAreaWeightedAverageAndUnusedVerticesPointUp) {
    // Two faces meet along the edge (0..1): one facing -z with twice the area of one facing -x.
    Mesh m("corner");
    const std::vector<glm::vec3> v = {{0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {0, 0, 1}, {5, 5, 5}};
    m.SetVertices(v);
    // Edge cross products carry the area: the first face gives (0,0,-2), the second (-1,0,0).
    // Vertices 0 and 1 belong to both, so they get the normalised sum of (-1,0,-2). Vertex 4 is in
    // no triangle and gets the fixed up vector.
    const std::vector<uint32_t> t = {0, 1, 2, 0, 3, 1};
    ASSERT_TRUE(m.SetTriangles(t));
    m.RecalculateNormals();
    ExpectVec(m.normals()[0], glm::normalize(glm::vec3(-1, 0, -2)));
    ExpectVec(m.normals()[2], {0, 0, -1});
    ExpectVec(m.normals()[3], {-1, 0, 0});
    ExpectVec(m.normals()[4], {0, 1, 0});
}

TEST(Mesh, BoundsFollowTheVertices) {
    Mesh m;
    EXPECT_EQ(m.bounds(), Bounds());
    const std::vector<glm::vec3> v = {{-1, 2, 3}, {4, -5, 6}, {0, 0, 10}};
    m.SetVertices(v);
    ExpectVec(m.bounds().min(), {-1, -5, 3});
    ExpectVec(m.bounds().max(), {4, 2, 10});
}

TEST(Mesh, RefusesArraysThatBreakConsistencyAndKeepsWhatItHad) {
    auto m = Quad();
    const uint64_t before = m->version();
    LogCapture log;
    // The quad has vertices 0 to 3, so index 4 is one past the end; two indices do not make a
    // triangle; three normals cannot cover four vertices.
    const std::vector<uint32_t> pastEnd = {0, 1, 4};
    const std::vector<uint32_t> partial = {0, 1};
    const std::vector<glm::vec3> threeNormals(3, glm::vec3(0, 1, 0));
    EXPECT_FALSE(m->SetTriangles(pastEnd));
    EXPECT_FALSE(m->SetTriangles(partial));
    EXPECT_FALSE(m->SetTriangles(pastEnd, 3));
    EXPECT_FALSE(m->SetNormals(threeNormals));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 4);
    EXPECT_EQ(m->triangleCount(), 2);
    EXPECT_TRUE(m->normals().empty());
    EXPECT_EQ(m->version(), before);
}

TEST(Mesh, ShrinkingTheVerticesDropsTrianglesAndAttributesThatNoLongerFit) {
    auto m = Quad();
    m->RecalculateNormals();
    // With three vertices left, index 3 of the second triangle points nowhere. The whole list
    // goes, even though triangle 0, 1, 2 would still fit.
    const std::vector<glm::vec3> fewer = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    LogCapture log;
    m->SetVertices(fewer);
    EXPECT_TRUE(log.Contains("stale arrays dropped"));
    EXPECT_EQ(m->triangleCount(), 0);
    EXPECT_TRUE(m->normals().empty());
    // Same count: the arrays stay (the deforming water rewrites positions every step).
    auto same = Quad();
    same->RecalculateNormals();
    std::vector<glm::vec3> moved(same->vertices());
    moved[0].y = -1.0f;
    same->SetVertices(moved);
    EXPECT_EQ(same->triangleCount(), 2);
    EXPECT_EQ(same->normals().size(), 4u);
    EXPECT_FLOAT_EQ(same->bounds().min().y, -1.0f);
}

TEST(Mesh, CombineAppliesEachPartsMatrixToPositionsAndNormals) {
    auto quad = Quad();
    quad->RecalculateNormals();
    const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0));
    // Turned 90 degrees about y: the quad's -z normal becomes -x in the game's frame.
    const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 1, 0));
    // A part with no mesh adds nothing, so the result is 8 vertices and 4 triangles. The quad has
    // one sub-mesh, so -1 and 0 both take all of it.
    const std::vector<CombineInstance> parts = {{quad, -1, moved}, {nullptr, -1, moved}, {quad, 0, turned}};
    Mesh merged("merged");
    merged.CombineMeshes(parts);
    ASSERT_EQ(merged.vertexCount(), 8);
    EXPECT_EQ(merged.subMeshCount(), 1);
    EXPECT_EQ(merged.triangleCount(), 4);
    ExpectVec(merged.vertices()[2], {11, 1, 0});
    ExpectVec(merged.normals()[0], {0, 0, -1});
    ExpectVec(merged.normals()[4], glm::vec3(turned * glm::vec4(0, 0, -1, 0)));
    // The second part's indices point at its own vertices.
    EXPECT_EQ(merged.GetTriangles(0)[6], 4u);
    ExpectVec(merged.bounds().max(), {11, 1, 0});

    Mesh separate;
    // With both flags off, the two parts stay separate sub-meshes and their matrices are ignored,
    // so vertex 2 is not moved to (11,1,0).
    separate.CombineMeshes(parts, false, false);
    EXPECT_EQ(separate.subMeshCount(), 2);
    ExpectVec(separate.vertices()[2], {1, 1, 0});
}

TEST(Mesh, CombineFillsMissingAttributesAndKeepsMirroredPartsFacingOut) {
    auto plain = Quad("plain");
    auto painted = Quad("painted");
    const std::vector<engine::Color> red(4, engine::Color::Red());
    ASSERT_TRUE(painted->SetColors(red));
    // A negative scale on one axis flips the winding: with its indices copied in the same order,
    // the mirrored quad would get a +z normal. Combining has to reverse them to give the -z
    // expected at vertex 5.
    const glm::mat4 mirror = glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1));
    const std::vector<CombineInstance> parts = {{plain, -1, glm::mat4(1.0f)}, {painted, -1, mirror}};
    Mesh merged;
    merged.CombineMeshes(parts);
    ASSERT_EQ(merged.colors().size(), 8u);
    EXPECT_EQ(merged.colors()[0], engine::Color::White());
    EXPECT_EQ(merged.colors()[4], engine::Color::Red());
    merged.RecalculateNormals();
    ExpectVec(merged.normals()[5], {0, 0, -1});  // mirrored, still facing the camera
}

TEST(Mesh, CombineMayTakeItselfAsAPart) {
    auto quad = Quad();
    const std::vector<CombineInstance> parts = {{quad, -1, glm::mat4(1.0f)},
                                                {quad, -1, glm::translate(glm::mat4(1.0f), {0, 0, 5})}};
    // The target is also the source of both parts, so its arrays have to be read in full before
    // they are replaced.
    quad->CombineMeshes(parts);
    EXPECT_EQ(quad->vertexCount(), 8);
    EXPECT_EQ(quad->triangleCount(), 4);
    EXPECT_FLOAT_EQ(quad->bounds().max().z, 5.0f);
}

TEST(Bounds, TransformedBoxHoldsEveryCornerOfTheTurnedBox) {
    const Bounds unit(glm::vec3(0), glm::vec3(2, 2, 2));
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0)) *
                        glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), glm::vec3(0, 1, 0));
    const Bounds out = unit.Transformed(m);
    ExpectVec(out.center, {5, 0, 0});
    // Turned by 45 degrees, the half width along x is cos 45 + sin 45 = 1.414, while a turn about
    // y leaves the height alone.
    EXPECT_NEAR(out.extents.x, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(out.extents.y, 1.0f, 1e-5f);
    ExpectVec(unit.ClosestPoint({3, 0.5f, -4}), {1, 0.5f, -1});
    EXPECT_TRUE(unit.Contains({1, 1, 1}));
    EXPECT_FALSE(unit.Contains({1.01f, 0, 0}));
}

}  // namespace
