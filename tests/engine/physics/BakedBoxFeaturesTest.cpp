/*
 * Runs one simulation of tumbling boxes with and without a bake cache and demands the same motion
 * down to the last bit. Tumble builds a new world on each call, so the cache directory is all that
 * carries over from one run to the next. To tell a bake that was read from one that was written
 * again, the tests set the file's write time back a day and look at it after another run.
 */
#include "engine/core/BakeCache.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Boxes of several sizes tumbling onto a box floor and onto each other: their contacts go
// through the faces Bullet works out for every box. Every pose and velocity, step by step.
std::vector<float> Tumble(const eng::BakeCache* cache)
{
    eng::World world;
    // The world gets a cache of its own over the same directory. With null there is no cache in
    // the world, and this run is the reference.
    if (cache) world.AddSubsystem<eng::BakeCache>(cache->directory());
    world.AddSubsystem<eng::PhysicsWorld>();
    eng::Object& floor = world.CreateObject("Floor");
    floor.transform().SetPosition({0.0f, -0.5f, 0.0f});
    // One metre thick and centred at y = -0.5, so its top is at y = 0.
    floor.AddComponent<eng::BoxCollider>().size = {60.0f, 1.0f, 60.0f};
    std::vector<eng::Rigidbody*> bodies;
    for (int k = 0; k < 6; ++k) {
        eng::Object& box = world.CreateObject("Box");
        // Each box starts 1.3 m higher than the last but only slightly to the side, so that they
        // fall onto each other.
        box.transform().SetPosition({0.4f * static_cast<float>(k), 1.0f + 1.3f * static_cast<float>(k), 0.2f * static_cast<float>(k)});
        box.transform().SetRotation(glm::angleAxis(0.3f * static_cast<float>(k), glm::normalize(glm::vec3(1.0f, 2.0f, 0.5f))));
        // The width cycles through 0.5, 1.2 and 1.9 while the height grows from 0.4 to 0.9, so all
        // six sizes differ.
        box.AddComponent<eng::BoxCollider>().size = {0.5f + 0.7f * static_cast<float>(k % 3), 0.4f + 0.1f * static_cast<float>(k), 1.1f};
        auto& body = box.AddComponent<eng::Rigidbody>();
        body.mass = 2.0f + static_cast<float>(k);
        bodies.push_back(&body);
    }
    std::vector<float> track;
    for (int step = 0; step < 150; ++step) {
        world.Step(1, 0.02f);
        for (const eng::Rigidbody* body : bodies) {
            for (const glm::vec3 v : {body->transform().position(), body->velocity(), body->angularVelocity()}) {
                // Nine floats per body and step: 150 steps of 6 bodies make 8100.
                track.insert(track.end(), {v.x, v.y, v.z});
            }
        }
    }
    return track;
}

// Stricter than comparing floats, since 0.0 and -0.0 count as different. The sizes are compared
// first so that memcmp never reads past the shorter track.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(BakedBoxFeaturesTest, BoxesGivenBakedFacesMoveBitForBitAsBoxesThatWorkedThemOut)
{
    eng::test::ScratchDir dir;
    const eng::BakeCache cache(dir.Path());
    const std::vector<float> fresh = Tumble(nullptr);
    EXPECT_TRUE(SameBits(Tumble(&cache), fresh));
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir.Path())) files.push_back(entry.path());
    // Seven boxes, floor included, end up in a single file.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].filename().string().starts_with("box-features-"));

    // A day back is far enough that a rewrite, which would stamp the present time, cannot be
    // mistaken for the old one.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(files[0], old);
    EXPECT_TRUE(SameBits(Tumble(&cache), fresh));
    EXPECT_EQ(fs::last_write_time(files[0]), old) << "every size was read back; nothing new to keep";
}

TEST(BakedBoxFeaturesTest, ABadBakeIsWorkedOutAfreshAndWrittenAgain)
{
    eng::test::ScratchDir dir;
    const eng::BakeCache cache(dir.Path());
    const std::vector<float> fresh = Tumble(nullptr);
    (void)Tumble(&cache);
    const fs::path file = fs::directory_iterator(dir.Path())->path();
    // Cuts the tail off and leaves the beginning as it was, so the bake looks right until its end
    // is reached.
    fs::resize_file(file, fs::file_size(file) - 7);
    // This run meets the short file and must still move the boxes as the reference does, and it
    // also has to replace the file. The write time is set back only afterwards, so that the last
    // run can show the new bake being read.
    EXPECT_TRUE(SameBits(Tumble(&cache), fresh));
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(file, old);
    EXPECT_TRUE(SameBits(Tumble(&cache), fresh));
    EXPECT_EQ(fs::last_write_time(file), old) << "the bake written after the damage reads back whole";
}

} // namespace
