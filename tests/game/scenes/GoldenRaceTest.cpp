// The golden races: a short headless race per track and seed, its whole end state (every racer's
// pose, velocities, progress, laps, times and place, the race's clock and state, the standings
// and rewards) folded into one hash and compared with the one checked in beside this file.
//
// A change that moves any car by a bit changes the hash. When a change means to alter the races,
// update GoldenRaces.txt from the lines this test prints and give the reason in the commit.
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "engine/store/SettingsStore.h"
#include "game/race/RaceManager.h"
#include "game/scenes/HeadlessRace.h"
#include "game/scenes/TrackBuilder.h"
#include "tests/game/scenes/RaceStateHash.h"
#include "tests/support/ScratchDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace {

using racetest::OutcomeHash;
using racetest::WorldStateHash;

const eng::Resources& Assets()
{
    static const eng::Resources resources(RACER_ASSETS_DIR);
    return resources;
}

constexpr std::uint64_t kSeeds[] = {1, 2};
constexpr const char* kGoldenFile = RACER_SOURCE_DIR "/tests/game/scenes/GoldenRaces.txt";

// Two laps against three drivers, cut short: the end state has cars mid-lap, some laps timed,
// and standings that have changed since the start.
HeadlessRaceSetup GoldenSetup(const std::string& track, std::uint64_t seed)
{
    HeadlessRaceSetup setup;
    setup.track = track;
    setup.type = RaceType::Circuit;
    setup.laps = 2;
    setup.opponents = 3;
    setup.difficulty = AiDifficulty::Meduim;
    setup.seed = seed;
    setup.timeLimit = 100.0;
    return setup;
}

std::string GoldenKey(const std::string& track, std::uint64_t seed) { return fmt::format("{} {}", track, seed); }

std::map<std::string, std::string> ReadGolden()
{
    std::map<std::string, std::string> golden;
    std::ifstream in(kGoldenFile);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string track, seed, hash;
        if (fields >> track >> seed >> hash) golden[track + " " + seed] = hash;
    }
    return golden;
}

TEST(GoldenRaceTest, EveryTrackAndSeedEndsInTheCheckedInState)
{
    const std::map<std::string, std::string> golden = ReadGolden();
    EXPECT_FALSE(golden.empty()) << "no golden races in " << kGoldenFile;
    std::string actual;
    bool same = true;
    for (const std::string& track : TrackNames(Assets())) {
        for (const std::uint64_t seed : kSeeds) {
            const std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
            std::uint64_t worldState = 0;
            // The observer runs after every step; the last call sees the race's end state.
            const eng::Result<HeadlessRaceOutcome> outcome = RunHeadlessRace(
                Assets(), *store, GoldenSetup(track, seed), [&](eng::World& world) { worldState = WorldStateHash(world); });
            ASSERT_TRUE(outcome.ok()) << outcome.error().ToString();
            const std::string key = GoldenKey(track, seed);
            const std::string hash = fmt::format("{:016x}", OutcomeHash(worldState, *outcome));
            actual += key + " " + hash + "\n";
            const auto expected = golden.find(key);
            EXPECT_NE(expected, golden.end()) << key << " has no golden hash";
            if (expected == golden.end() || expected->second != hash) same = false;
        }
    }
    EXPECT_TRUE(same) << "the races ended differently; if that is meant, these are the new lines of "
                      << kGoldenFile << ":\n" << actual;
}

// The races built from baked data: the first run bakes every track's navigation mesh and
// collision trees, the second reads them back, the third reads them as the build's own bakes
// beside an empty cache; all must end in the checked-in states, and the third bakes nothing.
TEST(GoldenRaceTest, RacesFromBakedTracksEndInTheCheckedInState)
{
    const std::map<std::string, std::string> golden = ReadGolden();
    eng::test::ScratchDir scratch;
    const std::filesystem::path bakes = scratch / "bakes";
    const std::filesystem::path emptyCache = scratch / "empty cache";
    std::filesystem::create_directories(bakes);
    std::filesystem::create_directories(emptyCache);
    for (const char* run : {"baking", "baked", "built"}) {
        const bool fromBuild = std::string_view(run) == "built";
        for (const std::string& track : TrackNames(Assets())) {
            const std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
            HeadlessRaceSetup setup = GoldenSetup(track, kSeeds[0]);
            setup.bakeDirectory = fromBuild ? emptyCache : bakes;
            if (fromBuild) setup.builtBakes = bakes;
            std::uint64_t worldState = 0;
            const eng::Result<HeadlessRaceOutcome> outcome =
                RunHeadlessRace(Assets(), *store, setup, [&](eng::World& world) { worldState = WorldStateHash(world); });
            ASSERT_TRUE(outcome.ok()) << outcome.error().ToString();
            const std::string key = GoldenKey(track, kSeeds[0]);
            EXPECT_EQ(fmt::format("{:016x}", OutcomeHash(worldState, *outcome)), golden.at(key)) << key << ", " << run;
        }
        std::vector<std::string> kinds;
        for (const auto& entry : std::filesystem::directory_iterator(bakes)) {
            kinds.push_back(entry.path().filename().string().substr(0, entry.path().filename().string().find('-')));
        }
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "navmesh"), static_cast<std::ptrdiff_t>(TrackNames(Assets()).size()));
        EXPECT_GT(std::count(kinds.begin(), kinds.end(), "collision"), 0);
    }
    std::vector<std::string> bakedAfresh;
    for (const auto& entry : std::filesystem::directory_iterator(emptyCache)) bakedAfresh.push_back(entry.path().filename().string());
    EXPECT_TRUE(bakedAfresh.empty()) << "the build's bakes left " << bakedAfresh.size() << " to bake, the first "
                                     << (bakedAfresh.empty() ? "" : bakedAfresh.front());
}

} // namespace
