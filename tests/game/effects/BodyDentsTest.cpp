// The dent arithmetic on plain vertices: what moves, how far, the limits, the repair and the
// division of a mesh into small enough faces.
#include "game/effects/BodyDents.h"

#include "engine/render/Primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using eng::Vec3;

// Vertices along x every 0.1 m, from −1 to 1.
std::vector<Vec3> Row()
{
    std::vector<Vec3> row;
    // Counting in integers gives exactly 21 vertices and puts index 10 at exactly x = 0, where the
    // cases of DentTest make contact.
    for (int i = -10; i <= 10; ++i) row.push_back({0.1f * static_cast<float>(i), 0.0f, 0.0f});
    return row;
}

// The limits are listed as damageRadius, randomizeVertices, maximumDamage.
struct DentCase {
    const char* name;
    Vec3 contact;
    Vec3 dent;
    float strength;
    BodyDents::Limits limits;
    float nearest;    // expected move of the vertex nearest the contact (m)
};

class DentTest : public ::testing::TestWithParam<DentCase> {};

TEST_P(DentTest, MovesOnlyVerticesWithinTheRadiusAndAtMostTheLimit)
{
    const DentCase& c = GetParam();
    const std::vector<Vec3> undamaged = Row();
    std::vector<Vec3> vertices = undamaged;
    BodyDents::Dent(vertices, undamaged, c.contact, c.dent, c.strength, eng::Identity, c.limits);
    // The jitter is a five-hundredth of randomizeVertices, so 1.0 allows 2 mm either way.
    const float jitter = c.limits.randomizeVertices / 500.0f;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const float moved = eng::Distance(vertices[i], undamaged[i]);
        const float d = eng::Distance(undamaged[i], c.contact);
        ASSERT_TRUE(eng::IsFinite(vertices[i])) << i;
        // Compared exactly: a vertex on or beyond the radius gets neither push nor jitter.
        if (d >= c.limits.damageRadius) {
            EXPECT_EQ(vertices[i], undamaged[i]) << "vertex " << i << " is " << d << " m from the contact";
            continue;
        }
        // The push falls off linearly from the contact to the radius. In the Square case a vertex
        // 0.2 m away moves 0.3 * 1.0 * (0.5 - 0.2) / 0.5 = 0.18 m.
        const float expected = eng::Magnitude(c.dent) * c.strength * (c.limits.damageRadius - d) / c.limits.damageRadius;
        // A maximumDamage of 0 means no limit, so a huge number takes its place in the comparison.
        const float limit = c.limits.maximumDamage > 0.0f ? c.limits.maximumDamage : 1e9f;
        // No allowance for jitter here, because the limit has to hold for the finished position,
        // jitter included.
        EXPECT_LE(moved, limit + 1e-5f) << i;
        EXPECT_NEAR(moved, std::min(expected, limit), jitter + 1e-5f) << i;
    }
    // The middle vertex sits at the contact, where the fall-off is 1 and the move is the dent's
    // length times the strength, up to the limit.
    const std::size_t middle = vertices.size() / 2;
    EXPECT_NEAR(eng::Distance(vertices[middle], undamaged[middle]), c.nearest, jitter + 1e-5f);
}

// Limited and Unlimited share a 2 m dent and differ only in maximumDamage: 0.5 caps the move, 0
// lets all of it through. Glancing scales 0.3 m by 0.25 to 0.075 m. The 1.5 m of WideRadius
// reaches past both ends of the row, so all its vertices move.
INSTANTIATE_TEST_SUITE_P(
    Impacts, DentTest,
    ::testing::Values(DentCase{"Square", Vec3(0.0f), {0.0f, 0.0f, -0.3f}, 1.0f, {0.5f, 1.0f, 0.5f}, 0.3f},
                      DentCase{"Glancing", Vec3(0.0f), {0.0f, 0.0f, -0.3f}, 0.25f, {0.5f, 1.0f, 0.5f}, 0.075f},
                      DentCase{"Limited", Vec3(0.0f), {0.0f, -2.0f, 0.0f}, 1.0f, {0.5f, 1.0f, 0.5f}, 0.5f},
                      DentCase{"Unlimited", Vec3(0.0f), {0.0f, -2.0f, 0.0f}, 1.0f, {0.5f, 1.0f, 0.0f}, 2.0f},
                      DentCase{"WideRadius", Vec3(0.0f), {0.0f, 0.0f, 0.4f}, 1.0f, {1.5f, 0.0f, 0.5f}, 0.4f},
                      DentCase{"NoJitter", Vec3(0.0f), {0.0f, 0.0f, 0.2f}, 1.0f, {0.5f, 0.0f, 0.5f}, 0.2f}),
    [](const ::testing::TestParamInfo<DentCase>& param) { return std::string(param.param.name); });

// A vertex at the origin has no jitter direction (every sine is 0), and one pushed straight
// back to where it was has no offset direction: neither may write NaN into the mesh.
TEST(BodyDentsTest, DirectionlessVectorsNeverBecomeNaN)
{
    EXPECT_EQ(BodyDents::SafeDirection(eng::Zero), eng::Zero);
    EXPECT_EQ(BodyDents::SafeDirection(Vec3(std::nanf(""), 0.0f, 0.0f)), eng::Zero);
    // The vertex at the origin moves by the push alone; the other, away from it, also jitters.
    const std::vector<Vec3> undamaged{eng::Zero, {0.1f, 0.2f, 0.3f}};
    std::vector<Vec3> vertices = undamaged;
    BodyDents::Dent(vertices, undamaged, eng::Zero, {0.0f, 0.0f, 0.2f}, 1.0f, eng::Identity, {1.0f, 1.0f, 0.5f});
    EXPECT_EQ(vertices[0], Vec3(0.0f, 0.0f, 0.2f));
    ASSERT_TRUE(eng::IsFinite(vertices[1]));
    // The second vertex is about 0.374 m from the contact and the radius is 1 m, so the push is
    // about 0.2 * 0.626 = 0.125 m. What is left after subtracting it is the jitter, which must be
    // 2 mm long.
    const Vec3 push{0.0f, 0.0f, 0.2f * (1.0f - eng::Magnitude(undamaged[1]))};
    EXPECT_NEAR(eng::Distance(vertices[1] - undamaged[1], push), 1.0f / 500.0f, 1e-6f);
}

TEST(BodyDentsTest, ImpactsAddUpButNeverPassTheLimit)
{
    const std::vector<Vec3> undamaged = Row();
    std::vector<Vec3> vertices = undamaged;
    // The contact cycles through x = 0, 0.05 and 0.1. The seven hits at 0 would alone push the
    // middle vertex 1.4 m, far past the 0.5 m limit. The limit can only hold if the offset is
    // measured from undamaged and not from the previous hit.
    for (int hit = 0; hit < 20; ++hit) {
        BodyDents::Dent(vertices, undamaged, Vec3(0.05f * static_cast<float>(hit % 3), 0.0f, 0.0f), {0.0f, 0.0f, -0.2f},
                        1.0f, eng::Identity, {0.5f, 1.0f, 0.5f});
    }
    float deepest = 0.0f;
    for (std::size_t i = 0; i < vertices.size(); ++i) deepest = std::max(deepest, eng::Distance(vertices[i], undamaged[i]));
    // Guards against a limit that stops the dents too early, which the upper bound alone would not
    // notice.
    EXPECT_GT(deepest, 0.45f);
    EXPECT_LE(deepest, 0.5f + 1e-5f);
}

TEST(BodyDentsTest, TheDentIsTurnedByRot)
{
    const std::vector<Vec3> undamaged{eng::Zero};
    std::vector<Vec3> vertices = undamaged;
    // A quarter turn about the up axis takes +z to +x. The vertex lies at the contact and jitter
    // is off, so the whole 0.2 m shows up in x.
    BodyDents::Dent(vertices, undamaged, eng::Zero, {0.0f, 0.0f, 0.2f}, 1.0f, eng::AngleAxis(90.0f, eng::Up),
                    {0.5f, 0.0f, 0.5f});
    EXPECT_NEAR(vertices[0].x, 0.2f, 1e-6f);
    EXPECT_NEAR(vertices[0].z, 0.0f, 1e-6f);
}

// Each frame takes 2Δt of the way that is left: a full 0.5 m dent needs about 163 frames at
// 60 frames a second to come within 2 mm.
TEST(BodyDentsTest, RepairShrinksTheOffsetUntilWithinTheThreshold)
{
    const std::vector<Vec3> undamaged{eng::Zero, eng::Right};
    std::vector<Vec3> vertices{{0.0f, 0.0f, 0.5f}, eng::Right};
    const float dt = 1.0f / 60.0f;
    int frames = 0;
    // Repair returns true once the offsets are within the threshold. The bound of 1000 keeps the
    // loop from hanging if that never happens.
    while (!BodyDents::Repair(vertices, undamaged, 2.0f * dt, 0.002f) && frames < 1000) {
        ++frames;
        // With 2Δt = 1/30 each call leaves 29/30 of the offset: 0.4833 m after the first, 0.4672 m
        // after the second.
        EXPECT_NEAR(vertices[0].z, 0.5f * std::pow(1.0f - 2.0f * dt, static_cast<float>(frames)), 1e-5f);
    }
    // The call that returned true ended the loop uncounted, so one is added.
    EXPECT_GE(frames + 1, 160);
    EXPECT_LE(frames + 1, 166);
    EXPECT_LT(vertices[0].z, 0.002f);
}

TEST(BodyDentsTest, RefineLeavesNoLongEdgeAndKeepsTheSurface)
{
    const eng::MeshData box = eng::BoxMesh({1.7f, 0.6f, 3.9f});
    const eng::MeshData fine = BodyDents::Refine(box, 0.12f);
    ASSERT_EQ(fine.positions.size(), fine.normals.size());
    ASSERT_EQ(fine.positions.size(), fine.uvs.size());
    // A box edge of 3.9 m against a 0.12 m limit needs many splits, so a Refine that hardly
    // divides fails here.
    EXPECT_GT(fine.indices.size(), 50u * box.indices.size());
    float area = 0.0f;
    // Three indices make a triangle. The areas are summed to show that the split leaves no holes
    // and no overlaps.
    for (std::size_t k = 0; k + 2 < fine.indices.size(); k += 3) {
        const Vec3 a = fine.positions[fine.indices[k]], b = fine.positions[fine.indices[k + 1]], c = fine.positions[fine.indices[k + 2]];
        for (const float edge : {eng::Distance(a, b), eng::Distance(b, c), eng::Distance(c, a)}) ASSERT_LE(edge, 0.12f + 1e-5f);
        // The cross product is twice the triangle's area in length and follows its winding, so it
        // serves both the area and the facing check.
        const Vec3 face = eng::Cross(b - a, c - a);
        area += 0.5f * eng::Magnitude(face);
        // Still facing the way the box's face did.
        EXPECT_GT(eng::Dot(eng::Normalize(face), fine.normals[fine.indices[k]]), 0.999f);
    }
    const float boxArea = 2.0f * (1.7f * 0.6f + 1.7f * 3.9f + 0.6f * 3.9f);
    EXPECT_NEAR(area, boxArea, 1e-3f * boxArea);
}

TEST(BodyDentsTest, RefineKeepsEachSubMeshItsOwnTriangles)
{
    eng::MeshData two = eng::BoxMesh({1.0f, 1.0f, 1.0f});
    const auto half = static_cast<std::uint32_t>(two.indices.size() / 2);
    // Each sub-mesh is a first index and an index count. The second count is taken as the
    // remainder, so the two ranges cover the list.
    two.subMeshes = {{0, half}, {half, static_cast<std::uint32_t>(two.indices.size()) - half}};
    const eng::MeshData fine = BodyDents::Refine(two, 0.3f);
    ASSERT_EQ(fine.subMeshes.size(), 2u);
    EXPECT_EQ(fine.subMeshes[0].firstIndex, 0u);
    // The refined ranges must lie back to back and together span all indices, or triangles would
    // be drawn twice or not at all.
    EXPECT_EQ(fine.subMeshes[1].firstIndex, fine.subMeshes[0].indexCount);
    // The faces of a cube are alike, so its two halves must refine into the same number of
    // triangles.
    EXPECT_EQ(fine.subMeshes[0].indexCount, fine.subMeshes[1].indexCount);
    EXPECT_EQ(fine.subMeshes[1].firstIndex + fine.subMeshes[1].indexCount, fine.indices.size());
}

} // namespace
