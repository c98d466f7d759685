/*
 * Checks the conversions between local and world space for points, vectors and directions. Points
 * take scale, rotation and position, vectors leave out the position, and directions use the
 * rotation alone. Fixed examples pin down the order of the steps, and a set of poses shows that
 * each inverse leads back to the start.
 */
#include "engine/math/Frame.h"

#include <gtest/gtest.h>

namespace {

using eng::Quat;
using eng::Vec3;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(FrameTest, PointIsScaledThenRotatedThenMoved)
{
    const Vec3 position(1, 2, 3), scale(2, 3, 4);
    const Quat yawRight = eng::Euler(0, 90, 0);
    // Local forward 1 → scaled to 4 → turned to +x → moved.
    ExpectNear(eng::TransformPoint(position, yawRight, scale, eng::Forward), Vec3(5, 2, 3));
    // The same turn and scale without the position, so the 4 along x stays 4.
    ExpectNear(eng::TransformVector(yawRight, scale, eng::Forward), Vec3(4, 0, 0));
    // A direction ignores the scale: its length of 2 stays 2 although the z scale is 4.
    ExpectNear(eng::TransformDirection(yawRight, eng::Forward * 2.0f), Vec3(2, 0, 0));
}

struct PoseCase { Vec3 position; Vec3 euler; Vec3 scale; };
class FrameRoundTripTest : public ::testing::TestWithParam<PoseCase> {};

TEST_P(FrameRoundTripTest, InverseUndoesEachConversion)
{
    const auto& c = GetParam();
    const Quat rotation = eng::Euler(c.euler);
    // The zero vector leaves nothing but the position to undo, while the others mix signs and
    // sizes.
    for (const Vec3 v : {Vec3(0), Vec3(1, -2, 3), Vec3(-7.5f, 0.25f, 40)}) {
        ExpectNear(eng::InverseTransformPoint(c.position, rotation, c.scale,
                                              eng::TransformPoint(c.position, rotation, c.scale, v)), v);
        ExpectNear(eng::InverseTransformVector(rotation, c.scale, eng::TransformVector(rotation, c.scale, v)), v);
        ExpectNear(eng::InverseTransformDirection(rotation, eng::TransformDirection(rotation, v)), v);
        EXPECT_NEAR(eng::Magnitude(eng::TransformDirection(rotation, v)), eng::Magnitude(v), 1e-4f);
    }
}

// The poses go from no change at all to uneven scale, and end with a mirrored x axis at a pitch
// close to straight up or down.
INSTANTIATE_TEST_SUITE_P(Poses, FrameRoundTripTest, ::testing::Values(
    PoseCase{Vec3(0), Vec3(0), Vec3(1)}, PoseCase{Vec3(10, -3, 2), Vec3(0, 45, 0), Vec3(1)},
    PoseCase{Vec3(-1, 4, 9), Vec3(30, 200, -15), Vec3(2, 0.5f, 3)},
    PoseCase{Vec3(100, 0, -50), Vec3(89, 10, 180), Vec3(-1, 1, 1)}));

TEST(FrameTest, ZeroScaleAxisReadsZeroInsteadOfInfinity)
{
    // The point lies 6 above the position and the yaw leaves that height alone, so undoing a y
    // scale of 0 would mean 6 / 0.
    const Vec3 local = eng::InverseTransformPoint(Vec3(1, 1, 1), eng::Euler(0, 30, 0), Vec3(2, 0, 1), Vec3(5, 7, 3));
    EXPECT_TRUE(eng::IsFinite(local));
    EXPECT_EQ(local.y, 0.0f);
}

} // namespace
