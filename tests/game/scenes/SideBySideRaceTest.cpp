// Two worlds share nothing: two headless races run at once on two threads end exactly as they
// do one after the other.
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "engine/store/SettingsStore.h"
#include "game/race/Statistics.h"
#include "game/scenes/HeadlessRace.h"

#include <gtest/gtest.h>

#include <glm/vec3.hpp>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The static is built once, on the first call, and C++ makes that initialisation thread-safe. Both
// racing threads then read this one object through a const reference, so it is the one thing the
// races do share.
const eng::Resources& Assets()
{
    static const eng::Resources resources(RACER_ASSETS_DIR);
    return resources;
}

// What a race ended with: the outcome, the store it wrote, and where every car stood at the end.
struct Finish {
    std::string error;
    HeadlessRaceOutcome outcome;
    // Stays 0 when the race fails. After a race that ran, it is -1 if the store holds no
    // "Currency" value.
    int currency = 0;
    std::vector<glm::vec3> positions;
};

Finish Race(const std::string& track, std::uint64_t seed)
{
    HeadlessRaceSetup setup;
    setup.track = track;
    setup.laps = 1;
    setup.opponents = 2;
    setup.seed = seed;
    setup.timeLimit = 45.0;
    const std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    Finish finish;
    // The callback fills the local finish by reference. It clears the list first, so if it is
    // called more than once only the positions of the last call remain.
    const eng::Result<HeadlessRaceOutcome> outcome = RunHeadlessRace(Assets(), *store, setup, [&](eng::World& world) {
        finish.positions.clear();
        for (const Statistics* racer : world.FindObjectsOfType<Statistics>()) {
            finish.positions.push_back(racer->object().transform().position());
        }
    });
    // A failed race comes back with its error text and a default outcome, and ExpectSame then
    // reports that text.
    if (!outcome.ok()) {
        finish.error = outcome.error().ToString();
        return finish;
    }
    finish.outcome = *outcome;
    finish.currency = store->GetInt("Currency", -1);
    return finish;
}

void ExpectSame(const Finish& a, const Finish& b, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_TRUE(a.error.empty()) << a.error;
    EXPECT_TRUE(b.error.empty()) << b.error;
    EXPECT_EQ(a.outcome.simulatedSeconds, b.outcome.simulatedSeconds);
    EXPECT_EQ(a.currency, b.currency);
    ASSERT_EQ(a.outcome.results.size(), b.outcome.results.size());
    for (std::size_t k = 0; k < a.outcome.results.size(); ++k) {
        const RacerResult& x = a.outcome.results[k];
        const RacerResult& y = b.outcome.results[k];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.vehicle, y.vehicle);
        EXPECT_EQ(x.place, y.place);
        EXPECT_EQ(x.totalSeconds, y.totalSeconds) << x.name;   // bit for bit
    }
    ASSERT_EQ(a.positions.size(), b.positions.size());
    // Two empty lists would match, and the loop below would pass without comparing a single car.
    ASSERT_FALSE(a.positions.empty());
    for (std::size_t k = 0; k < a.positions.size(); ++k) EXPECT_EQ(a.positions[k], b.positions[k]) << "car " << k;
}

TEST(SideBySideRaceTest, TwoRacesOnTwoThreadsEndAsTheyDoOneAfterTheOther)
{
    const Finish first = Race("Ridgeback", 1);
    const Finish second = Race("Coastway", 2);

    // Each thread writes only its own Finish, and neither is read until both joins have returned.
    Finish firstBeside;
    Finish secondBeside;
    std::thread one([&] { firstBeside = Race("Ridgeback", 1); });
    std::thread two([&] { secondBeside = Race("Coastway", 2); });
    one.join();
    two.join();

    ExpectSame(first, firstBeside, "Ridgeback");
    ExpectSame(second, secondBeside, "Coastway");
}

} // namespace
