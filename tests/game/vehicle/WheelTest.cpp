// The wheel rules: drive by drivetrain, brakes, ground materials, grip and the wheel model.
#include "VehicleFixture.h"

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicle/DRV_GroundMaterials.h"
#include "game/vehicle/DRV_SceneManager.h"
#include "game/vehicle/DRV_Settings.h"
#include "game/vehicle/DRV_SkidmarksManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vehicle_test::VehicleTest;
using WheelType = DRV_CarControllerV3::WheelType;

class WheelTest : public VehicleTest {
protected:
    // A ground tile of `material` 20 m wide from z = 10 to z = 60, just proud of the road.
    void Patch(std::string_view material)
    {
        eng::Object& patch = world().CreateObject("Patch");
        // The box is centred here: 1 m high around -0.49 puts its top at 0.01, and 50 m long
        // around 35 makes it run from 10 to 60.
        patch.transform().SetPosition({0.0f, -0.49f, 35.0f});
        auto& box = patch.AddComponent<eng::BoxCollider>();
        box.size = {20.0f, 1.0f, 50.0f};
        box.sharedMaterial = DRV_GroundMaterials::Of(world()).PhysicsMaterialNamed(material);
    }

    int RowOf(std::string_view material)
    {
        const auto& rows = DRV_GroundMaterials::Of(world()).frictions;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].groundMaterial->name == material) return static_cast<int>(i);
        }
        // Zero cannot stand for a missing row, because it is the row that unlisted materials and
        // wheels in the air use.
        return -1;
    }
};

// The share is a percentage for the rear axle: 100 leaves the front undriven, 0 the rear, and 50
// drives both.
struct BiasCase {
    float rearPercent;
    bool frontDriven;
    bool rearDriven;
};
class BiasedDriveTest : public WheelTest, public ::testing::WithParamInterface<BiasCase> {};

TEST_P(BiasedDriveTest, SplitsTheTorqueBetweenTheAxles)
{
    DRV_CarControllerV3& car = Spawn("RallyCar");
    car.wheelTypeChoise = WheelType::BIASED;
    car.biasedWheelTorque = GetParam().rearPercent;
    // Keeps the aid from changing the torque, so that the readings below show the split itself.
    car.TCS = false;
    // Past the launch, and a few steps clear of any shift, during which no wheel is driven.
    for (int i = 0, clear = 0; i < 40 || clear < 5; ++i) {
        car.gasInput = 1.0f;
        Step();
        // Counts the steps since the last shift and starts again at zero during one. If step 38 is
        // the last one that is shifting, the loop runs on through step 43, when five clear steps
        // have passed.
        clear = car.changingGear ? 0 : clear + 1;
    }
    // Each comparison is between two booleans, so an axle that should get nothing is checked as
    // strictly as one that should be driven.
    EXPECT_EQ(car.FrontLeftWheelCollider->motorTorque() > 0.0f, GetParam().frontDriven);
    EXPECT_EQ(car.FrontRightWheelCollider->motorTorque() > 0.0f, GetParam().frontDriven);
    EXPECT_EQ(car.RearLeftWheelCollider->motorTorque() > 0.0f, GetParam().rearDriven);
    EXPECT_EQ(car.RearRightWheelCollider->motorTorque() > 0.0f, GetParam().rearDriven);
}
INSTANTIATE_TEST_SUITE_P(Shares, BiasedDriveTest,
                         ::testing::Values(BiasCase{100.0f, false, true}, BiasCase{0.0f, true, false},
                                           BiasCase{50.0f, true, true}));

struct ExtraWheelCase {
    WheelType drivetrain;
    bool applyToExtra;
    bool extraDriven;
};
class ExtraWheelTest : public WheelTest, public ::testing::WithParamInterface<ExtraWheelCase> {};

TEST_P(ExtraWheelTest, ExtraRearWheelsAreDrivenWhenAskedAndAlwaysInAllWheelDrive)
{
    DRV_CarControllerV3& car = Spawn("Van");
    // A third axle behind the rear one.
    DRV_WheelCollider& rearLeft = *car.RearLeftWheelCollider.Get();
    // Shares the rear wheel's parent, so that the local offset on the next line puts it exactly 1
    // m behind that wheel.
    eng::Object& axle = world().CreateObject("Extra", rearLeft.object().parent());
    axle.transform().SetLocalPosition(rearLeft.transform().localPosition() + eng::Vec3(0.0f, 0.0f, -1.0f));
    // Copies the rear wheel's physics settings, so the added wheel differs from it only in its
    // place and its role.
    axle.AddComponent<eng::WheelCollider>(*rearLeft.wheelCollider());
    auto& extra = axle.AddComponent<DRV_WheelCollider>();
    // Even a bare object will do, but there must be one: a wheel without its model is reported and
    // disabled, and would then not be driven in any case.
    extra.wheelModel = world().CreateObject("Extra Model", &car.object()).handle();
    car.ExtraRearWheelsCollider.emplace_back(&extra);
    car.wheelTypeChoise = GetParam().drivetrain;
    car.applyEngineTorqueToExtraRearWheelColliders = GetParam().applyToExtra;
    car.TCS = false;
    Step(2);
    for (int i = 0; i < 40; ++i) {
        car.gasInput = 1.0f;
        Step();
    }
    EXPECT_EQ(extra.motorTorque() > 0.0f, GetParam().extraDriven);
}
// With rear drive the flag decides. The AWD case leaves the flag off and still expects torque,
// while FWD with the flag off expects none.
INSTANTIATE_TEST_SUITE_P(Drivetrains, ExtraWheelTest,
                         ::testing::Values(ExtraWheelCase{WheelType::RWD, true, true},
                                           ExtraWheelCase{WheelType::RWD, false, false},
                                           ExtraWheelCase{WheelType::AWD, false, true},
                                           ExtraWheelCase{WheelType::FWD, false, false}));

TEST_F(WheelTest, RearWheelsBrakeWithAFifthAndTheHandbrakeLeavesTheFrontAsItWas)
{
    DRV_CarControllerV3& car = Spawn();
    // ABS and ESP could both alter the brake torque of single wheels, and the exact figures below
    // hold only without them.
    car.ABS = false;
    car.ESP = false;
    ASSERT_TRUE(AccelerateTo(car, 30.0f));   // a car at rest applies no brakes: it sleeps
    car.gasInput = 0.0f;
    car.brakeInput = 0.5f;
    Step();
    const float front = car.FrontLeftWheelCollider->brakeTorque();
    EXPECT_FLOAT_EQ(front, car.brakeTorque * 0.5f);
    // With a brakeTorque of 2000 and half pedal, the front wheel gets 1000 and the rear one 200.
    EXPECT_FLOAT_EQ(car.RearLeftWheelCollider->brakeTorque(), car.brakeTorque * 0.5f / 5.0f);
    car.brakeInput = 0.0f;
    car.handbrakeInput = 0.8f;
    Step(5);
    // The pedal is already released, yet the front keeps the torque of the last pedal step for as
    // long as the handbrake is on.
    EXPECT_FLOAT_EQ(car.FrontLeftWheelCollider->brakeTorque(), front);
    // The handbrake is not divided by five: 0.8 of a brakeTorque of 2000 is 1600 on the rear
    // wheel.
    EXPECT_FLOAT_EQ(car.RearRightWheelCollider->brakeTorque(), car.brakeTorque * 0.8f);
    car.handbrakeInput = 0.0f;
    Step();
    // The first step without the handbrake applies the released pedal, and the held torque drops
    // to zero.
    EXPECT_EQ(car.FrontLeftWheelCollider->brakeTorque(), 0.0f);
}

TEST_F(WheelTest, WheelSpeedIsRpmTimesRadiusOverTwoPointNine)
{
    DRV_CarControllerV3& car = Spawn();
    ASSERT_TRUE(AccelerateTo(car, 60.0f));
    car.gasInput = 0.0f;
    Run(1.0f);   // coasting: the spin hardly changes from one step to the next
    for (const auto& handle : car.allWheelColliders) {
        const DRV_WheelCollider& wheel = *handle.Get();
        EXPECT_NEAR(wheel.wheelRPMToSpeed, wheel.rpm() * wheel.radius() / 2.9f, 0.01f * std::fabs(wheel.wheelRPMToSpeed));
    }
    // 1000 rpm on a 0.35 m wheel reads 120.7.
    EXPECT_NEAR(1000.0f * 0.35f / 2.9f, 120.7f, 0.05f);
}

TEST_F(WheelTest, AWheelOnGrassTakesTheGrassRow)
{
    Patch("Grass");
    // Starts 1 cm above the patch's top and well inside its length, so all four wheels come down
    // on the material.
    DRV_CarControllerV3& car = Spawn("Hatchback", {0.0f, 0.02f, 30.0f});
    const int grass = RowOf("Grass");
    // Rejects a missing row (-1) and also row 0, since a wheel that found no match would end up
    // there and the checks below would prove nothing.
    ASSERT_GT(grass, 0);
    const auto& row = DRV_GroundMaterials::Of(world()).frictions[static_cast<std::size_t>(grass)];
    for (const auto& handle : car.allWheelColliders) {
        EXPECT_EQ(handle->groundIndex, grass);
        const eng::WheelCollider& physics = *handle->wheelCollider();
        // The ground row scales the tyre's own grip.
        EXPECT_NEAR(physics.forwardFriction.stiffness, handle->forwardTyreStiffness * row.forwardStiffness, 1e-6f);
        // Sideways grip has one factor more than forward grip, the wheel's traction help, so all
        // three have to be multiplied to get the expected stiffness.
        EXPECT_NEAR(physics.sidewaysFriction.stiffness,
                    handle->sidewaysTyreStiffness * row.sidewaysStiffness * handle->tractionHelpedSidewaysStiffness, 1e-6f);
        // With a tyre stiffness of exactly 1 the products above would equal the row's own values,
        // and a missing tyre factor would go unnoticed.
        EXPECT_LT(handle->sidewaysTyreStiffness, 1.0f) << "the hatchback's tyres grip less than the reference";
        EXPECT_EQ(physics.wheelDampingRate, row.damp);
        EXPECT_EQ(handle->audioClip, row.groundSound);
    }
}

TEST_F(WheelTest, AnUnlistedMaterialAndTheAirUseRowZero)
{
    Patch("Ice");
    DRV_CarControllerV3& car = Spawn("Hatchback", {0.0f, 0.02f, 30.0f});
    for (const auto& handle : car.allWheelColliders) EXPECT_EQ(handle->groundIndex, 0);
    // Lifts the car 20 m, far more than it can fall in two steps, so the wheels are checked while
    // they touch nothing.
    car.transform().SetPosition({0.0f, 20.0f, 30.0f});
    Step(2);
    for (const auto& handle : car.allWheelColliders) {
        EXPECT_EQ(handle->groundIndex, 0);
        // Asks for the lookup's answer directly as well as the stored index, so the two must
        // agree.
        EXPECT_EQ(handle->GetGroundMaterialIndex(), 0);
    }
}

TEST_F(WheelTest, TheDriftRuleLetsTheLowerBoundWinOnTheRearWheels)
{
    DRV_SceneManager::SetBehavior(world(), 3);   // "Drift": external wheel frictions
    // Makes sure the number picked a behaviour that uses this rule. If the list were reordered,
    // the test would stop here and not at a puzzling friction value.
    ASSERT_TRUE(DRV_Settings::Of(world()).selectedBehaviorType()->applyExternalWheelFrictions);
    DRV_CarControllerV3& car = Spawn();
    ASSERT_TRUE(AccelerateTo(car, 50.0f));
    // Full lock and full gas at speed work the tyres hard before the frictions are read.
    for (int i = 0; i < 25; ++i) {
        car.steerInput = 1.0f;
        car.gasInput = 1.0f;
        Step();
    }
    for (const auto* rear : {car.RearLeftWheelCollider.Get(), car.RearRightWheelCollider.Get()}) {
        EXPECT_EQ(rear->wheelCollider()->forwardFriction.extremumValue, 1.0f);
        EXPECT_EQ(rear->wheelCollider()->forwardFriction.asymptoteValue, 1.2f);
    }
    const auto& front = car.FrontLeftWheelCollider->wheelCollider()->sidewaysFriction;
    // Front sideways grip is checked against a range, from 0.5 up to the wheel's own maximum,
    // because its value depends on how the car slides.
    EXPECT_GE(front.extremumValue, 0.5f);
    EXPECT_LE(front.extremumValue, car.FrontLeftWheelCollider->maxSidewaysStiffness);
}

TEST_F(WheelTest, AWheelWithoutItsModelIsReportedAndDisabled)
{
    DRV_CarControllerV3& car = Spawn("Hatchback", eng::Zero, 0.0f);
    DRV_WheelCollider& wheel = *car.FrontRightWheelCollider.Get();
    Step();
    // Capturing starts after a step with the model in place, so the message can only come from its
    // removal.
    eng::log::Capture log;
    // Destroyed at once, so the model is already gone when the next step looks for it.
    world().DestroyImmediate(*wheel.wheelModel.Get());
    car.gasInput = 1.0f;
    Step();
    EXPECT_TRUE(log.Contains(eng::log::Level::Error, "FR wheel of the Hatchback(Clone) is missing wheel model. This wheel is disabled"));
    EXPECT_FALSE(wheel.enabled());
}

class WheelModelTest : public WheelTest, public ::testing::WithParamInterface<bool> {};
// Stands for what the looks hang on a wheel's model (its mesh renderer among them).
class TyreLook final : public eng::Component {};

TEST_P(WheelModelTest, TheModelFollowsItsWheelOnceSomethingHangsOnIt)
{
    const bool dressed = GetParam();
    DRV_CarControllerV3& car = Spawn("Hatchback", eng::Zero, 0.0f);
    DRV_WheelCollider& wheel = *car.FrontLeftWheelCollider.Get();
    Step();
    eng::Object& model = *wheel.wheelModel.Get();
    // The tyre goes under the model's first child, not on the model itself, so the wheel has to
    // notice things that hang deeper down.
    if (dressed) world().CreateObject("Tyre", model.child(0)).AddComponent<TyreLook>();
    const eng::Quat before = model.transform().localRotation();   // in the car: the car itself moves
    for (int i = 0; i < 30; ++i) {
        car.gasInput = 1.0f;
        Step();
    }
    EXPECT_NE(wheel.wheelRotation, 0.0f) << "the spin is counted either way";
    // Works both ways: a dressed model must have turned, and a bare one must have kept its
    // rotation exactly although the wheel was spinning.
    EXPECT_EQ(model.transform().localRotation() != before, dressed);
}
INSTANTIATE_TEST_SUITE_P(BareAndDressed, WheelModelTest, ::testing::Bool());

TEST_F(WheelTest, SlidingWheelsLayMarksOnTheStripOfTheirGround)
{
    DRV_CarControllerV3& car = Spawn();
    // Without ABS full braking can lock the wheels, and sliding wheels are what leave marks.
    car.ABS = false;
    ASSERT_TRUE(AccelerateTo(car, 80.0f));
    for (int i = 0; i < 100; ++i) {
        car.gasInput = 0.0f;
        car.brakeInput = 1.0f;
        Step();
    }
    auto* manager = world().FindObjectOfType<DRV_SkidmarksManager>();
    ASSERT_NE(manager, nullptr);
    const auto& rows = DRV_GroundMaterials::Of(world()).frictions;
    // There is one strip for each ground row, under the same index, so strip 0 belongs to the
    // plain road the car brakes on.
    ASSERT_EQ(manager->skidmarks.size(), rows.size());
    EXPECT_EQ(manager->skidmarks[0]->object().name(), "Skidmarks_" + rows[0].groundMaterial->name);
    EXPECT_GT(manager->skidmarks[0]->numMarks, 10);
    // No wheel touched another ground, so a mark on one of these strips would mean the wrong index
    // was used.
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(manager->skidmarks[i]->numMarks, 0);
    EXPECT_FALSE(manager->skidmarks[0]->mesh().triangles.empty());
}

} // namespace
