/*
 * Pins down the exact behaviour of the scalar maths helpers: clamping, blending, stepping,
 * wrapping, rounding, comparing, angles and smoothing. Most groups pair a small struct of inputs
 * and expected results with a parameterised test and a table of cases, so a new case is one more
 * row. The tables concentrate on the edges: NaN, reversed ranges, ties, zero lengths and values
 * too large for an int.
 */
#include "engine/math/MathUtil.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

struct ClampCase { float x, lo, hi, expected; };
class ClampTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampTest, TestsLowerBoundFirst)
{
    // The comparison is exact, since a clamp returns one of its inputs and computes nothing new.
    const auto& c = GetParam();
    EXPECT_EQ(eng::Clamp(c.x, c.lo, c.hi), c.expected);
}

// NaN is neither below nor above a bound, yet the result must be the lower one. In the last row
// 1.2 is not below lo = 1.2, so the upper bound decides and gives 1.0.
INSTANTIATE_TEST_SUITE_P(Cases, ClampTest, ::testing::Values(
    ClampCase{5.0f, 0.0f, 10.0f, 5.0f}, ClampCase{-1.0f, 0.0f, 10.0f, 0.0f},
    ClampCase{11.0f, 0.0f, 10.0f, 10.0f}, ClampCase{0.0f, 0.0f, 10.0f, 0.0f},
    ClampCase{10.0f, 0.0f, 10.0f, 10.0f}, ClampCase{kNaN, 0.0f, 10.0f, 0.0f},
    // Inverted range: below lo gives lo, anything else gives hi.
    ClampCase{1.1f, 1.2f, 1.0f, 1.2f}, ClampCase{1.5f, 1.2f, 1.0f, 1.0f},
    ClampCase{1.2f, 1.2f, 1.0f, 1.0f}));

TEST(ClampTest, IntegersTestLowerBoundFirstToo)
{
    // With the range reversed, 3 is below 5 and gives 5, while 7 passes the lower test, is above 1
    // and gives 1. Testing the upper bound first would turn the 3 into 1.
    EXPECT_EQ(eng::Clamp(3, 5, 1), 5);
    EXPECT_EQ(eng::Clamp(7, 5, 1), 1);
    EXPECT_EQ(eng::Clamp(-4, -5, 1), -4);
    // Integer bounds with a float value pick the float version.
    EXPECT_EQ(eng::Clamp(1.5f, 0, 1), 1.0f);
}

// One blend seen three ways. The inverse column is what InverseLerp makes of the unclamped value,
// so a t outside 0 to 1 comes back clamped: from 2 to 4 with t = 2, the unclamped result is 6 and
// the inverse is 1, not 2.
struct BlendCase { float a, b, t, lerp, unclamped, inverse; };
class BlendTest : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendTest, LerpClampsTAndInverseLerpClampsResult)
{
    const auto& c = GetParam();
    EXPECT_FLOAT_EQ(eng::Lerp(c.a, c.b, c.t), c.lerp);
    // For a NaN t just the clamped Lerp has a defined answer, the start value. The other two
    // columns of that row are not read.
    if (!std::isnan(c.t)) {
        EXPECT_FLOAT_EQ(eng::LerpUnclamped(c.a, c.b, c.t), c.unclamped);
        EXPECT_FLOAT_EQ(eng::InverseLerp(c.a, c.b, c.unclamped), c.inverse);
    }
}

// In the fifth row the span is 240, so t = 0.425 gives -20 + 102 = 82. The fourth row runs
// downwards, from 4 to 2.
INSTANTIATE_TEST_SUITE_P(Cases, BlendTest, ::testing::Values(
    BlendCase{2.0f, 4.0f, 0.5f, 3.0f, 3.0f, 0.5f}, BlendCase{2.0f, 4.0f, -1.0f, 2.0f, 0.0f, 0.0f},
    BlendCase{2.0f, 4.0f, 2.0f, 4.0f, 6.0f, 1.0f}, BlendCase{4.0f, 2.0f, 0.25f, 3.5f, 3.5f, 0.25f},
    BlendCase{-20.0f, 220.0f, 0.425f, 82.0f, 82.0f, 0.425f}, BlendCase{2.0f, 4.0f, kNaN, 2.0f, 0.0f, 0.0f}));

TEST(InverseLerpTest, EqualEndsGiveZero)
{
    // Equal ends leave a span of zero to divide by; the answer is 0 wherever the value lies.
    EXPECT_EQ(eng::InverseLerp(3.0f, 3.0f, 3.0f), 0.0f);
    EXPECT_EQ(eng::InverseLerp(3.0f, 3.0f, 9.0f), 0.0f);
}

struct MoveCase { float current, target, maxDelta, expected; };
class MoveTowardsTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveTowardsTest, StepsAtMostMaxDeltaWithoutOvershoot)
{
    const auto& c = GetParam();
    EXPECT_FLOAT_EQ(eng::MoveTowards(c.current, c.target, c.maxDelta), c.expected);
}

// From 10 towards 9 with a step of 3 the result stops at 9 and does not go on to 7.
INSTANTIATE_TEST_SUITE_P(Cases, MoveTowardsTest, ::testing::Values(
    MoveCase{0.0f, 10.0f, 3.0f, 3.0f}, MoveCase{0.0f, 10.0f, 20.0f, 10.0f},
    MoveCase{10.0f, 0.0f, 3.0f, 7.0f}, MoveCase{10.0f, 9.0f, 3.0f, 9.0f},
    MoveCase{5.0f, 5.0f, 1.0f, 5.0f}, MoveCase{0.0f, 10.0f, 0.0f, 0.0f},
    // Negative steps move away; a value at the target has no "away" and stays.
    MoveCase{0.0f, 10.0f, -2.0f, -2.0f}, MoveCase{0.0f, -10.0f, -2.0f, 2.0f},
    MoveCase{5.0f, 5.0f, -1.0f, 5.0f}));

struct RepeatCase { float x, length, expected; };
class RepeatTest : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(RepeatTest, WrapsIntoZeroToLength)
{
    const auto& c = GetParam();
    const float r = eng::Repeat(c.x, c.length);
    EXPECT_FLOAT_EQ(r, c.expected);
    // Zero and negative zero compare equal, so the check above cannot tell them apart; the sign
    // bit can.
    EXPECT_FALSE(std::signbit(r) && r == 0.0f) << "negative zero";
}

// Negative values wrap from the end: -10 becomes 350. A length of 0 or a NaN gives 0. In the last
// row, 10 - 1e-8 rounds to 10 as a float, which is outside the range, so 0 is expected instead.
INSTANTIATE_TEST_SUITE_P(Cases, RepeatTest, ::testing::Values(
    RepeatCase{370.0f, 360.0f, 10.0f}, RepeatCase{-10.0f, 360.0f, 350.0f},
    RepeatCase{720.0f, 360.0f, 0.0f}, RepeatCase{-360.0f, 360.0f, 0.0f},
    RepeatCase{0.0f, 360.0f, 0.0f}, RepeatCase{-0.25f, 1.0f, 0.75f},
    RepeatCase{1234.5f, 100.0f, 34.5f}, RepeatCase{5.0f, 0.0f, 0.0f},
    RepeatCase{kNaN, 10.0f, 0.0f}, RepeatCase{-1e-8f, 10.0f, 0.0f}));

TEST(RepeatTest, TinyNegativeStaysBelowLength)
{
    // Adding the length to a tiny negative can round up to the length itself. Of these, -1e-6 is
    // just large enough to leave a float below 10; the other two would round to 10.
    for (const float x : {-1e-8f, -1e-6f, -1e-30f}) {
        const float r = eng::Repeat(x, 10.0f);
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 10.0f);
    }
}

TEST(RepeatTest, IntegersWrapNegativesFromTheEnd)
{
    EXPECT_EQ(eng::Repeat(-1, 12), 11);
    EXPECT_EQ(eng::Repeat(-12, 12), 0);
    EXPECT_EQ(eng::Repeat(25, 12), 1);
    // An integer remainder by zero is undefined in C++, so a zero length has to be handled before
    // dividing.
    EXPECT_EQ(eng::Repeat(5, 0), 0);
    // A float value with an integer length uses the float version and keeps its fraction.
    EXPECT_EQ(eng::Repeat(370.5f, 360), 10.5f);
}

// One input with the expected result of each helper; the first result is a float and the rest are
// ints.
struct RoundCase { float x, even; int round, trunc, floor, ceil; };
class RoundTest : public ::testing::TestWithParam<RoundCase> {};

// Run under every rounding mode: the helpers must not take their ties from the FPU.
TEST_P(RoundTest, TiesGoToEvenUnderEveryRoundingMode)
{
    const auto& c = GetParam();
    // The rounding mode belongs to the whole thread, so it is saved here and put back before the
    // checks. They and the tests that follow then run under the usual mode.
    const int previous = std::fegetround();
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        std::fesetround(mode);
        const float even = eng::RoundToEven(c.x);
        const int round = eng::RoundToInt(c.x);
        const int trunc = eng::TruncateToInt(c.x);
        const int floor = eng::FloorToInt(c.x);
        const int ceil = eng::CeilToInt(c.x);
        std::fesetround(previous);
        // NaN is not equal to itself, so an equality check against the table would fail.
        if (std::isnan(c.x)) {
            EXPECT_TRUE(std::isnan(even));
        } else {
            EXPECT_EQ(even, c.even) << "mode " << mode;
        }
        EXPECT_EQ(round, c.round) << "mode " << mode;
        EXPECT_EQ(trunc, c.trunc);
        EXPECT_EQ(floor, c.floor);
        EXPECT_EQ(ceil, c.ceil);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundTest, ::testing::Values(
    RoundCase{0.5f, 0.0f, 0, 0, 0, 1}, RoundCase{1.5f, 2.0f, 2, 1, 1, 2},
    RoundCase{2.5f, 2.0f, 2, 2, 2, 3}, RoundCase{-0.5f, -0.0f, 0, 0, -1, 0},
    RoundCase{-1.5f, -2.0f, -2, -1, -2, -1}, RoundCase{-2.5f, -2.0f, -2, -2, -3, -2},
    RoundCase{2.4999998f, 2.0f, 2, 2, 2, 3}, RoundCase{2.5000002f, 3.0f, 3, 2, 2, 3},
    RoundCase{87.6f, 88.0f, 88, 87, 87, 88}, RoundCase{-3.7f, -4.0f, -4, -3, -4, -3},
    RoundCase{8388607.5f, 8388608.0f, 8388608, 8388607, 8388607, 8388608},
    RoundCase{1e20f, 1e20f, kIntMax, kIntMax, kIntMax, kIntMax},
    RoundCase{-1e20f, -1e20f, kIntMin, kIntMin, kIntMin, kIntMin},
    RoundCase{kNaN, kNaN, 0, 0, 0, 0}));

TEST(RoundTest, TwoDecimalsRoundTiesToEven)
{
    // 0.125 and 0.375 are exact in binary, so these are true ties: 12.5 goes to 12 and 37.5 to 38.
    EXPECT_FLOAT_EQ(eng::RoundTo2Decimals(0.125f), 0.12f);
    EXPECT_FLOAT_EQ(eng::RoundTo2Decimals(0.375f), 0.38f);
    EXPECT_FLOAT_EQ(eng::RoundTo2Decimals(-0.125f), -0.12f);
    EXPECT_FLOAT_EQ(eng::RoundTo2Decimals(3.14159f), 3.14f);
    EXPECT_FLOAT_EQ(eng::RoundTo2Decimals(-0.996f), -1.0f);
}

TEST(SignTest, ZeroCountsAsPositive)
{
    EXPECT_EQ(eng::Sign(0.0f), 1.0f);
    // Negative zero is not less than zero, so it counts as positive too.
    EXPECT_EQ(eng::Sign(-0.0f), 1.0f);
    EXPECT_EQ(eng::Sign(3.0f), 1.0f);
    EXPECT_EQ(eng::Sign(-1e-30f), -1.0f);
}

struct ApproxCase { float a, b; bool expected; };
class ApproximatelyTest : public ::testing::TestWithParam<ApproxCase> {};

TEST_P(ApproximatelyTest, AbsoluteNearZeroRelativeWhenLarge)
{
    EXPECT_EQ(eng::Approximately(GetParam().a, GetParam().b), GetParam().expected);
}

// The allowed gap grows with the values: 0.5 passes at a million, where 2.0 does not, while near 1
// a gap of 0.00001 is already too much. NaN does not match even itself.
INSTANTIATE_TEST_SUITE_P(Cases, ApproximatelyTest, ::testing::Values(
    ApproxCase{0.0f, 5e-7f, true}, ApproxCase{0.0f, 2e-6f, false}, ApproxCase{1.0f, 1.0000001f, true},
    ApproxCase{1.0f, 1.00001f, false}, ApproxCase{1e6f, 1e6f + 0.5f, true}, ApproxCase{1e6f, 1e6f + 2.0f, false},
    ApproxCase{kNaN, kNaN, false}));

struct DeltaCase { float a, b, expected; };
class DeltaAngleTest : public ::testing::TestWithParam<DeltaCase> {};

TEST_P(DeltaAngleTest, ShortestTurnInHalfOpenRange)
{
    EXPECT_NEAR(eng::DeltaAngle(GetParam().a, GetParam().b), GetParam().expected, 1e-4f);
}

// Results lie above -180 and up to 180, so a half turn reads +180 in both directions. From 350 to
// 10 is 20 by the short way, and from 0 to -190 is 170.
INSTANTIATE_TEST_SUITE_P(Cases, DeltaAngleTest, ::testing::Values(
    DeltaCase{10.0f, 350.0f, -20.0f}, DeltaCase{350.0f, 10.0f, 20.0f}, DeltaCase{0.0f, 180.0f, 180.0f},
    DeltaCase{180.0f, 0.0f, 180.0f}, DeltaCase{0.0f, 540.0f, 180.0f}, DeltaCase{0.0f, -190.0f, 170.0f},
    DeltaCase{0.0f, 720.0f, 0.0f}, DeltaCase{-45.0f, 45.0f, 90.0f}));

TEST(ExpSmoothingTest, TwoHalfStepsEqualOneFullStep)
{
    EXPECT_EQ(eng::ExpSmoothing(0.0f, 0.1f), 0.0f);
    // The share closed in one step is 1 - e^(-rate * time): here 2 * 0.5 = 1, so 1 - 1/e, about
    // 0.63.
    EXPECT_NEAR(eng::ExpSmoothing(2.0f, 0.5f), 1.0f - std::exp(-1.0f), 1e-6f);
    const float half = eng::ExpSmoothing(3.0f, 0.05f);
    // What remains after two steps is the product of what remains after each. This is why the
    // smoothing does not depend on how a stretch of time is cut into frames.
    EXPECT_NEAR(1.0f - (1.0f - half) * (1.0f - half), eng::ExpSmoothing(3.0f, 0.1f), 1e-6f);
}

TEST(SmoothDampTest, ClosesGapLikeACriticallyDampedSpringWithoutPassing)
{
    float x = 0.0f, velocity = 0.0f;
    const float dt = 1.0f / 60.0f;
    for (int frame = 1; frame <= 240; ++frame) {
        const float previous = x;
        x = eng::SmoothDamp(x, 10.0f, velocity, 1.0f, eng::kInfinity, dt);
        // Moving back or passing the target would be a spring that swings, so both are ruled out
        // on each frame.
        ASSERT_GE(x, previous);
        ASSERT_LE(x, 10.0f);
        // A critically damped gap is (1 + ωt)·e^(−ωt) of the start, ω = 2 / smoothTime.
        if (frame == 60) {
            // Frame 60 is t = 1 s with ω = 2, so the gap left is 10 * (1 + 2) * e^-2, about 4.06.
            // The tolerance leaves room for the steps being finite.
            EXPECT_NEAR(10.0f - x, 10.0f * 3.0f * std::exp(-2.0f), 0.05f);
        }
    }
    EXPECT_NEAR(x, 10.0f, 0.05f);
}

TEST(SmoothDampTest, MaxSpeedLimitsTheStep)
{
    float x = 0.0f, velocity = 0.0f;
    const float dt = 0.02f;
    for (int step = 0; step < 200; ++step) {
        const float previous = x;
        // The target is far enough away that the speed limit stays in force for the whole run.
        x = eng::SmoothDamp(x, 100.0f, velocity, 0.5f, 2.0f, dt);
        ASSERT_LE((x - previous) / dt, 2.0f + 1e-3f);
    }
    EXPECT_NEAR(x, 4.0f * 2.0f, 0.5f); // about 4 s at the 2 units/s limit
}

TEST(SmoothDampTest, ArrivingExactlySnapsAndStops)
{
    // At 50 units a second for half a second the value would shoot far past a gap of 0.1. It must
    // land on the target, and the velocity must be cleared so that the next call does not carry on
    // moving.
    float velocity = 50.0f;
    EXPECT_EQ(eng::SmoothDamp(9.9f, 10.0f, velocity, 0.1f, eng::kInfinity, 0.5f), 10.0f);
    EXPECT_EQ(velocity, 0.0f);
}

TEST(SmoothDampTest, ZeroTimeStepKeepsStateAndMatchesFromBelowAndAbove)
{
    float velocity = 3.0f;
    // With no time passed, the value and velocity come back untouched; dividing by the step to get
    // a speed would give NaN here.
    EXPECT_EQ(eng::SmoothDamp(1.0f, 5.0f, velocity, 0.3f, eng::kInfinity, 0.0f), 1.0f);
    EXPECT_EQ(velocity, 3.0f);

    // Separate velocities, because SmoothDamp writes to the one it is given. The two runs mirror
    // each other, so the handling of the target must work the same from both sides.
    float up = 0.0f, down = 0.0f;
    const float rising = eng::SmoothDamp(0.0f, 1.0f, up, 0.3f, eng::kInfinity, 0.1f);
    const float falling = eng::SmoothDamp(0.0f, -1.0f, down, 0.3f, eng::kInfinity, 0.1f);
    EXPECT_FLOAT_EQ(rising, -falling);
    EXPECT_FLOAT_EQ(up, -down);
}

} // namespace
