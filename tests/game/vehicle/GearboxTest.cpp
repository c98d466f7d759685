// Gearbox, clutch, rev limiter and steering limit of a real car on the proving ground.
#include "VehicleFixture.h"

#include "engine/core/Log.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicle/DRV_Settings.h"

#include <vector>

namespace {

using vehicle_test::VehicleTest;

// A shift as seen from outside: the speed when it started, and the gear it left and reached.
struct Shift {
    float speed;
    int from;
    int to;
};

class GearboxTest : public VehicleTest {
protected:
    // Drives with the given pedals for `seconds`, recording every shift that completes.
    std::vector<Shift> Drive(DRV_CarControllerV3& car, float gas, float brake, float seconds)
    {
        // Shifts are found by comparing changingGear before and after each step. The state is read
        // once up front, so a shift already under way at the call is still recorded when it
        // completes, but with the speed and gear seen at the call, not at its start.
        std::vector<Shift> shifts;
        bool shifting = car.changingGear;
        Shift pending{car.speed, car.currentGear, car.currentGear};
        // The step count is truncated, so a time shorter than one step runs nothing. The pedals
        // are written again before each step.
        for (int i = 0; i < static_cast<int>(seconds / VehicleProvingGround::kStep); ++i) {
            car.gasInput = gas;
            car.brakeInput = brake;
            Step();
            // The speed is sampled after the step in which the shift began, so it may lie slightly
            // past the shift point. The -99 marks a shift that has not finished and is replaced
            // before the entry is stored.
            if (car.changingGear && !shifting) pending = {car.speed, car.currentGear, -99};
            // Only a completed shift is stored; one still running when the time is up is dropped.
            if (!car.changingGear && shifting) {
                pending.to = car.currentGear;
                shifts.push_back(pending);
            }
            shifting = car.changingGear;
        }
        return shifts;
    }

    // The defaults of the gear table: 220 km/h, 6 gears, threshold 0.75.
    DRV_CarControllerV3& DefaultCar()
    {
        DRV_CarControllerV3& car = Spawn("SportsCar");
        car.maxspeed = 220.0f;
        car.totalGears = 6;
        car.gearShiftingThreshold = 0.75f;
        car.defaultMaxSpeed = 220.0f;
        // Callers read car.gears straight after this, so the controller gets one step with the new
        // values first.
        Step();
        return car;
    }
};

TEST_F(GearboxTest, UpShiftsAtNinetyPercentOfEachShiftPoint)
{
    DRV_CarControllerV3& car = DefaultCar();
    ASSERT_EQ(car.gears.size(), 6u);
    const std::vector<Shift> shifts = Drive(car, 1.0f, 0.0f, 30.0f);
    ASSERT_GE(shifts.size(), 4u);
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        const int from = shifts[i].from;
        EXPECT_EQ(shifts[i].to, from + 1);
        // Gears count from 0 and `from` is the gear being left, so its own row holds the shift
        // point. With the default table the first two thresholds are 0.9 × 27 = 24.3 and 0.9 × 55
        // = 49.5 km/h. The 2 km/h window above them allows for speed gained within the step that
        // starts the shift.
        const float point = 0.9f * static_cast<float>(car.gears[static_cast<std::size_t>(from)].targetSpeedForNextGear);
        EXPECT_GE(shifts[i].speed, point) << "shift " << i;
        EXPECT_LT(shifts[i].speed, point + 2.0f) << "shift " << i;
    }
    EXPECT_GE(shifts.front().speed, 24.3f);   // 0.9 × 27
}

TEST_F(GearboxTest, DownShiftsBelowSeventyPercentOfTheLowerShiftPoint)
{
    DRV_CarControllerV3& car = DefaultCar();
    // 35 km/h lies between the up-shift thresholds of the first two gears, 24.3 and 49.5 km/h, so
    // the car should settle in gear 1. The half second on light gas lets a shift that is still
    // running finish before the gear is checked.
    ASSERT_TRUE(AccelerateTo(car, 35.0f));
    Drive(car, 0.3f, 0.0f, 0.5f);
    ASSERT_EQ(car.currentGear, 1);
    ASSERT_FALSE(car.changingGear);
    // Coasting down on a light brake from gear 1, the threshold belongs to the gear below: 0.7 ×
    // 27 = 18.9 km/h. Only the first shift is checked, and the 16 km/h floor shows that it came
    // soon after the threshold was crossed.
    const std::vector<Shift> shifts = Drive(car, 0.0f, 0.3f, 10.0f);
    ASSERT_FALSE(shifts.empty());
    EXPECT_EQ(shifts.front().from, 1);
    EXPECT_EQ(shifts.front().to, 0);
    EXPECT_LT(shifts.front().speed, 18.9f);   // 0.7 × 27
    EXPECT_GT(shifts.front().speed, 16.0f);
}

TEST_F(GearboxTest, AShiftTakesTheShiftingDelayWithNoGas)
{
    DRV_CarControllerV3& car = Spawn();
    car.gearShiftingDelay = 0.2f;
    car.ChangeGear(2);
    int frames = 0;
    // The effective gas is read before the pedal is pressed again, so from the second pass on it
    // is the answer to a fully pressed pedal. The limit of 100 frames ends the loop if the shift
    // never completes.
    while (car.changingGear && frames < 100) {
        EXPECT_EQ(car._gasInput(), 0.0f);
        car.gasInput = 1.0f;
        Step();
        ++frames;
    }
    // 0.2 s of 0.02 s frames; the wait may end one frame late as the frame times add up.
    EXPECT_GE(frames, 10);
    EXPECT_LE(frames, 11);
    EXPECT_EQ(car.currentGear, 2);
    EXPECT_EQ(car.direction, 1);
}

TEST_F(GearboxTest, HoldingBrakeAtStandstillEngagesReverseAndSwapsThePedals)
{
    // A player car is needed here, because a computer driver does not get reverse by braking.
    DRV_CarControllerV3& car = SpawnPlayer();
    ASSERT_TRUE(car.fullAutomatic());
    const DRV_Settings::BehaviorType* preset = DRV_Settings::Of(world()).selectedBehaviorType();
    ASSERT_NE(preset, nullptr);
    EXPECT_LE(car.gearShiftingDelay, preset->gearShiftingDelayMaximum);

    car.brakeInput = 1.0f;
    Step();
    EXPECT_TRUE(car.changingGear);
    // The direction changes when the shift completes, not when it starts, so it still reads
    // forward here.
    EXPECT_EQ(car.direction, 1);
    Run(car.gearShiftingDelay + 0.05f);
    EXPECT_EQ(car.direction, -1);
    EXPECT_EQ(car.currentGear, 0);

    // The brake pedal now drives backwards.
    Run(1.0f);
    // Velocity is turned into the car's own axes, where negative z is backwards whichever way the
    // car faces on the ground.
    const float backwards = car.transform().InverseTransformDirection(car.rigid->velocity()).z;
    EXPECT_LT(backwards, -1.0f);
    EXPECT_GT(car._gasInput(), 0.9f);

    // Off the brake and on the gas: the gas brakes, and first gear comes back once the car no
    // longer rolls backwards faster than 1 m/s.
    car.brakeInput = 0.0f;
    car.gasInput = 1.0f;
    Step();
    EXPECT_EQ(car.direction, -1);
    EXPECT_GT(car._brakeInput(), 0.9f);
    // At most 300 steps, 6 s, for the car to slow down and the shift to complete. If first gear
    // never comes back, the direction check after the loop fails instead of the test hanging.
    for (int i = 0; i < 300 && car.direction == -1; ++i) {
        car.gasInput = 1.0f;
        Step();
    }
    EXPECT_EQ(car.direction, 1);
    // The bound is looser than the 1 m/s rule because the velocity is sampled at the end of a
    // step.
    EXPECT_GT(car.transform().InverseTransformDirection(car.rigid->velocity()).z, -1.5f);
}

TEST_F(GearboxTest, WithTheGearSelectorTheBrakeNeverEngagesReverse)
{
    DRV_CarControllerV3& car = SpawnPlayer();
    car.semiAutomaticGear = true;
    // Two seconds of full brake at standstill, the same input that starts a reverse shift in the
    // full-automatic test. Checking changingGear on every step also catches a shift that would end
    // before the loop does.
    for (int i = 0; i < 100; ++i) {
        car.brakeInput = 1.0f;
        Step();
        EXPECT_FALSE(car.changingGear);
    }
    EXPECT_EQ(car.direction, 1);
}

TEST_F(GearboxTest, AComputerDriverNeverEngagesReverseByBraking)
{
    DRV_CarControllerV3& car = Spawn();
    ASSERT_TRUE(car.externalController);
    for (int i = 0; i < 100; ++i) {
        car.brakeInput = 1.0f;
        Step();
    }
    EXPECT_EQ(car.direction, 1);
    EXPECT_EQ(car.brakeInput, 1.0f);   // its inputs stay as its driver wrote them
}

TEST_F(GearboxTest, NeutralHeldThroughAShiftLeavesNoDriveAndAnOpenClutch)
{
    DRV_CarControllerV3& car = Spawn();
    car.NGear = true;
    car.ChangeGear(1);
    // Neutral takes effect through the shift, so the run has to outlast the shifting delay before
    // direction reads 0.
    Run(1.0f);
    EXPECT_EQ(car.direction, 0);
    EXPECT_EQ(car.clutchInput, 1.0f);
    for (int i = 0; i < 100; ++i) {
        car.gasInput = 1.0f;
        Step();
        for (const auto& wheel : car.allWheelColliders) EXPECT_EQ(wheel->motorTorque(), 0.0f);
    }
    EXPECT_LT(car.speed, 1.0f);
}

TEST_F(GearboxTest, ClutchIsOpenAtStandstillAndTheEngineIdlesWhereIdleInputBalances)
{
    DRV_CarControllerV3& car = Spawn("Hatchback", eng::Zero, 10.0f);
    EXPECT_EQ(car.currentGear, 0);
    EXPECT_NEAR(car.clutchInput, 1.0f, 1e-4f);
    // raw rpm = 1.1 × max × idle with idle = 1 − rpm / min.
    const float limit = 1.1f * car.maxEngineRPM;
    // Putting idle into the first formula gives rpm = limit × (1 − rpm / min), and solving for rpm
    // gives this line. With a maximum of 7000 and a minimum of 1000, limit is 7700 and balance is
    // 7700 / 8.7 ≈ 885; idle is then about 0.115, and 7700 × 0.115 gives 885 again. The engine
    // therefore settles below minEngineRPM.
    const float balance = limit / (1.0f + limit / car.minEngineRPM);
    EXPECT_NEAR(car.engineRPM, balance, 5.0f);
    EXPECT_NEAR(car.idleInput, 1.0f - car.engineRPM / car.minEngineRPM, 0.01f);
}

TEST_F(GearboxTest, ALaunchHoldsTheClutchUntilLaunchedThenEngagesIt)
{
    DRV_CarControllerV3& car = Spawn();
    car.gasInput = 1.0f;
    Step(5);   // 0.1 s: launched is still below 0.25
    EXPECT_LT(car.launched, 0.25f);
    EXPECT_GT(car.clutchInput, 0.9f);
    EXPECT_LT(car.speed, 1.0f);
    // Another 50 steps, 1 s of full gas, take launched past 0.25, after which the clutch may close
    // and the car pulls away.
    for (int i = 0; i < 50; ++i) {
        car.gasInput = 1.0f;
        Step();
    }
    EXPECT_GE(car.launched, 0.25f);
    EXPECT_LT(car.clutchInput, 0.5f);
    EXPECT_GT(car.speed, 5.0f);
}

TEST_F(GearboxTest, RevLimiterCutsAtMaximumRpmAndReleasesBelowNinetyFivePercent)
{
    DRV_CarControllerV3& car = Spawn();
    car.handbrakeInput = 1.0f;   // clutch open: the engine revs freely
    float previous = car.engineRPM;
    bool engaged = false;
    for (int i = 0; i < 500 && !engaged; ++i) {
        car.gasInput = 1.0f;
        car.brakeInput = 1.0f;
        // Taken before the step, so after the loop it holds the rpm one step before the cut. Below
        // the maximum there and at or above it afterwards means the cut came on the first step
        // that reached the limit.
        previous = car.engineRPM;
        Step();
        engaged = car.cutGas;
    }
    ASSERT_TRUE(engaged);
    EXPECT_GE(car.engineRPM, car.maxEngineRPM);
    EXPECT_LT(previous, car.maxEngineRPM);
    EXPECT_EQ(car._gasInput(), 0.0f);
    EXPECT_EQ(car._brakeInput(), 0.0f);   // full-automatic: the brake reads 0 too
    EXPECT_EQ(car.clutchInput, 1.0f);
    // The same before-and-after pair for the release. With a 7000 rpm maximum the gas is cut at
    // 7000 and returns below 6650; the gap keeps the limiter from switching on and off around a
    // single value.
    for (int i = 0; i < 500 && car.cutGas; ++i) {
        previous = car.engineRPM;
        Step();
    }
    EXPECT_FALSE(car.cutGas);
    EXPECT_LT(car.engineRPM, 0.95f * car.maxEngineRPM);
    EXPECT_GE(previous, 0.95f * car.maxEngineRPM);
}

class SteeringLimitTest : public GearboxTest, public ::testing::WithParamInterface<float> {};

TEST_P(SteeringLimitTest, FallsLinearlyFromTheAuthoredAngleToTheHighSpeedAngle)
{
    DRV_CarControllerV3& car = Spawn();
    const float share = GetParam();   // of highspeedsteerAngleAtspeed
    // The limit speed is in km/h and the body takes m/s, hence the division. Half of 200 km/h, for
    // example, is 100 km/h or about 27.8 m/s.
    car.rigid->SetVelocity(car.transform().forward() * (share * car.highspeedsteerAngleAtspeed / eng::kKmhPerMs));
    Step();
    // The speed is read back after the step, since the step itself may change it. With 40°
    // authored and 10° at high speed, half the limit speed gives 25°. At a share of 1.5 the ratio
    // exceeds 1, and both checks can hold only if Lerp stops at its end value.
    const float expected = eng::Lerp(car.orgSteerAngle, car.highspeedsteerAngle, car.speed / car.highspeedsteerAngleAtspeed);
    EXPECT_NEAR(car.steerAngle, expected, 1e-4f);
    if (share >= 1.0f) {
        EXPECT_EQ(car.steerAngle, car.highspeedsteerAngle);
    }
    if (share == 0.0f) {
        EXPECT_NEAR(car.steerAngle, car.orgSteerAngle, 0.01f);
    }
}
INSTANTIATE_TEST_SUITE_P(Speeds, SteeringLimitTest, ::testing::Values(0.0f, 0.25f, 0.5f, 1.0f, 1.5f));

TEST_F(GearboxTest, SteeredWheelsCloseTenPercentOfTheGapPerStep)
{
    DRV_CarControllerV3& car = Spawn();
    car.steeringSensitivity = 5.0f;
    auto* wheel = car.FrontLeftWheelCollider.Get();
    ASSERT_NE(wheel, nullptr);
    car.steerInput = 1.0f;
    const float before = wheel->steerAngle();
    Step();
    // The limit the wheel aims at comes from this step's engine; the wheel moves a tenth of the way.
    const float target = car.steerAngle * car._steerInput();
    EXPECT_NEAR(wheel->steerAngle(), before + (target - before) * 0.1f, 0.05f);
    // Three seconds are 150 steps, and 0.9 to the power of 150 leaves practically nothing of the
    // gap.
    Run(3.0f);
    EXPECT_NEAR(wheel->steerAngle(), car.steerAngle * car._steerInput(), 0.5f);
}

TEST_F(GearboxTest, AnEmptyGearTableIsReportedAndRebuilt)
{
    DRV_CarControllerV3& car = Spawn();
    eng::log::Capture log;
    car.gears.clear();
    // One step must both report the empty table and refill it, with totalGears deciding the new
    // size.
    Step();
    EXPECT_TRUE(log.Contains("Gear can not be 0!"));
    EXPECT_EQ(car.gears.size(), static_cast<std::size_t>(car.totalGears));
}

} // namespace
