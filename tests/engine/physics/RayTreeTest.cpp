#include "engine/physics/RayTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace eng::physics_detail {
namespace {

struct Box {
    glm::vec3 lo;
    glm::vec3 hi;
};

// The entries (as given to Add) whose boxes the walk hands out, each once.
std::vector<std::uint32_t> Walked(const RayTree& tree, glm::vec3 from, glm::vec3 to)
{
    std::vector<std::uint32_t> seen;
    float limit = 1.0f;
    tree.Walk(from, to, limit, [&](std::uint32_t position) { seen.push_back(tree.order()[position]); });
    std::sort(seen.begin(), seen.end());
    return seen;
}

std::vector<std::uint32_t> Met(const std::vector<Box>& boxes, glm::vec3 from, glm::vec3 to)
{
    const ray_tree_detail::Slab slab(from, to);
    std::vector<std::uint32_t> met;
    for (std::uint32_t k = 0; k < boxes.size(); ++k) {
        float enter = 0.0f;
        if (slab.Meets(boxes[k].lo, boxes[k].hi, 1.0f, enter)) met.push_back(k);
    }
    return met;
}

// The walk hands out leaves whole, so it may name a box the segment passes by; never one twice,
// and never leaves one out that the segment meets.
TEST(RayTreeTest, WalkHandsOutEveryBoxTheSegmentMeetsOnce)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-100.0f, 100.0f);
    std::uniform_real_distribution<float> size(0.1f, 6.0f);
    std::vector<Box> boxes;
    RayTree tree;
    for (std::uint32_t k = 0; k < 5000; ++k) {
        const glm::vec3 lo(place(random), place(random) * 0.1f, place(random));
        const Box box{lo, lo + glm::vec3(size(random), size(random), size(random))};
        boxes.push_back(box);
        tree.Add(k, box.lo, box.hi);
    }
    tree.Build();
    for (int ray = 0; ray < 200; ++ray) {
        const glm::vec3 from(place(random), place(random), place(random));
        const glm::vec3 to = ray % 2 == 0 ? from + glm::vec3(0.0f, -3.0f, 0.0f)   // a wheel's probe
                                          : glm::vec3(place(random), place(random), place(random));
        const std::vector<std::uint32_t> walked = Walked(tree, from, to);
        const std::vector<std::uint32_t> met = Met(boxes, from, to);
        EXPECT_TRUE(std::adjacent_find(walked.begin(), walked.end()) == walked.end()) << "ray " << ray;
        EXPECT_TRUE(std::includes(walked.begin(), walked.end(), met.begin(), met.end())) << "ray " << ray;
    }
}

TEST(RayTreeTest, MoreEqualBoxesThanALeafCountsAreAllFound)
{
    // Boxes with one centre cannot be split by place; they still must not overflow a leaf.
    const std::uint32_t count = RayTree::kMaxLeafCount * 2 + 3;
    RayTree tree;
    for (std::uint32_t k = 0; k < count; ++k) tree.Add(k, glm::vec3(-1.0f), glm::vec3(1.0f));
    tree.Build();
    const std::vector<std::uint32_t> seen = Walked(tree, glm::vec3(0.0f, 5.0f, 0.0f), glm::vec3(0.0f, -5.0f, 0.0f));
    ASSERT_EQ(seen.size(), count);
    for (std::uint32_t k = 0; k < count; ++k) EXPECT_EQ(seen[k], k);
    EXPECT_TRUE(Walked(tree, glm::vec3(3.0f, 5.0f, 0.0f), glm::vec3(3.0f, -5.0f, 0.0f)).empty());
}

} // namespace
} // namespace eng::physics_detail
