#pragma once
// Shared by the physics module's sources only.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct btTriangleInfoMap;

namespace eng {
class BakeReader;
class BakeWriter;
} // namespace eng

namespace eng::physics_detail {

/// A static mesh's inner-edge data (Bullet's angles between each triangle and its neighbours,
/// which smooth contacts over the seams), kept compact: the distinct records once, and one
/// number per triangle. Bullet's own map holds 28 bytes a triangle in a hash; most triangles of
/// a road or a wall share a handful of records, so this holds about a quarter of that. Bullet
/// reads edge data only through its map, and only for the triangle a contact is on: the mesh's
/// trees point at a map of one entry, and a contact stages its triangle's record there first.
class MeshEdges {
public:
    MeshEdges();
    ~MeshEdges();
    MeshEdges(const MeshEdges&) = delete;
    MeshEdges& operator=(const MeshEdges&) = delete;

    /// The same records as Bullet's map of a mesh of `triangles` triangles (part 0).
    static std::unique_ptr<MeshEdges> From(const btTriangleInfoMap& map, std::uint32_t triangles);

    /// Baked form; Take gives null when the bytes do not hold edges for `triangles` triangles.
    void Put(BakeWriter& out) const;
    static std::unique_ptr<MeshEdges> Take(BakeReader& in, std::uint32_t triangles);

    /// What the trees are given as their edge data.
    btTriangleInfoMap* map() const { return staged.get(); }
    /// Makes `map()` hold the record of triangle `index` of part `part`, or none.
    void Stage(int part, int index) const;

    /// Bullet's record: its flags and its three edge angles, bit for bit.
    struct Record {
        std::int32_t flags = 0;
        float edgeV0V1Angle = 0.0f;
        float edgeV1V2Angle = 0.0f;
        float edgeV2V0Angle = 0.0f;
    };
    static constexpr std::uint32_t kNone = 0xffffffffu;   // a triangle Bullet keeps no record for

private:
    std::vector<Record> records;            // distinct, bit for bit
    std::vector<std::uint32_t> byTriangle;  // index into `records`, or kNone
    std::unique_ptr<btTriangleInfoMap> staged;
    mutable int stagedKey = -1;
};

} // namespace eng::physics_detail
