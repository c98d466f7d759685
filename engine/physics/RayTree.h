#pragma once
// Shared by the physics module's sources only.
#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace eng::physics_detail {

/// A bounding-volume tree over boxes in world space, walked along a segment nearest first. It
/// knows nothing of what the boxes stand for: the caller keeps that in its own array, put in the
/// tree's leaf order after each Build, and the walk hands out positions in that array.
class RayTree {
public:
    void Clear();
    /// Adds an entry, to be found by the next Build.
    void Add(std::uint32_t entry, glm::vec3 lo, glm::vec3 hi);
    /// Builds the tree over everything added since the last Clear.
    void Build();
    /// The entry given to Add at each leaf position, as of the last Build.
    const std::vector<std::uint32_t>& order() const { return entries; }

    /// Calls `visit(position)` for every leaf position whose box the segment from `from` to `to`
    /// meets at a fraction of at most `limit`, nearer boxes first. `visit` may lower `limit` (a
    /// hit found) and the walk skips what lies beyond it. The order is fixed by the tree and the
    /// segment.
    template <typename Visit>
    void Walk(glm::vec3 from, glm::vec3 to, float& limit, Visit&& visit) const;

private:
    struct Node {
        glm::vec3 lo{0.0f};
        std::uint32_t first = 0;   // a leaf's first position, or an inner node's pair of children
        glm::vec3 hi{0.0f};
        std::uint32_t count = 0;   // positions of a leaf; 0 for an inner node
    };
    // Siblings share a cache line: a step down the tree tests both of them at once.
    struct alignas(64) Pair {
        Node child[2];
    };
    struct Item {
        glm::vec3 lo;
        glm::vec3 hi;
        glm::vec3 centre;
        std::uint32_t entry;
    };
    static constexpr int kMaxDepth = 48;   // deeper subtrees stay leaves: the walk's stack is fixed

    void Split(Node& node, std::uint32_t begin, std::uint32_t end, int depth);

    std::vector<Item> items;
    Node root;
    bool built = false;
    std::vector<Pair> pairs;
    std::vector<std::uint32_t> entries;   // by leaf position
};

namespace ray_tree_detail {

// Where a segment enters and leaves a box, as fractions clipped to [0, limit].
struct Slab {
    glm::vec3 origin;
    glm::vec3 inverse;   // of the segment's span; a huge number where it is zero

    bool Meets(glm::vec3 lo, glm::vec3 hi, float limit, float& enter) const
    {
        const glm::vec3 a = (lo - origin) * inverse;
        const glm::vec3 b = (hi - origin) * inverse;
        const glm::vec3 near = glm::min(a, b);
        const glm::vec3 far = glm::max(a, b);
        enter = std::max(std::max(near.x, near.y), std::max(near.z, 0.0f));
        const float leave = std::min(std::min(far.x, far.y), std::min(far.z, limit));
        return enter <= leave;
    }
};

} // namespace ray_tree_detail

template <typename Visit>
void RayTree::Walk(glm::vec3 from, glm::vec3 to, float& limit, Visit&& visit) const
{
    if (!built) return;
    ray_tree_detail::Slab slab{from, glm::vec3(0.0f)};
    const glm::vec3 span = to - from;
    for (int i = 0; i < 3; ++i) slab.inverse[i] = span[i] != 0.0f ? 1.0f / span[i] : 1e30f;

    // Nodes waiting, with where the segment enters them; left uninitialised, written before read.
    std::array<const Node*, kMaxDepth + 2> nodeStack;
    std::array<float, kMaxDepth + 2> enterStack;
    std::size_t depth = 0;
    float enter = 0.0f;
    if (!slab.Meets(root.lo, root.hi, limit, enter)) return;
    nodeStack[depth] = &root;
    enterStack[depth++] = enter;
    while (depth > 0) {
        --depth;
        if (enterStack[depth] > limit) continue;   // a hit found since it was pushed lies nearer
        const Node& node = *nodeStack[depth];
        if (node.count > 0) {
            for (std::uint32_t k = node.first; k < node.first + node.count; ++k) visit(k);
            continue;
        }
        const Pair& pair = pairs[node.first];
        float enterLeft = 0.0f;
        float enterRight = 0.0f;
        const bool hitLeft = slab.Meets(pair.child[0].lo, pair.child[0].hi, limit, enterLeft);
        const bool hitRight = slab.Meets(pair.child[1].lo, pair.child[1].hi, limit, enterRight);
        if (hitLeft && hitRight) {
            // The farther child waits below the nearer one.
            const bool leftFirst = enterLeft <= enterRight;
            nodeStack[depth] = &pair.child[leftFirst ? 1 : 0];
            enterStack[depth++] = leftFirst ? enterRight : enterLeft;
            nodeStack[depth] = &pair.child[leftFirst ? 0 : 1];
            enterStack[depth++] = leftFirst ? enterLeft : enterRight;
        } else if (hitLeft || hitRight) {
            nodeStack[depth] = &pair.child[hitLeft ? 0 : 1];
            enterStack[depth++] = hitLeft ? enterLeft : enterRight;
        }
    }
}

} // namespace eng::physics_detail
