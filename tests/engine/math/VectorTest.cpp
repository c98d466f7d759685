/*
 * Checks the vector helpers: axis directions, normalising, angles, projections, stepping,
 * blending, clamping, splines and damping. Case tables feed the parameterised tests, and results
 * that go through rounding are compared per component with a small tolerance. Degenerate input
 * gets as much attention as ordinary input: zero, tiny, huge and non-finite vectors must give
 * defined results. SmoothDamp is the one function here that keeps state between calls, in the
 * velocity its caller owns.
 */
#include "engine/math/Vector.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using eng::Vec3;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(VectorTest, AxesFollowTheWorldConvention)
{
    // The operand order fixes the handedness: up cross forward is right, and swapping them gives
    // left. The components are whole numbers, so exact equality holds.
    EXPECT_EQ(eng::Cross(eng::Up, eng::Forward), eng::Right);
    EXPECT_EQ(eng::Cross(eng::Forward, eng::Up), eng::Left);
    EXPECT_EQ(eng::Right + eng::Left, eng::Zero);
    EXPECT_EQ(eng::Up + eng::Down, eng::Zero);
    EXPECT_EQ(eng::Forward + eng::Back, eng::Zero);
}

struct NormalizeCase { Vec3 v, expected; };
class NormalizeTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeTest, GivesUnitOrZeroNeverNaN)
{
    ExpectNear(eng::Normalize(GetParam().v), GetParam().expected);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A vector as short as 1e-7 counts as zero. The 3e30 case has squares beyond the float range and
// must still give (0.6, 0.8, 0), so the length can't simply come from summing squares in float.
// NaN and infinity give zero.
INSTANTIATE_TEST_SUITE_P(Cases, NormalizeTest, ::testing::Values(
    NormalizeCase{Vec3(3, 4, 0), Vec3(0.6f, 0.8f, 0)}, NormalizeCase{Vec3(0, 0, -2), Vec3(0, 0, -1)},
    NormalizeCase{Vec3(0), Vec3(0)}, NormalizeCase{Vec3(1e-7f, 0, 0), Vec3(0)},
    NormalizeCase{Vec3(3e30f, 4e30f, 0), Vec3(0.6f, 0.8f, 0)}, NormalizeCase{Vec3(kNaN, 1, 0), Vec3(0)},
    NormalizeCase{Vec3(kInf, 0, 0), Vec3(0)}));

struct AngleCase { Vec3 from, to; float degrees; };
class VectorAngleTest : public ::testing::TestWithParam<AngleCase> {};

TEST_P(VectorAngleTest, UnsignedDegreesAccurateNearParallel)
{
    const auto& c = GetParam();
    // The small absolute part keeps the check strict for tiny angles: at 0.0057 degrees the total
    // is about 1.6e-7. There the cosine rounds to 1 in float, so an arccosine would return 0 and
    // fail.
    EXPECT_NEAR(eng::Angle(c.from, c.to), c.degrees, 1e-5f * c.degrees + 1e-7f);
    EXPECT_FLOAT_EQ(eng::Angle(c.to, c.from), eng::Angle(c.from, c.to));
}

INSTANTIATE_TEST_SUITE_P(Cases, VectorAngleTest, ::testing::Values(
    AngleCase{eng::Forward, eng::Right, 90.0f}, AngleCase{eng::Forward, eng::Back, 180.0f},
    AngleCase{eng::Forward, eng::Forward * 3.0f, 0.0f}, AngleCase{Vec3(1, 1, 0), Vec3(2, 0, 0), 45.0f},
    AngleCase{Vec3(1, 0, 0), Vec3(1, 1e-4f, 0), 0.005729578f},
    AngleCase{Vec3(1, 0, 0), Vec3(-1, 1e-4f, 0), 179.99427f},
    AngleCase{Vec3(0), eng::Up, 0.0f},
    // The lengths' product decides: 1e-16 is below the 1e-15 cut, 1e-14 is not.
    AngleCase{Vec3(1e-8f, 0, 0), Vec3(0, 1e-8f, 0), 0.0f},
    AngleCase{Vec3(1e-7f, 0, 0), Vec3(0, 1e-7f, 0), 90.0f}));

// The sign depends on the axis the turn is seen about: forward to right is +90 about up but -90
// about down.
TEST(VectorAngleTest, SignedAngleIsPositiveTurningRightAboutUp)
{
    EXPECT_NEAR(eng::SignedAngle(eng::Forward, eng::Right, eng::Up), 90.0f, 1e-5f);
    EXPECT_NEAR(eng::SignedAngle(eng::Forward, eng::Left, eng::Up), -90.0f, 1e-5f);
    EXPECT_NEAR(eng::SignedAngle(eng::Forward, eng::Right, eng::Down), -90.0f, 1e-5f);
    EXPECT_NEAR(eng::SignedAngle(eng::Forward, Vec3(-1, 0, 1), eng::Up), -45.0f, 1e-5f);
}

// The axis or plane normal need not be unit length: (0, 5, 0) works like up, and (0, -4, 0)
// projects onto the same line. A zero axis gives no component along it, so projection returns zero
// and the plane version returns the input unchanged. The two parts always sum to the vector, shown
// last with a normal of length √2.
TEST(VectorTest, ProjectionsRemoveOrKeepTheComponentAlongTheAxis)
{
    ExpectNear(eng::ProjectOnPlane(Vec3(1, 2, 3), eng::Up), Vec3(1, 0, 3));
    ExpectNear(eng::ProjectOnPlane(Vec3(1, 2, 3), Vec3(0, 5, 0)), Vec3(1, 0, 3));
    ExpectNear(eng::ProjectOnPlane(Vec3(1, 2, 3), Vec3(0)), Vec3(1, 2, 3));
    ExpectNear(eng::Project(Vec3(1, 2, 3), Vec3(0, -4, 0)), Vec3(0, 2, 0));
    ExpectNear(eng::Project(Vec3(1, 2, 3), Vec3(0)), Vec3(0));
    const Vec3 v(4, -2, 7), n(1, 1, 0);
    ExpectNear(eng::Project(v, n) + eng::ProjectOnPlane(v, n), v);
}

struct MoveCase { Vec3 current, target; float maxDelta; Vec3 expected; };
class VectorMoveTowardsTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(VectorMoveTowardsTest, StepsAlongTheLineWithoutOvershoot)
{
    const auto& c = GetParam();
    ExpectNear(eng::MoveTowards(c.current, c.target, c.maxDelta), c.expected);
}

// From (1, 1, 1) to (4, 5, 1) is 5 units, so a step of 2.5 stops halfway, at (2.5, 3, 1). Too long
// a step stops on the target, and a negative one moves away from it. When both points coincide
// there is no direction to move away in, so the point stays.
INSTANTIATE_TEST_SUITE_P(Cases, VectorMoveTowardsTest, ::testing::Values(
    MoveCase{Vec3(0), Vec3(10, 0, 0), 3.0f, Vec3(3, 0, 0)},
    MoveCase{Vec3(1, 1, 1), Vec3(4, 5, 1), 2.5f, Vec3(2.5f, 3, 1)},
    MoveCase{Vec3(0), Vec3(10, 0, 0), 20.0f, Vec3(10, 0, 0)},
    MoveCase{Vec3(0), Vec3(10, 0, 0), -2.0f, Vec3(-2, 0, 0)},
    MoveCase{Vec3(5), Vec3(5), -1.0f, Vec3(5)}));

// Here b - a is (2, 0, -4). Unclamped at t = 2, that is added twice and gives (5, 2, -5), while
// the clamped version stops at b.
TEST(VectorTest, LerpClampsTAndLerpUnclampedDoesNot)
{
    const Vec3 a(1, 2, 3), b(3, 2, -1);
    ExpectNear(eng::Lerp(a, b, 0.25f), Vec3(1.5f, 2, 2));
    ExpectNear(eng::Lerp(a, b, 2.0f), b);
    ExpectNear(eng::Lerp(a, b, -1.0f), a);
    ExpectNear(eng::LerpUnclamped(a, b, 2.0f), Vec3(5, 2, -5));
}

// A length of 5 limited to 2.5 halves each component; a limit of 10 changes nothing. A negative
// limit gives zero and doesn't flip the vector.
TEST(VectorTest, ClampMagnitudeShortensOnlyLongVectors)
{
    ExpectNear(eng::ClampMagnitude(Vec3(3, 4, 0), 2.5f), Vec3(1.5f, 2, 0));
    ExpectNear(eng::ClampMagnitude(Vec3(3, 4, 0), 10.0f), Vec3(3, 4, 0));
    ExpectNear(eng::ClampMagnitude(Vec3(3, 4, 0), -1.0f), Vec3(0));
}

class CatmullRomTest : public ::testing::TestWithParam<float> {};

// A uniform Catmull–Rom spline reproduces quadratics exactly, so points sampled from
// (k, k², 2) at k = 0..3 give (1 + t, (1 + t)², 2) between the middle two.
TEST_P(CatmullRomTest, ReproducesAQuadraticBetweenTheMiddlePoints)
{
    const float t = GetParam();
    // For t = 0.5 the expected point is (1.5, 2.25, 2).
    const Vec3 point = eng::CatmullRom(Vec3(0, 0, 2), Vec3(1, 1, 2), Vec3(2, 4, 2), Vec3(3, 9, 2), t);
    ExpectNear(point, Vec3(1 + t, (1 + t) * (1 + t), 2));
}

INSTANTIATE_TEST_SUITE_P(Parameters, CatmullRomTest, ::testing::Values(0.0f, 0.25f, 0.5f, 0.8f, 1.0f));

TEST(VectorTest, SmoothDampFollowsTheScalarSpringAndNeverPasses)
{
    Vec3 position(0), velocity(0);
    float x = 0.0f, speed = 0.0f;
    // Two seconds of frames. The velocities are passed by reference and carry the motion from one
    // call to the next, so they must live outside the loop. With the whole gap along z, the vector
    // form has to follow the scalar one and leave x at exactly 0.
    for (int frame = 0; frame < 120; ++frame) {
        position = eng::SmoothDamp(position, Vec3(0, 0, 8), velocity, 0.4f, eng::kInfinity, 1.0f / 60.0f);
        x = eng::SmoothDamp(x, 8.0f, speed, 0.4f, eng::kInfinity, 1.0f / 60.0f);
        ASSERT_NEAR(position.z, x, 1e-4f);
        ASSERT_LE(position.z, 8.0f);
        ASSERT_EQ(position.x, 0.0f);
    }
    Vec3 limited(0), limitedVelocity(0);
    // The target is 500 units away, but at a top speed of 5 a 0.1 s step may cover at most 0.5.
    // Starting at the origin, the length of the result is the distance moved.
    const Vec3 next = eng::SmoothDamp(limited, Vec3(300, 400, 0), limitedVelocity, 1.0f, 5.0f, 0.1f);
    EXPECT_LE(eng::Magnitude(next) / 0.1f, 5.0f + 1e-3f);
}

} // namespace
