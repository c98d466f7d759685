/*
 * Checks the engine's rotation functions against a fixed axis convention: angles in degrees,
 * turned into quaternions, applied to vectors, and read back as Euler angles. Parameterised suites
 * hold the case tables, each struct or vector giving one input with its expected result. Because a
 * quaternion and its negative are the same rotation, and different Euler triples can be too,
 * results are compared by their effect on vectors, by the angle between rotations, or on the
 * circle. Exact equality is used where a fallback or a bit-for-bit match is the point. No state
 * passes from one test to another.
 */
#include "engine/math/Rotation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using eng::Quat;
using eng::Vec3;

// The tolerance is absolute and applies to each component separately, so the default suits vectors
// of about unit length.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Euler angles compared on the circle, so 359.9999 matches 0.
void ExpectSameAngles(Vec3 actual, Vec3 expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(eng::DeltaAngle(actual.x, expected.x), 0.0f, tolerance) << "pitch " << actual.x;
    EXPECT_NEAR(eng::DeltaAngle(actual.y, expected.y), 0.0f, tolerance) << "yaw " << actual.y;
    EXPECT_NEAR(eng::DeltaAngle(actual.z, expected.z), 0.0f, tolerance) << "roll " << actual.z;
}

// The read-back's range: every angle lies in [0, 360), and pitch is further limited to [0, 90] or
// [270, 360). A pitch of -10 therefore reads as 350, while 120 must never appear.
void ExpectInReadBackRange(Vec3 angles)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(angles[i], 0.0f);
        EXPECT_LT(angles[i], 360.0f);
    }
    EXPECT_TRUE(angles.x <= 90.0f || angles.x >= 270.0f) << "pitch " << angles.x;
}

// Euler takes pitch, yaw and roll in degrees. Positive yaw turns forward to the right, positive
// pitch dips the nose, and positive roll lifts the right side.
TEST(RotationTest, PositiveAnglesFollowTheWorldConvention)
{
    ExpectNear(eng::Euler(0, 90, 0) * eng::Forward, eng::Right);
    ExpectNear(eng::AngleAxis(90, eng::Up) * eng::Forward, eng::Right);
    ExpectNear(eng::Euler(90, 0, 0) * eng::Forward, eng::Down);
    ExpectNear(eng::Euler(0, 0, 90) * eng::Right, eng::Up);
    ExpectNear(eng::Rotate(eng::Identity, Vec3(1, 2, 3)), Vec3(1, 2, 3));
}

TEST(RotationTest, EulerAppliesRollThenPitchThenYaw)
{
    for (const Vec3 e : {Vec3(10, 20, 30), Vec3(-50, 170, 75), Vec3(89, -120, 200)}) {
        // A quaternion product applies its rightmost factor first, so this product rolls about
        // forward, then pitches about right, then yaws about up. Swapping factors would give a
        // different rotation for these inputs.
        const Quat composed = eng::AngleAxis(e.y, eng::Up) * eng::AngleAxis(e.x, eng::Right) *
                              eng::AngleAxis(e.z, eng::Forward);
        EXPECT_LT(eng::Angle(eng::Euler(e), composed), 1e-3f);
    }
}

// Its inputs already have a pitch within the read-back range, so each must return as itself. A
// pitch of 270.5 counts, since it stands for -89.5.
class EulerRoundTripTest : public ::testing::TestWithParam<Vec3> {};

TEST_P(EulerRoundTripTest, ReadsBackTheAnglesItWasBuiltFrom)
{
    const Vec3 back = eng::EulerAngles(eng::Euler(GetParam()));
    ExpectInReadBackRange(back);
    ExpectSameAngles(back, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Angles, EulerRoundTripTest, ::testing::Values(
    Vec3(0, 0, 0), Vec3(10, 20, 30), Vec3(350, 200, 45), Vec3(80, 10, 300), Vec3(270.5f, 0, 0),
    Vec3(0, 359.9f, 0), Vec3(45, 135, 225), Vec3(89.9f, 30, 60), Vec3(270.1f, 30, 60), Vec3(0, 0, 180),
    Vec3(30, 90, 179), Vec3(300, 270, 90), Vec3(0.001f, 0.002f, 359.999f)));

// Pairs a triple with its canonical equivalent. A pitch p beyond 90 becomes 180 - p, with 180
// added to both yaw and roll: (100, 0, 0) reads back as (80, 180, 180), and (180, 180, 0) as (0,
// 0, 180), because yaw 360 wraps to 0.
struct CanonicalCase { Vec3 input, expected; };
class EulerCanonicalTest : public ::testing::TestWithParam<CanonicalCase> {};

// Any triple is read back with pitch within ±90, so a car on its roof reads roll 180.
TEST_P(EulerCanonicalTest, ReadsTheEquivalentWithPitchWithinNinety)
{
    const Vec3 back = eng::EulerAngles(eng::Euler(GetParam().input));
    ExpectInReadBackRange(back);
    ExpectSameAngles(back, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EulerCanonicalTest, ::testing::Values(
    CanonicalCase{Vec3(180, 0, 0), Vec3(0, 180, 180)}, CanonicalCase{Vec3(100, 0, 0), Vec3(80, 180, 180)},
    CanonicalCase{Vec3(-30, -90, 0), Vec3(330, 270, 0)}, CanonicalCase{Vec3(0, 720, -360), Vec3(0, 0, 0)},
    CanonicalCase{Vec3(180, 180, 0), Vec3(0, 0, 180)}, CanonicalCase{Vec3(0, -45, 200), Vec3(0, 315, 200)}));

struct LockCase { float pitch, yaw, roll; };
class GimbalLockTest : public ::testing::TestWithParam<LockCase> {};

// At and near pitch ±90 only the rotation is well defined, not the split between yaw and roll.
TEST_P(GimbalLockTest, ReadsAnEquivalentRotationWithoutNaN)
{
    const auto& c = GetParam();
    const Quat q = eng::Euler(c.pitch, c.yaw, c.roll);
    const Vec3 back = eng::EulerAngles(q);
    ASSERT_TRUE(eng::IsFinite(back));
    ExpectInReadBackRange(back);
    // Yaw and roll may differ from the input here, so the angles are rebuilt into a rotation and
    // compared with the original. Pitch is still well defined and is checked by itself below.
    EXPECT_LT(eng::Angle(eng::Euler(back), q), 0.01f);
    EXPECT_NEAR(eng::DeltaAngle(back.x, c.pitch), 0.0f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Cases, GimbalLockTest, ::testing::Values(
    LockCase{90, 30, 20}, LockCase{-90, 30, 20}, LockCase{90, 0, 0}, LockCase{270, 200, 10},
    LockCase{89.9999f, 123, 45}, LockCase{-89.9999f, 123, 45}, LockCase{89.99f, 300, 170},
    LockCase{90.0001f, 10, 350}));

TEST(GimbalLockTest, ExactLockPutsTheWholeTurnInYaw)
{
    // With the nose straight down, yaw and roll turn about the same line in opposite senses, so
    // only their difference counts: 30 - 20 = 10. Straight up they add: 30 + 20 = 50. In both
    // cases roll reads 0.
    const Vec3 up = eng::EulerAngles(eng::Euler(90, 30, 20));
    ExpectSameAngles(up, Vec3(90, 10, 0));
    const Vec3 down = eng::EulerAngles(eng::Euler(-90, 30, 20));
    ExpectSameAngles(down, Vec3(270, 50, 0));
}

TEST(RotationTest, EulerReadBackIgnoresScaleAndSignAndNeverGivesNaN)
{
    // Negating or scaling a quaternion leaves the rotation it stands for unchanged, so the
    // read-back must not depend on unit length or sign.
    const Quat q = eng::Euler(20, 250, 70);
    ExpectSameAngles(eng::EulerAngles(-q), eng::EulerAngles(q));
    ExpectSameAngles(eng::EulerAngles(q * 3.0f), eng::EulerAngles(q));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A zero or NaN quaternion holds no rotation; the read-back falls back to zero angles instead
    // of passing NaN on.
    EXPECT_EQ(eng::EulerAngles(Quat(0, 0, 0, 0)), eng::Zero);
    EXPECT_EQ(eng::EulerAngles(Quat(nan, 0, 0, 0)), eng::Zero);
    EXPECT_EQ(eng::EulerAngles(eng::Euler(0, 0, 0)), eng::Zero);
}

// Callers that need only the heading (or heading and roll) read them alone; a race depends on
// them giving the very same floats as the full read-back.
TEST(RotationTest, YawAndRollAloneAreTheFullReadBacksBitForBit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Nine special cases: no rotation at all, both signs of identity, exact and near gimbal lock,
    // a non-unit quaternion, and one so small that its squares, about 1e-40, fall below the
    // smallest normal float.
    std::vector<Quat> cases = {Quat(0, 0, 0, 0), Quat(nan, 0, 0, 0), eng::Identity, -eng::Identity,
                               eng::Euler(90, 30, 20), eng::Euler(-90, 30, 20), eng::Euler(89.9999f, 123, 45),
                               eng::Euler(20, 250, 70) * 3.0f, Quat(1e-20f, 0, 1e-20f, 0)};
    // Ten pitches, sixteen yaws and six rolls add 960 ordinary rotations. The ranges go past the
    // read-back range, so wrapping is covered too.
    for (float pitch = -180.0f; pitch <= 180.0f; pitch += 37.5f) {
        for (float yaw = -360.0f; yaw <= 360.0f; yaw += 47.25f) {
            for (float roll = -180.0f; roll <= 180.0f; roll += 61.0f) cases.push_back(eng::Euler(pitch, yaw, roll));
        }
    }
    for (const Quat& q : cases) {
        const Vec3 full = eng::EulerAngles(q);
        const eng::Vec2 yawRoll = eng::EulerYawRoll(q);
        // Comparing the bits is stricter than ==, which would accept -0 for 0, and it also works
        // should both sides be the same NaN. In the two-part result x is yaw and y is roll.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(eng::EulerYaw(q)), std::bit_cast<std::uint32_t>(full.y)) << full.y;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(yawRoll.x), std::bit_cast<std::uint32_t>(full.y)) << full.y;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(yawRoll.y), std::bit_cast<std::uint32_t>(full.z)) << full.z;
    }
}

class LookRotationTest : public ::testing::TestWithParam<Vec3> {};

// The direction need not be unit length. The finite check comes first and is fatal, as the
// comparisons below mean nothing for NaN.
TEST_P(LookRotationTest, ForwardFacesTheDirectionWithUpUpright)
{
    const Vec3 direction = GetParam();
    const Quat q = eng::LookRotation(direction);
    ASSERT_TRUE(eng::IsFinite(q));
    ExpectNear(q * eng::Forward, eng::Normalize(direction));
    const Vec3 up = q * eng::Up;
    // For a vertical direction the up axis lies level, so its y is 0 apart from rounding; hence
    // the small negative allowance.
    EXPECT_GE(up.y, -1e-6f);
    // Not rolled: the right axis stays level whenever the direction is not vertical.
    if (std::fabs(eng::Normalize(direction).y) < 0.999f) {
        EXPECT_NEAR((q * eng::Right).y, 0.0f, 1e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, LookRotationTest, ::testing::Values(
    eng::Forward, eng::Right, eng::Back, eng::Left, Vec3(3, 1, -2), Vec3(0.2f, -5, 0.1f),
    Vec3(0, 1, 1e-4f), eng::Up, eng::Down, Vec3(0, 3, 0)));

// A zero direction has nothing to face and gives exactly identity. With right passed as the up
// hint, forward stays put and the up axis lands on right, which is a pure roll. Looking straight
// up equals a pitch of -90, matching the sign of pitch elsewhere.
TEST(LookRotationTest, ZeroDirectionGivesIdentityAndCustomUpRolls)
{
    EXPECT_EQ(eng::LookRotation(eng::Zero), eng::Identity);
    const Quat rolled = eng::LookRotation(eng::Forward, eng::Right);
    ExpectNear(rolled * eng::Forward, eng::Forward);
    ExpectNear(rolled * eng::Up, eng::Right);
    EXPECT_LT(eng::Angle(eng::LookRotation(eng::Right), eng::Euler(0, 90, 0)), 1e-3f);
    EXPECT_LT(eng::Angle(eng::LookRotation(eng::Up), eng::Euler(-90, 0, 0)), 1e-3f);
}

struct FromToCase { Vec3 from, to; };
class FromToRotationTest : public ::testing::TestWithParam<FromToCase> {};

TEST_P(FromToRotationTest, TakesTheShortestTurnOntoTheTarget)
{
    const auto& c = GetParam();
    const Quat q = eng::FromToRotation(c.from, c.to);
    ExpectNear(q * eng::Normalize(c.from), eng::Normalize(c.to));
    // Equal angles rule out any extra twist: a rotation that reached the target but also spun
    // about it would turn through more than the angle between the two vectors.
    EXPECT_NEAR(eng::Angle(eng::Identity, q), eng::Angle(c.from, c.to), 1e-3f);
}

// Lengths differ between from and to, so only direction may matter. The later cases are exact or
// nearly exact opposites, where the cross product that would normally supply the axis vanishes or
// almost does.
INSTANTIATE_TEST_SUITE_P(Cases, FromToRotationTest, ::testing::Values(
    FromToCase{eng::Forward, eng::Right}, FromToCase{Vec3(2, 0, 0), Vec3(0, 0, 5)},
    FromToCase{Vec3(1, 2, 3), Vec3(-3, 0.5f, 2)}, FromToCase{eng::Forward, eng::Forward * 4.0f},
    FromToCase{eng::Forward, eng::Back}, FromToCase{eng::Up, eng::Down},
    FromToCase{Vec3(1, 1e-4f, 0), Vec3(-1, 0, 0)}, FromToCase{Vec3(1, 1, 1), Vec3(-1, -1, -1)}));

// For opposite vectors every perpendicular axis gives a shortest turn, so the choice is pinned:
// forward to back turns about up, which leaves up unmoved. A zero vector on either side has no
// direction and gives exactly identity.
TEST(FromToRotationTest, OppositeTurnsAboutUpAndZeroGivesIdentity)
{
    const Quat turn = eng::FromToRotation(eng::Forward, eng::Back);
    ExpectNear(turn * eng::Up, eng::Up);
    EXPECT_EQ(eng::FromToRotation(eng::Zero, eng::Up), eng::Identity);
    EXPECT_EQ(eng::FromToRotation(eng::Up, eng::Zero), eng::Identity);
}

struct QuatAngleCase { Quat a, b; float degrees; };
class QuatAngleTest : public ::testing::TestWithParam<QuatAngleCase> {};

TEST_P(QuatAngleTest, MeasuresTheShorterTurn)
{
    const auto& c = GetParam();
    // The tolerance grows with the angle: about 1e-4 degrees for the smallest case and 1.9e-3 at
    // 180.
    EXPECT_NEAR(eng::Angle(c.a, c.b), c.degrees, 1e-4f + 1e-5f * c.degrees);
}

// A turn of 270 measures as 90 the other way. The 0.01 degree case needs a formula that is
// accurate for small turns: the cosine of half that angle rounds to 1 in float, so an arccosine of
// the dot product would give 0.
INSTANTIATE_TEST_SUITE_P(Cases, QuatAngleTest, ::testing::Values(
    QuatAngleCase{eng::Identity, eng::AngleAxis(30, eng::Up), 30.0f},
    QuatAngleCase{eng::Identity, eng::AngleAxis(270, eng::Up), 90.0f},
    QuatAngleCase{eng::Identity, eng::AngleAxis(180, eng::Right), 180.0f},
    QuatAngleCase{eng::Euler(10, 20, 30), eng::Euler(10, 20, 30) * eng::AngleAxis(0.01f, eng::Forward), 0.01f},
    QuatAngleCase{eng::Euler(0, 90, 0), eng::Euler(0, 135, 0), 45.0f}));

// There is no tolerance here: identical rotations, including a quaternion and its negative, must
// measure exactly 0 in spite of rounding.
TEST(QuatAngleTest, EqualRotationsGiveExactlyZero)
{
    for (const Vec3 e : {Vec3(0), Vec3(10, 20, 30), Vec3(33.3f, 271.7f, 123.4f), Vec3(90, 45, 0)}) {
        const Quat q = eng::Euler(e);
        EXPECT_EQ(eng::Angle(q, q), 0.0f);
        EXPECT_EQ(eng::Angle(q, -q), 0.0f);
    }
}

// Factors outside 0 to 1 are clamped, so 2 gives b and -1 gives a. Halfway between yaw 10 and 100
// is exactly 55 by symmetry. Blending towards -b must match blending towards b, since both are the
// same rotation and the shorter way is taken.
TEST(BlendTest, NlerpClampsTakesTheShortWayAndStaysUnit)
{
    const Quat a = eng::Euler(0, 10, 0), b = eng::Euler(0, 100, 0);
    EXPECT_LT(eng::Angle(eng::Nlerp(a, b, 2.0f), b), 1e-3f);
    EXPECT_LT(eng::Angle(eng::Nlerp(a, b, -1.0f), a), 1e-3f);
    EXPECT_LT(eng::Angle(eng::Nlerp(a, b, 0.5f), eng::Euler(0, 55, 0)), 1e-3f);
    const Quat viaNegated = eng::Nlerp(a, -b, 0.3f);
    EXPECT_LT(eng::Angle(viaNegated, eng::Nlerp(a, b, 0.3f)), 1e-3f);
    EXPECT_NEAR(glm::length(viaNegated), 1.0f, 1e-6f);
}

// A quarter of 150 degrees is 37.5, whichever sign b carries, and a factor of 3 is clamped to b.
// The normalised blend reaches only about 33.0 degrees at the same factor, which the last check
// tells apart.
TEST(BlendTest, SlerpMovesAtConstantAngularRate)
{
    const Quat a = eng::Identity, b = eng::AngleAxis(150, eng::Up);
    EXPECT_NEAR(eng::Angle(a, eng::Slerp(a, b, 0.25f)), 37.5f, 1e-3f);
    EXPECT_NEAR(eng::Angle(a, eng::Slerp(a, -b, 0.25f)), 37.5f, 1e-3f);
    EXPECT_LT(eng::Angle(eng::Slerp(a, b, 3.0f), b), 1e-3f);
    // The normalised blend is not uniform in angle; the two must differ here.
    EXPECT_GT(std::fabs(eng::Angle(a, eng::Nlerp(a, b, 0.25f)) - 37.5f), 1.0f);
}

// A step of 10 out of 90 leaves 80. A step larger than the gap returns the target itself, exactly.
// A negative step moves away from it, so -10 leaves 100.
TEST(BlendTest, RotateTowardsStepsByAtMostMaxDegrees)
{
    const Quat from = eng::Euler(0, 0, 0), to = eng::Euler(0, 90, 0);
    EXPECT_NEAR(eng::Angle(from, eng::RotateTowards(from, to, 10.0f)), 10.0f, 1e-3f);
    EXPECT_NEAR(eng::Angle(to, eng::RotateTowards(from, to, 10.0f)), 80.0f, 1e-3f);
    EXPECT_EQ(eng::RotateTowards(from, to, 100.0f), to);
    EXPECT_NEAR(eng::Angle(to, eng::RotateTowards(from, to, -10.0f)), 100.0f, 1e-3f);
}

TEST(RotationTest, InverseUndoesTheTurn)
{
    const Quat q = eng::Euler(25, 140, -60);
    ExpectNear(eng::Inverse(q) * (q * Vec3(1, 2, 3)), Vec3(1, 2, 3));
    // A zero quaternion cannot be scaled to unit length and a zero axis defines no turn, so both
    // fall back to identity exactly.
    EXPECT_EQ(eng::Normalize(Quat(0, 0, 0, 0)), eng::Identity);
    EXPECT_EQ(eng::AngleAxis(45, eng::Zero), eng::Identity);
}

} // namespace
