#pragma once
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/math/Vector.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Ui.h"
#include "game/race_ui/CameraManager.h"
#include "game/race_ui/DRV_Camera.h"
#include "game/vehicle/DRV_CarControllerV3.h"

#include <gtest/gtest.h>

#include <string_view>

namespace camera_test {

// A world that shows the race (input and the Ui service beside the simulation) on flat ground,
// with the vehicle registry, the race's camera switchboard and the player's car (the Hatchback,
// tagged "Player", moved by hand: its body is kinematic). After the first frame the switchboard
// has built its cameras and the player camera rig follows the car.
class CameraFixture : public ::testing::Test {
protected:
    CameraFixture();

    /// Runs frames of 1/60 s.
    void Frames(int count) { world.Step(count); }
    /// Moves the car `metres` forward over `frames` frames, running them.
    void Drive(float metres, int frames);
    /// The camera rig following the car, and the camera under it.
    DRV_Camera& rig() const;
    eng::Camera& lens() const;
    /// The eye of the camera the player looks through.
    eng::Vec3 Eye() const { return lens().transform().position(); }
    /// A point inside the car's body, where a look at the car starts.
    eng::Vec3 BodyCentre() const;
    /// A static wall on its own layer: `size` wide, high and thick, centred at `centre`, facing
    /// along `normal`.
    eng::Object& Wall(eng::Vec3 centre, eng::Vec3 normal, eng::Vec3 size);
    /// Whether the line from the car's body to the eye crosses a wall made by Wall.
    bool WallHidesTheCar() const;

    eng::World world{3};
    eng::Input& input;
    eng::Ui& ui;
    eng::PhysicsWorld* physics = nullptr;
    DRV_CarControllerV3* car = nullptr;
    CameraManager* cameras = nullptr;
    int wallLayer = -1;
};

} // namespace camera_test
