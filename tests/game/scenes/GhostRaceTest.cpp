// The ghost of the player's best lap is for watching: a race that makes one is the very same
// race, bit for bit, as one that does not.
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/resources/Resources.h"
#include "engine/store/SettingsStore.h"
#include "game/race/GhostVehicle.h"
#include "game/race/RaceManager.h"
#include "game/race/Statistics.h"
#include "game/scenes/HeadlessRace.h"
#include "tests/game/scenes/RaceStateHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

const eng::Resources& Assets()
{
    static const eng::Resources resources(RACER_ASSETS_DIR);
    return resources;
}

struct GhostRun {
    std::uint64_t hash = 0;
    HeadlessRaceOutcome outcome;
    bool ghostOnTrack = false;
    bool ghostSimulated = false;   // any part of it enabled in the physics
    bool ghostRaces = false;       // a racer record on it
};

GhostRun Race(bool ghost)
{
    HeadlessRaceSetup setup;
    setup.track = "Coastway";
    setup.laps = 3;   // the player's laps make a ghost, and a faster one replaces it
    setup.opponents = 3;
    setup.seed = 7;
    setup.ghostVehicle = ghost;
    GhostRun run;
    std::uint64_t worldState = 0;
    const std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    eng::Result<HeadlessRaceOutcome> outcome = RunHeadlessRace(Assets(), *store, setup, [&](eng::World& world) {
        worldState = racetest::WorldStateHash(world);
        const eng::Object* copy = RaceManager::instance ? RaceManager::instance->activeGhostCar.Get() : nullptr;
        run.ghostOnTrack = copy != nullptr;
        if (!copy) return;
        for (const auto* body : copy->GetComponentsInChildren<eng::Rigidbody>(true)) run.ghostSimulated |= body->isActiveAndEnabled();
        for (const auto* shape : copy->GetComponentsInChildren<eng::Collider>(true)) run.ghostSimulated |= shape->isActiveAndEnabled();
        run.ghostRaces = copy->GetComponentInChildren<Statistics>(true) != nullptr;
    });
    EXPECT_TRUE(outcome.ok()) << outcome.error().ToString();
    if (!outcome.ok()) return run;
    run.outcome = *outcome;
    run.hash = racetest::OutcomeHash(worldState, run.outcome);
    return run;
}

TEST(GhostRaceTest, ARaceWithTheGhostIsTheSameRaceAsOneWithout)
{
    const GhostRun without = Race(false);
    const GhostRun with = Race(true);

    // The player drove whole laps, so the race with the ghost made one.
    EXPECT_FALSE(without.ghostOnTrack);
    ASSERT_TRUE(with.ghostOnTrack);
    EXPECT_FALSE(with.ghostSimulated);
    EXPECT_FALSE(with.ghostRaces);

    ASSERT_EQ(with.outcome.results.size(), without.outcome.results.size());
    for (std::size_t i = 0; i < with.outcome.results.size(); ++i) {
        const RacerResult& a = with.outcome.results[i];
        const RacerResult& b = without.outcome.results[i];
        EXPECT_EQ(a.place, b.place);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.totalSeconds, b.totalSeconds) << a.name;
        EXPECT_EQ(a.bestLapSeconds, b.bestLapSeconds) << a.name;
        EXPECT_EQ(a.respawns, b.respawns) << a.name;
        if (a.player) {
            EXPECT_GT(a.bestLapSeconds, 0.0);
        }
    }
    EXPECT_EQ(with.outcome.simulatedSeconds, without.outcome.simulatedSeconds);
    EXPECT_EQ(with.hash, without.hash);
}

} // namespace
