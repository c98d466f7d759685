/*
 * Slides a crate over a generated triangle mesh and checks that a collision tree read from a bake
 * gives exactly the motion of one built on the spot. Road makes the mesh, Slide runs the world and
 * records the crate, and SameBits compares two records. Each Slide starts from a new world and a
 * new mesh, so a bake can reach it only through the cache directory. Further checks cover how many
 * mesh bakes are left there and whether a file was rewritten.
 */
#include "engine/core/BakeCache.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// In seconds, so the 200 steps in Slide cover 4 s.
constexpr float kStep = 0.02f;

// `along` x `across` cells of `size` metres from x = 0, centred on z = 0, two triangles each,
// rolling gently so that a body meets edges at angles.
std::shared_ptr<const eng::TriangleMesh> Road(int along, int across, float size)
{
    auto mesh = std::make_shared<eng::TriangleMesh>();
    for (int i = 0; i <= along; ++i) {
        for (int j = 0; j <= across; ++j) {
            const float x = size * static_cast<float>(i);
            // The last term centres the strip: 6 cells of 2 m put z from -6 to 6.
            mesh->vertices.push_back({x, 0.5f * std::sin(x / 40.0f), size * (static_cast<float>(j) - 0.5f * static_cast<float>(across))});
        }
    }
    // Matches the order of the pushes above, where each row along x holds across + 1 vertices.
    // With across = 6, at(1, 0) is 7.
    const auto at = [across](int i, int j) { return static_cast<std::uint32_t>(i * (across + 1) + j); };
    for (int i = 0; i < along; ++i) {
        for (int j = 0; j < across; ++j) {
            // Both triangles of a cell face up and share the diagonal from (i, j + 1) to (i + 1,
            // j).
            mesh->indices.insert(mesh->indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j)});
            mesh->indices.insert(mesh->indices.end(), {at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
        }
    }
    return mesh;
}

struct MeshCase {
    const char* name;
    int along;
    int across;
    float size;
    // Goes on the ground's transform; the vertices themselves are left unscaled.
    glm::vec3 scale;
};

// A crate pushed along the mesh for a few seconds: every pose and velocity, step by step.
std::vector<float> Slide(const MeshCase& shape, const eng::BakeCache* cache)
{
    eng::World world;
    // Without a cache the world has no bake subsystem at all, which makes the reference run.
    if (cache) world.AddSubsystem<eng::BakeCache>(cache->directory());
    world.AddSubsystem<eng::PhysicsWorld>();
    eng::Object& ground = world.CreateObject("Ground");
    ground.transform().SetLocalScale(shape.scale);
    ground.AddComponent<eng::MeshCollider>().sharedMesh = Road(shape.along, shape.across, shape.size);
    eng::Object& crate = world.CreateObject("Crate");
    // The crate is 1 m tall, so it starts with its underside about a metre above the road and
    // drops onto it already moving.
    crate.transform().SetPosition({3.0f, 1.5f, 0.3f});
    crate.AddComponent<eng::BoxCollider>().size = {2.0f, 1.0f, 1.5f};
    eng::Rigidbody& body = crate.AddComponent<eng::Rigidbody>();
    body.mass = 500.0f;
    body.SetVelocity({12.0f, 0.0f, 0.5f});
    std::vector<float> track;
    for (int i = 0; i < 200; ++i) {
        // Given again before each step, so the crate keeps being driven over new triangles.
        body.AddForce({6.0f, 0.0f, 0.0f}, eng::ForceMode::Acceleration);
        world.Step(1, kStep);
        for (const glm::vec3 v : {crate.transform().position(), body.velocity(), body.angularVelocity()}) {
            // Position comes first in each group of nine floats, and the test below counts on that
            // to find the last x.
            track.insert(track.end(), {v.x, v.y, v.z});
        }
    }
    return track;
}

// Compares bytes, so even a change in the sign of a zero fails. Equal length is checked first
// because memcmp trusts the size it is given.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The bakes of mesh trees in `dir` (the crate's box has its own).
std::vector<fs::path> MeshBakes(const fs::path& dir)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        // Other kinds of bake share the directory, so counting all files would give the wrong
        // number.
        if (entry.path().filename().string().starts_with("collision-mesh-")) files.push_back(entry.path());
    }
    return files;
}

class BakedCollisionMeshTest : public ::testing::TestWithParam<MeshCase> {};

TEST_P(BakedCollisionMeshTest, BakedTreesCollideBitForBitAsTreesBuiltAfresh)
{
    eng::test::ScratchDir dir;
    const eng::BakeCache cache(dir.Path());
    const std::vector<float> fresh = Slide(GetParam(), nullptr);
    // The track has 1800 floats, so index 1791 is x after the last step. The crate starts at x = 3
    // and must have gone more than 17 m; otherwise equal tracks would say little about the mesh.
    ASSERT_GT(fresh[fresh.size() - 9], 20.0f) << "the crate slid along the mesh";

    // The directory is still empty, so this run builds the tree and leaves the bake that the later
    // run reads.
    const std::vector<float> baking = Slide(GetParam(), &cache);
    EXPECT_TRUE(SameBits(baking, fresh));
    const std::vector<fs::path> files = MeshBakes(dir.Path());
    ASSERT_EQ(files.size(), 1u);

    // Read back, not rebuilt: the file stays as it was.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    // Set back a day, so that a file written again would carry a clearly newer time.
    fs::last_write_time(files[0], old);
    const std::vector<float> read = Slide(GetParam(), &cache);
    EXPECT_TRUE(SameBits(read, fresh));
    EXPECT_EQ(fs::last_write_time(files[0]), old);
}

// The large roads have 1200 and 600 triangles and both come out 200 m long, one of them through
// its scale. The small ones have 120 triangles over 30 m, or 45 m when scaled.
INSTANTIATE_TEST_SUITE_P(Meshes, BakedCollisionMeshTest,
                         ::testing::Values(MeshCase{"TiledRoad", 100, 6, 2.0f, glm::vec3(1.0f)},
                                           MeshCase{"ScaledTiledRoad", 50, 6, 2.0f, glm::vec3(2.0f, 1.0f, 1.0f)},
                                           MeshCase{"OneTile", 15, 4, 2.0f, glm::vec3(1.0f)},
                                           MeshCase{"ScaledOneTile", 15, 4, 2.0f, glm::vec3(1.5f, 1.0f, 1.0f)}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(BakedCollisionMeshTest, AnotherMeshNeverReadsTheBakeOfThisOne)
{
    eng::test::ScratchDir dir;
    const eng::BakeCache cache(dir.Path());
    const MeshCase road{"Road", 100, 6, 2.0f, glm::vec3(1.0f)};
    // As long as the first road, but with cells half the size: twice as many along it and half the
    // width in all.
    const MeshCase finer{"Finer", 200, 6, 1.0f, glm::vec3(1.0f)};
    (void)Slide(road, &cache);
    EXPECT_TRUE(SameBits(Slide(finer, &cache), Slide(finer, nullptr)));
    // The same vertices and indices as the first road, with the scale as the one difference, so
    // the scale too must tell bakes apart.
    const MeshCase stretched{"Stretched", 100, 6, 2.0f, glm::vec3(1.2f, 1.0f, 1.0f)};
    EXPECT_TRUE(SameBits(Slide(stretched, &cache), Slide(stretched, nullptr)));
    // One bake for each of the three shapes. The runs without a cache add none.
    EXPECT_EQ(MeshBakes(dir.Path()).size(), 3u);
}

} // namespace
