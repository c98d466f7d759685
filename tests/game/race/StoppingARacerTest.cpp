// Stopping a racer with a real car on the proving ground: whatever its gearbox was doing, the
// stopped car comes to rest and stays there.
#include "engine/math/Vector.h"
#include "engine/physics/BoxCollider.h"
#include "engine/resources/Resources.h"
#include "game/ai/DRV_AICarController.h"
#include "game/ai/DRV_AIWaypointsContainer.h"
#include "game/race/RaceManager.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_GroundMaterials.h"
#include "game/vehicle/DRV_Settings.h"
#include "game/vehicle/VehicleProvingGround.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class StoppingARacerTest : public ::testing::Test {
protected:
    StoppingARacerTest()
    {
        // Never started: only its stopping rule is used.
        eng::Object& holder = world().CreateObject("RaceManager");
        holder.SetActive(false);
        race = &holder.AddComponent<RaceManager>();
    }

    eng::World& world() { return ground->world(); }
    DRV_CarControllerV3& Spawn()
    {
        eng::Result<DRV_CarControllerV3*> car = ground->Spawn("Hatchback");
        EXPECT_TRUE(car.ok()) << (car.ok() ? "" : car.error().ToString());
        ground->Run(0.5f);
        return **car;
    }
    /// Runs `seconds` and returns how far the car moved meanwhile.
    float MovedOver(DRV_CarControllerV3& car, float seconds)
    {
        const eng::Vec3 before = car.transform().position();
        ground->Run(seconds);
        return eng::Distance(car.transform().position(), before);
    }

    eng::Resources resources{RACER_ASSETS_DIR};
    std::unique_ptr<VehicleProvingGround> ground = std::make_unique<VehicleProvingGround>(resources);
    RaceManager* race = nullptr;
};

TEST_F(StoppingARacerTest, AWaypointDriverBackingAwayFromAWallIsStoppedForGood)
{
    DRV_CarControllerV3& car = Spawn();
    // A wall across the way to the only waypoint: the driver runs into it and backs up.
    eng::Object& wall = world().CreateObject("Wall");
    wall.transform().SetPosition({0.0f, 1.0f, 15.0f});
    wall.AddComponent<eng::BoxCollider>().size = {200.0f, 2.0f, 1.0f};
    eng::Object& route = world().CreateObject("Route");
    eng::Object& point = world().CreateObject("Waypoint", &route);
    point.transform().SetPosition({0.0f, 0.0f, 200.0f});
    auto& waypoints = route.AddComponent<DRV_AIWaypointsContainer>();
    waypoints.waypoints.emplace_back(&point);
    auto& driver = car.object().AddComponent<DRV_AICarController>();
    driver.waypointsContainer = &waypoints;

    for (int step = 0; step < 50 * 20 && !(car.direction == -1 && car.speed > 5.0f); ++step) ground->Step();
    ASSERT_EQ(car.direction, -1) << "the driver never backed up";
    ASSERT_GT(car.speed, 5.0f);

    race->DisableRacerInput(car.object());
    ground->Run(3.0f);
    EXPECT_LT(car.speed, 1.0f) << "a stopped racer does not drive backwards under full brake";
    EXPECT_LT(MovedOver(car, 5.0f), 0.2f);
    EXPECT_EQ(car.direction, 1);
}

TEST_F(StoppingARacerTest, AShiftIntoReverseInFlightIsCancelled)
{
    DRV_CarControllerV3& car = Spawn();
    car.ChangeGear(-1);
    ASSERT_TRUE(car.changingGear);
    race->DisableRacerInput(car.object());
    EXPECT_FALSE(car.changingGear);
    EXPECT_LT(MovedOver(car, 3.0f), 0.2f);
    EXPECT_EQ(car.direction, 1) << "the shift that was under way never completes";
    EXPECT_FALSE(car.changingGear);
}

} // namespace
