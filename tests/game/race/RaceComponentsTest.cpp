/*
 * Writes a small race scene and a vehicle template as JSON into a temporary directory, loads the
 * scene through the engine's scene files and checks the race that comes up. The component types
 * are registered before the load, because the JSON names them by string. After two steps of the
 * world the checks go through the RaceManager and RankManager singletons and the object tagged
 * Player.
 */
#include "game/race/RaceComponents.h"

#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "game/race/Checkpoint.h"
#include "game/race/RaceManager.h"
#include "game/race/RankManager.h"
#include "game/race/Statistics.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A race scene written as a scene file: every race component by its registered name, with the
// fields a track author sets.
TEST(RaceComponentsTest, SceneFilesBuildARaceFromRegisteredComponents)
{
    // The process id keeps test processes that run at the same time out of each other's files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("racer-race-scene-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "templates");
    std::filesystem::create_directories(dir / "scenes");
    // The stream is a temporary that ends with this statement, so the text is flushed and the file
    // closed before the scene is loaded.
    std::ofstream(dir / "templates/Hatch.json") << R"({"object": {"name": "Hatch", "tag": "Player", "components": [
        {"type": "Statistics", "racerDetails": {"vehicleName": "Hatch GT"}, "infiniteLaps": false},
        {"type": "ProgressTracker", "lookAheadForTargetOffset": 15},
        {"type": "GhostVehicle", "record": true},
        {"type": "WaypointArrow", "rotateSpeed": 3, "show": false}],
      "children": [{"name": "Body"}]}})";
    // The three children of Route and the single Gate are the counts expected below in the
    // player's path and checkpoints.
    std::ofstream(dir / "scenes/Track.json") << R"({"objects": [
        {"name": "Standings", "components": [{"type": "RankManager"}]},
        {"name": "Route", "components": [{"type": "WaypointCircuit"}, {"type": "PathCreator"}], "children": [
            {"name": "A", "position": [0, 0, 0]}, {"name": "B", "position": [0, 0, 50]}, {"name": "C", "position": [30, 0, 25]}]},
        {"name": "Grid", "components": [{"type": "SpawnpointContainer"}], "children": [{"name": "Slot", "position": [0, 0, -5]}]},
        {"name": "Checkpoints", "components": [{"type": "CheckpointContainer"}], "children": [
            {"name": "Gate", "components": [{"type": "Checkpoint", "checkpointType": "TimeCheckpoint", "timeToAdd": 7}]}]},
        {"name": "Race", "components": [{"type": "RaceManager", "_raceType": "Checkpoints", "totalLaps": 5,
            "totalRacers": 1, "_playerSpawnPosition": "Selected", "playerStartRank": 1, "initialCheckpointTime": 12,
            "pathContainer": "/Route", "spawnpointContainer": "/Grid", "checkpointContainer": "/Checkpoints",
            "playerCar": "@templates/Hatch", "playerName": "Kim", "showStartingGrid": true,
            "raceRewards": [{"currency": 250, "vehicleUnlock": "Coupe", "trackUnlock": ""}]}]}]})";

    RegisterRaceComponents();
    eng::World world;
    const eng::Resources resources(dir);
    auto& files = world.AddSubsystem<eng::SceneFiles>(world, resources);
    const eng::Status loaded = files.LoadScene("scenes/Track");
    ASSERT_TRUE(loaded) << loaded.error().ToString();
    world.Step(2);

    const RaceManager& race = *RaceManager::instance;
    EXPECT_EQ(race._raceType, RaceType::Checkpoints);
    // The scene sets no timerType, so this value does not come from the file.
    EXPECT_EQ(race.timerType, TimerType::CountDown);
    ASSERT_EQ(race.raceRewards.size(), 1u);
    EXPECT_EQ(race.raceRewards[0].vehicleUnlock, "Coupe");
    const eng::Object* car = world.FindWithTag("Player");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->name(), "Hatch");
    const Statistics& record = *car->GetComponent<Statistics>();
    // The driver's name comes from RaceManager's playerName and the vehicle's name from the
    // template, so the record has to combine both sources.
    EXPECT_EQ(record.racerDetails.racerName, "Kim");
    EXPECT_EQ(record.racerDetails.vehicleName, "Hatch GT");
    EXPECT_EQ(record.path.size(), 3u);
    EXPECT_EQ(record.checkpoints.size(), 1u);
    // The 12 s of initialCheckpointTime read as 00:12:00, with the seconds in the middle field.
    EXPECT_EQ(record.currentLapTime(), "00:12:00") << "a Checkpoints lap timer starts from the initial time";
    EXPECT_EQ(RankManager::instance->totalRacers, 1);
    std::filesystem::remove_all(dir);
}

} // namespace
