// The effects a shown race puts on our generated cars: the lamps that light for what the driver
// does, the steering wheel in the cabin turning with the front wheels where the hood view sees
// it, and the tyres' smoke, dust or spray on each ground. Headless worlds with the Ui service (a
// world that shows the race), each car dressed as a drawing world dresses it.
#include "engine/math/Rotation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Ui.h"
#include "game/effects/DRV_WheelParticles.h"
#include "game/effects/VehicleEffects.h"
#include "game/looks/BodyMesh.h"
#include "game/looks/SceneLooks.h"
#include "game/race_ui/DRV_HoodCamera.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_GroundMaterials.h"
#include "game/vehicle/DRV_WheelCollider.h"
#include "game/vehicle/VehicleProvingGround.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

using Indicators = DRV_CarControllerV3::IndicatorsOn;

class GeneratedCarTest : public ::testing::Test {
protected:
    GeneratedCarTest() : resources(RACER_ASSETS_DIR), ground(std::make_unique<VehicleProvingGround>(resources))
    {
        world().AddSubsystem<eng::Ui>(world());
    }

    eng::World& world() { return ground->world(); }

    // `name` dressed and fitted, standing on its wheels.
    DRV_CarControllerV3& Car(const std::string& name)
    {
        eng::Result<DRV_CarControllerV3*> spawned = ground->Spawn(name);
        EXPECT_TRUE(spawned.ok()) << (spawned.ok() ? "" : spawned.error().ToString());
        DRV_CarControllerV3& car = **spawned;
        const eng::Status dressed = SceneLooks::FitVehicleLook(world(), car.object(), name);
        EXPECT_TRUE(dressed.ok()) << (dressed.ok() ? "" : dressed.error().ToString());
        VehicleEffects::Equip(car.object());
        ground->Run(0.5f);
        return car;
    }

    static eng::MeshRenderer& Body(DRV_CarControllerV3& car)
    {
        return *car.object().Find(SceneLooks::kBodyLook)->GetComponent<eng::MeshRenderer>();
    }

    eng::Resources resources;
    std::unique_ptr<VehicleProvingGround> ground;
};

// ---------------------------------------------------------------- lamps

// Which lamps of the body glow brighter than they did when the car was made.
class Lamps {
public:
    explicit Lamps(eng::MeshRenderer& body) : renderer(body)
    {
        for (int k = 0; k < kBodySlots; ++k) dim[static_cast<std::size_t>(k)] = Glow(static_cast<BodySlot>(k));
    }

    bool Lit(BodySlot slot) const { return Glow(slot) > 2.0f * dim[static_cast<std::size_t>(slot)] + 1e-4f; }

private:
    float Glow(BodySlot slot) const
    {
        const glm::vec3 e = renderer.sharedMaterials()[static_cast<std::size_t>(slot)]->emission;
        return e.r + e.g + e.b;
    }

    eng::MeshRenderer& renderer;
    std::array<float, kBodySlots> dim{};
};

class LampsTest : public GeneratedCarTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(LampsTest, EachLampLightsForWhatTheDriverDoes)
{
    DRV_CarControllerV3& car = Car(GetParam());
    car.externalController = false;   // the pedals as a player's: held brake backs up
    const Lamps lamps(Body(car));
    const auto only = [&](std::initializer_list<BodySlot> lit, const char* when) {
        for (const BodySlot slot : {BodySlot::TailLights, BodySlot::ReverseLights, BodySlot::IndicatorsLeft, BodySlot::IndicatorsRight}) {
            const bool wanted = std::find(lit.begin(), lit.end(), slot) != lit.end();
            EXPECT_EQ(lamps.Lit(slot), wanted) << when << ": lamp slot " << static_cast<int>(slot);
        }
    };
    ground->Step();
    only({}, "standing");

    for (int step = 0; step < 150; ++step) {
        car.gasInput = 1.0f;
        ground->Step();
    }
    ASSERT_GT(car.speed, 20.0f);
    car.gasInput = 0.0f;
    car.brakeInput = 1.0f;
    ground->Step(3);
    only({BodySlot::TailLights}, "braking");

    // Held on at a standstill the brake pedal backs the car up.
    for (int step = 0; step < 600 && !(car.direction == -1 && car.speed > 3.0f); ++step) ground->Step();
    ASSERT_EQ(car.direction, -1);
    only({BodySlot::ReverseLights}, "reversing");
    car.brakeInput = 0.0f;
    for (int step = 0; step < 300 && car.speed > 0.5f; ++step) {
        car.handbrakeInput = 1.0f;
        ground->Step();
    }

    // The indicators blink: on in some frames, off in others; the other side stays dark.
    for (const Indicators side : {Indicators::Left, Indicators::Right, Indicators::All}) {
        car.indicatorsOn = side;
        int leftOn = 0, rightOn = 0, frames = 0;
        for (; frames < 100; ++frames) {
            ground->Step();
            leftOn += lamps.Lit(BodySlot::IndicatorsLeft) ? 1 : 0;
            rightOn += lamps.Lit(BodySlot::IndicatorsRight) ? 1 : 0;
        }
        const bool left = side != Indicators::Right;
        const bool right = side != Indicators::Left;
        EXPECT_EQ(leftOn > 0 && leftOn < frames, left) << static_cast<int>(side) << " left lit " << leftOn;
        EXPECT_EQ(rightOn > 0 && rightOn < frames, right) << static_cast<int>(side) << " right lit " << rightOn;
        if (left && right) {
            EXPECT_EQ(leftOn, rightOn) << "hazards blink together";
        }
        if (!left) {
            EXPECT_EQ(leftOn, 0);
        }
        if (!right) {
            EXPECT_EQ(rightOn, 0);
        }
    }
    car.indicatorsOn = Indicators::Off;
    ground->Step();
    only({}, "all off again");
}

INSTANTIATE_TEST_SUITE_P(ShippedVehicles, LampsTest, ::testing::Values("Hatchback", "MuscleCar", "RallyCar", "SportsCar", "Van"));

// ---------------------------------------------------------------- steering wheel

class SteeringWheelTest : public GeneratedCarTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(SteeringWheelTest, TurnsTheWayTheCarSteersInFrontOfTheHoodView)
{
    DRV_CarControllerV3& car = Car(GetParam());
    eng::Object* wheel = car.SteeringWheel.Get();
    ASSERT_NE(wheel, nullptr) << "the look gives the car its steering wheel";
    ASSERT_NE(wheel->GetComponent<eng::MeshRenderer>(), nullptr);
    const eng::Transform& body = car.transform();
    // The painted mark at the top of the rim, in the car's frame.
    const auto top = [&] { return body.InverseTransformPoint(wheel->transform().TransformPoint({0.0f, 0.15f, 0.0f})); };
    const eng::Vec3 centre = body.InverseTransformPoint(wheel->transform().position());
    const eng::Vec3 ahead = top();
    EXPECT_NEAR(ahead.x, centre.x, 1e-3f) << "straight ahead the mark is at the top";

    for (const float input : {1.0f, -1.0f}) {
        for (int step = 0; step < 60; ++step) {
            car.steerInput = input;
            ground->Step();
        }
        ASSERT_GT(std::fabs(car.FrontLeftWheelCollider->steerAngle()), 5.0f);
        const eng::Vec3 turned = top();
        EXPECT_GT((turned.x - centre.x) * input, 0.05f) << "steered " << input << ": the top of the rim goes that way";
    }

    // The hood view sits at the driver's eyes behind it, and sees it low in the middle of the view.
    const auto* hood = car.object().GetComponentInChildren<DRV_HoodCamera>();
    ASSERT_NE(hood, nullptr);
    const eng::Vec3 eye = body.InverseTransformPoint(hood->transform().position());
    const eng::Vec3 toWheel = centre - eye;
    ASSERT_GT(toWheel.z, 0.2f);
    EXPECT_LT(toWheel.y, 0.0f);
    EXPECT_LT(std::atan2(-toWheel.y, toWheel.z) * 57.3f, 30.0f) << "below the view's lower edge";
    EXPECT_LT(std::atan2(std::fabs(toWheel.x), toWheel.z) * 57.3f, 30.0f);
}

INSTANTIATE_TEST_SUITE_P(ShippedVehicles, SteeringWheelTest, ::testing::Values("Hatchback", "MuscleCar", "RallyCar", "SportsCar", "Van"));

// ---------------------------------------------------------------- tyre smoke

class TyreSmokeTest : public GeneratedCarTest, public ::testing::WithParamInterface<std::string> {
protected:
    // A flat tile of `material` under the whole slide, just proud of the proving ground.
    void Ground(std::string_view material)
    {
        eng::Object& tile = world().CreateObject("Tile");
        tile.transform().SetPosition({0.0f, -0.49f, 150.0f});
        auto& box = tile.AddComponent<eng::BoxCollider>();
        box.size = {300.0f, 1.0f, 500.0f};
        box.sharedMaterial = DRV_GroundMaterials::Of(world()).PhysicsMaterialNamed(material);
    }
};

TEST_P(TyreSmokeTest, EachGroundThrowsItsOwnEffectOnlyWhileTheTyresSlip)
{
    const std::string material = GetParam();
    Ground(material);
    DRV_CarControllerV3& car = Car("SportsCar");
    const auto& rows = DRV_GroundMaterials::Of(world()).frictions;
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.groundMaterial->name == material; });
    ASSERT_NE(row, rows.end());
    const auto index = static_cast<std::size_t>(row - rows.begin());

    std::vector<DRV_WheelParticles*> wheels;
    for (const auto& wheel : car.allWheelColliders) {
        auto* effects = wheel->GetComponent<DRV_WheelParticles>();
        ASSERT_NE(effects, nullptr) << wheel->object().name();
        ASSERT_EQ(effects->allWheelParticles.size(), rows.size()) << "one effect per ground";
        wheels.push_back(effects);
    }
    // Every step, on each wheel, at most the effect of the ground under it emits, and only while
    // the tyre slips past that ground's limit.
    int emitting = 0;
    const auto check = [&] {
        for (std::size_t w = 0; w < wheels.size(); ++w) {
            const DRV_WheelCollider& tyre = *car.allWheelColliders[w];
            const bool slipping = tyre.totalSlip > rows[static_cast<std::size_t>(tyre.groundIndex)].slip;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const eng::ParticleSystem& effect = *wheels[w]->allWheelParticles[i];
                const bool on = effect.emissionEnabled() && effect.isPlaying();
                ASSERT_EQ(on, slipping && static_cast<int>(i) == tyre.groundIndex) << "wheel " << w << " effect " << i;
                if (on) {
                    ++emitting;
                    EXPECT_EQ(i, index) << "the effect of the ground the car is on";
                    DRV_WheelCollider::GroundHit hit;
                    if (tyre.GetGroundHit(hit)) {
                        EXPECT_LT(eng::Distance(effect.transform().position(), hit.point), 0.5f) << "at the tyre";
                    }
                }
            }
        }
    };
    for (int step = 0; step < 50; ++step) {
        car.gasInput = 0.3f;   // rolling away gently: the tyres grip
        ground->Step();
        check();
    }
    EXPECT_EQ(emitting, 0) << "rolling away gently throws nothing up";
    for (int step = 0; step < 500 && car.speed < 70.0f; ++step) {
        car.gasInput = 1.0f;
        ground->Step();
    }
    for (int step = 0; step < 100; ++step) {
        car.gasInput = 0.0f;
        car.steerInput = 1.0f;
        car.handbrakeInput = 1.0f;
        ground->Step();
        check();
    }
    EXPECT_GT(emitting, 20) << "a handbrake turn at 70 km/h slides";
    for (int step = 0; step < 300; ++step) {
        car.steerInput = 0.0f;
        car.handbrakeInput = 0.0f;
        car.brakeInput = 1.0f;
        ground->Step();
    }
    for (const DRV_WheelParticles* wheel : wheels) {
        for (const auto& effect : wheel->allWheelParticles) EXPECT_FALSE(effect->emissionEnabled()) << "stopped, straight: none";
    }

    // What it throws up looks like the ground: grey-white smoke off tarmac, brown dust off gravel
    // and dirt, green turf off grass.
    const glm::vec4 c = wheels.front()->allWheelParticles[index]->settings.startColor;
    if (material == "Asphalt") {
        EXPECT_LT(std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}), 0.05f);
        EXPECT_GT(c.g, 0.6f);
    } else if (material == "Grass") {
        EXPECT_GT(c.g, c.r);
        EXPECT_GT(c.r, c.b);
    } else {
        EXPECT_GT(c.r, c.g);
        EXPECT_GT(c.g, c.b);
    }
}

INSTANTIATE_TEST_SUITE_P(Grounds, TyreSmokeTest, ::testing::Values("Asphalt", "Grass", "Gravel", "Dirt"));

} // namespace
