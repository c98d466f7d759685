/*
 * Builds navigation meshes from small triangle lists made in code, then checks the paths and
 * nearest points they give. Geometry gathers vertices and indices, and each test hands both to
 * Build and asserts that it succeeded before asking the mesh anything. The later half turns this
 * round: Case takes a valid corridor, breaks it with one edit, and the parameterised test expects
 * Build to fail with a message that names the problem.
 */
#include "engine/nav/NavMesh.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace {

// Indices come in threes, one triangle each. Every shape added brings its own four vertices, so
// neighbouring shapes share positions at most, never indices.
struct Geometry {
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;

    // A flat rectangle at height y, as two triangles.
    void AddRect(float x0, float z0, float x1, float z1, float y = 0.0f)
    {
        // Taken before the insert, so that it is the index of the first new vertex: a second
        // rectangle starts at 4 and uses vertices 4 to 7.
        const auto base = static_cast<std::uint32_t>(vertices.size());
        vertices.insert(vertices.end(), {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}});
        // With x0 < x1 and z0 < z1 this order makes both normals point up (+y).
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // A vertical wall from (x, z0) to (x, z1), `height` tall.
    void AddWall(float x, float z0, float z1, float height)
    {
        const auto base = static_cast<std::uint32_t>(vertices.size());
        vertices.insert(vertices.end(), {{x, 0.0f, z0}, {x, height, z0}, {x, height, z1}, {x, 0.0f, z1}});
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
};

// A 15 m wide road: 200 m north (+z), then 200 m east (+x). The inner corner is (7.5, 200).
Geometry LCorridor()
{
    Geometry g;
    g.AddRect(-7.5f, 0.0f, 7.5f, 200.0f);
    // Meets the first leg along z = 200 but shares no vertex with it, and its edge there is
    // longer. The legs join by position alone.
    g.AddRect(-7.5f, 200.0f, 200.0f, 215.0f);
    return g;
}

// An empty path or a single point gives 0, since the loop starts at the second point.
float Length(const std::vector<glm::vec3>& path)
{
    float total = 0.0f;
    for (std::size_t i = 1; i < path.size(); ++i) total += glm::distance(path[i - 1], path[i]);
    return total;
}

TEST(NavMeshTest, PathTurnsAtTheInnerCornerOfAnLCorridor)
{
    const Geometry g = LCorridor();
    auto mesh = eng::NavMesh::Build(g.vertices, g.indices);
    ASSERT_TRUE(mesh) << mesh.error().ToString();
    EXPECT_GT(mesh->tileCount(), 1) << "the corridor spans several tiles, so the path crosses tile seams";

    // Both ends lie on the middle line of their leg. The straight line between them leaves the
    // road, so the path has to bend at the inner corner.
    const auto path = mesh->FindPath({0.0f, 0.0f, 20.0f}, {150.0f, 0.0f, 207.5f});
    ASSERT_TRUE(path);
    ASSERT_GE(path->size(), 3u) << "start, the inner corner (perhaps bevelled), the destination";
    EXPECT_LE(path->size(), 4u);
    EXPECT_NEAR(path->front().z, 20.0f, 0.01f);
    EXPECT_NEAR(path->back().x, 150.0f, 0.01f);
    // The mesh keeps the agent radius (1 m) from the walls, to within a cell or so.
    for (std::size_t i = 1; i + 1 < path->size(); ++i) {
        // The wall corner (7.5, 200) moved 1 m away from both walls gives (6.5, 201). The loop
        // leaves out the first and last points, which are the start and the destination.
        EXPECT_NEAR((*path)[i].x, 6.5f, 1.0f);
        EXPECT_NEAR((*path)[i].z, 201.0f, 1.0f);
    }

    auto again = eng::NavMesh::Build(g.vertices, g.indices);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->polygonCount(), mesh->polygonCount());
    // Compared exactly, with no tolerance, so any difference between two builds that shifts a path
    // point shows up here.
    EXPECT_EQ(again->FindPath({0.0f, 0.0f, 20.0f}, {150.0f, 0.0f, 207.5f}), path) << "builds are deterministic";
}

TEST(NavMeshTest, NearestPointSearchesOnlyWithinTheExtents)
{
    const Geometry g = LCorridor();
    auto mesh = eng::NavMesh::Build(g.vertices, g.indices);
    ASSERT_TRUE(mesh);

    // The query hangs 0.8 m above the road, well within the 2 m extents, and has to come down to
    // the surface without sliding along z.
    const auto above = mesh->NearestPoint({0.0f, 0.8f, 50.0f}, glm::vec3(2.0f));
    ASSERT_TRUE(above);
    EXPECT_NEAR(above->y, 0.0f, 0.25f);
    EXPECT_NEAR(above->z, 50.0f, 0.01f);

    EXPECT_FALSE(mesh->NearestPoint({30.0f, 0.0f, 100.0f}, glm::vec3(2.0f))) << "22.5 m beside the road";
    // The same point with a wider search. The mesh edge is at x = 7.5 - 1 = 6.5, which is 23.5 m
    // away: beyond extents of 2 but within 30.
    const auto far = mesh->NearestPoint({30.0f, 0.0f, 100.0f}, glm::vec3(30.0f));
    ASSERT_TRUE(far);
    EXPECT_NEAR(far->x, 6.5f, 0.6f);
}

TEST(NavMeshTest, SteepTrianglesAreObstaclesAndEitherWindingIsWalkable)
{
    Geometry g;
    g.AddRect(-7.5f, 0.0f, 7.5f, 100.0f);
    // Stops 20 m short of either end of the road, which leaves a way round.
    g.AddWall(0.0f, 20.0f, 80.0f, 2.0f);   // a barrier down the middle of the road
    auto mesh = eng::NavMesh::Build(g.vertices, g.indices);
    ASSERT_TRUE(mesh) << mesh.error().ToString();
    const auto path = mesh->FindPath({-4.0f, 0.0f, 50.0f}, {4.0f, 0.0f, 50.0f});
    ASSERT_TRUE(path);
    // Straight across would be 8 m. Each end of the barrier is 30 m along the road from both
    // points, so the shortest way round is already 2 * sqrt(30² + 4²), about 60.5 m, before any
    // clearance for the agent.
    EXPECT_GT(Length(*path), 60.0f) << "round the end of the barrier, not through it";

    Geometry flipped = LCorridor();
    // Swapping two corners of each triangle turns its normal from up to down while the surface
    // stays where it was.
    for (std::size_t i = 0; i < flipped.indices.size(); i += 3) std::swap(flipped.indices[i + 1], flipped.indices[i + 2]);
    auto reversed = eng::NavMesh::Build(flipped.vertices, flipped.indices);
    ASSERT_TRUE(reversed) << reversed.error().ToString();
    EXPECT_TRUE(reversed->FindPath({0.0f, 0.0f, 20.0f}, {150.0f, 0.0f, 207.5f}));
}

TEST(NavMeshTest, KilometresOfRibbonRoadStayConnectedAcrossTiles)
{
    // A 2 km serpentine, 15 m wide and gently climbing, sampled every 5 m.
    Geometry g;
    std::vector<glm::vec3> centre;
    for (int i = 0; i <= 400; ++i) {
        // 401 samples take z from 0 to 2000 m while the road climbs 20 m and swings up to 60 m to
        // either side.
        const float z = 5.0f * static_cast<float>(i);
        centre.emplace_back(60.0f * std::sin(z / 150.0f), 0.01f * z, z);
    }
    for (std::size_t i = 0; i < centre.size(); ++i) {
        // The direction runs from the previous sample to the next. At either end the missing
        // neighbour is replaced by the sample itself, which also keeps i - 1 from wrapping at 0.
        glm::vec3 along = centre[std::min(i + 1, centre.size() - 1)] - centre[i > 0 ? i - 1 : 0];
        // Flattened so that the side vector is level and the road does not bank.
        along.y = 0.0f;
        const glm::vec3 side = glm::normalize(glm::vec3(along.z, 0.0f, -along.x));
        g.vertices.push_back(centre[i] - 7.5f * side);
        g.vertices.push_back(centre[i] + 7.5f * side);
    }
    for (std::uint32_t i = 0; i + 1 < centre.size(); ++i) {
        const std::uint32_t a = 2 * i;
        // Sample i owns vertices 2i and 2i + 1, so a + 2 and a + 3 belong to the next one. These
        // triangles face down, the opposite of AddRect, so this test also needs either winding to
        // be walkable.
        g.indices.insert(g.indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
    auto mesh = eng::NavMesh::Build(g.vertices, g.indices);
    ASSERT_TRUE(mesh) << mesh.error().ToString();
    // Moved 5 m in from the ends of the road, where the mesh is trimmed by the agent radius.
    const auto path = mesh->FindPath(centre.front() + glm::vec3(0, 0, 5), centre.back() - glm::vec3(0, 0, 5));
    ASSERT_TRUE(path) << "every tile seam along the road is connected";
    // The two ends are 1990 m apart in z alone, so a path that stopped at a broken seam well short
    // of the goal would fail this.
    EXPECT_GT(Length(*path), 1900.0f);
    EXPECT_LT(Length(*path), 2300.0f);
}

struct BadInput {
    std::string_view name;
    Geometry geometry;
    eng::NavMeshSettings settings;
    // Looked for as a substring, so the rest of the message may change freely.
    std::string_view mentions;   // part of the error message that names the problem
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadInput. Failures then show the case name instead of a dump of bytes.
void PrintTo(const BadInput& input, std::ostream* out) { *out << input.name; }

class NavMeshBadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(NavMeshBadInputTest, GivesAnErrorInsteadOfAMesh)
{
    const BadInput& input = GetParam();
    const auto mesh = eng::NavMesh::Build(input.geometry.vertices, input.geometry.indices, input.settings);
    // Has to stop the test, because the error read below exists only when Build failed.
    ASSERT_FALSE(mesh);
    EXPECT_NE(mesh.error().what.find(input.mentions), std::string::npos) << mesh.error().what;
}

// Starts from the L corridor (8 vertices, 12 indices) and default settings, and lets edit change
// the input in place. The names and fragments are held as views, so pass string literals, which
// outlive the tests.
BadInput Case(std::string_view name, std::string_view mentions, auto&& edit)
{
    BadInput input{name, LCorridor(), {}, mentions};
    edit(input);
    return input;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The numbers lean on the corridor's size: dropping one of 12 indices leaves 11, which is no
// multiple of three, and 99 is past the last vertex, 7. The closing lambda makes each name part of
// the test name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Geometry, NavMeshBadInputTest,
    ::testing::Values(
        Case("Empty", "no geometry", [](BadInput& b) { b.geometry = {}; }),
        Case("NoTriangles", "no geometry", [](BadInput& b) { b.geometry.indices.clear(); }),
        Case("PartTriangle", "whole triangles", [](BadInput& b) { b.geometry.indices.pop_back(); }),
        Case("IndexOutOfRange", "uses vertex 99", [](BadInput& b) { b.geometry.indices[4] = 99; }),
        Case("NaNVertex", "vertex 2 is not finite", [](BadInput& b) { b.geometry.vertices[2].y = kNaN; }),
        Case("InfiniteVertex", "vertex 5 is not finite", [](BadInput& b) { b.geometry.vertices[5].x = -kInf; }),
        Case("FarAway", "vertex 1 lies more than", [](BadInput& b) { b.geometry.vertices[1].z = 3.0e7f; }),
        Case("Degenerate", "degenerate",
             [](BadInput& b) {
                 // The first three points lie on one line and the second triangle repeats a single
                 // vertex, so neither has any area. Indices and coordinates are otherwise valid,
                 // which leaves that as the one thing to report.
                 b.geometry.vertices = {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {5, 0, 5}};
                 b.geometry.indices = {0, 1, 2, 3, 3, 3};
             }),
        Case("WallsOnly", "no walkable area",
             [](BadInput& b) {
                 b.geometry = {};
                 b.geometry.AddWall(0.0f, 0.0f, 50.0f, 3.0f);
             }),
        Case("NarrowerThanTheAgent", "no walkable area",
             [](BadInput& b) {
                 b.geometry = {};
                 // Keeping 1 m from both long sides takes 2 m, more than the 1.5 m there is.
                 b.geometry.AddRect(0.0f, 0.0f, 1.5f, 100.0f);
             }),
        Case("ZeroCellSize", "cellSize", [](BadInput& b) { b.settings.cellSize = 0.0f; }),
        Case("NaNSlope", "agentMaxSlope", [](BadInput& b) { b.settings.agentMaxSlope = kNaN; }),
        Case("TinyTiles", "tileSize", [](BadInput& b) { b.settings.tileSize = 2; })),
    [](const ::testing::TestParamInfo<BadInput>& param) { return std::string(param.param.name); });

} // namespace
