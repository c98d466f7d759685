/*
 * Checks the tyre model in three layers: the friction curve alone, the forward and sideways curves
 * combined, and a tyre stepped through time. The stepped tests keep slips and spin in a TyreState
 * that is passed back in on each call, so they run many steps and judge the settled result or the
 * last force. Expected values come from closed formulas (slip ratios, torque over inertia,
 * exponential decay) or from the curves themselves. A last test feeds huge, NaN and zero inputs
 * and asks only for finite numbers.
 */
#include "engine/physics/WheelFriction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

namespace {

using eng::TyreContact;
using eng::TyreParameters;
using eng::TyreState;
using eng::WheelFrictionCurve;

constexpr float kStep = 0.02f;
// Values run extremum slip, extremum grip, asymptote slip, asymptote grip, stiffness. This curve
// peaks at grip 1.0 for slip 0.4 and has dropped to 0.5 by slip 0.8.
const WheelFrictionCurve kForward{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
const WheelFrictionCurve kSideways{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

// ------------------------------------------------------------------ the curve

struct CurveCase {
    // Becomes the suffix of the test's name, so it must be unique within the table and use only
    // letters, digits and underscores.
    std::string_view name;
    WheelFrictionCurve curve;
    float slip;
    float grip;
};
class WheelFrictionCurveTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(WheelFrictionCurveTest, PassesThroughItsPointsTimesStiffness)
{
    EXPECT_NEAR(GetParam().curve.Evaluate(GetParam().slip), GetParam().grip, 1e-6f);
}

// The stiffness row halves the peak: 1.0 * 0.5 = 0.5 at slip 0.2. In the last row the asymptote
// slip 0.1 lies below the extremum slip 0.4, so there is no stretch between them to blend over,
// and slip 0.5 gives the asymptote's 0.6 directly.
INSTANTIATE_TEST_SUITE_P(
    WheelPoints, WheelFrictionCurveTest,
    ::testing::Values(CurveCase{"NoSlipNoGrip", kForward, 0.0f, 0.0f},
                      CurveCase{"Extremum", kForward, 0.4f, 1.0f},
                      CurveCase{"Asymptote", kForward, 0.8f, 0.5f},
                      CurveCase{"FlatBeyondTheAsymptote", kForward, 3.0f, 0.5f},
                      CurveCase{"NegativeSlipGripsTheSame", kForward, -0.4f, 1.0f},
                      CurveCase{"StiffnessScales", WheelFrictionCurve{0.2f, 1.0f, 0.5f, 0.75f, 0.5f}, 0.2f, 0.5f},
                      CurveCase{"RisingTail", WheelFrictionCurve{0.4f, 1.0f, 0.8f, 1.2f, 1.0f}, 0.8f, 1.2f},
                      CurveCase{"AsymptoteBeforeExtremumJumpsThere", WheelFrictionCurve{0.4f, 1.0f, 0.1f, 0.6f, 1.0f},
                                0.5f, 0.6f}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(WheelFrictionCurveShapeTest, RisesToTheExtremumThenMovesSteadilyToTheAsymptote)
{
    for (const WheelFrictionCurve& c : {kForward, kSideways, WheelFrictionCurve{0.4f, 1.0f, 0.8f, 1.2f, 1.0f}}) {
        float previous = 0.0f;
        for (int i = 1; i <= 100; ++i) {
            // Samples from 1% to 100% of the extremum slip. The start value of 0 makes the first
            // sample prove that even a tiny slip gives some grip.
            const float grip = c.Evaluate(c.extremumSlip * static_cast<float>(i) / 100.0f);
            EXPECT_GT(grip, previous) << "rising below the extremum";
            previous = grip;
        }
        // The third curve ends higher than its extremum (1.2 against 1.0), the other two end
        // lower. Multiplying by this sign lets one check cover both directions.
        const float towards = c.asymptoteValue > c.extremumValue ? 1.0f : -1.0f;
        for (int i = 1; i <= 100; ++i) {
            const float s = c.extremumSlip + (c.asymptoteSlip - c.extremumSlip) * static_cast<float>(i) / 100.0f;
            const float grip = c.Evaluate(s);
            // The first comparison is against the grip at the extremum, carried over from the loop
            // above, so a jump the wrong way just past the peak is caught too. Equal neighbours
            // are allowed here, unlike on the rising side.
            EXPECT_GE(towards * (grip - previous), 0.0f) << "no overshoot between extremum and asymptote";
            previous = grip;
        }
        // Peak matches the larger raw value only because all three curves have stiffness 1.
        EXPECT_FLOAT_EQ(c.Peak(), std::fmax(c.extremumValue, c.asymptoteValue));
    }
}

TEST(WheelCombinedGripTest, EachSlipAloneFollowsItsCurveAndALockedWheelLosesCornering)
{
    for (float s : {-1.0f, -0.3f, 0.05f, 0.4f, 0.9f}) {
        // Evaluate gives the same grip for either sign of slip, so the sign of the slip is put
        // back before comparing. CombinedGrip returns signed grip.
        EXPECT_FLOAT_EQ(eng::CombinedGrip(kForward, kSideways, s, 0.0f).forward,
                        std::copysign(kForward.Evaluate(s), s));
        EXPECT_FLOAT_EQ(eng::CombinedGrip(kForward, kSideways, 0.0f, s).sideways,
                        std::copysign(kSideways.Evaluate(s), s));
    }
    const float rolling = eng::CombinedGrip(kForward, kSideways, 0.0f, 0.1f).sideways;
    // Forward slip -1 is a wheel that doesn't turn while the ground moves on. With the same
    // sideways slip of 0.1, it must keep less than 30% of the cornering grip of the rolling wheel.
    const eng::TyreGrip locked = eng::CombinedGrip(kForward, kSideways, -1.0f, 0.1f);
    EXPECT_LT(locked.sideways, 0.3f * rolling);
    EXPECT_LT(locked.forward, 0.0f);
    // Whatever the pair, the grip stays inside the ellipse of the two peaks.
    for (float x = -2.0f; x <= 2.0f; x += 0.1f) {
        for (float y = -1.0f; y <= 1.0f; y += 0.05f) {
            const eng::TyreGrip g = eng::CombinedGrip(kForward, kSideways, x, y);
            // Forward slip 0.4 alone already reaches the limit: (1.0 / 1.0)² + 0 = 1. The small
            // margin only absorbs float rounding.
            EXPECT_LE(std::pow(g.forward / kForward.Peak(), 2.0f) + std::pow(g.sideways / kSideways.Peak(), 2.0f),
                      1.0f + 1e-5f);
        }
    }
}

// ------------------------------------------------------------------ the tyre, stepped alone

TyreParameters Wheel()
{
    TyreParameters w;
    w.forward = kForward;
    w.sideways = kSideways;
    return w;
}

// A wheel held at a spin (huge inertia, no damping) on ground moving past at fixed speeds: the
// slips settle on their definitions and the force on the curves times the load.
struct SteadyCase {
    std::string_view name;
    float surfaceSpeed;   // ω·r, m/s
    float forwardSpeed;
    float sidewaysSpeed;
    float forwardSlip;
    float sidewaysSlip;
};
class WheelSteadySlipTest : public ::testing::TestWithParam<SteadyCase> {};

// Runs 100 steps of 0.02 s, so 2 s in all, then compares the slips with the table and the force
// with CombinedGrip at the table's slips, times the load of 3000.
TEST_P(WheelSteadySlipTest, SettlesOnTheSlipDefinitionsAndTheirGrip)
{
    const SteadyCase& c = GetParam();
    TyreParameters wheel = Wheel();
    // With so much inertia the road's torque can't noticeably change the spin in 2 s, so the slip
    // being approached stays fixed.
    wheel.inertia = 1e9f;
    wheel.dampingRate = 0.0f;
    TyreState state;
    // Dividing by the radius makes the rim speed equal the table's value whatever the default
    // radius is.
    state.angularVelocity = c.surfaceSpeed / wheel.radius;
    const TyreContact contact{c.forwardSpeed, c.sidewaysSpeed, 3000.0f};
    eng::TyreForce force;
    for (int i = 0; i < 100; ++i) force = eng::AdvanceTyre(state, wheel, contact, kStep, 5);

    EXPECT_NEAR(state.forwardSlip, c.forwardSlip, 1e-4f);
    EXPECT_NEAR(state.sidewaysSlip, c.sidewaysSlip, 1e-4f);
    const eng::TyreGrip grip = eng::CombinedGrip(kForward, kSideways, c.forwardSlip, c.sidewaysSlip);
    EXPECT_NEAR(force.forward, grip.forward * contact.load, 1.0f);
    // Sideways force opposes the sliding: a positive sideways speed gives positive slip and a
    // negative force. Forward force has the sign of its slip, as a rim faster than the ground
    // pushes the car on.
    EXPECT_NEAR(force.sideways, -grip.sideways * contact.load, 1.0f);
}

// Forward slip is rim speed minus ground speed, over the larger of the two magnitudes: (22 - 20) /
// 22 when driving, (14 - 20) / 20 = -0.3 when braking, (-3 - 3) / 3 = -2 when turning against the
// motion. Sideways slip is the sideways speed over the total ground speed: 2 / √(20² + 2²) = 2 /
// √404.
INSTANTIATE_TEST_SUITE_P(
    WheelTable, WheelSteadySlipTest,
    ::testing::Values(SteadyCase{"RollingFreely", 20.0f, 20.0f, 0.0f, 0.0f, 0.0f},
                      SteadyCase{"Driving", 22.0f, 20.0f, 0.0f, 2.0f / 22.0f, 0.0f},
                      SteadyCase{"Braking", 14.0f, 20.0f, 0.0f, -0.3f, 0.0f},
                      SteadyCase{"Locked", 0.0f, 20.0f, 0.0f, -1.0f, 0.0f},
                      SteadyCase{"SpinningOnTheSpot", 5.0f, 0.0f, 0.0f, 1.0f, 0.0f},
                      SteadyCase{"ReversingWhileRollingOn", -3.0f, 3.0f, 0.0f, -2.0f, 0.0f},
                      SteadyCase{"Cornering", 20.0f, 20.0f, 2.0f, 0.0f, 2.0f / std::sqrt(404.0f)},
                      SteadyCase{"CorneringLeft", 20.0f, 20.0f, -1.0f, 0.0f, -1.0f / std::sqrt(401.0f)},
                      SteadyCase{"SlidingSideways", 0.0f, 0.0f, 3.0f, 0.0f, 1.0f},
                      SteadyCase{"LockedInACorner", 0.0f, 20.0f, 3.0f, -1.0f, 3.0f / std::sqrt(409.0f)}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(WheelSpinTest, BrakeSlowsTheSpinToAStopAndNeverReversesIt)
{
    TyreParameters wheel = Wheel();
    wheel.dampingRate = 0.0f;
    wheel.brakeTorque = 50.0f;
    TyreState state;
    state.angularVelocity = 100.0f;
    for (int i = 0; i < 100; ++i) eng::AdvanceFreeWheel(state, wheel, kStep, 5);
    // The brake takes 50 N·m for 2 s off the spin. The formula holds only while the wheel hasn't
    // stopped yet, so the default inertia must be at least 1.
    EXPECT_NEAR(state.angularVelocity, 100.0f - 2.0f * wheel.brakeTorque / wheel.inertia, 1e-2f);

    // While the wheel still turns, motor and brake both slow it, 80 N·m together for up to 2 s.
    // That stops it for an inertia up to 2.6; a larger default would need more steps.
    wheel.motorTorque = -30.0f;   // weaker than the brake: the wheel stays put
    for (int i = 0; i < 100; ++i) {
        eng::AdvanceFreeWheel(state, wheel, kStep, 5);
        // Checked after each step, since a brief reversal that corrects itself would not show in
        // the final value.
        ASSERT_GE(state.angularVelocity, 0.0f);
    }
    // Exact on purpose: a held wheel must rest at zero, not jitter around it.
    EXPECT_EQ(state.angularVelocity, 0.0f);

    // From rest for 1 s, the brake cancels 50 of the 80 N·m, leaving -30 / inertia.
    wheel.motorTorque = -80.0f;   // stronger: turns backwards with 30 N·m to spare
    eng::AdvanceFreeWheel(state, wheel, 1.0f, 50);
    EXPECT_NEAR(state.angularVelocity, -30.0f / wheel.inertia, 1e-3f);
}

TEST(WheelSpinTest, DampingRateDecaysAFreeSpin)
{
    TyreParameters wheel = Wheel();
    wheel.dampingRate = 0.5f;
    TyreState state;
    state.angularVelocity = 50.0f;
    for (int i = 0; i < 50; ++i) eng::AdvanceFreeWheel(state, wheel, kStep, 10);
    // 50 steps of 0.02 s make 1 s, so the exact solution is 50 * exp(-rate * 1 / inertia). The
    // tolerance leaves room for the error of stepping.
    EXPECT_NEAR(state.angularVelocity, 50.0f * std::exp(-wheel.dampingRate / wheel.inertia), 0.2f);
}

// Motor torque on a standing car: the tyre passes it on to the body up to the friction limit,
// after which the wheel spins up and the force falls to the sliding grip.
TEST(WheelSpinTest, TorqueBeyondGripSpinsTheWheelAndLimitsTheForce)
{
    TyreParameters wheel = Wheel();
    const TyreContact standing{0.0f, 0.0f, 3000.0f};
    TyreState gentle;
    wheel.motorTorque = 500.0f;
    eng::TyreForce force;
    for (int i = 0; i < 50; ++i) force = eng::AdvanceTyre(gentle, wheel, standing, kStep, 5);
    // Once settled, the torque left after damping must equal road force times radius. With a
    // radius of 0.35, say, 500 N·m asks for about 1430 N, below the peak of 1.0 * 3000 N.
    EXPECT_NEAR(force.forward, (wheel.motorTorque - wheel.dampingRate * gentle.angularVelocity) / wheel.radius, 1.0f)
        << "within grip all the torque reaches the road";
    EXPECT_LT(std::fabs(gentle.angularVelocity * wheel.radius), 0.1f) << "and the wheel barely turns";

    TyreState burnout;
    wheel.motorTorque = 3000.0f;
    for (int i = 0; i < 50; ++i) force = eng::AdvanceTyre(burnout, wheel, standing, kStep, 5);
    EXPECT_GT(burnout.angularVelocity, 50.0f);
    // On standing ground the slip is rim speed over rim speed, so a spinning wheel tends to 1,
    // beyond the asymptote slip of 0.8. The force is then the flat tail: 0.5 * 3000 = 1500 N, give
    // or take 30 N.
    EXPECT_NEAR(burnout.forwardSlip, 1.0f, 0.01f);
    const float sliding = kForward.asymptoteValue * standing.load;
    EXPECT_NEAR(force.forward, sliding, 0.02f * sliding);
}

TEST(WheelRobustnessTest, ExtremeInputsGiveFiniteResults)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kHuge = 1e30f;
    struct Case {
        TyreContact contact;
        float motor;
        float mass;
        float radius;
        float dt;
    };
    // In order: a very large load and torque on a tiny mass; values whose products overflow a
    // float; NaN in the contact, motor, mass and radius; zero mass and radius with a microsecond
    // step; and a step 15 times the usual length.
    for (const Case& c : {Case{{300.0f, -200.0f, 1e7f}, 1e6f, 1.0f, 0.35f, kStep},
                          Case{{kHuge, kHuge, kHuge}, kHuge, 1200.0f, 0.35f, kStep},
                          Case{{kNaN, 1.0f, 3000.0f}, kNaN, kNaN, kNaN, kStep},
                          Case{{1.0f, 1.0f, 3000.0f}, 100.0f, 0.0f, 0.0f, 1e-6f},
                          Case{{-90.0f, 0.0f, 5000.0f}, -1e4f, 300.0f, 0.35f, 0.3f}}) {
        TyreParameters wheel = Wheel();
        wheel.motorTorque = c.motor;
        wheel.supportedMass = c.mass;
        wheel.radius = c.radius;
        TyreState state;
        // The state is reused, so a NaN or infinity that got into it would feed the next step.
        // Several steps also show growth that one step would hide.
        for (int i = 0; i < 20; ++i) {
            const eng::TyreForce f = eng::AdvanceTyre(state, wheel, c.contact, c.dt, 5);
            ASSERT_TRUE(std::isfinite(f.forward) && std::isfinite(f.sideways));
            ASSERT_TRUE(std::isfinite(state.angularVelocity) && std::isfinite(state.forwardSlip) &&
                        std::isfinite(state.sidewaysSlip));
        }
    }
}

} // namespace
