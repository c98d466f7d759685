/*
 * Writes a small scene to a temporary directory, loads it through the scene loader and checks that
 * field values and object references reach the components. The component types have to be
 * registered before loading, because the JSON names them by string. What the file sets is checked
 * straight after loading; what the waypoint driver finds or creates for itself is checked after
 * two steps.
 */
#include "game/ai/AiComponents.h"

#include "engine/core/World.h"
#include "engine/platform/EngineComponents.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "game/ai/Brakezone.h"
#include "game/ai/DRV_AIBrakeZone.h"
#include "game/ai/DRV_AICarController.h"
#include "game/race/OpponentControl.h"
#include "game/scenes/GameComponents.h"
#include "game/vehicle/VehicleComponents.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// An opponent and a track's driver data written as a scene file, by the registered names and
// the fields a template or track author sets.
TEST(AiComponentsTest, SceneFilesSetTheDriversRoutesAndBrakeZonesByName)
{
    // The process id keeps test processes that run at the same time out of each other's directory.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("racer-ai-scene-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the loader opens the file.
    std::ofstream(dir / "scenes/Track.json") << R"({"objects": [
        {"name": "AI Route", "components": [{"type": "DRV_AIWaypointsContainer", "waypoints": ["/AI Route/A", "/AI Route/B"]}],
         "children": [{"name": "A", "position": [0, 0, 60]}, {"name": "B", "position": [40, 0, 90]}]},
        {"name": "Zones", "components": [{"type": "DRV_AIBrakeZonesContainer", "brakeZones": ["/Zones/Hairpin"]}],
         "children": [{"name": "Hairpin", "components": [{"type": "DRV_AIBrakeZone", "targetSpeed": 35},
                                                          {"type": "Brakezone", "targetSpeed": 45}]}]},
        {"name": "Opponent", "components": [
            {"type": "DRV_CarControllerV3"},
            {"type": "OpponentControl", "difficulty": "Hard", "respawnTime": 7, "sensorHeight": 0.6},
            {"type": "DRV_AICarController", "_AIType": "ChaseTarget", "targetTag": "Rival", "obstacleLayers": -2,
             "nextWaypointPassRadius": 25, "limitSpeed": true, "maximumSpeed": 150, "detectorRadius": 80}]}]})";

    RegisterGameComponents();
    eng::World world;
    const eng::Resources resources(dir);
    auto& files = world.AddSubsystem<eng::SceneFiles>(world, resources);
    const eng::Status loaded = files.LoadScene("scenes/Track");
    ASSERT_TRUE(loaded) << loaded.error().ToString();

    const eng::Object* opponent = world.Find("Opponent");
    ASSERT_NE(opponent, nullptr);
    const auto& driver = *opponent->GetComponent<DRV_AICarController>();
    EXPECT_EQ(driver._AIType, AIType::ChaseTarget);
    EXPECT_EQ(driver.targetTag, "Rival");
    // The file's -2 has every bit set but the lowest, which reads as 0xFFFFFFFE in an unsigned
    // 32-bit mask.
    EXPECT_EQ(driver.obstacleLayers, 0xFFFFFFFEu);
    EXPECT_EQ(driver.nextWaypointPassRadius, 25);
    EXPECT_TRUE(driver.limitSpeed);
    EXPECT_EQ(driver.maximumSpeed, 150.0f);
    EXPECT_EQ(driver.detectorRadius, 80.0f);
    // The file names no car controller for the driver; it is linked to the one on its own object,
    // before any step.
    EXPECT_EQ(driver.carController.Get(), opponent->GetComponent<DRV_CarControllerV3>());
    const auto& behaviour = *opponent->GetComponent<OpponentControl>();
    EXPECT_EQ(behaviour.difficulty, AiDifficulty::Hard);
    EXPECT_EQ(behaviour.respawnTime, 7.0f);
    EXPECT_EQ(behaviour.sensorHeight, 0.6f);

    const auto& route = *world.Find("AI Route")->GetComponent<DRV_AIWaypointsContainer>();
    // The size must be certain before element 1 is read below.
    ASSERT_EQ(route.waypoints.size(), 2u);
    EXPECT_EQ(route.waypoints[1].Get(), world.Find("AI Route/B"));
    const eng::Object* hairpin = world.Find("Zones/Hairpin");
    ASSERT_NE(hairpin, nullptr);
    // Both zone components sit on one object and share a field name, so the different speeds, 35
    // and 45, would expose a mix-up.
    EXPECT_EQ(hairpin->GetComponent<DRV_AIBrakeZone>()->targetSpeed, 35.0f);
    EXPECT_EQ(hairpin->GetComponent<Brakezone>()->targetSpeed, 45.0f);

    // Nothing in the file assigns the route, the detector or the navigator to the driver, so it
    // must have set them up itself by now.
    world.Step(2);
    EXPECT_EQ(driver.waypointsContainer.Get(), &route) << "without one assigned, the scene's first route";
    ASSERT_NE(driver.detector.Get(), nullptr);
    EXPECT_EQ(driver.detector->name(), "Detector");
    EXPECT_NE(driver.navigator.Get(), nullptr);
    std::filesystem::remove_all(dir);
}

} // namespace
