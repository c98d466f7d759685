// The point-mass lap against cases worked out by hand.
#include "game/scenes/PointMassLap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TrackLayout Loop(float length, float curvature, int sections = 400)
{
    TrackLayout layout;
    layout.length = length;
    layout.sections.resize(static_cast<std::size_t>(sections));
    for (TrackSection& section : layout.sections) section.curvature = curvature;
    return layout;
}

TEST(PointMassLapTest, ARingIsDrivenAtTheSpeedItsGripHoldsAllRound)
{
    const float radius = 100.0f;
    PointMassCar car;
    car.lateral = 9.0f;
    car.topSpeed = 80.0f;
    const TrackLayout ring = Loop(2.0f * std::numbers::pi_v<float> * radius, 1.0f / radius);
    const float expected = ring.length / std::sqrt(car.lateral * radius);   // 30 m/s all round
    EXPECT_NEAR(PointMassLapSeconds(ring, car), expected, 1e-3f * expected);
}

TEST(PointMassLapTest, WithoutBendsTheTopSpeedBindsAndAHairpinCostsTheTimeToSlowAndRecover)
{
    PointMassCar car;
    car.topSpeed = 50.0f;
    car.launch = 100.0f;   // a top speed reached at once, so only the bend costs anything
    car.braking = 10.0f;
    car.lateral = 10.0f;
    TrackLayout straight = Loop(5000.0f, 0.0f, 2500);
    EXPECT_NEAR(PointMassLapSeconds(straight, car), 100.0f, 0.1f);

    // One 2 m section of radius 10 m: 10 m/s there, braked to at 10 m/s² from 50 m/s over
    // (50² − 10²) / 20 = 120 m, where a point braking steadily takes 4 s instead of 2.4 s.
    straight.sections[1000].curvature = 0.1f;
    const float lap = PointMassLapSeconds(straight, car);
    EXPECT_GT(lap, 100.0f + 1.4f);
    EXPECT_LT(lap, 100.0f + 1.9f);
}

TEST(PointMassLapTest, TheDynoFiguresGiveTheCarsLimits)
{
    VehicleDyno::Report report;
    report.accel_0_100_s = 10.0f;
    report.top_speed_kmh = 180.0f;
    report.brake_abs_on_m = 40.0f;
    report.circle_50m_kmh = 72.0f;   // 20 m/s round 50 m
    const std::optional<PointMassCar> car = PointMassCar::FromDyno(report);
    ASSERT_TRUE(car.has_value());
    EXPECT_NEAR(car->lateral, 8.0f, 1e-4f);
    EXPECT_NEAR(car->braking, (100.0f / 3.6f) * (100.0f / 3.6f) / 80.0f, 1e-3f);
    EXPECT_NEAR(car->topSpeed, 50.0f, 1e-4f);
    // The launch and its fall-off reach 100 km/h in the measured 10 s.
    EXPECT_NEAR(car->topSpeed / car->launch * std::atanh((100.0f / 3.6f) / car->topSpeed), 10.0f, 1e-3f);

    report.accel_0_100_s.reset();
    EXPECT_FALSE(PointMassCar::FromDyno(report).has_value()) << "a car that never reached 100 km/h";
}

} // namespace
