/*
 * Checks the chase camera's resting place and its switching between viewpoints, in a small world
 * holding one car and one camera. The fixture places the car, hangs two viewpoints on it and steps
 * the world twice, so the tests start with the viewpoints already collected. Each test then steps
 * the world and compares the camera with the car's own position and direction.
 */
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Rotation.h"
#include "game/race_ui/ChildCameraPosition.h"
#include "game/race_ui/PlayerCamera.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Mode = PlayerCamera::CameraMode;

// The race kit's chase camera over a car tagged "Player" that carries a bonnet viewpoint (fixed)
// and a driver's viewpoint (first person).
class PlayerCameraTest : public ::testing::Test {
protected:
    PlayerCameraTest()
    {
        car.SetTag("Player");
        // Turned a quarter, so that "behind the car" is not simply "back along world z"; a camera
        // that ignored the car's heading would fail.
        car.transform().SetPositionAndRotation({10.0f, 0.0f, 20.0f}, eng::Euler(0.0f, 90.0f, 0.0f));
        eng::Object& bonnet = world.CreateObject("Bonnet", &car);
        bonnet.transform().SetLocalPosition({0.0f, 1.1f, 1.0f});
        // Keeps its default mode, which the switching test expects to be Fixed.
        bonnet.AddComponent<ChildCameraPosition>();
        eng::Object& driver = world.CreateObject("Driver", &car);
        driver.transform().SetLocalPosition({-0.35f, 1.2f, -0.2f});
        driver.AddComponent<ChildCameraPosition>().mode = ChildCameraPosition::Mode::FirstPerson;
        world.Step(2);
    }

    eng::World world{2};
    eng::Object& car = world.CreateObject("Car");
    PlayerCamera& camera = world.CreateObject("Camera").AddComponent<PlayerCamera>();
};

TEST_F(PlayerCameraTest, ChasesFromBehindAtItsHeightLookingAtTheCar)
{
    world.Step(120);
    const eng::Vec3 eye = camera.transform().position();
    const eng::Vec3 behind = car.transform().position() - car.transform().forward() * camera.distance;
    EXPECT_NEAR(eye.x, behind.x, 0.05f);
    EXPECT_NEAR(eye.z, behind.z, 0.05f);
    // The car stands at y = 0, so the height above it is also the world height.
    EXPECT_NEAR(eye.y, camera.height, 0.05f);
    const eng::Vec3 lookAt = car.transform().position() + eng::Up * camera.lookAtHeight;
    EXPECT_GT(eng::Dot(camera.transform().forward(), eng::Normalize(lookAt - eye)), 0.9999f);
}

TEST_F(PlayerCameraTest, SwitchingStepsThroughTheViewpointsAndBackToTheChase)
{
    ASSERT_EQ(camera.fixedCameraPositions.size(), 2u);
    std::vector<Mode> seen;
    std::vector<int> indices;
    for (int k = 0; k < 3; ++k) {
        camera.SwitchCameras();
        world.Step(1);
        seen.push_back(camera.cameraMode);
        indices.push_back(camera.index);
    }
    EXPECT_EQ(seen, (std::vector<Mode>{Mode::Fixed, Mode::FirstPerson, Mode::Chase}));
    // The index is -1 in the chase view, where no viewpoint is in use.
    EXPECT_EQ(indices, (std::vector<int>{0, 1, -1}));

    // A fourth switch starts the round again at the bonnet.
    camera.SwitchCameras();
    world.Step(1);
    const eng::Object& bonnet = *car.Find("Bonnet");
    EXPECT_LT(eng::Distance(camera.transform().position(), bonnet.transform().position()), 1e-4f) << "sits on the viewpoint";
    EXPECT_GT(eng::Dot(camera.transform().forward(), car.transform().forward()), 0.9999f) << "looking the way it does";
}

} // namespace
