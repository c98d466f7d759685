#pragma once
// Shared by the physics module's sources only.
#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng {
class BakeCache;
}

namespace eng::physics_detail {

namespace ray_tree_detail {
struct Slab;
}

/// A bounding-volume tree over boxes in world space, walked along a segment nearest first. It
/// knows nothing of what the boxes stand for: the caller keeps that in its own array, put in the
/// tree's leaf order after each Build, and the walk hands out positions in that array.
class RayTree {
public:
    static constexpr std::uint32_t kMaxLeafCount = 0xFFFF;   // the most boxes one leaf holds
    void Clear();
    /// Makes room for `count` entries to be added, so that adding them never grows the array twice over.
    void Reserve(std::size_t count);
    /// Adds an entry, to be found by the next Build.
    void Add(std::uint32_t entry, glm::vec3 lo, glm::vec3 hi);
    /// Builds the tree over everything added since the last Clear, and lets go of the added
    /// boxes: the next Build needs everything added again.
    void Build();
    /// The same tree, through `cache` when there is one: read back when this build of the game
    /// baked it from the very same boxes before, else built and baked for the next time.
    void Build(const BakeCache* cache);
    /// The entry given to Add at each leaf position, as of the last Build.
    const std::vector<std::uint32_t>& order() const { return entries; }
    /// Lets go of the leaf order once the caller has put its own array in it (4 bytes an entry).
    void ReleaseOrder() { std::vector<std::uint32_t>().swap(entries); }

    /// Calls `visit(position)` for every leaf position whose box the segment from `from` to `to`
    /// meets at a fraction of at most `limit`. `visit` may lower `limit` (a hit found) and the
    /// walk skips what lies beyond it. The order is fixed by the tree and the segment, not by
    /// distance: the game's rays mostly hit nothing, or hit the first thing under them, and
    /// sorting each node's children by where the segment enters them cost more than it pruned.
    template <typename Visit>
    void Walk(glm::vec3 from, glm::vec3 to, float& limit, Visit&& visit) const;
    /// The same, for a segment already set up: a query walking several trees sets it up once.
    template <typename Visit>
    void Walk(const ray_tree_detail::Slab& slab, float& limit, Visit&& visit) const;

private:
    // Four children side by side, their boxes laid out axis by axis so that one step down the
    // tree tests all four at once. Two cache lines: the walk is bound by fetching nodes.
    struct alignas(64) Node {
        std::array<float, 4> loX{}, loY{}, loZ{}, hiX{}, hiY{}, hiZ{};
        std::array<std::uint32_t, 4> child{};   // a node, or a leaf's first position
        std::array<std::uint16_t, 4> count{};   // positions of a leaf child; 0 for a node
        std::uint8_t lanes = 0;                 // bit i: child i is there
    };
    static_assert(sizeof(Node) == 128);
    struct Item {
        glm::vec3 lo;
        glm::vec3 hi;
        std::uint32_t entry;
        // Worked out where it is needed rather than kept: a track holds tens of thousands of items.
        glm::vec3 centre() const { return 0.5f * (lo + hi); }
    };
    // The binary tree the build starts from, folded into four-wide nodes afterwards.
    struct Split2 {
        glm::vec3 lo;
        glm::vec3 hi;
        std::uint32_t left = 0;   // children, for an inner node (right = left + 1)
        std::uint32_t first = 0;  // positions, for a leaf
        std::uint32_t count = 0;  // 0 for an inner node
    };
    static constexpr int kMaxDepth = 48;   // deeper subtrees stay leaves, unless too full for one
    // Halving a leaf too full for its count reaches one that fits within 16 more levels.
    static constexpr std::size_t kStack = 3 * (kMaxDepth + 16) + 4;

    void Split(std::vector<Split2>& binary, std::uint32_t index, std::uint32_t begin, std::uint32_t end, int depth);
    void Halve(std::vector<Split2>& binary, std::uint32_t index, std::uint32_t begin, std::uint32_t end);
    static std::uint32_t Open(std::vector<Split2>& binary, std::uint32_t index);
    std::uint32_t Fold(const std::vector<Split2>& binary, std::uint32_t index);
    std::vector<std::byte> Baked() const;
    bool ReadBack(std::span<const std::byte> baked);

    std::vector<Item> items;
    std::vector<Node> nodes;              // the root first
    std::vector<std::uint32_t> entries;   // by leaf position
};

namespace ray_tree_detail {

// Where a segment enters and leaves boxes, as fractions clipped to [0, limit].
struct Slab {
    glm::vec3 origin;
    glm::vec3 inverse;   // of the segment's span; a huge number where it is zero

    Slab(glm::vec3 from, glm::vec3 to) : origin(from)
    {
        const glm::vec3 span = to - from;
        for (int i = 0; i < 3; ++i) inverse[i] = span[i] != 0.0f ? 1.0f / span[i] : 1e30f;
    }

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

// A segment's origin and inverse span, each spread over four lanes once for a whole walk.
struct Lanes {
#if defined(__SSE2__)
    __m128 ox, oy, oz, ix, iy, iz;
    explicit Lanes(const Slab& slab)
        : ox(_mm_set1_ps(slab.origin.x)), oy(_mm_set1_ps(slab.origin.y)), oz(_mm_set1_ps(slab.origin.z)),
          ix(_mm_set1_ps(slab.inverse.x)), iy(_mm_set1_ps(slab.inverse.y)), iz(_mm_set1_ps(slab.inverse.z))
    {
    }
#else
    const Slab& slab;
    explicit Lanes(const Slab& s) : slab(s) {}
#endif
};

// Four boxes at once: a bit per box met, and where the segment enters each.
template <typename Boxes>
int Meets4(const Boxes& node, const Lanes& ray, float limit, std::array<float, 4>& enter)
{
#if defined(__SSE2__)
    const auto axis = [](const std::array<float, 4>& lo, const std::array<float, 4>& hi, __m128 o, __m128 v,
                         __m128& near, __m128& far) {
        const __m128 a = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(lo.data()), o), v);
        const __m128 b = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(hi.data()), o), v);
        near = _mm_min_ps(a, b);
        far = _mm_max_ps(a, b);
    };
    __m128 nx, fx, ny, fy, nz, fz;
    axis(node.loX, node.hiX, ray.ox, ray.ix, nx, fx);
    axis(node.loY, node.hiY, ray.oy, ray.iy, ny, fy);
    axis(node.loZ, node.hiZ, ray.oz, ray.iz, nz, fz);
    const __m128 near = _mm_max_ps(_mm_max_ps(nx, ny), _mm_max_ps(nz, _mm_setzero_ps()));
    const __m128 far = _mm_min_ps(_mm_min_ps(fx, fy), _mm_min_ps(fz, _mm_set1_ps(limit)));
    _mm_storeu_ps(enter.data(), near);
    return _mm_movemask_ps(_mm_cmple_ps(near, far)) & node.lanes;
#else
    int met = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const glm::vec3 lo{node.loX[i], node.loY[i], node.loZ[i]};
        const glm::vec3 hi{node.hiX[i], node.hiY[i], node.hiZ[i]};
        if (ray.slab.Meets(lo, hi, limit, enter[i])) met |= 1 << i;
    }
    return met & node.lanes;
#endif
}

} // namespace ray_tree_detail

template <typename Visit>
void RayTree::Walk(glm::vec3 from, glm::vec3 to, float& limit, Visit&& visit) const
{
    Walk(ray_tree_detail::Slab(from, to), limit, std::forward<Visit>(visit));
}

template <typename Visit>
void RayTree::Walk(const ray_tree_detail::Slab& slab, float& limit, Visit&& visit) const
{
    if (nodes.empty()) return;
    const ray_tree_detail::Lanes ray(slab);
    // Nodes waiting, with where the segment enters them; leaves are handed out as they are met,
    // so only nodes wait. Kept field by field, so that reading one back never waits on a wider
    // store; left uninitialised, written before read.
    std::array<std::uint32_t, kStack> nodeStack;
    std::array<float, kStack> enterStack;
    std::size_t depth = 0;
    std::uint32_t at = 0;
    for (;;) {
        const Node& node = nodes[at];
        std::array<float, 4> enter;
        int met = ray_tree_detail::Meets4(node, ray, limit, enter);
        while (met != 0) {
            const auto i = static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(met)));
            met &= met - 1;
            if (const std::uint32_t count = node.count[i]; count > 0) {
                // A hit in a leaf handed out just before may lie nearer than this one.
                if (enter[i] > limit) continue;
                const std::uint32_t first = node.child[i];
                for (std::uint32_t k = first; k < first + count; ++k) visit(k);
            } else {
                nodeStack[depth] = node.child[i];
                enterStack[depth] = enter[i];
                ++depth;
            }
        }
        do {
            if (depth == 0) return;
            --depth;
        } while (enterStack[depth] > limit);   // a hit found since it was pushed lies nearer
        at = nodeStack[depth];
    }
}

} // namespace eng::physics_detail
