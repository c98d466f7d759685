/*
 * Checks the car camera by running whole frames and reading back its mode, its lens and where the
 * eye ends up. The fixture supplies the world, the car, the camera rig and helpers such as Frames
 * and Wall; the parameterised tests take one row of a case table per run. Stimuli arrive as direct
 * calls on the rig, fields set on the car, a raised collision event or, for the orbit, finger
 * events. A view needs frames to settle before it is measured, but the first effects of a
 * collision are read at once.
 */
#include "CameraFixture.h"

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/input/InputEvent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contacts.h"
#include "engine/render/Camera.h"

#include <cmath>
#include <glm/trigonometric.hpp>
#include <string>
#include <vector>

namespace camera_test {
namespace {

using Mode = DRV_Camera::CameraMode;
using eng::Vec3;

// Where the test puts the wall: across the line from the car to the eye, halfway; or across
// the road just ahead of the car's nose (the hood view looks that way).
enum class WallAt { Between, AcrossTheNose };

struct ModeCase {
    std::string name;
    Mode mode;
    WallAt wall;
    Mode after;       // the view once the wall stands
    float drive;      // metres driven with the wall there (backwards away from a wall ahead)
    float reach;      // the eye stays this close to the car
    bool looksAtCar;  // the view looks at the car (else along it, from on it)
};

class CameraModeTest : public CameraFixture, public ::testing::WithParamInterface<ModeCase> {};

// The view first settles in the open, then the wall appears, then the car drives while it stands.
// The asserts before the wall matter: had the mode not been taken, or were the car already hidden,
// the later checks would say nothing about the wall.
TEST_P(CameraModeTest, FollowsTheCarAndNeverSeesItThroughAWall)
{
    const ModeCase& c = GetParam();
    ASSERT_NE(car, nullptr);
    rig().ChangeCamera(c.mode);
    Frames(30);
    ASSERT_EQ(rig().cameraMode, c.mode) << "the view's viewpoint is in the scene";
    ASSERT_FALSE(WallHidesTheCar());

    const Vec3 centre = BodyCentre();
    if (c.wall == WallAt::Between) {
        const Vec3 toEye = Eye() - centre;
        // Half of the vector from the car to the eye puts the wall at the midpoint of the line of
        // sight, and the normalised vector sets it square to that line.
        Wall(centre + 0.5f * toEye, eng::Normalize(toEye), {24.0f, 24.0f, 0.4f});
    } else {
        Wall(car->transform().position() + car->transform().forward() * 2.6f, car->transform().forward(), {24.0f, 6.0f, 0.4f});
    }
    Frames(1);
    EXPECT_FALSE(WallHidesTheCar()) << "the frame the wall came";
    EXPECT_EQ(rig().cameraMode, c.after);

    int hidden = 0;
    const int frames = 40;
    // Twelve metres over 40 frames is 0.3 m a frame. The hood case has -12, so its car backs away
    // by 0.3 m a frame.
    const Vec3 step = car->transform().forward() * (c.drive / static_cast<float>(frames));
    for (int k = 0; k < frames; ++k) {
        car->transform().SetPosition(car->transform().position() + step);
        Frames(1);
        // Blocked frames are counted, not checked one by one, so a failure reports once with the
        // number of bad frames.
        hidden += WallHidesTheCar() ? 1 : 0;
    }
    EXPECT_EQ(hidden, 0) << "frames the wall stood between the car and the eye";

    const Vec3 toCar = BodyCentre() - Eye();
    EXPECT_LT(eng::Magnitude(toCar), c.reach) << "the view follows the car";
    const Vec3 forward = lens().transform().forward();
    if (c.looksAtCar) {
        // The cosine of 35 degrees is about 0.82, so the car may lie at most 35 degrees off the
        // middle of the view.
        EXPECT_GT(eng::Dot(forward, eng::Normalize(toCar)), std::cos(glm::radians(35.0f))) << "the car is in view";
    } else {
        EXPECT_GT(eng::Dot(forward, car->transform().forward()), 0.9f) << "looking down the road from on the car";
    }
}

// The wheel and cinematic rows expect a switch to TPS; the other four keep their mode. The reach
// suits the view expected once the wall stands: 12 where that is TPS, 3 on the hood, 60 for FIXED
// and 110 for TOP.
INSTANTIATE_TEST_SUITE_P(
    Modes, CameraModeTest,
    ::testing::Values(ModeCase{"Chase", Mode::TPS, WallAt::Between, Mode::TPS, 12.0f, 12.0f, true},
                      ModeCase{"Hood", Mode::FPS, WallAt::AcrossTheNose, Mode::FPS, -12.0f, 3.0f, false},
                      ModeCase{"WheelGivesWayToTheChase", Mode::WHEEL, WallAt::Between, Mode::TPS, 12.0f, 12.0f, true},
                      ModeCase{"FixedMovesOn", Mode::FIXED, WallAt::Between, Mode::FIXED, 12.0f, 60.0f, true},
                      ModeCase{"CinematicGivesWayToTheChase", Mode::CINEMATIC, WallAt::Between, Mode::TPS, 12.0f, 12.0f, true},
                      ModeCase{"Top", Mode::TOP, WallAt::Between, Mode::TOP, 12.0f, 110.0f, true}),
    [](const auto& test) { return test.param.name; });

// ---------------------------------------------------------------- the cycle

struct CycleCase {
    std::string name;
    bool wheel, fixed, cinematic, top;
    std::vector<Mode> order;   // from the chase view, one ChangeCamera each
};

class CameraCycleTest : public CameraFixture, public ::testing::WithParamInterface<CycleCase> {};

// Nothing here sets the starting mode, so the expected order relies on the rig beginning in the
// chase view. The four switches are set before the first ChangeCamera, as they decide which views
// it may stop at.
TEST_P(CameraCycleTest, StepsThroughTheViewsItHasAndSkipsTheRest)
{
    const CycleCase& c = GetParam();
    DRV_Camera& camera = rig();
    camera.useWheelCameraMode = c.wheel;
    camera.useFixedCameraMode = c.fixed;
    camera.useCinematicCameraMode = c.cinematic;
    camera.useTopCameraMode = c.top;
    std::vector<Mode> seen;
    for (std::size_t k = 0; k < c.order.size(); ++k) {
        camera.ChangeCamera();
        Frames(2);
        seen.push_back(camera.cameraMode);
    }
    EXPECT_EQ(seen, c.order);
}

// The first row runs on past TPS to FPS to show that the cycle wraps round. HoodOnly shows that
// FPS and TPS stay in the cycle with all four switches off.
INSTANTIATE_TEST_SUITE_P(
    Cycles, CameraCycleTest,
    ::testing::Values(CycleCase{"Defaults", true, true, true, false, {Mode::FPS, Mode::WHEEL, Mode::FIXED, Mode::CINEMATIC, Mode::TPS, Mode::FPS}},
                      CycleCase{"HoodOnly", false, false, false, false, {Mode::FPS, Mode::TPS, Mode::FPS}},
                      CycleCase{"WithTheTopView", true, true, true, true,
                                {Mode::FPS, Mode::WHEEL, Mode::FIXED, Mode::CINEMATIC, Mode::TOP, Mode::TPS}}),
    [](const auto& test) { return test.param.name; });

// ---------------------------------------------------------------- field of view

struct FovCase {
    std::string name;
    float boost;
    float gauge;
    float settles;
};

class ChaseFieldOfViewTest : public CameraFixture, public ::testing::WithParamInterface<FovCase> {};

TEST_P(ChaseFieldOfViewTest, SettlesWithSpeedAndNitro)
{
    const FovCase& c = GetParam();
    car->externalController = true;   // the test holds the inputs
    car->useNOS = false;              // and the gauge: no nitro of the car's own drains or refills it
    // The inputs are written again before each frame, so every one of the 120 frames starts from
    // the same boost and gauge.
    for (int k = 0; k < 120; ++k) {
        car->boostInput = c.boost;
        car->nosimage = c.gauge;
        Frames(1);
    }
    // The target must be practically exact, while the lens gets a wider margin for closing in on
    // it.
    EXPECT_NEAR(rig().targetFieldOfView, c.settles, 0.01f);
    EXPECT_NEAR(lens().fieldOfView, c.settles, 0.2f);
}

// Nitro widens the view by 10 degrees, from 55 to 65, but only with something in the gauge: full
// boost on an empty one stays at 55.
INSTANTIATE_TEST_SUITE_P(AtStandstill, ChaseFieldOfViewTest,
                         ::testing::Values(FovCase{"Driving", 0.0f, 1.0f, 55.0f}, FovCase{"OnNitro", 1.0f, 1.0f, 65.0f},
                                           FovCase{"NitroWithAnEmptyGauge", 1.0f, 0.0f, 55.0f}),
                         [](const auto& test) { return test.param.name; });

// ---------------------------------------------------------------- impacts

struct ImpactCase {
    std::string name;
    Vec3 normal;            // of the contact, world
    Vec3 relativeVelocity;  // m/s
    bool shakes;
};

class CameraImpactTest : public CameraFixture, public ::testing::WithParamInterface<ImpactCase> {};

// The collision event is raised by hand, so the normal and the speed are exactly those of the row
// and no real crash has to be staged.
TEST_P(CameraImpactTest, ShakesOnlyOnAHardEnoughSideOrFrontalHit)
{
    const ImpactCase& c = GetParam();
    Frames(30);
    const float before = rig().targetFieldOfView;
    eng::Collider& self = *car->object().GetComponentInChildren<eng::Collider>();
    eng::Collider& other = *world.Find("Ground")->GetComponent<eng::Collider>();
    eng::ContactPoint contact;
    contact.normal = c.normal;
    // The span only points at the local contact, which must therefore outlive the Raise call
    // below.
    const eng::Collision hit{self, other, nullptr, c.relativeVelocity, std::span<const eng::ContactPoint>(&contact, 1)};
    DRV_CarControllerV3::OnDRVPlayerCollision.Raise(car, hit);

    const DRV_Camera& camera = rig();
    if (c.shakes) {
        EXPECT_GT(eng::Magnitude(camera.collisionPos), 0.5f);
        EXPECT_LT(camera.targetFieldOfView, before - 5.0f) << "the view narrows for an instant";
        EXPECT_GT(camera.index, 0.0f);
        // The kick must show before any frame has run; these 150 frames are for it to die away.
        Frames(150);
        EXPECT_LT(eng::Magnitude(rig().collisionPos), 0.01f) << "and settles";
    } else {
        EXPECT_EQ(camera.collisionPos, eng::Zero);
        EXPECT_EQ(camera.targetFieldOfView, before);
        EXPECT_EQ(camera.index, 0.0f);
    }
}

// Landing has a higher relative speed (14) than SideSwipe (about 12.2) and still must not shake,
// because its normal points up. Nudge has a sideways normal but only 3 m/s.
INSTANTIATE_TEST_SUITE_P(
    Hits, CameraImpactTest,
    ::testing::Values(ImpactCase{"SideSwipe", {1, 0, 0}, {-12, 0, 2}, true}, ImpactCase{"HeadOn", {0, 0, -1}, {0, 0, -15}, true},
                      ImpactCase{"Landing", {0, 1, 0}, {0, 14, 0}, false}, ImpactCase{"Nudge", {1, 0, 0}, {-3, 0, 0}, false}),
    [](const auto& test) { return test.param.name; });

// ---------------------------------------------------------------- orbit

TEST_F(CameraFixture, ADragAcrossOpenScreenOrbitsTheChaseViewThroughTheUi)
{
    Frames(30);
    const Vec3 before = Eye();
    eng::InputEvent e;
    e.index = 1;
    e.type = eng::InputEvent::Type::FingerDown;
    e.position = {900.0f, 500.0f};
    input.Push(e);
    Frames(1);
    // Ten moves of 40 px, one a frame, take the finger from x = 900 to 1300.
    for (int k = 1; k <= 10; ++k) {
        e.type = eng::InputEvent::Type::FingerMove;
        e.position = {900.0f + 40.0f * static_cast<float>(k), 500.0f};
        input.Push(e);
        Frames(1);
    }
    // The event still holds the last position, so the finger lifts where the drag ended.
    e.type = eng::InputEvent::Type::FingerUp;
    input.Push(e);
    Frames(20);

    EXPECT_GT(rig().orbitX, 10.0f) << "400 px to the right at the default speed";
    EXPECT_GT(eng::Distance(Eye(), before), 1.0f) << "the view swung round the car";
    EXPECT_LT(eng::Distance(Eye(), BodyCentre()), 12.0f);
}

} // namespace
} // namespace camera_test
