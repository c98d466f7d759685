// The computer drivers at the wheel of a real car on the proving ground: flat asphalt with a
// navigation mesh over the part the tests drive on.
#include "engine/math/Rotation.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/resources/Resources.h"
#include "game/ai/DRV_AIBrakeZone.h"
#include "game/ai/DRV_AICarController.h"
#include "game/race/OpponentControl.h"
#include "game/race/RaceManager.h"
#include "game/race/Statistics.h"
#include "game/vehicle/DRV_GroundMaterials.h"
#include "game/vehicle/DRV_Settings.h"
#include "game/vehicle/VehicleProvingGround.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

namespace {

using eng::Vec3;

// A proving ground with a navigation mesh, plus helpers for cars, routes and the race behaviour.
// It is a plain class rather than a fixture so that a test can also build several, one fresh world
// after another.
class Road {
public:
    explicit Road(std::uint64_t seed = 3)
        : resources(RACER_ASSETS_DIR), ground(std::make_unique<VehicleProvingGround>(resources, seed))
    {
        // The part of the ground the tests drive on: x from −150 to 150 m, z from −100 to 700 m.
        const std::array<Vec3, 4> corners{{{-150, 0, -100}, {150, 0, -100}, {150, 0, 700}, {-150, 0, 700}}};
        const std::array<std::uint32_t, 6> triangles{0, 1, 2, 0, 2, 3};
        auto mesh = eng::NavMesh::Build(corners, triangles);
        // A constructor cannot use the ASSERT macros, which return from the function, so the
        // result is tested again before it is dereferenced.
        EXPECT_TRUE(mesh.ok());
        if (mesh.ok()) {
            EXPECT_TRUE(world().GetSubsystem<eng::Navigation>()->SetMesh(std::move(*mesh)));
        }
    }

    eng::World& world() { return ground->world(); }

    DRV_CarControllerV3& Car(Vec3 at = eng::Zero)
    {
        auto car = ground->Spawn("Hatchback", at);
        EXPECT_TRUE(car.ok());
        // The first star opens the result, the second what it holds.
        return **car;
    }

    DRV_AIWaypointsContainer& Route(std::initializer_list<Vec3> points)
    {
        eng::Object& holder = world().CreateObject("AI Route");
        auto& route = holder.AddComponent<DRV_AIWaypointsContainer>();
        for (const Vec3 point : points) {
            eng::Object& waypoint = world().CreateObject("Waypoint", &holder);
            waypoint.transform().SetPosition(point);
            route.waypoints.emplace_back(&waypoint);
        }
        return route;
    }

    /// The race behaviour with a racer record whose route target point lies far up the straight.
    OpponentControl& Behaviour(DRV_CarControllerV3& car, AiDifficulty level)
    {
        eng::Object& point = world().CreateObject("Route target");
        // Far beyond the 700 m end of the mesh, so the target stays ahead of the car for the whole
        // of a test.
        point.transform().SetPosition({0.0f, 0.0f, 2000.0f});
        car.object().AddComponent<Statistics>().target = &point;
        auto& behaviour = car.object().AddComponent<OpponentControl>();
        behaviour.SetDifficulty(level);
        return behaviour;
    }

    void Drive(float seconds) { ground->Run(seconds); }
    void Step() { ground->Step(); }

    // Declared before the ground, which is built from it and has to be destroyed first.
    eng::Resources resources;
    std::unique_ptr<VehicleProvingGround> ground;
};

class RoadTest : public ::testing::Test, protected Road {};

TEST_F(RoadTest, TheWaypointDriverDrivesLapsOfALoopWithoutLeavingTheGround)
{
    // Four waypoints make one lap, which is where the factor 4 in the count below comes from.
    Route({{0, 0, 150}, {90, 0, 230}, {120, 0, 80}, {60, 0, -40}});
    DRV_CarControllerV3& car = Car();
    auto& driver = car.object().AddComponent<DRV_AICarController>();
    float lowest = 0.0f;
    float widest = 0.0f;
    float backmost = 0.0f;
    for (int second = 0; second < 90; ++second) {
        Drive(1.0f);
        const Vec3 at = car.transform().position();
        // The extremes are sampled once a second over 90 seconds, not at every step.
        lowest = std::min(lowest, at.y);
        widest = std::max(widest, std::fabs(at.x));
        backmost = std::min(backmost, at.z);
    }
    EXPECT_GE(driver.lap, 2);
    // With two laps done and waypoint 1 current, for example, 4 * 2 + 1 = 9 waypoints have been
    // passed.
    EXPECT_EQ(driver.totalWaypointPassed, 4 * driver.lap + driver.currentWaypoint);
    EXPECT_GT(lowest, -0.5f) << "never fell off";
    // This limit and the next lie 2 m inside the edges of the mesh, at 150 m and -100 m.
    EXPECT_LT(widest, 148.0f) << "stayed on the asphalt";
    EXPECT_GT(backmost, -98.0f);
}

TEST_F(RoadTest, TheWaypointDriverSlowsToTheZoneSpeedInABrakeZone)
{
    Route({{0, 0, 690}});
    eng::Object& zone = world().CreateObject("Brake zone");
    zone.transform().SetPosition({0.0f, 1.0f, 325.0f});
    auto& box = zone.AddComponent<eng::BoxCollider>();
    // Centred on z = 325 and 150 m long, the zone reaches from z = 250 to z = 400.
    box.size = {40.0f, 4.0f, 150.0f};
    box.isTrigger = true;
    zone.AddComponent<DRV_AIBrakeZone>().targetSpeed = 40.0f;

    DRV_CarControllerV3& car = Car();
    auto& driver = car.object().AddComponent<DRV_AICarController>();
    float before = 0.0f;
    float late = 0.0f;
    float after = 0.0f;
    // The step count ends the loop if the car never arrives; z = 600 ends it well short of the
    // waypoint at 690.
    for (int step = 0; step < 3000 && car.transform().position().z < 600.0f; ++step) {
        Step();
        const float z = car.transform().position().z;
        if (z < 250.0f) before = std::max(before, car.speed);
        // The window opens 80 m into the zone, which leaves the car room to brake first.
        if (z > 330.0f && z < 400.0f) late = std::max(late, car.speed);
        if (z > 400.0f) after = std::max(after, car.speed);
        // Keeps 10 m clear of both ends, so the moment at which entry or exit is noticed does not
        // matter.
        if (z > 260.0f && z < 390.0f) {
            ASSERT_TRUE(driver.inBrakeZone) << z;
        }
    }
    EXPECT_GT(before, 70.0f);
    // This is the highest speed in the window, so the bound holds for all of it; the lower bound
    // that follows rules out a car that merely stops.
    EXPECT_LT(late, 48.0f);
    EXPECT_GT(late, 30.0f) << "it keeps going at about the zone's speed";
    EXPECT_GT(after, 55.0f) << "and speeds up again once out";
}

TEST(RoadLevelsTest, HardOpponentsOutAccelerateMediumOnesAndTheyEasyOnes)
{
    std::array<float, 3> covered{};
    for (const AiDifficulty level : {AiDifficulty::Easy, AiDifficulty::Meduim, AiDifficulty::Hard}) {
        // A new world for each level, with the same default seed and the same start, leaves the
        // difficulty as the only difference.
        Road road;
        road.Route({{0, 0, 690}});
        DRV_CarControllerV3& car = road.Car();
        road.Behaviour(car, level);
        car.object().AddComponent<DRV_AICarController>();
        road.Drive(12.0f);
        // The car starts at the origin and drives along +z, so its z is the distance covered. The
        // level's enum value is the array index, so the three levels must stay 0, 1 and 2.
        covered[static_cast<std::size_t>(level)] = car.transform().position().z;
    }
    EXPECT_GT(covered[1], covered[0] + 5.0f);
    EXPECT_GT(covered[2], covered[1] + 2.0f);
}

TEST_F(RoadTest, BlockedByAWallTheCarBacksWellAwayWithBothDriversAboard)
{
    // The race behaviour backs out of a jam only in a race that has started.
    world().CreateObject("Race").AddComponent<RaceManager>().raceStarted = true;
    eng::Object& wall = world().CreateObject("Wall");
    // The wall is 1 m thick, so its near face stands at z = 5.5.
    wall.transform().SetPosition({0.0f, 1.0f, 6.0f});
    wall.AddComponent<eng::BoxCollider>().size = {30.0f, 2.0f, 1.0f};
    Route({{0, 0, 690}});
    DRV_CarControllerV3& car = Car();
    Behaviour(car, AiDifficulty::Hard);
    car.object().AddComponent<DRV_AICarController>();

    float nearest = 0.0f;
    float furthest = 1000.0f;
    bool reversed = false;
    for (int step = 0; step < 400; ++step) {
        Step();
        const float z = car.transform().position().z;
        nearest = std::max(nearest, z);
        if (car.direction == -1) reversed = true;
        // Tracked only from the first reversing step on; otherwise the start position at z = 0
        // would count as backing away.
        if (reversed) furthest = std::min(furthest, z);
    }
    EXPECT_TRUE(reversed);
    EXPECT_LT(nearest, 4.0f) << "it never got through";
    EXPECT_LT(furthest, nearest - 5.0f) << "it backed well away";
}

} // namespace
