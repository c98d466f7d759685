#pragma once
#include "engine/core/World.h"
#include "engine/math/Vector.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/ai/DRV_AICarController.h"
#include "game/race/OpponentControl.h"
#include "game/vehicle/DRV_CarControllerV3.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// Scenes for the computer drivers' decisions: a headless world with physics and navigation, and a
// car without wheels facing +z at (0, 0.5, 0). Its controller has no body to read, so its speed is
// whatever the test writes; its own kinematic body sits still; the drivers' inputs are read back
// from the controller.
namespace ai_test {

inline constexpr float kStep = 0.02f;   // one frame is one physics step

// Names parameterised cases by their `name` member.
struct ByName {
    template <typename T>
    std::string operator()(const ::testing::TestParamInfo<T>& param) const
    {
        return param.param.name;
    }
};

class DriverWorld : public ::testing::Test {
protected:
    DriverWorld();

    /// A flat navigation mesh 200 m square around the origin, at height 0.
    void UseNavMesh();
    /// A box collider on its own object, turned `yawDegrees` about the vertical.
    eng::Object& Box(std::string_view name, eng::Vec3 position, eng::Vec3 size, bool trigger = false,
                     float yawDegrees = 0.0f, eng::Object* parent = nullptr);
    /// A route of waypoints at these points, for the car's waypoint driver.
    DRV_AIWaypointsContainer& Route(std::initializer_list<eng::Vec3> points);
    DRV_AICarController& AddWaypointDriver();
    /// The race kit's driver, with a racer record whose route target point is `target`.
    OpponentControl& AddBehaviour(eng::Object* routeTarget);
    /// Another racer: a kinematic body with a racer record and a 2 x 1 x 4 m box, facing +z.
    eng::Object& Racer(std::string_view name, eng::Vec3 position);

    void Step(int frames = 1) { world.Step(frames, kStep); }

    eng::World world{11};
    eng::PhysicsWorld& physics;
    eng::Navigation& navigation;
    eng::Object& car;
    DRV_CarControllerV3& controller;
};

} // namespace ai_test
