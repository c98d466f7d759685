/*
 * Checks that a ray tree restored from a bake is the same tree as one built directly, both in its
 * entry order and in what segments meet on the way through it. Boxes makes repeatable input, Tree
 * adds the boxes and builds with or without a cache, and Walks turns a finished tree into a list
 * that can be compared. One test reads a bake back; the other changes a single box and expects a
 * separate bake.
 */
#include "engine/core/BakeCache.h"
#include "engine/physics/RayTree.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

namespace eng::physics_detail {
namespace {

namespace fs = std::filesystem;

struct Box {
    glm::vec3 lo;
    glm::vec3 hi;
};

// The same seed and count give the same boxes again, which lets a test recreate a set instead of
// keeping it. Sizes start at 0.1, so hi is above lo on each axis.
std::vector<Box> Boxes(unsigned seed, std::size_t count)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> place(-100.0f, 100.0f);
    std::uniform_real_distribution<float> size(0.1f, 6.0f);
    std::vector<Box> boxes;
    for (std::size_t k = 0; k < count; ++k) {
        // Heights are squeezed to a tenth, from -10 to 10, which makes the scene wide and flat.
        const glm::vec3 lo(place(random), place(random) * 0.1f, place(random));
        boxes.push_back({lo, lo + glm::vec3(size(random), size(random), size(random))});
    }
    return boxes;
}

RayTree Tree(const std::vector<Box>& boxes, const BakeCache* cache)
{
    RayTree tree;
    // The id of an entry is its index in boxes. All entries go in before Build, which arranges
    // them.
    for (std::uint32_t k = 0; k < boxes.size(); ++k) tree.Add(k, boxes[k].lo, boxes[k].hi);
    tree.Build(cache);
    return tree;
}

// Every entry each segment is handed, in the order the walk hands them out: the tree's whole
// behaviour as a query sees it.
std::vector<std::uint32_t> Walks(const RayTree& tree)
{
    // A fixed seed, so each tree is asked the same 300 segments and the lists can be compared.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> place(-100.0f, 100.0f);
    std::vector<std::uint32_t> seen;
    for (int ray = 0; ray < 300; ++ray) {
        const glm::vec3 from(place(random), place(random), place(random));
        // Even rays are short drops of 3 m, odd ones run between two random points, so both small
        // and long walks are covered.
        const glm::vec3 to = ray % 2 == 0 ? from + glm::vec3(0.0f, -3.0f, 0.0f) : glm::vec3(place(random), place(random), place(random));
        float limit = 1.0f;
        // The walk hands out positions in the tree's own order, and order() turns them back into
        // ids. The callback leaves limit alone, so no hit shortens a walk.
        tree.Walk(from, to, limit, [&](std::uint32_t position) { seen.push_back(tree.order()[position]); });
        // Ends the entries of one ray. Ids stay below 4000 here, so the mark cannot be taken for
        // one, and an entry that moved to the next ray would show.
        seen.push_back(0xFFFFFFFFu);
    }
    return seen;
}

TEST(BakedRayTreeTest, ATreeReadBackWalksAsTheTreeBuiltAfresh)
{
    eng::test::ScratchDir dir;
    const BakeCache cache(dir.Path());
    const std::vector<Box> boxes = Boxes(11, 4000);
    const RayTree fresh = Tree(boxes, nullptr);
    const std::vector<std::uint32_t> walks = Walks(fresh);

    const RayTree baking = Tree(boxes, &cache);
    EXPECT_EQ(baking.order(), fresh.order());
    EXPECT_EQ(Walks(baking), walks);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir.Path())) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);

    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    // An old time survives only if the next build leaves the file alone.
    fs::last_write_time(files[0], old);
    const RayTree read = Tree(boxes, &cache);
    EXPECT_EQ(read.order(), fresh.order());
    EXPECT_EQ(Walks(read), walks);
    EXPECT_EQ(fs::last_write_time(files[0]), old) << "read back, not built and baked again";
}

TEST(BakedRayTreeTest, OtherBoxesNeverReadTheBakeOfThese)
{
    eng::test::ScratchDir dir;
    const BakeCache cache(dir.Path());
    (void)Tree(Boxes(11, 4000), &cache);
    std::vector<Box> moved = Boxes(11, 4000);
    // One box of 4000 grows by a metre and the count stays the same, so a bake recognised by count
    // alone would wrongly match.
    moved[1234].hi.y += 1.0f;
    const RayTree fresh = Tree(moved, nullptr);
    const RayTree baked = Tree(moved, &cache);
    EXPECT_EQ(baked.order(), fresh.order());
    EXPECT_EQ(Walks(baked), Walks(fresh));
    // One bake for the first set and one for the changed set; the tree built with null writes
    // nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

} // namespace
} // namespace eng::physics_detail
