// One whole race on a shipped track, run headless: the race manager spawns racers made from the
// vehicle templates, the computer drives every car (the player's too), and the race runs from the
// countdown to the last finisher.
#include "engine/platform/SimulationServices.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreService.h"
#include "game/ai/DRV_AICarController.h"
#include "game/common/GameStore.h"
#include "game/common/SceneNames.h"
#include "game/common/StoredKeys.h"
#include "game/race/OpponentControl.h"
#include "game/race/ProgressTracker.h"
#include "game/race/RaceManager.h"
#include "game/race/Statistics.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/RacerTemplates.h"
#include "game/scenes/TrackBuilder.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_GroundMaterials.h"
#include "game/vehicle/DRV_Settings.h"
#include "game/vehicle/PlayerControl.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// At 1/60 s a frame this allows about 24000 steps, so a car that never finishes ends the loop and
// fails with a summary instead of running on for ever.
constexpr float kTimeLimit = 400.0f;   // simulated seconds
// Eight metres in 1/60 s would be 480 m/s, which is far beyond driving speed, so ordinary motion
// is not counted as a respawn.
constexpr float kJump = 8.0f;          // metres in one frame: only a respawn moves a car that far

// Built on the first call and kept until the program ends. The world below is given its address,
// so it has to outlive that world.
const eng::Resources& Assets()
{
    static const eng::Resources resources(RACER_ASSETS_DIR);
    return resources;
}

// What the test remembers about one car. Name and tag are copies, so the summary can still say
// which car it was after the handle has become null.
struct RacerLog {
    eng::Handle<eng::Object> car;
    std::string name;
    std::string tag;
    int respawns = 0;
    // Position at the end of the previous frame. It starts as the grid position, so the first
    // frame of the race does not count as a jump.
    eng::Vec3 last{};
};

class WholeRaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before the test body, so the component types are registered by the time a world
        // loads a scene that uses them.
        RegisterGameComponents();
    }

    // Settings live in memory and are new for each test, because gtest builds a new fixture object
    // every time. The world is a local of the test body, so it is destroyed before the store it
    // refers to.
    std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
};

TEST_F(WholeRaceTest, OneLapCircuitOnCoastwayRunsFromTheGridToTheLastFinisher)
{
    // The settings have to be in place before the scene loads and takes its first step. The
    // assertions after that step check that they arrived: 3 opponents and the player make 4
    // racers.
    store->SetString(keys::RaceType, "Circuit");
    store->SetInt(keys::Laps, 1);
    store->SetInt(keys::Opponents, 3);
    store->SetString(keys::AiDifficulty, "Hard");
    store->SetInt(keys::SelectedVehicle, 0);

    eng::World world(1);
    world.AddSubsystem<eng::ResourceCache>(&Assets());
    world.AddSubsystem<eng::StoreService>(*store);
    eng::AddSimulationServices(world);
    world.AddSubsystem<eng::SceneFiles>(world, Assets());
    // Registered so that the end of the test has another scene to go to when it leaves the track.
    world.AddScene("Empty", nullptr);
    AddTrackScenes(world, Assets());
    const eng::Status loaded = world.LoadSceneNow("Coastway");
    ASSERT_TRUE(loaded.ok()) << loaded.error().ToString();

    world.Step(1, kFrame);   // the race manager spawns the grid on its first frame
    // Read only after the load and the first step. The pointer is last used before the switch to
    // the Empty scene, which must stay so because the manager belongs to the track.
    RaceManager* race = RaceManager::instance;
    ASSERT_NE(race, nullptr);
    ASSERT_EQ(race->_raceType, RaceType::Circuit);
    ASSERT_EQ(race->totalLaps, 1);
    ASSERT_EQ(race->totalRacers, 4);
    // Has to follow the first step, since the player's car does not exist until the grid has
    // spawned. The loop below then expects the computer's components on every car, the player's
    // included.
    ASSERT_TRUE(HandPlayerToComputer(world));

    std::vector<RacerLog> racers;
    // Each car is found through its Statistics component. The count of 4 is asserted right after,
    // so a missing or extra record stops the test before the race is run.
    for (Statistics* record : world.FindObjectsOfType<Statistics>()) {
        eng::Object& car = record->object();
        racers.push_back({&car, car.name(), car.tag(), 0, car.transform().position()});
    }
    ASSERT_EQ(racers.size(), 4u);
    int players = 0;
    for (const RacerLog& r : racers) {
        // The handle is dereferenced without a check because no step has run since it was stored.
        // Once the race is being stepped, each use tests for null first.
        eng::Object& car = *r.car.Get();
        const Statistics& record = *car.GetComponent<Statistics>();
        EXPECT_FALSE(record.racerDetails.vehicleName.empty()) << r.name;
        EXPECT_NE(car.GetComponent<ProgressTracker>(), nullptr) << r.name;
        EXPECT_NE(car.GetComponent<OpponentControl>(), nullptr) << r.name;
        EXPECT_NE(car.GetComponent<DRV_AICarController>(), nullptr) << r.name;
        ASSERT_NE(car.GetComponent<DRV_CarControllerV3>(), nullptr) << r.name;
        EXPECT_TRUE(car.GetComponent<DRV_CarControllerV3>()->externalController) << r.name;
        if (r.tag == tags::Player) {
            ++players;
            EXPECT_NE(car.GetComponent<PlayerControl>(), nullptr);
            EXPECT_EQ(record.racerDetails.vehicleName, "Hatchback") << "the stored vehicle is the first on the list";
        } else {
            EXPECT_EQ(r.tag, tags::Opponent) << r.name;
        }
    }
    EXPECT_EQ(players, 1);

    // True when every car has finished or been knocked out. A car that has vanished also ends the
    // race at once, because the result is already a failure and waiting for the time limit would
    // add nothing.
    const auto over = [&] {
        for (const RacerLog& r : racers) {
            const eng::Object* car = r.car.Get();
            if (!car) return true;
            const Statistics& record = *car->GetComponent<Statistics>();
            if (!record.finishedRace && !record.knockedOut) return false;
        }
        return true;
    };

    bool started = false;
    // Starts at one frame, not zero, because the step that spawned the grid has already been
    // simulated.
    float simulated = kFrame;
    const auto wallStart = std::chrono::steady_clock::now();
    while (simulated < kTimeLimit && !over()) {
        world.Step(1, kFrame);
        simulated += kFrame;
        // Latched, so one frame with the flag set is enough even if it is cleared again before the
        // race ends.
        started = started || race->raceStarted;
        for (RacerLog& r : racers) {
            const eng::Object* car = r.car.Get();
            if (!car) continue;
            const eng::Vec3 at = car->transform().position();
            if (eng::Distance(at, r.last) > kJump) ++r.respawns;
            r.last = at;
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    RecordProperty("simulatedSeconds", fmt::format("{:.1f}", simulated));
    RecordProperty("wallSeconds", fmt::format("{:.2f}", wall));

    // Built once before the expectations, so that any failure prints the state of the whole field
    // and not only the car that failed.
    std::string summary = fmt::format("after {:.1f} s simulated ({:.1f} s wall):\n", simulated, wall);
    for (const RacerLog& r : racers) {
        const eng::Object* car = r.car.Get();
        if (!car) {
            summary += fmt::format("  {} [{}]: gone\n", r.name, r.tag);
            continue;
        }
        const Statistics& record = *car->GetComponent<Statistics>();
        summary += fmt::format("  {} [{}] {}: rank {}, lap {}, finished {}, out {}, time \"{}\", respawns {}, at ({:.0f}, {:.0f}, {:.0f})\n",
                               r.name, r.tag, record.racerDetails.vehicleName, record.rank, record.lap, record.finishedRace,
                               record.knockedOut, record.totalRaceTime(), r.respawns, r.last.x, r.last.y, r.last.z);
    }
    RecordProperty("summary", summary);

    EXPECT_TRUE(started) << summary;
    EXPECT_TRUE(race->raceCompleted) << "the player finished: " << summary;
    // A set drops duplicates: if two cars both held place 2, only three entries would remain and
    // the comparison with 1 to 4 would fail.
    std::set<int> places;
    for (const RacerLog& r : racers) {
        const eng::Object* car = r.car.Get();
        // Fatal on purpose: the loop over the finishing times below dereferences the same handles
        // without checking them.
        ASSERT_NE(car, nullptr) << summary;
        const Statistics& record = *car->GetComponent<Statistics>();
        EXPECT_TRUE(record.finishedRace) << r.name << " completed the lap; " << summary;
        EXPECT_FALSE(record.knockedOut) << r.name << "; " << summary;
        EXPECT_FALSE(record.totalRaceTime().empty()) << r.name << "; " << summary;
        places.insert(record.rank);
    }
    EXPECT_EQ(places, (std::set<int>{1, 2, 3, 4})) << summary;
    // A better place never took longer ("MM:SS:cc" texts compare as times).
    std::map<int, std::string> timeByPlace;
    for (const RacerLog& r : racers) {
        const Statistics& record = *r.car.Get()->GetComponent<Statistics>();
        timeByPlace[record.rank] = record.totalRaceTime();
    }
    for (auto it = timeByPlace.begin(); it != timeByPlace.end() && std::next(it) != timeByPlace.end(); ++it) {
        // Text order equals time order only because the fields have a fixed width: "01:05:20"
        // sorts before "01:12:03". Equal times pass, and four places give three comparisons.
        EXPECT_LE(it->second, std::next(it)->second) << "place " << it->first << "; " << summary;
    }
    // Leaves the track while the world and its store still exist, so unloading a finished race is
    // part of the test.
    EXPECT_TRUE(world.LoadSceneNow("Empty").ok());
}

} // namespace
