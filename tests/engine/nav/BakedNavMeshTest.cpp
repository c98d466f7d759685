/*
 * Builds a navigation mesh of an L-shaped road with and without a bake cache, and checks that both
 * answer the same queries identically. The mesh built without the cache is always the reference.
 * The tests then cover reading a bake back, keeping bakes of different input apart, and recovering
 * from a truncated file. Each test has its own scratch directory, so the number of files in it
 * tells how many bakes were written.
 */
#include "engine/core/BakeCache.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMesh.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A triangle list: each three indices pick one triangle from the vertices.
struct Geometry {
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;
};

// A 15 m wide road 200 m north, then 200 m east: several tiles, a corner to path round.
Geometry LCorridor()
{
    Geometry g;
    for (const auto [x0, z0, x1, z1] : {std::array{-7.5f, 0.0f, 7.5f, 200.0f}, std::array{-7.5f, 200.0f, 200.0f, 215.0f}}) {
        // Taken before the four corners are added, so the indices refer to this rectangle and not
        // to the first. The two triangles share the diagonal from corner 0 to corner 2.
        const auto base = static_cast<std::uint32_t>(g.vertices.size());
        g.vertices.insert(g.vertices.end(), {{x0, 0.0f, z0}, {x0, 0.0f, z1}, {x1, 0.0f, z1}, {x1, 0.0f, z0}});
        g.indices.insert(g.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return g;
}

std::vector<fs::path> Files(const fs::path& dir)
{
    std::vector<fs::path> files;
    // Directory order is unspecified, so a caller may take the first entry only when it knows
    // there is a single file.
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    return files;
}

// What agents and drivers ask of a mesh, from several places.
struct Answers {
    int polygons = 0;
    int tiles = 0;
    std::optional<std::vector<glm::vec3>> path;
    std::optional<glm::vec3> nearest;
    // Compares floats exactly: a mesh that was read back must give the same path and point, not
    // merely close ones.
    bool operator==(const Answers&) const = default;
};

// The path starts on the first stretch and ends on the second, so it has to round the corner. The
// other query point lies 22.5 m beyond the road's edge at x = 7.5, hence the wide search extents.
Answers Ask(const eng::NavMesh& mesh)
{
    return {mesh.polygonCount(), mesh.tileCount(), mesh.FindPath({0.0f, 0.0f, 20.0f}, {150.0f, 0.0f, 207.5f}),
            mesh.NearestPoint({30.0f, 0.3f, 100.0f}, glm::vec3(30.0f))};
}

TEST(BakedNavMeshTest, ReadsBackTheMeshItBakedInsteadOfBuildingIt)
{
    eng::test::ScratchDir dir;
    const eng::BakeCache cache(dir.Path());
    const Geometry g = LCorridor();
    const auto fresh = eng::NavMesh::Build(g.vertices, g.indices);
    ASSERT_TRUE(fresh) << fresh.error().ToString();

    const auto baked = eng::NavMesh::Build(g.vertices, g.indices, {}, &cache);
    ASSERT_TRUE(baked) << baked.error().ToString();
    EXPECT_EQ(Ask(*baked), Ask(*fresh));
    const std::vector<fs::path> files = Files(dir.Path());
    ASSERT_EQ(files.size(), 1u);

    // A read-back leaves the file as it was; a rebuild would write it anew.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(files[0], old);
    const auto read = eng::NavMesh::Build(g.vertices, g.indices, {}, &cache);
    ASSERT_TRUE(read) << read.error().ToString();
    EXPECT_EQ(Ask(*read), Ask(*fresh));
    EXPECT_EQ(fs::last_write_time(files[0]), old);
}

TEST(BakedNavMeshTest, ChangedGeometryOrSettingsNeverReadAnOlderBake)
{
    eng::test::ScratchDir dir;
    const eng::BakeCache cache(dir.Path());
    Geometry g = LCorridor();
    ASSERT_TRUE(eng::NavMesh::Build(g.vertices, g.indices, {}, &cache));

    // Vertex 2 is the first rectangle's corner at x = 7.5, z = 200; it moves to z = 220 while the
    // vertex and index counts stay the same.
    g.vertices[2].z += 20.0f;   // the first stretch reaches further
    const auto fresh = eng::NavMesh::Build(g.vertices, g.indices);
    const auto changed = eng::NavMesh::Build(g.vertices, g.indices, {}, &cache);
    ASSERT_TRUE(fresh && changed);
    EXPECT_EQ(Ask(*changed), Ask(*fresh));

    eng::NavMeshSettings wider;
    wider.agentRadius = 2.0f;
    const auto freshWider = eng::NavMesh::Build(g.vertices, g.indices, wider);
    const auto bakedWider = eng::NavMesh::Build(g.vertices, g.indices, wider, &cache);
    ASSERT_TRUE(freshWider && bakedWider);
    EXPECT_EQ(Ask(*bakedWider), Ask(*freshWider));
    EXPECT_EQ(bakedWider->settings().agentRadius, 2.0f);
    // One bake each for the original road, the changed road and the wider agent; a new bake
    // doesn't replace the older ones.
    EXPECT_EQ(Files(dir.Path()).size(), 3u);
}

TEST(BakedNavMeshTest, ADamagedBakeIsBuiltAfreshAndBakedAgain)
{
    eng::test::ScratchDir dir;
    const eng::BakeCache cache(dir.Path());
    const Geometry g = LCorridor();
    const auto fresh = eng::NavMesh::Build(g.vertices, g.indices);
    ASSERT_TRUE(fresh && eng::NavMesh::Build(g.vertices, g.indices, {}, &cache));
    const fs::path file = Files(dir.Path()).at(0);
    // Cutting the file in half leaves a bake that exists under the expected name but can't be read
    // whole.
    fs::resize_file(file, fs::file_size(file) / 2);

    // The capture starts after the first bake, so the count covers only the rebuild and the read
    // that follows it.
    eng::log::Capture log;
    const auto rebuilt = eng::NavMesh::Build(g.vertices, g.indices, {}, &cache);
    ASSERT_TRUE(rebuilt) << rebuilt.error().ToString();
    EXPECT_EQ(Ask(*rebuilt), Ask(*fresh));
    EXPECT_EQ(log.Count("baked"), 1u);
    const auto read = eng::NavMesh::Build(g.vertices, g.indices, {}, &cache);
    ASSERT_TRUE(read);
    EXPECT_EQ(Ask(*read), Ask(*fresh));
    EXPECT_EQ(log.Count("baked"), 1u) << "the bake written after the damage reads back";
}

} // namespace
