// The torque curves and the generated gear table, on a controller that is not in any world.
#include "game/vehicle/AnimationCurve.h"
#include "game/vehicle/DRV_CarControllerV3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

TEST(AnimationCurveTest, PassesThroughKeysAndHoldsTheEnds)
{
    AnimationCurve curve;
    EXPECT_EQ(curve.Evaluate(3.0f), 0.0f);
    EXPECT_EQ(curve.AddKey(0.0f, 4.0f), 0);
    EXPECT_EQ(curve.AddKey(40.0f, 0.5f), 1);
    EXPECT_EQ(curve.AddKey(20.0f, 3.0f), 1);   // inserted in time order
    EXPECT_EQ(curve.AddKey(20.0f, 9.0f), -1);  // a key already sits there
    for (const auto& key : curve.keys()) EXPECT_FLOAT_EQ(curve.Evaluate(key.time), key.value);
    EXPECT_FLOAT_EQ(curve.Evaluate(-5.0f), 4.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1000.0f), 0.5f);
}

TEST(AnimationCurveTest, FirstKeyIsFlat)
{
    AnimationCurve curve;
    curve.AddKey(0.0f, 2.0f);
    curve.AddKey(10.0f, 1.0f);
    curve.AddKey(20.0f, 0.0f);
    EXPECT_EQ(curve.keys().front().outTangent, 0.0f);
    // Flat at the start: a small step moves the value far less than the secant slope would.
    EXPECT_NEAR(curve.Evaluate(0.1f), 2.0f, 1e-3f);
}

// Every generated gear curve stays between the values of the two keys around each point: the
// interpolation never invents torque the keys do not have.
class GearCurveShapeTest : public ::testing::TestWithParam<int> {};

TEST_P(GearCurveShapeTest, NeverOvershootsItsKeys)
{
    DRV_CarControllerV3 car;
    car.totalGears = GetParam();
    car.CreateGearCurves();
    ASSERT_EQ(car.engineTorqueCurve.size(), static_cast<std::size_t>(GetParam()));
    for (const AnimationCurve& curve : car.engineTorqueCurve) {
        const auto& keys = curve.keys();
        EXPECT_EQ(keys.front().time, 0.0f);
        EXPECT_EQ(keys.front().outTangent, 0.0f);
        for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
            const float lo = std::min(keys[k].value, keys[k + 1].value);
            const float hi = std::max(keys[k].value, keys[k + 1].value);
            for (int s = 0; s <= 20; ++s) {
                const float t = keys[k].time + (keys[k + 1].time - keys[k].time) * static_cast<float>(s) / 20.0f;
                EXPECT_GE(curve.Evaluate(t), lo - 1e-4f);
                EXPECT_LE(curve.Evaluate(t), hi + 1e-4f);
            }
        }
    }
}
INSTANTIATE_TEST_SUITE_P(GearCounts, GearCurveShapeTest, ::testing::Range(3, 9));

TEST(GearTableTest, DefaultsGiveTheDocumentedSpeeds)
{
    DRV_CarControllerV3 car;   // 220 km/h, 6 gears, threshold 0.75
    car.CreateGearCurves();
    std::vector<int> tops, shifts;
    std::vector<float> ratios;
    for (const auto& gear : car.gears) {
        tops.push_back(gear.maxSpeed);
        shifts.push_back(gear.targetSpeedForNextGear);
        ratios.push_back(gear.maxRatio);
    }
    EXPECT_EQ(tops, (std::vector<int>{36, 73, 110, 146, 183, 220}));
    EXPECT_EQ(shifts, (std::vector<int>{27, 55, 82, 110, 137, 165}));
    EXPECT_EQ(ratios, (std::vector<float>{4.35f, 2.5f, 1.66f, 1.23f, 1.0f, 0.85f}));
    // First gear: full ratio from standstill, 1/1.25 of it at the shift point.
    EXPECT_FLOAT_EQ(car.engineTorqueCurve[0].Evaluate(0.0f), 4.35f);
    EXPECT_FLOAT_EQ(car.engineTorqueCurve[0].Evaluate(27.0f), 4.35f / 1.25f);
    EXPECT_FLOAT_EQ(car.engineTorqueCurve[5].Evaluate(165.0f), 0.85f);
    EXPECT_FLOAT_EQ(car.engineTorqueCurve[5].Evaluate(500.0f), 0.05f);
    EXPECT_EQ(car.orgMaxSpeed, 220.0f);
    EXPECT_EQ(car.orgGearShiftingThreshold, 0.75f);
}

struct CountCase {
    int gears;
    std::vector<float> ratios;
};
class GearRatioTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(GearRatioTest, RatiosComeFromTheTableForTheGearCount)
{
    DRV_CarControllerV3 car;
    car.totalGears = GetParam().gears;
    car.CreateGearCurves();
    std::vector<float> ratios;
    for (const auto& gear : car.gears) ratios.push_back(gear.maxRatio);
    EXPECT_EQ(ratios, GetParam().ratios);
}
INSTANTIATE_TEST_SUITE_P(
    Counts, GearRatioTest,
    ::testing::Values(CountCase{3, {2.0f, 1.5f, 1.0f}}, CountCase{4, {2.86f, 1.62f, 1.0f, 0.72f}},
                      CountCase{5, {4.23f, 2.52f, 1.66f, 1.22f, 1.0f}},
                      CountCase{8, {4.6f, 2.5f, 1.86f, 1.43f, 1.23f, 1.05f, 0.9f, 0.72f}},
                      CountCase{2, {0.0f, 0.0f}}, CountCase{9, std::vector<float>(9, 0.0f)}));

TEST(GearTableTest, ATopSpeedBelowTheGearCountGivesNoFirstGearTorqueAndNoCrash)
{
    DRV_CarControllerV3 car;
    car.maxspeed = 4.0f;   // every gear tops out at 0 or 1 km/h
    car.CreateGearCurves();
    ASSERT_EQ(car.gears.size(), 6u);
    EXPECT_EQ(car.gears[0].maxSpeed, 0);
    for (const AnimationCurve& curve : car.engineTorqueCurve) EXPECT_TRUE(std::isfinite(curve.Evaluate(10.0f)));
}

} // namespace
