#include "engine/physics/RayTree.h"

#include <algorithm>
#include <array>
#include <limits>

namespace eng::physics_detail {

namespace {

constexpr std::uint32_t kLeafSize = 2;
constexpr int kBins = 16;

float HalfArea(glm::vec3 lo, glm::vec3 hi)
{
    const glm::vec3 e = glm::max(hi - lo, glm::vec3(0.0f));
    return e.x * e.y + e.y * e.z + e.z * e.x;
}

struct Box {
    glm::vec3 lo{std::numeric_limits<float>::max()};
    glm::vec3 hi{std::numeric_limits<float>::lowest()};
    void Grow(glm::vec3 l, glm::vec3 h)
    {
        lo = glm::min(lo, l);
        hi = glm::max(hi, h);
    }
};

} // namespace

void RayTree::Clear()
{
    items.clear();
    pairs.clear();
    entries.clear();
    built = false;
}

void RayTree::Add(std::uint32_t entry, glm::vec3 lo, glm::vec3 hi)
{
    items.push_back({lo, hi, 0.5f * (lo + hi), entry});
}

void RayTree::Build()
{
    pairs.clear();
    entries.clear();
    built = !items.empty();
    if (!built) return;
    pairs.reserve(items.size() / kLeafSize + 1);
    root = Node{};
    Split(root, 0, static_cast<std::uint32_t>(items.size()), 0);
    entries.reserve(items.size());
    for (const Item& item : items) entries.push_back(item.entry);
}

// Binned surface-area split: the cut along the widest spread of centres that makes the two
// halves cheapest to walk into.
void RayTree::Split(Node& node, std::uint32_t begin, std::uint32_t end, int depth)
{
    Box bounds;
    Box centres;
    for (std::uint32_t k = begin; k < end; ++k) {
        bounds.Grow(items[k].lo, items[k].hi);
        centres.Grow(items[k].centre, items[k].centre);
    }
    node.lo = bounds.lo;
    node.hi = bounds.hi;

    const std::uint32_t count = end - begin;
    const glm::vec3 spread = centres.hi - centres.lo;
    const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : spread.y >= spread.z ? 1 : 2;
    const auto leaf = [&] {
        node.first = begin;
        node.count = count;
    };
    if (count <= kLeafSize || depth >= kMaxDepth || !(spread[axis] > 0.0f)) return leaf();

    const float origin = centres.lo[axis];
    const float scale = static_cast<float>(kBins) / spread[axis];
    const auto binOf = [&](const Item& item) {
        return std::clamp(static_cast<int>((item.centre[axis] - origin) * scale), 0, kBins - 1);
    };
    std::array<Box, kBins> binBoxes{};
    std::array<std::uint32_t, kBins> binCounts{};
    for (std::uint32_t k = begin; k < end; ++k) {
        const int b = binOf(items[k]);
        binBoxes[static_cast<std::size_t>(b)].Grow(items[k].lo, items[k].hi);
        ++binCounts[static_cast<std::size_t>(b)];
    }
    // Cost of cutting after bin i: the halves' areas weighted by what they hold.
    std::array<float, kBins - 1> leftCost{};
    Box running;
    std::uint32_t runningCount = 0;
    for (int i = 0; i < kBins - 1; ++i) {
        const auto b = static_cast<std::size_t>(i);
        if (binCounts[b] > 0) running.Grow(binBoxes[b].lo, binBoxes[b].hi);
        runningCount += binCounts[b];
        leftCost[b] = runningCount > 0 ? HalfArea(running.lo, running.hi) * static_cast<float>(runningCount) : 0.0f;
    }
    float best = std::numeric_limits<float>::max();
    int cut = -1;
    running = Box{};
    runningCount = 0;
    for (int i = kBins - 1; i > 0; --i) {
        const auto b = static_cast<std::size_t>(i);
        if (binCounts[b] > 0) running.Grow(binBoxes[b].lo, binBoxes[b].hi);
        runningCount += binCounts[b];
        const float cost = leftCost[b - 1] + HalfArea(running.lo, running.hi) * static_cast<float>(runningCount);
        if (runningCount > 0 && runningCount < count && cost < best) {
            best = cost;
            cut = i;
        }
    }
    if (cut < 0) return leaf();

    const auto middle = std::partition(items.begin() + begin, items.begin() + end,
                                       [&](const Item& item) { return binOf(item) < cut; });
    const auto split = static_cast<std::uint32_t>(middle - items.begin());
    // Children are built apart and stored once done: building them grows `pairs`.
    const auto at = static_cast<std::uint32_t>(pairs.size());
    node.first = at;
    node.count = 0;
    pairs.emplace_back();
    Node left;
    Node right;
    Split(left, begin, split, depth + 1);
    Split(right, split, end, depth + 1);
    pairs[at].child[0] = left;
    pairs[at].child[1] = right;
}

} // namespace eng::physics_detail
