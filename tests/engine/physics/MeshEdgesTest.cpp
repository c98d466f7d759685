// A static mesh keeps its inner-edge data compact and stages one triangle's record at a time
// for Bullet, which must then find exactly the record its own map would have held.
#include "engine/core/BakeReader.h"
#include "engine/core/BakeWriter.h"
#include "engine/physics/MeshEdges.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace eng::physics_detail {
namespace {

// A hilly grid of `cells` x `cells` squares, two triangles each: neighbours meet at many angles.
struct Hills {
    // Bullet keeps raw pointers into both vectors and to `arrays`, so the vectors are filled
    // before the part is described. Members are destroyed in reverse order, which takes the shape
    // down before the data it points at.
    explicit Hills(int cells)
    {
        for (int i = 0; i <= cells; ++i) {
            for (int j = 0; j <= cells; ++j) {
                const float x = 2.0f * static_cast<float>(i);
                const float z = 2.0f * static_cast<float>(j);
                // Rows 0, 3, 6 and so on are lifted by 0.3, so the slope breaks there and the edge
                // angles vary more than the smooth waves alone would give.
                vertices.insert(vertices.end(), {x, std::sin(x / 5.0f) * std::cos(z / 7.0f) + (i % 3 == 0 ? 0.3f : 0.0f), z});
            }
        }
        // Vertices were added row by row, cells + 1 to a row: with 4 cells, (1, 2) is vertex 1 * 5
        // + 2 = 7.
        const auto at = [cells](int i, int j) { return i * (cells + 1) + j; };
        for (int i = 0; i < cells; ++i) {
            for (int j = 0; j < cells; ++j) {
                // The two triangles of a square share the edge from (i, j + 1) to (i + 1, j), so
                // even one at a corner of the grid has a neighbour to form an angle with.
                indices.insert(indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
            }
        }
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = static_cast<int>(vertices.size() / 3);
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
        part.m_vertexStride = 3 * sizeof(float);
        arrays.addIndexedMesh(part, PHY_INTEGER);
        shape = std::make_unique<btBvhTriangleMeshShape>(&arrays, true);
        btGenerateInternalEdgeInfo(shape.get(), &bullets);
    }
    std::uint32_t triangles() const { return static_cast<std::uint32_t>(indices.size() / 3); }

    std::vector<float> vertices;
    std::vector<int> indices;
    btTriangleIndexVertexArray arrays;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    btTriangleInfoMap bullets;   // Bullet's own edge data for the mesh
};

bool SameBits(const btTriangleInfo& a, const btTriangleInfo& b)
{
    // Comparing bytes is stricter than ==, which would accept 0.0 for -0.0 and reject a NaN that
    // was copied faithfully.
    return a.m_flags == b.m_flags && std::memcmp(&a.m_edgeV0V1Angle, &b.m_edgeV0V1Angle, sizeof(float)) == 0 &&
           std::memcmp(&a.m_edgeV1V2Angle, &b.m_edgeV1V2Angle, sizeof(float)) == 0 &&
           std::memcmp(&a.m_edgeV2V0Angle, &b.m_edgeV2V0Angle, sizeof(float)) == 0;
}

// Every triangle staged in turn, in an order that jumps about: Bullet finds its record, bit for
// bit as in its own map, and no other triangle's.
void ExpectSameAsBullets(const MeshEdges& edges, const Hills& hills)
{
    const btTriangleInfoMap& staged = *edges.map();
    const std::uint32_t count = hills.triangles();
    for (std::uint32_t k = 0; k < count; ++k) {
        // 37 shares no factor with the 288 triangles of the 12-cell grid, so this visits each one
        // once: 0, 37, 74, and at k = 8, 296 % 288 = 8. A count divisible by 37 would leave some
        // unvisited.
        const int t = static_cast<int>((k * 37u) % count);
        edges.Stage(0, t);
        // For part 0, Bullet's key is the plain triangle number, so the same key works in both
        // maps.
        const btTriangleInfo* expected = hills.bullets.find(btHashInt(t));
        const btTriangleInfo* found = staged.find(btHashInt(t));
        // This has to stop the test on a mismatch, because `found` is dereferenced below whenever
        // `expected` is set.
        ASSERT_EQ(found == nullptr, expected == nullptr) << "triangle " << t;
        if (expected) {
            EXPECT_TRUE(SameBits(*found, *expected)) << "triangle " << t;
        }
        // The next triangle, wrapping to 0 after the last, must be absent: a staged record
        // replaces the previous one instead of joining it.
        EXPECT_EQ(staged.find(btHashInt((t + 1) % static_cast<int>(count))), nullptr);
    }
    // Bullet reads these thresholds from the map and not from a record, so the staged map has to
    // carry them too.
    EXPECT_EQ(staged.m_edgeDistanceThreshold, hills.bullets.m_edgeDistanceThreshold);
    EXPECT_EQ(staged.m_maxEdgeAngleThreshold, hills.bullets.m_maxEdgeAngleThreshold);
}

TEST(MeshEdgesTest, BulletFindsTheStagedTrianglesRecordAsItsOwnMapHoldsIt)
{
    const Hills hills(12);
    // With a record for every triangle, the comparison can't pass merely because both maps find
    // nothing.
    ASSERT_EQ(hills.bullets.size(), static_cast<int>(hills.triangles()));
    const std::unique_ptr<MeshEdges> edges = MeshEdges::From(hills.bullets, hills.triangles());
    ExpectSameAsBullets(*edges, hills);
}

TEST(MeshEdgesTest, AnotherPartOrATriangleOutsideTheMeshFindsNothing)
{
    const Hills hills(4);
    const std::unique_ptr<MeshEdges> edges = MeshEdges::From(hills.bullets, hills.triangles());
    // A valid triangle goes first, so that the empty maps below show a record being cleared and
    // not one that was never there.
    edges->Stage(0, 3);
    ASSERT_NE(edges->map()->find(btHashInt(3)), nullptr);
    edges->Stage(1, 3);
    EXPECT_EQ(edges->map()->size(), 0);
    // Four cells a side make 32 triangles, numbered 0 to 31, so 32 is the first number past the
    // end.
    edges->Stage(0, static_cast<int>(hills.triangles()));
    EXPECT_EQ(edges->map()->size(), 0);
    edges->Stage(0, -1);
    EXPECT_EQ(edges->map()->size(), 0);
}

TEST(MeshEdgesTest, ReadBackFromItsBakeItStagesTheSameRecords)
{
    const Hills hills(12);
    BakeWriter out;
    MeshEdges::From(hills.bullets, hills.triangles())->Put(out);
    BakeReader in(out.bytes());
    const std::unique_ptr<MeshEdges> edges = MeshEdges::Take(in, hills.triangles());
    ASSERT_NE(edges, nullptr);
    // Take must consume exactly what Put wrote; leftover bytes would shift whatever is read after
    // it from the same bake.
    EXPECT_TRUE(in.done());
    ExpectSameAsBullets(*edges, hills);
}

TEST(MeshEdgesTest, ABakeOfAnotherMeshOrWithARecordPastItsListDoesNotRead)
{
    const Hills hills(4);
    BakeWriter out;
    MeshEdges::From(hills.bullets, hills.triangles())->Put(out);
    {
        BakeReader in(out.bytes());
        EXPECT_EQ(MeshEdges::Take(in, hills.triangles() + 1), nullptr) << "a mesh of another size";
    }
    // The last triangle's number points past the records.
    std::vector<std::byte> damaged = out.bytes();
    // This is 16777215, far beyond any record a 32-triangle mesh could have. The triangle count
    // still matches, so only a check of the record numbers themselves can refuse this bake.
    const std::uint32_t past = 0x00ffffffu;
    std::memcpy(damaged.data() + damaged.size() - sizeof(past), &past, sizeof(past));
    BakeReader in(damaged);
    EXPECT_EQ(MeshEdges::Take(in, hills.triangles()), nullptr);
}

} // namespace
} // namespace eng::physics_detail
