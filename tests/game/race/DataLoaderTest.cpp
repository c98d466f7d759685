/*
 * Checks how race preferences kept in the settings store reach the race manager of a track scene.
 * Each test fills an in-memory store, builds a scene with a loader and a race manager, and reads
 * the manager's fields and the captured log straight afterwards, without stepping the world. The
 * store must therefore be filled before the scene is built. Most of the cases are table rows that
 * give the stored keys, the expected set-up and the exact log.
 */
#include "game/race/DataLoader.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreService.h"
#include "game/common/PlayerData.h"
#include "game/race/RaceManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The race set-up a track scene comes with, all different from what the cases store.
struct SceneSetup {
    // These defaults serve twice: as the values given to the race manager and as the starting
    // point of each expected result. A key that is ignored must leave its field at the value here.
    std::string playerName = "Scene";
    int totalLaps = 5;
    int totalRacers = 3;
    AiDifficulty aiDifficulty = AiDifficulty::Hard;
    RaceType raceType = RaceType::Elimination;
};

class DataLoaderFixture {
protected:
    // Runs after all members are built, so the store is already there to be handed to the service.
    DataLoaderFixture() { world.AddSubsystem<eng::StoreService>(*store); }

    // A loader first and then the race manager, as a track scene has them.
    RaceManager& BuildRaceScene(bool loadRacePreferences, const SceneSetup& scene = {})
    {
        world.CreateObject("DataLoader").AddComponent<DataLoader>();
        // Filled in before it is added to the world, because preferences are applied by the time
        // AddComponent returns. Values set on the component afterwards would overwrite the loaded
        // ones.
        RaceManager configured;
        configured.playerName = scene.playerName;
        configured.totalLaps = scene.totalLaps;
        configured.totalRacers = scene.totalRacers;
        configured.aiDifficulty = scene.aiDifficulty;
        configured._raceType = scene.raceType;
        configured.loadRacePreferences = loadRacePreferences;
        return world.CreateObject("RaceManager").AddComponent<RaceManager>(configured);
    }

    // Returns the text of all captured lines in order, whatever their level, so a test can compare
    // the whole log at once.
    std::vector<std::string> Logged() const
    {
        std::vector<std::string> texts;
        for (const auto& line : log.Lines()) texts.push_back(line.text);
        return texts;
    }

    // Declared before the world so that it is destroyed after it; the world's store service is set
    // up with a reference to this store.
    std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    eng::World world;
    eng::log::Capture log;
};

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct KeyCase {
    const char* name;
    std::function<void(eng::SettingsStore&)> stored;
    SceneSetup expected;
    std::vector<std::string> expectedLog;
};
// GoogleTest finds this by its name and prints the case as its label; otherwise it would dump the
// raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class DataLoaderKeyTest : public DataLoaderFixture, public ::testing::TestWithParam<KeyCase> {};

TEST_P(DataLoaderKeyTest, AppliesPresentValidKeysAndLeavesTheRest)
{
    // Has to come before the scene is built, since loading happens during the build.
    GetParam().stored(*store);
    const RaceManager& race = BuildRaceScene(true);

    const SceneSetup& expected = GetParam().expected;
    EXPECT_EQ(race.playerName, expected.playerName);
    EXPECT_EQ(race.totalLaps, expected.totalLaps);
    EXPECT_EQ(race.totalRacers, expected.totalRacers);
    EXPECT_EQ(race.aiDifficulty, expected.aiDifficulty);
    EXPECT_EQ(race._raceType, expected.raceType);
    // The whole log is compared, so an extra line fails as well. Rows with an empty list show that
    // a key was passed over silently.
    EXPECT_EQ(Logged(), GetParam().expectedLog);
}

// Starts from the scene's defaults and applies one change, so a row spells out just the field its
// key should alter. Setting totalLaps to 7, for example, still expects the name "Scene" and 3
// racers.
SceneSetup With(std::function<void(SceneSetup&)> change)
{
    SceneSetup s;
    change(s);
    return s;
}

// Opponents do not include the player, so 5 stored opponents give 6 racers and 0 give 1. Values of
// the wrong type or spelling are left alone: laps stored as the text "7" are not converted, and
// "medium" or "circuit" in lower case match nothing. An empty race type is the one rejected value
// that is logged. The store holds "Medium", while the log shows the enum's own spelling, "Meduim".
INSTANTIATE_TEST_SUITE_P(Keys, DataLoaderKeyTest, ::testing::Values(
    KeyCase{"NothingStored", [](eng::SettingsStore&) {}, SceneSetup{}, {}},
    KeyCase{"PlayerName", [](eng::SettingsStore& s) { s.SetString("PlayerName", "Ana"); },
            With([](SceneSetup& e) { e.playerName = "Ana"; }), {"Loading Player Name : Ana"}},
    KeyCase{"EmptyPlayerName", [](eng::SettingsStore& s) { s.SetString("PlayerName", ""); }, SceneSetup{}, {}},
    KeyCase{"Laps", [](eng::SettingsStore& s) { s.SetInt("Laps", 7); },
            With([](SceneSetup& e) { e.totalLaps = 7; }), {"Loading Laps : 7"}},
    KeyCase{"LapsStoredAsText", [](eng::SettingsStore& s) { s.SetString("Laps", "7"); }, SceneSetup{}, {}},
    KeyCase{"OpponentsPlusThePlayer", [](eng::SettingsStore& s) { s.SetInt("Opponents", 5); },
            With([](SceneSetup& e) { e.totalRacers = 6; }), {"Loading Racers : 6"}},
    KeyCase{"NoOpponents", [](eng::SettingsStore& s) { s.SetInt("Opponents", 0); },
            With([](SceneSetup& e) { e.totalRacers = 1; }), {"Loading Racers : 1"}},
    KeyCase{"Easy", [](eng::SettingsStore& s) { s.SetString("AiDifficulty", "Easy"); },
            With([](SceneSetup& e) { e.aiDifficulty = AiDifficulty::Easy; }), {"Loading AI Difficulty : Easy"}},
    KeyCase{"Medium", [](eng::SettingsStore& s) { s.SetString("AiDifficulty", "Medium"); },
            With([](SceneSetup& e) { e.aiDifficulty = AiDifficulty::Meduim; }), {"Loading AI Difficulty : Meduim"}},
    KeyCase{"LowerCaseDifficulty", [](eng::SettingsStore& s) { s.SetString("AiDifficulty", "medium"); }, SceneSetup{}, {}},
    KeyCase{"Circuit", [](eng::SettingsStore& s) { s.SetString("RaceType", "Circuit"); },
            With([](SceneSetup& e) { e.raceType = RaceType::Circuit; }), {"Loading Race Type : Circuit"}},
    KeyCase{"LapKnockout", [](eng::SettingsStore& s) { s.SetString("RaceType", "LapKnockout"); },
            With([](SceneSetup& e) { e.raceType = RaceType::LapKnockout; }), {"Loading Race Type : LapKnockout"}},
    KeyCase{"Checkpoints", [](eng::SettingsStore& s) { s.SetString("RaceType", "Checkpoints"); },
            With([](SceneSetup& e) { e.raceType = RaceType::Checkpoints; }), {"Loading Race Type : Checkpoints"}},
    KeyCase{"EmptyRaceType", [](eng::SettingsStore& s) { s.SetString("RaceType", ""); }, SceneSetup{},
            {"Race type was not loaded"}},
    KeyCase{"UnknownRaceType", [](eng::SettingsStore& s) { s.SetString("RaceType", "circuit"); }, SceneSetup{}, {}},
    KeyCase{"EverythingInOrder",
            [](eng::SettingsStore& s) {
                // The keys are stored in the reverse of the order expected in the log, which shows
                // that the loader's own order decides and not the order of storing.
                s.SetString("RaceType", "Circuit");
                s.SetString("AiDifficulty", "Easy");
                // Two opponents and the player make 3, the number the scene starts with, so in
                // this row it is the log line that shows the key was applied.
                s.SetInt("Opponents", 2);
                s.SetInt("Laps", 4);
                s.SetString("PlayerName", "Ana");
                // This key must neither add a log line nor change a checked field.
                s.SetString("PlayerVehicle", "Ignored");
            },
            SceneSetup{"Ana", 4, 3, AiDifficulty::Easy, RaceType::Circuit},
            {"Loading Player Name : Ana", "Loading Laps : 4", "Loading Racers : 3", "Loading AI Difficulty : Easy",
             "Loading Race Type : Circuit"}}),
    [](const ::testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

class DataLoaderTest : public DataLoaderFixture, public ::testing::Test {};

TEST_F(DataLoaderTest, RaceManagerWithoutLoadRacePreferencesIgnoresTheStore)
{
    store->SetString("PlayerName", "Ana");
    store->SetInt("Laps", 9);
    // With the flag off, the scene's own values must survive although valid keys are stored.
    const RaceManager& race = BuildRaceScene(false);
    EXPECT_EQ(race.playerName, "Scene");
    EXPECT_EQ(race.totalLaps, 5);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(DataLoaderTest, DefaultsStayWhenTheStoreIsEmpty)
{
    // Built by hand, because BuildRaceScene would replace the race manager's own defaults with
    // those of SceneSetup.
    world.CreateObject("DataLoader").AddComponent<DataLoader>();
    RaceManager configured;
    configured.loadRacePreferences = true;
    const RaceManager& race = world.CreateObject("RaceManager").AddComponent<RaceManager>(configured);
    EXPECT_EQ(race.playerName, "You");
    EXPECT_EQ(race.totalLaps, 3);
    EXPECT_EQ(race.totalRacers, 4);
    EXPECT_EQ(race.aiDifficulty, AiDifficulty::Easy);
    EXPECT_EQ(race._raceType, RaceType::Circuit);
}

TEST_F(DataLoaderTest, WithoutARaceManagerReportsAndChangesNothing)
{
    store->SetInt("Laps", 9);
    DataLoader& loader = world.CreateObject("DataLoader").AddComponent<DataLoader>();
    // The instance pointer is static, so one left over from an earlier test would make this case
    // meaningless.
    ASSERT_EQ(RaceManager::instance, nullptr);
    // Called directly, as there is no race manager in this scene to start the loading.
    loader.LoadRacePreferences();
    EXPECT_TRUE(log.Contains(eng::log::Level::Error, "No race manager"));
}

TEST_F(DataLoaderTest, InstancesAreClearedWithTheirScene)
{
    RaceManager& race = BuildRaceScene(false);
    // Fatal, since the pointer is used below to reach the loader's object.
    ASSERT_NE(DataLoader::instance, nullptr);
    EXPECT_EQ(RaceManager::instance, &race);
    world.DestroyImmediate(DataLoader::instance->object());
    // The reference to the race manager is dead after this line; from here on only the static
    // pointers may be looked at.
    world.DestroyImmediate(race.object());
    EXPECT_EQ(DataLoader::instance, nullptr);
    EXPECT_EQ(RaceManager::instance, nullptr);
}

} // namespace
