// ABS, traction control and ESP on the proving ground.
#include "VehicleFixture.h"

#include "engine/physics/Rigidbody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using vehicle_test::VehicleTest;

class AssistsTest : public VehicleTest {};

// Full brake from 100 km/h; returns the stopping distance and whether a front wheel ever stood
// still while the car was still doing more than 20 km/h.
struct Stop {
    float distance = 0.0f;
    bool frontLocked = false;
    // Set by any single step in which the assist worked, since it may switch on and off many times
    // during one stop.
    bool absActed = false;
};

// Steps the car until it is slower than 0.05 m/s, or for 1500 steps at most. The step is passed in
// because this is a free function and cannot reach the fixture's own Step. The caller must have
// brought the car up to speed first.
Stop BrakeFrom100(DRV_CarControllerV3& car, const std::function<void()>& step)
{
    Stop stop;
    const eng::Vec3 start = car.transform().position();
    for (int i = 0; i < 1500 && eng::Magnitude(car.rigid->velocity()) > 0.05f; ++i) {
        car.gasInput = 0.0f;
        car.brakeInput = 1.0f;
        step();
        stop.absActed = stop.absActed || car.ABSAct;
        const auto* front = car.FrontLeftWheelCollider.Get();
        // Less than one turn a minute counts as standing still. The speed condition leaves out the
        // end of the stop, where the wheels slow down with the car and a low rpm is no sign of
        // locking.
        if (car.speed > 20.0f && std::fabs(front->rpm()) < 1.0f) stop.frontLocked = true;
    }
    const eng::Vec3 end = car.transform().position();
    // Height is dropped from both points, so the body's movement on its springs does not add to
    // the distance.
    stop.distance = eng::Distance(eng::Vec3(start.x, 0.0f, start.z), eng::Vec3(end.x, 0.0f, end.z));
    return stop;
}

TEST_F(AssistsTest, ABSKeepsTheFrontWheelsTurningAndStopsShorter)
{
    // Runs the same stop with the assist on or off. The lanes are at x = -40 and x = 40, so the
    // two runs are 80 m apart and do not meet.
    const auto run = [this](bool abs, float lane) {
        DRV_CarControllerV3& car = Spawn("Hatchback", {lane, 0.0f, 0.0f});
        car.ABS = abs;
        EXPECT_TRUE(AccelerateTo(car, 100.0f));
        return BrakeFrom100(car, [this] { Step(); });
    };
    const Stop on = run(true, -40.0f);
    const Stop off = run(false, 40.0f);
    EXPECT_TRUE(on.absActed);
    EXPECT_FALSE(on.frontLocked);
    EXPECT_FALSE(off.absActed);
    EXPECT_TRUE(off.frontLocked);
    EXPECT_LT(on.distance, off.distance);
}

TEST_F(AssistsTest, ABSNeverActsWhileTheHandbrakeIsPulled)
{
    DRV_CarControllerV3& car = Spawn();
    car.ABS = true;
    ASSERT_TRUE(AccelerateTo(car, 80.0f));
    for (int i = 0; i < 100; ++i) {
        car.gasInput = 0.0f;
        car.brakeInput = 1.0f;
        // A light pull of 0.2 under full braking is enough for the rule: the assist has to stay
        // out at any step, not just with the lever fully up.
        car.handbrakeInput = 0.2f;
        Step();
        EXPECT_FALSE(car.ABSAct);
    }
}

TEST_F(AssistsTest, TractionControlActsOnAWheelspinLaunchAndCutsTheDrive)
{
    // The same car is launched twice at full throttle, first with the assist and then without, so
    // the difference comes from the switch.
    DRV_CarControllerV3& car = Spawn("MuscleCar");
    car.TCS = true;
    bool acted = false;
    for (int i = 0; i < 200; ++i) {
        car.gasInput = 1.0f;
        Step();
        acted = acted || car.TCSAct;
    }
    EXPECT_TRUE(acted);

    DRV_CarControllerV3& raw = Spawn("MuscleCar", {40.0f, 0.0f, 0.0f});
    raw.TCS = false;
    float spin = 0.0f;
    for (int i = 0; i < 200; ++i) {
        raw.gasInput = 1.0f;
        Step();
        EXPECT_FALSE(raw.TCSAct);
        eng::WheelHit hit;
        raw.RearLeftWheelCollider->GetGroundHit(hit);
        // The maximum starts at zero, so only positive slip, with the wheel turning faster than
        // the road passes, can raise it.
        spin = std::max(spin, hit.forwardSlip);
    }
    EXPECT_GT(spin, 0.3f);   // without it the rear wheels spin up
}

TEST_F(AssistsTest, ESPDetectsUndersteerAndBrakesAFrontWheel)
{
    DRV_CarControllerV3& car = Spawn("Van");
    car.ESP = true;
    ASSERT_TRUE(AccelerateTo(car, 90.0f));
    bool under = false;
    bool braked = false;
    for (int i = 0; i < 150; ++i) {
        car.gasInput = 1.0f;
        car.steerInput = 1.0f;
        Step();
        under = under || car.underSteering;
        // The loop never presses the brake, so torque on a front wheel during understeer is the
        // assist's work. Either side will do, as the test does not fix which wheel is chosen.
        braked = braked || (car.underSteering && (car.FrontLeftWheelCollider->brakeTorque() > 0.0f ||
                                                  car.FrontRightWheelCollider->brakeTorque() > 0.0f));
        EXPECT_EQ(car.ESPAct, car.underSteering || car.overSteering);
        // The threshold itself counts as understeer, and the sign of the slip does not matter, so
        // both directions of turn are treated alike.
        EXPECT_EQ(car.underSteering, std::fabs(car.frontSlip) >= car.ESPThreshold);
    }
    EXPECT_TRUE(under);
    EXPECT_TRUE(braked);
}

TEST_F(AssistsTest, WithoutESPNothingIsDetected)
{
    DRV_CarControllerV3& car = Spawn("Van");
    car.ESP = false;
    ASSERT_TRUE(AccelerateTo(car, 90.0f));
    // The same manoeuvre in which the test above demands understeer, so a quiet assist here is due
    // to the switch and not to a gentle drive.
    for (int i = 0; i < 150; ++i) {
        car.gasInput = 1.0f;
        car.steerInput = 1.0f;
        Step();
        EXPECT_FALSE(car.ESPAct);
    }
}

} // namespace
