// Nitro, turbo, fuel, engine heat and the upside-down reset.
#include "VehicleFixture.h"

#include "engine/math/MathUtil.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicle/DRV_Settings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vehicle_test::VehicleTest;

class EngineSystemsTest : public VehicleTest {
protected:
    // Spawns a car with nitro enabled and the gauge at 1, which is full.
    DRV_CarControllerV3& NitroCar()
    {
        DRV_CarControllerV3& car = Spawn();
        car.useNOS = true;
        car.nosimage = 1.0f;
        return car;
    }
};

TEST_F(EngineSystemsTest, NitroDrainsTheGaugeInAbout333StepsAndRefillsAtTheSameRate)
{
    DRV_CarControllerV3& car = NitroCar();
    int steps = 0;
    // The cap ends the loop if the gauge never drains, and the step count then fails the test. The
    // gas is written again on each pass because boosting raises gasInput itself during the step.
    while (car.nosimage > 0.0f && steps < 1000) {
        car.gasInput = 1.0f;
        car.boostInput = 1.0f;
        Step();
        ++steps;
    }
    EXPECT_NEAR(steps, 334, 1);   // 1 / 0.003, to the float rounding of the gauge
    const float regenerate = car.NoSRegenerateTime;
    car.boostInput = 0.0f;
    // A hundred steps at 0.003 give 0.3. The regenerate timer is compared as a difference, so
    // whatever it gathered before the refill does not matter.
    Step(100);
    EXPECT_NEAR(car.nosimage, 0.3f, 1e-3f);
    EXPECT_NEAR(car.NoSRegenerateTime - regenerate, 100 * VehicleProvingGround::kStep, 1e-3f);
    // Without a limit, 400 steps of refill would reach 1.2.
    Step(300);
    EXPECT_EQ(car.nosimage, 1.0f);   // the gauge clamps itself
}

TEST_F(EngineSystemsTest, NitroHeldOnAnEmptyGaugeAlternatesBetweenRefillAndBoost)
{
    DRV_CarControllerV3& car = NitroCar();
    car.nosimage = 0.0f;
    float previous = car.nosimage;
    for (int i = 0; i < 10; ++i) {
        car.boostInput = 1.0f;
        Step();
        // With nothing to burn, the first step refills to 0.003; the next one finds that amount,
        // boosts and drains it back to 0. Empty and not empty therefore have to swap on each step.
        EXPECT_NE(car.nosimage > 0.0f, previous > 0.0f) << "step " << i;
        previous = car.nosimage;
    }
}

TEST_F(EngineSystemsTest, BoostingAddsTenToTheShownSpeedAndBoostsTheDrive)
{
    DRV_CarControllerV3& car = NitroCar();
    ASSERT_TRUE(AccelerateTo(car, 60.0f));
    car.gasInput = 1.0f;
    car.boostInput = 1.0f;
    Step();
    // The shown speed is the body's speed in km/h plus 10, so a car really doing 60 shows about
    // 70.
    EXPECT_NEAR(car.speed, eng::Magnitude(car.rigid->velocity()) * eng::kKmhPerMs + 10.0f, 0.5f);
    EXPECT_EQ(car._boostInput(), 1.0f);
    EXPECT_GT(car.gasInput, 1.0f);   // gas + 0.7, clamped where it is read
    car.NoS = 5.0f;                  // the reservoir test: nothing left to boost with
    // No step runs in between, so _boostInput() has to work out its answer from the reservoir at
    // the time of the call, although boostInput itself was never released.
    EXPECT_EQ(car._boostInput(), 0.0f);
}

TEST_F(EngineSystemsTest, TurboFollowsGasAndRevsWithinItsRange)
{
    DRV_CarControllerV3& car = Spawn();
    car.useTurbo = true;
    car.handbrakeInput = 1.0f;
    for (int i = 0; i < 200; ++i) {
        car.gasInput = 1.0f;
        // The range is checked after each step, on the way up too, so an overshoot that settles
        // later would still be caught.
        Step();
        EXPECT_GE(car.turboBoost, 0.0f);
        EXPECT_LE(car.turboBoost, 30.0f);
    }
    EXPECT_GT(car.turboBoost, 20.0f);
    for (int i = 0; i < 200; ++i) {
        car.gasInput = 0.0f;
        Step();
    }
    EXPECT_LT(car.turboBoost, 1.0f);
}

TEST_F(EngineSystemsTest, FuelBurnsWithRpmAndAnEmptyTankKillsTheEngineForGood)
{
    DRV_CarControllerV3& car = Spawn();
    car.useFuelConsumption = true;
    car.fuelConsumptionRate = 10.0f;
    car.handbrakeInput = 1.0f;
    for (int i = 0; i < 50; ++i) {
        const float before = car.fuelTank;
        car.gasInput = 1.0f;
        Step();
        // Uses the revs as they stand after the step, with the tank level read before it. At 5000
        // rpm and a rate of 10 the burn is 5000 / 10000 * 10, or 5 units a second.
        const float burnt = car.engineRPM / 10000.0f * car.fuelConsumptionRate * VehicleProvingGround::kStep;
        EXPECT_NEAR(car.fuelTank, eng::Clamp(before - burnt, 0.0f, car.fuelTankCapacity), 1e-4f);
    }
    // Leaves a trace of fuel so that the engine uses up the last of it by itself, and the tank has
    // to stop at exactly 0 instead of going negative.
    car.fuelTank = 0.001f;
    Run(1.0f);
    EXPECT_EQ(car.fuelTank, 0.0f);
    EXPECT_FALSE(car.engineRunning);
    EXPECT_EQ(car.fuelInput, 0.0f);
    EXPECT_EQ(car._gasInput(), 0.0f);
    // Three more seconds show that the engine does not start again on an empty tank and that its
    // revs run down to nearly zero.
    Run(3.0f);
    EXPECT_FALSE(car.engineRunning);
    EXPECT_LT(car.engineRPM, 1.0f);
}

TEST_F(EngineSystemsTest, EngineHeatRisesWithRpmCoolsAboveTheThresholdAndStaysInRange)
{
    DRV_CarControllerV3& car = Spawn();
    car.useEngineHeat = true;
    car.engineHeatRate = 50.0f;
    car.handbrakeInput = 1.0f;
    const float dt = VehicleProvingGround::kStep;
    bool crossed = false;
    for (int i = 0; i < 400; ++i) {
        // Repeats the heat sum in order: heating by revs, the strong cooling if the heated value
        // is above the threshold, the constant cooling at a tenth of the rate, and the clamp last.
        // Testing the threshold before heating would differ on the step that crosses it. Each pass
        // starts from the car's own heat, so rounding does not pile up.
        float expected = car.engineHeat;
        car.gasInput = 1.0f;
        Step();
        expected += car.engineRPM / 10000.0f * car.engineHeatRate * dt;
        if (expected > car.engineCoolingWaterThreshold) {
            expected -= car.engineCoolRate * dt;
            crossed = true;
        }
        expected -= car.engineCoolRate / 10.0f * dt;
        EXPECT_NEAR(car.engineHeat, eng::Clamp(expected, 15.0f, 120.0f), 1e-3f);
    }
    // Without a crossing, the loop would have checked only the heating and the constant cooling.
    EXPECT_TRUE(crossed);
    EXPECT_EQ(car.engineHeat, 120.0f);
    // Idling, it cools down to its floor.
    car.engineHeatRate = 1.0f;
    // At this rate the constant cooling takes 10 units a second, and 100 more above the threshold.
    // At a heat rate of 1, idling at 1000 rpm would add back only 0.1.
    car.engineCoolRate = 100.0f;
    car.gasInput = 0.0f;
    Run(6.0f);
    EXPECT_EQ(car.engineHeat, 15.0f);
}

TEST_F(EngineSystemsTest, AnUpsideDownCarIsPutBackOnItsWheelsAfterMoreThanThreeSeconds)
{
    DRV_CarControllerV3& car = Spawn();
    ASSERT_TRUE(DRV_Settings::Of(world()).autoReset);
    // The roll of 180 puts the car on its roof, and the yaw of 30 is there to show that the reset
    // keeps the heading while it clears the roll.
    car.transform().SetPositionAndRotation({0.0f, 1.6f, 0.0f}, eng::Euler(0.0f, 30.0f, 180.0f));
    Run(2.9f);
    EXPECT_GT(car.transform().eulerAngles().z, 60.0f);
    EXPECT_LT(car.transform().eulerAngles().z, 300.0f);
    const float height = car.transform().position().y;
    // Brings the total to 3.1 s, just past the limit, after 2.9 s in which nothing may happen.
    Run(0.2f);
    const eng::Vec3 euler = car.transform().eulerAngles();
    // Euler angles are read here as 0 to 360, so a car leaning slightly to the other side shows
    // nearly 360 and not a small negative angle.
    EXPECT_TRUE(euler.z < 1.0f || euler.z > 359.0f);
    EXPECT_NEAR(euler.y, 30.0f, 1.0f);
    EXPECT_GT(car.transform().position().y, height + 2.5f);
    EXPECT_EQ(car.resetTime, 0.0f);
    Run(3.0f);   // falls back onto its wheels
    EXPECT_LT(car.transform().position().y, 0.5f);
}

TEST_F(EngineSystemsTest, UpsideDownTimeAddsUpOverSeparateFlips)
{
    DRV_CarControllerV3& car = Spawn();
    const auto flip = [&] { car.transform().SetPositionAndRotation({0.0f, 1.6f, 0.0f}, eng::Euler(0.0f, 0.0f, 180.0f)); };
    flip();
    Run(2.0f);
    car.transform().SetPositionAndRotation({0.0f, 0.5f, 0.0f}, eng::Identity);
    Run(2.0f);
    EXPECT_NEAR(car.resetTime, 2.0f, 0.05f);   // not cleared when the car is back on its wheels
    flip();
    // 2.0 and 1.1 make 3.1 s, so the reset comes although neither flip lasted long enough alone.
    // The two upright seconds between them do not count.
    Run(1.1f);
    EXPECT_EQ(car.resetTime, 0.0f);
    EXPECT_GT(car.transform().position().y, 3.0f);
}

TEST_F(EngineSystemsTest, WithoutAutoResetTheCarStaysOnItsRoof)
{
    DRV_Settings::Of(world()).autoReset = false;
    DRV_CarControllerV3& car = Spawn();
    car.transform().SetPositionAndRotation({0.0f, 1.6f, 0.0f}, eng::Euler(0.0f, 0.0f, 180.0f));
    // Well past the three seconds after which the reset would have turned the car over.
    Run(5.0f);
    EXPECT_GT(car.transform().eulerAngles().z, 150.0f);
    EXPECT_LT(car.transform().eulerAngles().z, 210.0f);
}

} // namespace
