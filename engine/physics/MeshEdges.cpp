/*
 * Stores Bullet's edge angles per triangle in little space: each distinct record once, and for
 * every triangle an index into those records or kNone. From builds this out of a full
 * btTriangleInfoMap, while Put and Take carry it through a bake. Stage then loads one triangle's
 * record at a time into the small `staged` map. It is const but changes that map, so calls on one
 * object must not overlap.
 */
#include "engine/physics/MeshEdges.h"

#include "engine/core/BakeReader.h"
#include "engine/core/BakeWriter.h"

#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <array>
#include <type_traits>
#include <cstring>
#include <map>

namespace eng::physics_detail {

static_assert(std::is_same_v<btScalar, float>, "the records keep Bullet's angles as they are");

namespace {

MeshEdges::Record ToRecord(const btTriangleInfo& info)
{
    return {info.m_flags, info.m_edgeV0V1Angle, info.m_edgeV1V2Angle, info.m_edgeV2V0Angle};
}

btTriangleInfo ToInfo(const MeshEdges::Record& record)
{
    btTriangleInfo info;
    info.m_flags = record.flags;
    info.m_edgeV0V1Angle = record.edgeV0V1Angle;
    info.m_edgeV1V2Angle = record.edgeV1V2Angle;
    info.m_edgeV2V0Angle = record.edgeV2V0Angle;
    return info;
}

} // namespace

MeshEdges::MeshEdges() : staged(std::make_unique<btTriangleInfoMap>())
{
    // The staging map takes its one slot now: staging a contact's record never allocates.
    staged->insert(btHashInt(0), btTriangleInfo());
    staged->remove(btHashInt(0));
}

MeshEdges::~MeshEdges() = default;

std::unique_ptr<MeshEdges> MeshEdges::From(const btTriangleInfoMap& map, std::uint32_t triangles)
{
    auto edges = std::make_unique<MeshEdges>();
    btTriangleInfoMap& staged = *edges->staged;
    // The thresholds belong to the map and not to its records, so they are copied separately.
    staged.m_convexEpsilon = map.m_convexEpsilon;
    staged.m_planarEpsilon = map.m_planarEpsilon;
    staged.m_equalVertexThreshold = map.m_equalVertexThreshold;
    staged.m_edgeDistanceThreshold = map.m_edgeDistanceThreshold;
    staged.m_maxEdgeAngleThreshold = map.m_maxEdgeAngleThreshold;
    staged.m_zeroAreaThreshold = map.m_zeroAreaThreshold;

    edges->byTriangle.assign(triangles, kNone);
    std::map<std::array<std::uint32_t, 4>, std::uint32_t> seen;   // by bits: -0 and 0 stay apart
    for (int k = 0; k < map.size(); ++k) {
        const int key = map.getKeyAtIndex(k).getUid1();   // part 0: the triangle's number
        // A key outside the range would index past the end of `byTriangle`.
        if (key < 0 || static_cast<std::uint32_t>(key) >= triangles) continue;
        const Record record = ToRecord(*map.getAtIndex(k));
        std::array<std::uint32_t, 4> bits{};
        // The copy relies on a Record fitting in the 16 bytes of `bits`.
        std::memcpy(bits.data(), &record, sizeof(record));
        // The size is read before the push, so it is the slot a new record will take. Triangles 0,
        // 1 and 2 with records A, B and A leave two records and the indices 0, 1, 0.
        const auto [at, added] = seen.try_emplace(bits, static_cast<std::uint32_t>(edges->records.size()));
        if (added) edges->records.push_back(record);
        edges->byTriangle[static_cast<std::size_t>(key)] = at->second;
    }
    edges->records.shrink_to_fit();
    return edges;
}

void MeshEdges::Put(BakeWriter& out) const
{
    out.PutRun(std::span<const Record>(records));
    out.PutRun(std::span<const std::uint32_t>(byTriangle));
}

std::unique_ptr<MeshEdges> MeshEdges::Take(BakeReader& in, std::uint32_t triangles)
{
    auto edges = std::make_unique<MeshEdges>();
    // Each triangle adds at most one distinct record, so the triangle count bounds both runs.
    if (!in.TakeRun(edges->records, triangles) || !in.TakeRun(edges->byTriangle, triangles) ||
        edges->byTriangle.size() != triangles) {
        return nullptr;
    }
    // Checking every index here lets Stage look records up without a check of its own.
    for (const std::uint32_t index : edges->byTriangle) {
        if (index != kNone && index >= edges->records.size()) return nullptr;
    }
    return edges;
}

void MeshEdges::Stage(int part, int index) const
{
    // Bullet keys a triangle by its part and number; the records are part 0's, keyed by number.
    const int key = part == 0 ? index : -1;
    // Repeated calls for the same triangle end here and leave the map as it is.
    if (key == stagedKey) return;
    if (stagedKey >= 0) staged->remove(btHashInt(stagedKey));
    // Set before the early returns, so -1 stands for an empty map when a triangle has no record.
    // After Stage(0, 7), Stage(0, 9) swaps record 7 for 9, while Stage(1, 9) only removes 7.
    stagedKey = -1;
    if (key < 0 || static_cast<std::size_t>(key) >= byTriangle.size()) return;
    const std::uint32_t at = byTriangle[static_cast<std::size_t>(key)];
    if (at == kNone) return;
    // The old entry is already out, so the map never holds more than one.
    staged->insert(btHashInt(key), ToInfo(records[at]));
    stagedKey = key;
}

} // namespace eng::physics_detail
