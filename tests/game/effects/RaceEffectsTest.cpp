// What a shown race adds and a race that is only run does not: the skid strips drawn where the
// wheels slid, fading out of their ring; the chassis leaning; the steering-wheel model; lamps.
#include "EffectsFixture.h"

#include "engine/render/MeshRenderer.h"
#include "engine/ui/Ui.h"
#include "game/effects/DRV_Chassis.h"
#include "game/effects/DRV_Light.h"
#include "game/effects/RaceEffects.h"
#include "game/effects/SkidStripLook.h"
#include "game/effects/VehicleEffects.h"
#include "game/vehicle/DRV_Settings.h"
#include "game/vehicle/DRV_SkidmarksManager.h"
#include "game/vehicle/DRV_WheelCollider.h"

#include <gtest/gtest.h>

#include <vector>

namespace effects_test {
namespace {

TEST_F(EffectsTest, AWorldThatOnlyRacesGetsNoEffects)
{
    // The same call is made twice. Without the Ui service it leaves no effects object behind; once
    // the service is there it makes one.
    RaceEffects::AddTo(world());
    EXPECT_EQ(world().Find(RaceEffects::kObjectName), nullptr);
    world().AddSubsystem<eng::Ui>(world());
    RaceEffects::AddTo(world());
    EXPECT_NE(world().Find(RaceEffects::kObjectName), nullptr);
}

class SkidStripTest : public EffectsTest {
protected:
    // Small enough for one slide to go round it more than twice, so the test sees old sections
    // overwritten.
    static constexpr int kRing = 40;

    // A shown world whose strips hold `kRing` sections, and a car that has laid none yet.
    DRV_CarControllerV3& SlidingCar()
    {
        // The Ui service has to come first, since RaceEffects::AddTo adds nothing to a world
        // without it.
        world().AddSubsystem<eng::Ui>(world());
        RaceEffects::AddTo(world());
        DRV_CarControllerV3& car = Car();
        manager = world().FindObjectOfType<DRV_SkidmarksManager>();
        EXPECT_NE(manager, nullptr) << "the wheels make the manager";
        // The ring is shrunk while it is still empty, so no section has been placed by the former
        // size. The check on numMarks guards that.
        for (const auto& strip : manager->skidmarks) {
            EXPECT_EQ(strip->numMarks, 0);
            strip->maxMarks = kRing;
        }
        return car;
    }

    // Full gas to 70 km/h, then a handbrake turn, remembering where the tyres touched.
    void Slide(DRV_CarControllerV3& car, float seconds)
    {
        // The step limit ends the run-up even if the car never gets to 70 km/h; the turn then
        // starts at whatever speed it has reached.
        for (int step = 0; step < 400 && car.speed < 70.0f; ++step) {
            car.gasInput = 1.0f;
            ground->Step();
        }
        for (int step = 0; step < static_cast<int>(seconds / VehicleProvingGround::kStep); ++step) {
            car.gasInput = 0.3f;
            car.steerInput = 1.0f;
            car.handbrakeInput = 1.0f;
            ground->Step();
            // A wheel in the air reports no hit and adds nothing. The points pile up over the
            // whole turn, so a mark can be matched to a tyre that passed long before.
            for (const auto& wheel : car.allWheelColliders) {
                DRV_WheelCollider::GroundHit hit;
                if (wheel->GetGroundHit(hit)) contacts.push_back(hit.point);
            }
        }
    }

    // Takes the first strip to be the asphalt one; the test checks its groundMaterial before
    // relying on that.
    DRV_Skidmarks& Asphalt() const { return *manager->skidmarks.front(); }

    DRV_SkidmarksManager* manager = nullptr;
    std::vector<eng::Vec3> contacts;
};

TEST_F(SkidStripTest, StripsAppearWhereTheWheelsSlideWithinTheRing)
{
    DRV_CarControllerV3& car = SlidingCar();
    for (const auto& strip : manager->skidmarks) {
        ASSERT_NE(strip->GetComponent<SkidStripLook>(), nullptr) << strip->object().name();
        ASSERT_NE(strip->GetComponent<eng::MeshRenderer>(), nullptr);
    }
    EXPECT_EQ(Asphalt().GetComponent<SkidStripLook>()->groundMaterial, "Asphalt");
    Slide(car, 3.0f);
    ground->Step();

    DRV_Skidmarks& strip = Asphalt();
    // More than 80 marks in a ring of 40 means the slots have been written over at least once.
    ASSERT_GT(strip.numMarks, 2 * kRing) << "the slide laid too few marks to go round the ring";
    const eng::Mesh* drawn = strip.GetComponent<SkidStripLook>()->drawnMesh();
    ASSERT_NE(drawn, nullptr);
    const eng::MeshData& mesh = drawn->data();
    // A quad has four vertices of its own and six indices, two triangles' worth. The ring of 40
    // has to draw between 21 and 39 quads.
    const std::size_t quads = mesh.positions.size() / 4;
    EXPECT_GT(quads, static_cast<std::size_t>(kRing) / 2);
    EXPECT_LT(quads, static_cast<std::size_t>(kRing));
    EXPECT_EQ(mesh.indices.size(), 6 * quads);
    // On the road, where a tyre touched it.
    for (const eng::Vec3& v : mesh.positions) {
        // Starts far beyond any real distance, so a slide without contacts fails here. The height
        // check takes the road to lie at zero, with the strip raised by groundOffset.
        float nearest = 1e9f;
        for (const eng::Vec3& c : contacts) nearest = std::min(nearest, eng::Distance(v, c));
        EXPECT_LT(nearest, 1.5f);
        EXPECT_NEAR(v.y, strip.groundOffset, 0.05f);
    }
    // The oldest marks of the ring are fading out; the newest are not.
    float oldest = 1.0f, newest = 0.0f;
    int newestIndex = -1;
    for (std::size_t k = 0; k < quads; ++k) {
        // Each quad's older end is its section's predecessor; four wheels share the ring.
        const DRV_Skidmarks::markSection& section = strip.skidmarks[static_cast<std::size_t>(strip.mesh().sections[k])];
        // lastIndex is brought into the ring before it is used as a slot: 85 becomes slot 5 of 40.
        const DRV_Skidmarks::markSection& before = strip.skidmarks[static_cast<std::size_t>(eng::Repeat(section.lastIndex, kRing))];
        // A section without intensity would make the divisions below divide by zero.
        if (section.intensity <= 0.0f || before.intensity <= 0.0f) continue;
        // The drawn opacity is the intensity with its gain, faded by age.
        const auto opacity = [](float intensity) { return std::min(intensity * SkidStripLook::kIntensityGain, 1.0f); };
        // Vertex 4k lies at the older end and 4k + 2 at the newer. Dividing the drawn alpha by the
        // opacity expected without ageing leaves the fade alone, so faint and strong marks can be
        // compared.
        oldest = std::min(oldest, mesh.colors[4 * k].a / opacity(before.intensity));
        // Turns a slot back into the running number of the latest mark written there. With 100
        // marks laid, slot 5 gives 99 - 5 = 94, which wraps to 14, and 99 - 14 = 85; 85 wraps to
        // slot 5 again.
        const int index = strip.numMarks - 1 - eng::Repeat(strip.numMarks - 1 - strip.mesh().sections[k], kRing);
        if (index > newestIndex) {
            newestIndex = index;
            newest = mesh.colors[4 * k + 2].a / opacity(section.intensity);
        }
    }
    // The two values start at the wrong ends, newest at 0 and oldest at 1, so a loop that skipped
    // every quad would fail both checks.
    EXPECT_FLOAT_EQ(newest, 1.0f);
    EXPECT_LT(oldest, 0.2f);
}

// One call of SkidStripLook::Fade and the share of opacity it should return.
struct FadeCase {
    int index, numMarks, maxMarks;
    float fade;
};
class FadeTest : public ::testing::TestWithParam<FadeCase> {};
TEST_P(FadeTest, TheOldestShareOfTheRingFadesOut)
{
    const FadeCase& c = GetParam();
    EXPECT_NEAR(SkidStripLook::Fade(c.index, c.numMarks, c.maxMarks), c.fade, 1e-5f);
}
// In a full ring of 100 the expected values fit (index + 1) / 30, capped at 1: index 14 gives 15 /
// 30 = 0.5, index 0 gives 1 / 30, and from index 30 on nothing is faded. A ring of size 0 has to
// give 0 instead of dividing by its size.
INSTANTIATE_TEST_SUITE_P(Ring, FadeTest,
                         ::testing::Values(FadeCase{99, 100, 100, 1.0f}, FadeCase{30, 100, 100, 1.0f},
                                           FadeCase{14, 100, 100, 0.5f}, FadeCase{0, 100, 100, 1.0f / 30.0f},
                                           FadeCase{5, 10, 0, 0.0f}));

// Both ways the body leans: on a spring driven by the acceleration, or following the turn rates.
class ChassisTest : public EffectsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ChassisTest, TheDrawnBodyLeansOutOfACornerAndTheCarDoesNot)
{
    // Set before the car is made, so the chassis works in the chosen mode from its first step.
    // True selects the turn rates, false the spring.
    DRV_Settings::Of(world()).dontUseChassisJoint = GetParam();
    DRV_CarControllerV3& car = Car();
    const auto* chassis = car.object().Find(VehicleEffects::kDrawnBody)->GetComponent<DRV_Chassis>();
    ASSERT_NE(chassis, nullptr);
    bool noseUp = false;
    for (int step = 0; step < 400 && car.speed < 80.0f; ++step) {
        car.gasInput = 1.0f;
        ground->Step();
        // A negative verticalLean is the nose rising. One step beyond -0.2 is enough, since the
        // spring may swing back before the car reaches its speed.
        noseUp = noseUp || chassis->verticalLean < -0.2f;
    }
    // Not asked of the turn-rate mode, where pulling away in a straight line gives the body little
    // to follow.
    if (!GetParam()) {
        EXPECT_TRUE(noseUp) << "the spring never lifted the nose under full throttle";
    }
    float roll = 0.0f;
    for (int step = 0; step < 75; ++step) {
        car.gasInput = 0.4f;
        car.steerInput = 0.5f;   // a right-hand bend
        ground->Step();
        // Keeps the largest positive lean. A body that rolled into the bend would give negative
        // values, leave this at 0 and fail the check below.
        roll = std::max(roll, chassis->horizontalLean);
    }
    EXPECT_GT(roll, 0.5f) << "the body should roll out of the bend";
    EXPECT_LE(roll, DRV_Chassis::kMaxLean);
    // Only what is drawn turns: the body collider stays square on the car.
    EXPECT_EQ(car.object().Find("Body")->transform().localRotation(), eng::Identity);
    // Without this the collider check would also pass for a body that never turned at all.
    EXPECT_NE(chassis->transform().localRotation(), eng::Identity);
}

INSTANTIATE_TEST_SUITE_P(Modes, ChassisTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "TurnRates" : "Spring"; });

TEST_F(EffectsTest, TheSteeringWheelModelTurnsWithTheFrontWheels)
{
    DRV_CarControllerV3& car = Car();
    eng::Object& wheel = world().CreateObject("Steering Wheel", &car.object());
    // The model starts tilted by 20 degrees, so the test fails if the steering replaces its rest
    // rotation instead of turning on from it.
    const eng::Quat rest = eng::AngleAxis(20.0f, eng::Right);
    wheel.transform().SetLocalRotation(rest);
    car.SteeringWheel = wheel.handle();
    // Steered either way (the wheels keep their angle while the car stands asleep).
    for (const float input : {1.0f, -1.0f}) {
        for (int step = 0; step < 50; ++step) {
            car.steerInput = input;
            ground->Step();
        }
        const float steer = car.FrontLeftWheelCollider->steerAngle();
        // A wheel that hardly turned would let the rotation check pass by chance, so a clear angle
        // is required first.
        ASSERT_GT(std::fabs(steer), 5.0f);
        EXPECT_EQ(steer > 0.0f, input > 0.0f);
        // The turn is multiplied on the right, so it goes about the model's own tilted axis. A
        // steer angle of 10 degrees with a multiplier of 2 would turn it by -20 degrees.
        const eng::Quat expected = rest * eng::AngleAxis(-steer * car.steeringWheelAngleMultiplier, eng::Right);
        // A quaternion and its negative are the same rotation, hence the absolute value. A dot
        // product of 0.99999 allows about half a degree of error.
        EXPECT_GT(std::fabs(eng::Dot(wheel.transform().localRotation(), expected)), 0.99999f) << input;
    }
}

// The state of a car, the lamp asked about, and whether that lamp should be lit.
struct LampCase {
    DRV_Light::LightType type;
    float brake;
    std::int32_t direction;
    bool lowBeam;
    DRV_CarControllerV3::IndicatorsOn indicators;
    float timer;
    bool on;
};
class LampTest : public ::testing::TestWithParam<LampCase> {};
TEST_P(LampTest, LitAsTheCarSays)
{
    const LampCase& c = GetParam();
    // A bare car in no world is enough, because IsOn is handed the car and the cases set the
    // fields they vary directly.
    DRV_CarControllerV3 car;
    car.brakeInput = c.brake;
    car.direction = c.direction;
    car.lowBeamHeadLightsOn = c.lowBeam;
    car.indicatorsOn = c.indicators;
    car.indicatorTimer = c.timer;
    EXPECT_EQ(DRV_Light::IsOn(c.type, car), c.on);
}
using Type = DRV_Light::LightType;
using Ind = DRV_CarControllerV3::IndicatorsOn;
// The indicator cases cover two conditions. The side must be chosen: All lights the right lamp,
// while Left keeps it dark even at 0.1, a time when the left one is lit. The blink must also be in
// its lit part: dark at 0.5, lit at 0.1 and 0.9.
INSTANTIATE_TEST_SUITE_P(Lamps, LampTest,
                         ::testing::Values(LampCase{Type::BrakeLight, 0.6f, 1, false, Ind::Off, 0.0f, true},
                                           LampCase{Type::BrakeLight, 0.0f, 1, false, Ind::Off, 0.0f, false},
                                           LampCase{Type::ReverseLight, 0.0f, -1, false, Ind::Off, 0.0f, true},
                                           LampCase{Type::HeadLight, 0.0f, 1, true, Ind::Off, 0.0f, true},
                                           LampCase{Type::HeadLight, 0.0f, 1, false, Ind::Off, 0.0f, false},
                                           LampCase{Type::IndicatorLeft, 0.0f, 1, false, Ind::Left, 0.1f, true},
                                           LampCase{Type::IndicatorLeft, 0.0f, 1, false, Ind::Left, 0.5f, false},
                                           LampCase{Type::IndicatorRight, 0.0f, 1, false, Ind::All, 0.9f, true},
                                           LampCase{Type::IndicatorRight, 0.0f, 1, false, Ind::Left, 0.1f, false}));

} // namespace
} // namespace effects_test
