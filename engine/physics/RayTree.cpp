#include "engine/physics/RayTree.h"

#include "engine/core/BakeCache.h"
#include "engine/core/BakeReader.h"
#include "engine/core/BakeWriter.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <type_traits>
#include <tuple>

namespace eng::physics_detail {

namespace {

constexpr std::uint32_t kLeafSize = 2;
constexpr int kBins = 16;
// Bumped whenever the baked layout, or the tree the build makes from the same boxes, changes.
constexpr std::uint32_t kBakeFormat = 1;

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
    nodes.clear();
    entries.clear();
}

void RayTree::Reserve(std::size_t count) { items.reserve(count); }

void RayTree::Add(std::uint32_t entry, glm::vec3 lo, glm::vec3 hi)
{
    items.push_back({lo, hi, entry});
}

void RayTree::Build()
{
    nodes.clear();
    entries.clear();
    if (items.empty()) return;
    std::vector<Split2> binary;
    // A binary tree over n items has at most 2n - 1 nodes, however full its leaves.
    binary.reserve(2 * items.size());
    binary.emplace_back();
    Split(binary, 0, 0, static_cast<std::uint32_t>(items.size()), 0);
    nodes.reserve(binary.size() / 3 + 1);
    if (binary.front().count > 0) {
        // A single leaf: the root holds it as its only child.
        Node& root = nodes.emplace_back();
        root.loX[0] = binary.front().lo.x;
        root.loY[0] = binary.front().lo.y;
        root.loZ[0] = binary.front().lo.z;
        root.hiX[0] = binary.front().hi.x;
        root.hiY[0] = binary.front().hi.y;
        root.hiZ[0] = binary.front().hi.z;
        root.child[0] = binary.front().first;
        root.count[0] = static_cast<std::uint16_t>(binary.front().count);
        root.lanes = 1;
    } else {
        Fold(binary, 0);
    }
    entries.reserve(items.size());
    for (const Item& item : items) entries.push_back(item.entry);
    // The walk needs only the nodes: the boxes, 40 bytes a triangle, go.
    std::vector<Item>().swap(items);
}

namespace {

// Whether `entries` holds each entry of `items` as often as `items` does, in any order; the
// two are the same length.
template <typename Item>
bool SameEntries(const std::vector<Item>& items, const std::vector<std::uint32_t>& entries)
{
    std::uint32_t most = 0;
    for (const Item& item : items) most = std::max(most, item.entry);
    if (most >= 4 * items.size() + 64) {
        // Sparse entries: sorted copies compare.
        std::vector<std::uint32_t> added;
        added.reserve(items.size());
        for (const Item& item : items) added.push_back(item.entry);
        std::vector<std::uint32_t> found = entries;
        std::sort(added.begin(), added.end());
        std::sort(found.begin(), found.end());
        return added == found;
    }
    std::vector<std::int32_t> count(std::size_t{most} + 1, 0);
    for (const Item& item : items) ++count[item.entry];
    for (const std::uint32_t entry : entries) {
        if (entry > most || --count[entry] < 0) return false;
    }
    return true;   // as many read as added, none read more often than added: the same entries
}

} // namespace

void RayTree::Build(const BakeCache* cache)
{
    if (!cache) return Build();
    static_assert(sizeof(Item) == 7 * sizeof(float) && std::is_trivially_copyable_v<Item>);
    BakeKey key("ray-tree", kBakeFormat);
    key.Add(std::span<const Item>(items)).AddProgramBuild();
    if (std::optional<std::vector<std::byte>> baked = cache->Load(key)) {
        if (ReadBack(*baked)) return;
        log::Warning("baked ray tree '{}' does not read back; it is built afresh", cache->FileFor(key).string());
    }
    Build();
    cache->Store(key, Baked());
}

std::vector<std::byte> RayTree::Baked() const
{
    BakeWriter out;
    out.PutRun(std::span<const Node>(nodes));
    out.PutRun(std::span<const std::uint32_t>(entries));
    return out.bytes();
}

// Only a tree whose every node and leaf stays within its arrays, over exactly the entries
// added, is taken: a walk trusts both.
bool RayTree::ReadBack(std::span<const std::byte> baked)
{
    BakeReader in(baked);
    std::vector<Node> readNodes;
    std::vector<std::uint32_t> readEntries;
    if (!in.TakeRun(readNodes, 2 * items.size() + 1) || !in.TakeRun(readEntries, items.size()) || !in.done()) return false;
    if (readEntries.size() != items.size() || (readNodes.empty() != items.empty())) return false;
    // A build puts every node before its children, which bounds how deep a walk goes: one read
    // back must too, so that no walk loops or outgrows its stack.
    std::vector<std::uint8_t> levels(readNodes.size(), 0);
    for (std::size_t n = 0; n < readNodes.size(); ++n) {
        const Node& node = readNodes[n];
        for (std::size_t i = 0; i < 4; ++i) {
            if ((node.lanes & (1u << i)) == 0) continue;
            if (node.count[i] > 0) {
                if (std::uint64_t{node.child[i]} + node.count[i] > readEntries.size()) return false;
                continue;
            }
            if (node.child[i] <= n || node.child[i] >= readNodes.size() || levels[n] >= kMaxDepth + 16) return false;
            std::uint8_t& level = levels[node.child[i]];
            level = std::max(level, static_cast<std::uint8_t>(levels[n] + 1));
        }
    }
    if (!SameEntries(items, readEntries)) return false;
    nodes = std::move(readNodes);
    entries = std::move(readEntries);
    std::vector<Item>().swap(items);   // as Build does
    return true;
}

// Binned surface-area split: the cut along the widest spread of centres that makes the two
// halves cheapest to walk into.
void RayTree::Split(std::vector<Split2>& binary, std::uint32_t index, std::uint32_t begin, std::uint32_t end, int depth)
{
    Box bounds;
    Box centres;
    for (std::uint32_t k = begin; k < end; ++k) {
        bounds.Grow(items[k].lo, items[k].hi);
        const glm::vec3 centre = items[k].centre();
        centres.Grow(centre, centre);
    }
    binary[index].lo = bounds.lo;
    binary[index].hi = bounds.hi;

    const std::uint32_t count = end - begin;
    const glm::vec3 spread = centres.hi - centres.lo;
    const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : spread.y >= spread.z ? 1 : 2;
    const auto leaf = [&] {
        if (count > kMaxLeafCount) return Halve(binary, index, begin, end);
        binary[index].first = begin;
        binary[index].count = count;
    };
    if (count <= kLeafSize || depth >= kMaxDepth || !(spread[axis] > 0.0f)) return leaf();

    const float origin = centres.lo[axis];
    const float scale = static_cast<float>(kBins) / spread[axis];
    const auto binOf = [&](const Item& item) {
        return std::clamp(static_cast<int>((item.centre()[axis] - origin) * scale), 0, kBins - 1);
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
    const std::uint32_t left = Open(binary, index);
    Split(binary, left, begin, split, depth + 1);
    Split(binary, left + 1, split, end, depth + 1);
}

// Turns a node into an inner one with two fresh children; returns the first.
std::uint32_t RayTree::Open(std::vector<Split2>& binary, std::uint32_t index)
{
    const auto left = static_cast<std::uint32_t>(binary.size());
    binary.emplace_back();
    binary.emplace_back();
    binary[index].left = left;
    binary[index].count = 0;
    return left;
}

// A leaf too full to count: two halves in the order they stand, however they overlap.
void RayTree::Halve(std::vector<Split2>& binary, std::uint32_t index, std::uint32_t begin, std::uint32_t end)
{
    const std::uint32_t split = begin + (end - begin) / 2;
    const std::uint32_t left = Open(binary, index);
    for (const auto& [child, from, to] : {std::tuple{left, begin, split}, std::tuple{left + 1, split, end}}) {
        Box box;
        for (std::uint32_t k = from; k < to; ++k) box.Grow(items[k].lo, items[k].hi);
        binary[child].lo = box.lo;
        binary[child].hi = box.hi;
        if (to - from > kMaxLeafCount) {
            Halve(binary, child, from, to);
        } else {
            binary[child].first = from;
            binary[child].count = to - from;
        }
    }
}

// One four-wide node from a binary inner node: its children, with the largest inner ones
// opened up until there are four.
std::uint32_t RayTree::Fold(const std::vector<Split2>& binary, std::uint32_t index)
{
    std::array<std::uint32_t, 4> children{binary[index].left, binary[index].left + 1, 0, 0};
    std::size_t count = 2;
    while (count < 4) {
        std::size_t widest = count;
        float widestArea = -1.0f;
        for (std::size_t i = 0; i < count; ++i) {
            const Split2& c = binary[children[i]];
            const float area = HalfArea(c.lo, c.hi);
            if (c.count == 0 && area > widestArea) {
                widest = i;
                widestArea = area;
            }
        }
        if (widest == count) break;
        const std::uint32_t opened = children[widest];
        children[widest] = binary[opened].left;
        children[count++] = binary[opened].left + 1;
    }

    const auto at = static_cast<std::uint32_t>(nodes.size());
    nodes.emplace_back();
    for (std::size_t i = 0; i < count; ++i) {
        const Split2& c = binary[children[i]];
        // Filled in through the index each time: folding the children grows `nodes`.
        nodes[at].loX[i] = c.lo.x;
        nodes[at].loY[i] = c.lo.y;
        nodes[at].loZ[i] = c.lo.z;
        nodes[at].hiX[i] = c.hi.x;
        nodes[at].hiY[i] = c.hi.y;
        nodes[at].hiZ[i] = c.hi.z;
        nodes[at].lanes = static_cast<std::uint8_t>(nodes[at].lanes | 1u << i);
        if (c.count > 0) {
            nodes[at].child[i] = c.first;
            nodes[at].count[i] = static_cast<std::uint16_t>(c.count);
        } else {
            const std::uint32_t folded = Fold(binary, children[i]);
            nodes[at].child[i] = folded;
            nodes[at].count[i] = 0;
        }
    }
    return at;
}

} // namespace eng::physics_detail
