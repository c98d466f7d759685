// The skid-mark strip: sections, spacing, the ring and the mesh.
#include "engine/core/World.h"
#include "game/vehicle/DRV_Skidmarks.h"

#include <gtest/gtest.h>

namespace {

class SkidmarksTest : public ::testing::Test {
protected:
    SkidmarksTest() : strip(world.CreateObject("Strip").AddComponent<DRV_Skidmarks>()) {}

    // A straight strip along z, one section every `spacing` metres.
    int Lay(int count, float spacing = 0.5f, int last = -1, float intensity = 0.5f)
    {
        for (int i = 0; i < count; ++i) {
            last = strip.AddSkidMark({0.0f, 0.0f, spacing * static_cast<float>(i)}, eng::Up, intensity, last);
        }
        return last;
    }

    eng::World world;
    DRV_Skidmarks& strip;
};

TEST_F(SkidmarksTest, ConsecutiveSectionsFormQuadsAcrossTheStrip)
{
    EXPECT_EQ(Lay(3), 2);
    EXPECT_EQ(strip.numMarks, 3);
    EXPECT_TRUE(strip.updated);
    const DRV_Skidmarks::StripMesh& mesh = strip.mesh();
    EXPECT_FALSE(strip.updated);
    // Sections 1 and 2 join their predecessors: two quads.
    ASSERT_EQ(mesh.vertices.size(), 8u);
    EXPECT_EQ(mesh.triangles, (std::vector<std::int32_t>{0, 2, 1, 2, 3, 1, 4, 6, 5, 6, 7, 5}));
    const DRV_Skidmarks::markSection& second = strip.skidmarks[2];
    EXPECT_NEAR(eng::Distance(second.posl, second.posr), strip.markWidth, 1e-5f);
    EXPECT_NEAR(second.pos.y, strip.groundOffset, 1e-6f);
    EXPECT_EQ(mesh.colors[3].w, 0.5f);   // intensity rides on the colour's alpha
    EXPECT_EQ(mesh.uv[3], eng::Vec2(1.0f, 1.0f));
}

TEST_F(SkidmarksTest, ASectionCloserThanTheMinimumDistanceAddsNothing)
{
    const int last = Lay(2);   // sections 0 and 1
    // √0.1 ≈ 0.32 m: 0.2 m further on is too close.
    EXPECT_EQ(strip.AddSkidMark({0.0f, 0.0f, 0.7f}, eng::Up, 0.5f, last), last);
    EXPECT_EQ(strip.numMarks, 2);
    EXPECT_EQ(strip.AddSkidMark({0.0f, 0.0f, 0.9f}, eng::Up, 0.5f, last), 2);
}

TEST_F(SkidmarksTest, NegativeIntensityStartsNothingAndIntensityIsCappedAtOne)
{
    EXPECT_EQ(strip.AddSkidMark(eng::Zero, eng::Up, -0.1f, -1), -1);
    EXPECT_EQ(strip.numMarks, 0);
    const int first = strip.AddSkidMark(eng::Zero, eng::Up, 3.0f, -1);
    EXPECT_EQ(strip.skidmarks[static_cast<std::size_t>(first)].intensity, 1.0f);
    EXPECT_EQ(strip.skidmarks[static_cast<std::size_t>(first)].lastIndex, -1);
}

TEST_F(SkidmarksTest, TheRingOverwritesItsOldestSectionsAndDropsTheirQuads)
{
    strip.maxMarks = 8;
    Lay(8);
    // Only sections whose predecessor index is above numMarks − maxMarks are joined.
    EXPECT_EQ(strip.mesh().vertices.size(), 6u * 4u);
    const int ninth = strip.AddSkidMark({0.0f, 0.0f, 4.0f}, eng::Up, 0.5f, 7);
    EXPECT_EQ(ninth, 8);
    EXPECT_EQ(strip.skidmarks[0].lastIndex, 7);   // slot 0 reused
    // The oldest quad went with slot 0's old section; the new section's quad is drawn.
    const DRV_Skidmarks::StripMesh& mesh = strip.mesh();
    EXPECT_EQ(mesh.vertices.size(), 6u * 4u);
    EXPECT_EQ(mesh.vertices[0], strip.skidmarks[7].posl);
    EXPECT_EQ(mesh.vertices[2], strip.skidmarks[0].posl);
}

TEST_F(SkidmarksTest, The1025thSectionOfADefaultStripReusesSlotZero)
{
    ASSERT_EQ(strip.maxMarks, 1024);
    const int last = Lay(1025);
    EXPECT_EQ(last, 1024);
    EXPECT_EQ(strip.skidmarks[0].pos.z, 0.5f * 1024.0f);
}

} // namespace
