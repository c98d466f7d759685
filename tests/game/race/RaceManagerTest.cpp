// The race manager without physics: start-up, grid, names, rewards, pause and stop rules.
#include "game/race/RaceManager.h"

#include "TestTrack.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreService.h"
#include "game/ai/DRV_AICarController.h"
#include "game/audio/SoundManager.h"
#include "game/common/PlayerData.h"
#include "game/common/StoredKeys.h"
#include "game/race/OpponentControl.h"
#include "game/race/ProgressTracker.h"
#include "game/race/RankManager.h"
#include "game/race/Statistics.h"
#include "game/race/WaypointCircuit.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/PlayerControl.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using race_test::RecordingRaceUI;

// The text is a view, so a case must point at characters that outlive the suite, as the string
// literals below do.
struct TimeCase {
    float seconds;
    std::string_view text;
};
class FormatTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(FormatTimeTest, WritesMinutesSecondsHundredths)
{
    EXPECT_EQ(RaceManager::FormatTime(GetParam().seconds), GetParam().text);
}

// The digits are cut, not rounded: 59.999 s gives 99 hundredths instead of rolling over to
// 01:00:00. There is no hour field, so 3725 s is 62 minutes and 5 seconds.
INSTANTIATE_TEST_SUITE_P(Times, FormatTimeTest,
                         ::testing::Values(TimeCase{0.0f, "00:00:00"}, TimeCase{59.999f, "00:59:99"},
                                           TimeCase{75.43f, "01:15:43"}, TimeCase{3725.0f, "62:05:00"}));

// An empty pattern must return the input unchanged; a search for it would match at each position
// and could loop without end.
TEST(RaceManagerHelpersTest, ReplaceStringRemovesEveryOccurrence)
{
    EXPECT_EQ(RaceManager::ReplaceString("Coupe(Clone)(Clone)", "(Clone)"), "Coupe");
    EXPECT_EQ(RaceManager::ReplaceString("Coupe", ""), "Coupe");
}

// A race scene without physics or route: a screen, standings, grid slots and vehicle templates
// that carry a racer record and a tracker.
class GridFixture : public ::testing::Test {
protected:
    // The store is registered before a test can build a race manager. It is declared before the
    // world, so it is also destroyed after it.
    GridFixture() { world.AddSubsystem<eng::StoreService>(*store); }

    // Tests pass "Player" as the tag for the player's car; PlayerSlot and the other lookups find
    // the spawned car by that tag.
    eng::Object& Template(std::string_view name, std::string_view tag = "Opponent")
    {
        eng::Object& car = world.CreateTemplate(name);
        car.SetTag(tag);
        // The racer name starts as the template's name, so the name tests can tell an assigned
        // name from one that was left alone.
        car.AddComponent<Statistics>().racerDetails.racerName = std::string(name);
        car.AddComponent<ProgressTracker>();
        // Control starts switched off, which lets the countdown test see the moment the race
        // manager switches it on.
        car.AddComponent<DRV_CarControllerV3>().canControl = false;
        world.CreateObject("Body", &car);
        return car;
    }

    // Call this last in a test's preparation: the race manager is configured from a copy of setup,
    // so changes made to setup afterwards do not reach it. The screen, standings and grid are
    // created before the manager that works with them.
    RaceManager& Build(int slots)
    {
        screen = &world.CreateObject("RaceUI").AddComponent<RecordingRaceUI>();
        world.CreateObject("Standings").AddComponent<RankManager>();
        eng::Object& grid = world.CreateObject("Grid");
        for (int k = 0; k < slots; ++k) {
            // Slots run backwards along z, 4 units apart: slot 1 is at 0, slot 3 at -8. PlayerSlot
            // inverts this, 1 + 8 / 4 = 3, so the spacing here and the divisor there must change
            // together.
            world.CreateObject("Slot " + std::to_string(k + 1), &grid).transform().SetPosition({0.0f, 0.0f, -4.0f * k});
        }
        RaceManager configured = setup;
        configured.spawnpointContainer = &grid;
        return world.CreateObject("RaceManager").AddComponent<RaceManager>(configured);
    }

    // The grid slot (1-based) each racer stands on, by object name.
    std::map<std::string, int> SlotsByName() const
    {
        std::map<std::string, int> slots;
        for (Statistics* racer : world.FindObjectsOfType<Statistics>()) {
            slots[racer->object().name()] = 1 + static_cast<int>(std::lround(-racer->transform().position().z / 4.0f));
        }
        return slots;
    }
    std::vector<Statistics*> Racers() const { return world.FindObjectsOfType<Statistics>(); }
    // Returns 0 when no object is tagged as the player, a value that no real slot has. Rounding
    // absorbs small float errors in the position.
    int PlayerSlot() const
    {
        const eng::Object* car = world.FindWithTag("Player");
        return car ? 1 + static_cast<int>(std::lround(-car->transform().position().z / 4.0f)) : 0;
    }

    std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    // The fixed seed makes the random draws of spawn order and names repeat from run to run.
    eng::World world{3};
    eng::log::Capture log;
    // Tests fill this in before calling Build, which adds the grid container to its own copy.
    RaceManager setup;
    // Null until Build has run.
    RecordingRaceUI* screen = nullptr;
};

struct GridCase {
    const char* name;
    int slots;
    int totalRacers;
    PlayerSpawnPosition position;
    int playerStartRank;
    int expectedRacers;
    int expectedPlayerSlot;   // 0: any but the last
};
// GoogleTest calls this to describe a parameter, so a failure shows the case name instead of the
// raw bytes of the struct.
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class GridTest : public GridFixture, public ::testing::WithParamInterface<GridCase> {};

TEST_P(GridTest, ClampsRacersAndPlacesThePlayer)
{
    const GridCase& c = GetParam();
    setup.playerCar = &Template("Player Car", "Player");
    // Eight rivals are more than the largest grid here needs (five beside the player), so a
    // shortage of templates cannot affect the counts.
    for (int k = 0; k < 8; ++k) setup.opponentCars.emplace_back(&Template("Rival " + std::to_string(k)));
    setup.totalRacers = c.totalRacers;
    setup._playerSpawnPosition = c.position;
    setup.playerStartRank = c.playerStartRank;
    RaceManager& race = Build(c.slots);
    world.Step(1);

    // The templates carry a Statistics too, so this count also relies on the search leaving
    // templates out. The next check compares the manager's own number, which must have been
    // lowered to match the cars really created.
    EXPECT_EQ(static_cast<int>(Racers().size()), c.expectedRacers);
    EXPECT_EQ(race.totalRacers, c.expectedRacers);
    if (c.expectedPlayerSlot > 0) {
        EXPECT_EQ(PlayerSlot(), c.expectedPlayerSlot);
    } else {
        // For four racers this accepts slots 1 to 3 and rejects 4, the last.
        EXPECT_LT(PlayerSlot(), c.expectedRacers);
    }
    EXPECT_EQ(RankManager::instance->currentRacers, c.expectedRacers);
    EXPECT_EQ(screen->standingsReveals, 1);
}

// The racer count is limited by the slots (8 asked, 6 slots, 6 created), and the start rank is
// brought into 1 to the racer count: 0 becomes 1, and 9 with three racers becomes 3. Random
// placement ignores the start rank. With a single racer the last slot is also the first, so the
// never-last rule has to give way.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridTest,
    ::testing::Values(GridCase{"MoreRacersThanSlots", 6, 8, PlayerSpawnPosition::Selected, 2, 6, 2},
                      GridCase{"StartRankZeroGivesSlotOne", 6, 4, PlayerSpawnPosition::Selected, 0, 4, 1},
                      GridCase{"StartRankBeyondTheRacers", 6, 3, PlayerSpawnPosition::Selected, 9, 3, 3},
                      GridCase{"RandomNeverLast", 6, 4, PlayerSpawnPosition::Randomized, 4, 4, 0},
                      GridCase{"SingleRacer", 2, 1, PlayerSpawnPosition::Randomized, 1, 1, 1}),
    [](const auto& test) { return std::string(test.param.name); });

// Each seed gets a world of its own, since one race yields just one draw. With three slots equally
// likely, 40 draws would miss a given one with a chance of about (2/3)^40, roughly one in ten
// million. The seeds are fixed, so the outcome does not vary between runs.
TEST_F(GridFixture, RandomPlayerSlotCoversEveryButTheLast)
{
    std::set<int> seen;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        eng::World other(seed);
        eng::Object& car = other.CreateTemplate("Player Car");
        car.SetTag("Player");
        car.AddComponent<Statistics>();
        eng::Object& grid = other.CreateObject("Grid");
        for (int k = 0; k < 4; ++k) other.CreateObject("Slot", &grid).transform().SetPosition({0.0f, 0.0f, -4.0f * k});
        RaceManager configured;
        configured.playerCar = &car;
        configured.spawnpointContainer = &grid;
        other.CreateObject("RaceManager").AddComponent<RaceManager>(configured);
        other.Step(1);
        seen.insert(1 + static_cast<int>(std::lround(-other.FindWithTag("Player")->transform().position().z / 4.0f)));
    }
    // Comparing the whole set checks both halves of the rule: slots 1, 2 and 3 must each turn up,
    // and slot 4 must not.
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
}

// Five racers need four opponents, but there are two templates. Taking them in order would run
// out, so the manager must change its own spawn type to random and allow duplicates, even though
// the setup asked for order.
TEST_F(GridFixture, TooFewTemplatesInOrderFillEverySlotWithRandomDuplicates)
{
    setup.playerCar = &Template("Player Car", "Player");
    setup.opponentCars = {&Template("Coupe"), &Template("Truck")};
    setup._aiSpawnType = AISpawnType::Order;
    setup.totalRacers = 5;
    RaceManager& race = Build(6);
    world.Step(1);

    EXPECT_EQ(Racers().size(), 5u);
    EXPECT_EQ(race._aiSpawnType, AISpawnType::Randomized);
    EXPECT_TRUE(race.allowDuplicateRacers);
    EXPECT_EQ(race.opponentCars.size(), 2u) << "duplicates are drawn without using the templates up";
}

// Three templates for three opponents is just enough. The multiset keeps repeated names, so a
// template used twice would show up as a mismatch.
TEST_F(GridFixture, DistinctRandomTemplatesAreEachUsedOnce)
{
    setup.playerCar = &Template("Player Car", "Player");
    setup.opponentCars = {&Template("Coupe"), &Template("Truck"), &Template("Van")};
    setup.totalRacers = 4;
    Build(6);
    world.Step(1);

    std::multiset<std::string> names;
    for (Statistics* racer : Racers()) names.insert(racer->object().name());
    EXPECT_EQ(names, (std::multiset<std::string>{"Coupe", "Player Car", "Truck", "Van"}))
        << "one of each, with \"(Clone)\" removed";
}

// The difficulty goes to OpponentControl and the route to DRV_AICarController. "Bare" has neither
// component and must still be spawned without trouble. Order mode with two templates for two
// opponents makes sure both are used.
TEST_F(GridFixture, OpponentsGetTheDifficultyAndTheRouteOnlyWhereTheyHaveTheDrivers)
{
    eng::Object& waypoints = world.CreateObject("AI Route");
    setup.AICarParth = &waypoints.AddComponent<DRV_AIWaypointsContainer>();
    setup.aiDifficulty = AiDifficulty::Hard;
    setup.playerCar = &Template("Player Car", "Player");
    eng::Object& driven = Template("Driven");
    driven.AddComponent<OpponentControl>();
    driven.AddComponent<DRV_AICarController>();
    setup.opponentCars = {&driven, &Template("Bare")};
    setup._aiSpawnType = AISpawnType::Order;
    setup.totalRacers = 3;
    setup.playerStartRank = 3;
    setup._playerSpawnPosition = PlayerSpawnPosition::Selected;
    Build(3);
    world.Step(1);

    ASSERT_EQ(Racers().size(), 3u);
    const eng::Object* car = world.Find("Driven");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetComponent<OpponentControl>()->difficulty, AiDifficulty::Hard);
    // Compares identity: the spawned car must refer to the very container the race was given.
    EXPECT_EQ(car->GetComponent<DRV_AICarController>()->waypointsContainer.Get(), setup.AICarParth.Get());
    EXPECT_NE(world.Find("Bare"), nullptr);
}

// Gives the world a real resource folder on disk, from which the race manager reads its names. A
// test writes its names before the first step; one that writes none gets an empty folder.
class NamesTest : public GridFixture {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir);
        world.AddSubsystem<eng::ResourceCache>(&resources);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the race is built.
    void WriteNames(const std::string& text) { std::ofstream(dir / "RacerNames.txt") << text; }

    // Process id and test name keep parallel runs out of each other's folder. This member must
    // stay above resources, which is initialised from it.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("racer-names-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    eng::Resources resources{dir};
};

// The three opponents share one template, so their different names can come only from the file.
// The final line break adds no empty fourth name, or the list would not end up empty.
TEST_F(NamesTest, OpponentsDrawDistinctNamesAndThePlayerGetsItsOwn)
{
    WriteNames("Ada\nBo\nCy\n");
    setup.playerCar = &Template("Player Car", "Player");
    setup.opponentCars = {&Template("Coupe")};
    setup.totalRacers = 4;
    setup.playerName = "Max";
    RaceManager& race = Build(4);
    world.Step(1);

    std::multiset<std::string> names;
    for (Statistics* racer : Racers()) names.insert(racer->racerDetails.racerName);
    EXPECT_EQ(names, (std::multiset<std::string>{"Ada", "Bo", "Cy", "Max"}));
    EXPECT_TRUE(race.opponentNamesList.empty()) << "each name is used once";
}

// The file holds two names, an empty one and "Zed", for three opponents. The third finds the list
// used up and keeps "Coupe" from its template. The player has no configured name here and shows as
// "You".
TEST_F(NamesTest, TooFewNamesLeaveTheTemplateNameAndEmptyLinesCount)
{
    WriteNames("\nZed");
    setup.playerCar = &Template("Player Car", "Player");
    setup.opponentCars = {&Template("Coupe")};
    setup.totalRacers = 4;
    Build(4);
    world.Step(1);

    std::multiset<std::string> names;
    for (Statistics* racer : Racers()) names.insert(racer->racerDetails.racerName);
    EXPECT_EQ(names, (std::multiset<std::string>{"", "Coupe", "You", "Zed"}));
}

TEST_F(NamesTest, NamesFromTheFileAreKeptPrintableAndShort)
{
    // The literal is split before "Bo" because B is a hex digit and would otherwise be read as
    // part of the \xfe escape.
    WriteNames("\x1b[31mRed\n\xff\xfe" "Bo\n" + std::string(100, 'L') + "\n");
    setup.playerCar = &Template("Player Car", "Player");
    setup.opponentCars = {&Template("Coupe")};
    setup.totalRacers = 4;
    Build(4);
    world.Step(1);

    std::multiset<std::string> names;
    for (Statistics* racer : Racers()) names.insert(racer->racerDetails.racerName);
    // The escape character and each of the two invalid UTF-8 bytes become one replacement
    // character, U+FFFD, written here as EF BF BD. The rest of the text stays, and the 100 letters
    // are cut to the maximum length. Three names for three opponents means each line of the file
    // is checked.
    EXPECT_EQ(names, (std::multiset<std::string>{"\xEF\xBF\xBD[31mRed", "\xEF\xBF\xBD\xEF\xBF\xBD" "Bo",
                                                 std::string(RaceManager::kMaxNameLength, 'L'), "You"}));
}

// The folder exists but holds no name file. That is reported in the log, and the race is still set
// up with the template's name on the opponent.
TEST_F(NamesTest, MissingNamesAreReported)
{
    setup.playerCar = &Template("Player Car", "Player");
    setup.opponentCars = {&Template("Coupe")};
    setup.totalRacers = 2;
    Build(2);
    world.Step(1);

    EXPECT_TRUE(log.Contains("Names not found! Please add a .txt file named 'RacerNames' with a list of names to "
                             "/Resources folder."));
    EXPECT_EQ(world.Find("Coupe")->GetComponent<Statistics>()->racerDetails.racerName, "Coupe");
}

struct StartupFailureCase {
    const char* name;
    int storedVehicle;
    bool playerVehicles;
    int slots;
    std::string_view logged;
    int expectedRacers;
};
void PrintTo(const StartupFailureCase& c, std::ostream* os) { *os << c.name; }

class StartupFailureTest : public GridFixture, public ::testing::WithParamInterface<StartupFailureCase> {};

// Each case breaks one requirement of the start-up. The manager must log an error, spawn nobody
// and leave the race unstarted.
TEST_P(StartupFailureTest, LogsAndCreatesNoBrokenRace)
{
    const StartupFailureCase& c = GetParam();
    store->SetInt(keys::SelectedVehicle, c.storedVehicle);
    if (c.playerVehicles) setup.PlayerCars = {&Template("Player Car", "Player")};
    setup.opponentCars = {&Template("Coupe")};
    RaceManager& race = Build(c.slots);
    world.Step(400);   // well past the countdown

    EXPECT_TRUE(log.Contains(eng::log::Level::Error, c.logged)) << c.logged;
    EXPECT_EQ(static_cast<int>(Racers().size()), c.expectedRacers);
    EXPECT_FALSE(race.raceStarted);
    // The state changes to racing when the countdown begins, not when it ends, so a state still on
    // the starting grid shows that no countdown was launched.
    EXPECT_EQ(race._raceState, RaceState::StartingGrid);
}

// The stored index 3 is out of range for a list of one vehicle. In the grid case index 0 is valid,
// so the missing slots are the sole cause of the failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupFailureTest,
    ::testing::Values(StartupFailureCase{"NoPlayerVehicle", 0, false, 4, "Please add a player vehicle!", 0},
                      StartupFailureCase{"StoredVehicleOutOfRange", 3, true, 4, "Stored vehicle 3", 0},
                      StartupFailureCase{"NoGridSlots", 0, true, 0, "no starting grid", 0}),
    [](const auto& test) { return std::string(test.param.name); });

// The stored index counts from zero, so 1 picks the second entry. setup.playerCar stays unset,
// which leaves the choice to the list and the store.
TEST_F(GridFixture, StoredVehicleIndexPicksThePlayerTemplate)
{
    store->SetInt(keys::SelectedVehicle, 1);
    setup.PlayerCars = {&Template("Hatch", "Player"), &Template("Coupe", "Player")};
    setup.totalRacers = 1;
    Build(1);
    world.Step(1);
    EXPECT_NE(world.Find("Coupe"), nullptr);
    EXPECT_EQ(world.Find("Hatch"), nullptr);
}

struct RaceTypeCase {
    RaceType type;
    int racers;
    int laps;
    int expectedRacers;
    int expectedLaps;
    TimerType expectedTimer;
};
class RaceTypeRulesTest : public GridFixture, public ::testing::WithParamInterface<RaceTypeCase> {};

TEST_P(RaceTypeRulesTest, AdjustLapsRacersAndTimers)
{
    const RaceTypeCase& c = GetParam();
    setup.playerCar = &Template("Player Car", "Player");
    setup.opponentCars = {&Template("Coupe")};
    setup._raceType = c.type;
    setup.totalRacers = c.racers;
    setup.totalLaps = c.laps;
    // Six slots exceed the racers of each case, so a changed racer count comes from the race type
    // and not from the grid limit.
    RaceManager& race = Build(6);
    world.Step(1);
    EXPECT_EQ(race.totalRacers, c.expectedRacers);
    EXPECT_EQ(race.totalLaps, c.expectedLaps);
    EXPECT_EQ(race.timerType, c.expectedTimer);
    if (c.type == RaceType::Elimination) {
        // The first elimination must be a full interval away, so the counter starts at the
        // configured time.
        EXPECT_EQ(race.eliminationCounter, race.eliminationTime);
    }
}

// A lap knockout drops one racer a lap, so its laps are the racers minus one: 4 racers give 3
// laps, whatever was asked. Both knockout types need an opponent, so 1 racer is raised to 2. Laps
// are otherwise held within 1 to 1000, as 0 and 5000 show. Elimination and checkpoint races count
// down, the others up.
INSTANTIATE_TEST_SUITE_P(Types, RaceTypeRulesTest,
                         ::testing::Values(RaceTypeCase{RaceType::Circuit, 4, 5, 4, 5, TimerType::CountUp},
                                           RaceTypeCase{RaceType::Circuit, 4, 5000, 4, 1000, TimerType::CountUp},
                                           RaceTypeCase{RaceType::LapKnockout, 4, 7, 4, 3, TimerType::CountUp},
                                           RaceTypeCase{RaceType::LapKnockout, 1, 7, 2, 1, TimerType::CountUp},
                                           RaceTypeCase{RaceType::Elimination, 1, 3, 2, 3, TimerType::CountDown},
                                           RaceTypeCase{RaceType::Checkpoints, 3, 0, 3, 1, TimerType::CountDown}));

TEST_F(GridFixture, CountdownShowsEachNumberASecondApartThenGoAndReleasesTheVehiclesOnlyThen)
{
    setup.playerCar = &Template("Player Car", "Player");
    setup.totalRacers = 1;
    eng::Object& sounds = world.CreateObject("Sound");
    sounds.AddComponent<SoundManager>().defaultSounds.countdownSound = {"beep"};   // shorter than the count
    RaceManager& race = Build(1);
    world.Step(1);
    // Fetched after the first step because the player's car does not exist before it.
    const auto* controller = world.FindWithTag("Player")->GetComponent<DRV_CarControllerV3>();

    bool releasedEarly = false;
    bool shownGo = false;
    // Nine seconds cover the whole sequence: GO! at about 7 s and its removal at about 8 s.
    for (int frame = 0; frame < 60 * 9; ++frame) {
        world.Step(1);
        // The screen is read before the release is judged, so a release in the same frame as GO!
        // is accepted and one a frame earlier is not.
        for (const auto& shown : screen->countdown) shownGo = shownGo || shown.text == "GO!";
        if (!shownGo && (controller->canControl || race.raceStarted)) releasedEarly = true;
    }
    EXPECT_FALSE(releasedEarly);
    EXPECT_TRUE(controller->canControl);

    std::vector<std::string> texts;
    for (const auto& shown : screen->countdown) texts.push_back(shown.text);
    // The empty last text takes GO! off the screen. This is an assertion because the checks below
    // index all five entries.
    ASSERT_EQ(texts, (std::vector<std::string>{"3", "2", "1", "GO!", ""}));
    const double start = 1.0 / 60.0;   // the countdown begins on the first frame
    // The default delay puts "3" at 4 s, "2" at 5 s and "1" at 6 s. The tolerance of 0.05 s is
    // three frames.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(screen->countdown[k].time - start, 4.0 + static_cast<double>(k), 0.05);
    EXPECT_NEAR(screen->countdown[3].time - start, 7.0, 0.05);
    EXPECT_GT(screen->countdown[3].time, screen->countdown[2].time + 1.0) << "GO! comes the frame after the count reaches 0";
    EXPECT_NEAR(screen->countdown[4].time - screen->countdown[3].time, 1.0, 0.05);
    EXPECT_EQ(screen->panelStates.front(), RaceState::Racing) << "racing from the countdown's start";
}

TEST_F(GridFixture, PauseIsIgnoredOnTheStartingGridAndAfterThePlayersRace)
{
    setup.playerCar = &Template("Player Car", "Player");
    setup.totalRacers = 1;
    // With the starting grid shown, the race waits there until a countdown is started by hand,
    // which gives the test time to try pausing.
    setup.showStartingGrid = true;
    RaceManager& race = Build(1);
    world.Step(10);
    race.PauseRace();
    EXPECT_EQ(race._raceState, RaceState::StartingGrid);
    EXPECT_EQ(world.time().timeScale(), 1.0f);

    // Without a delay the three-second count ends well within the five seconds stepped here.
    race.StartRoutine(race.Countdown(0.0f));
    world.Step(60 * 5);
    ASSERT_TRUE(race.raceStarted);
    race.PauseRace();
    EXPECT_EQ(race._raceState, RaceState::Paused);
    // Pausing slows game time to a hundredth instead of stopping it. The same call resumes the
    // race, so the state and the time scale must both come back.
    EXPECT_FLOAT_EQ(world.time().timeScale(), 0.01f);
    race.PauseRace();
    EXPECT_EQ(race._raceState, RaceState::Racing);
    EXPECT_EQ(world.time().timeScale(), 1.0f);

    // Once the player's race has ended, a pause request must leave the time scale alone too, or
    // the scene after the finish would run in slow motion.
    race.EndRace(1);
    race.PauseRace();
    EXPECT_NE(race._raceState, RaceState::Paused);
    EXPECT_EQ(world.time().timeScale(), 1.0f);
}

TEST_F(GridFixture, RespawnRequestsBeforeTheStartAreIgnored)
{
    setup.playerCar = &Template("Player Car", "Player");
    setup.totalRacers = 1;
    setup.showStartingGrid = true;
    RaceManager& race = Build(1);
    world.Step(1);
    eng::Object& node = world.CreateObject("Node");
    // The node lies far from the grid, so a respawn that went through would show as a change of
    // position.
    node.transform().SetPosition({50.0f, 0.0f, 50.0f});
    eng::Object& car = *world.FindWithTag("Player");
    // Held by value; a reference could follow the car and make the comparison below pass by
    // itself.
    const eng::Vec3 before = car.transform().position();
    race.RespawnRacer(car, &node, 3.0f);
    world.Step(5);
    EXPECT_EQ(car.transform().position(), before);
}

// Keys in ownedBefore are stored as granted before the race; expectedUnlocked lists those that the
// race itself must grant.
struct RewardCase {
    const char* name;
    int rank;
    std::vector<std::string> ownedBefore;
    int expectedCurrency;
    std::vector<std::string> expectedTexts;
    std::vector<std::string> expectedUnlocked;
    std::vector<std::string> mistypedBefore = {};   // keys holding a string: no ownership at all
};
void PrintTo(const RewardCase& c, std::ostream* os) { *os << c.name; }

class RewardTest : public GridFixture, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(RewardTest, GrantsThePlaceRewardOnce)
{
    const RewardCase& c = GetParam();
    store->SetInt(keys::Currency, 100);
    for (const std::string& owned : c.ownedBefore) store->SetInt(owned, 0);   // any int counts as granted
    for (const std::string& key : c.mistypedBefore) store->SetString(key, "yes");
    // The entry for a place is at rank minus one, holding currency, vehicle and track in that
    // order. A zero amount or an empty name means that part is not awarded.
    setup.raceRewards = {{1500, "Coupe", "Desert"}, {500, "", "Harbour"}, {0, "Truck", ""}};
    RaceManager& race = Build(1);

    race.EndRace(c.rank);
    EXPECT_TRUE(race.raceCompleted);
    // The fallback of -1 tells a missing key from a real balance.
    EXPECT_EQ(store->GetInt(keys::Currency, -1), c.expectedCurrency);
    EXPECT_EQ(screen->rewardTexts, c.expectedTexts);
    for (const std::string& name : c.expectedUnlocked) EXPECT_EQ(store->GetInt(name, 0), 1) << name;
    // Ownership was stored as 0 and a grant writes 1, so a value still at 0 proves that the owned
    // item was not granted again.
    for (const std::string& owned : c.ownedBefore) EXPECT_EQ(store->GetInt(owned, -1), 0) << owned << " granted again";
    EXPECT_EQ(screen->finishedTexts, (std::vector<std::string>{"RACE COMPLETED"}));
}

// First place adds 1500 to the initial 100 and shows currency, vehicle and track one after
// another. An owned item is skipped with its text, but the currency is still paid. Rank 5 lies
// beyond the three entries and rank 0 would index before the first, so both give nothing. A string
// under an item's key does not count as owned, and the grant replaces it with the integer 1.
INSTANTIATE_TEST_SUITE_P(
    Places, RewardTest,
    ::testing::Values(RewardCase{"First", 1, {}, 1600, {"1,500||", "|Coupe|", "||Desert"}, {"Coupe", "Desert"}},
                      RewardCase{"SecondTrackOwned", 2, {"Harbour"}, 600, {"500||"}, {}},
                      RewardCase{"ThirdVehicleOnly", 3, {}, 100, {"|Truck|"}, {"Truck"}},
                      RewardCase{"FirstVehicleOwned", 1, {"Coupe"}, 1600, {"1,500||", "||Desert"}, {"Desert"}},
                      RewardCase{"BeyondTheList", 5, {}, 100, {}, {}},
                      RewardCase{"NoPlace", 0, {}, 100, {}, {}},
                      RewardCase{"FirstOverMistypedKeys", 1, {}, 1600, {"1,500||", "|Coupe|", "||Desert"}, {"Coupe", "Desert"},
                                 {"Coupe", "Desert"}}),
    [](const auto& test) { return std::string(test.param.name); });

// The log gives the plain amount, 2000, while the screen texts above separate the thousands, as in
// 1,500.
TEST_F(GridFixture, RewardsAreLogged)
{
    setup.raceRewards = {{2000, "Coupe", "Desert"}};
    Build(1).EndRace(1);
    EXPECT_TRUE(log.Contains("Reward Currency : 2000"));
    EXPECT_TRUE(log.Contains("Reward Vehicle : Coupe"));
    EXPECT_TRUE(log.Contains("Reward Track : Desert"));
}

// The car carries both a player's and an opponent's driver, so one call has to switch off both.
// Its inputs start away from zero to make the reset visible, and the racer is also marked as
// finished.
TEST_F(GridFixture, StoppingARacerTakesAwayItsDriversAndBrakesIt)
{
    RaceManager& race = Build(1);
    eng::Object& car = world.CreateObject("Car");
    auto& record = car.AddComponent<Statistics>();
    auto& controller = car.AddComponent<DRV_CarControllerV3>();
    auto& input = car.AddComponent<PlayerControl>();
    auto& driver = car.AddComponent<OpponentControl>();
    controller.externalController = true;
    controller.gasInput = 1.0f;
    controller.steerInput = -0.6f;
    controller.boostInput = 1.0f;

    race.DisableRacerInput(car);
    EXPECT_TRUE(record.finishedRace);
    EXPECT_FALSE(controller.canControl);
    EXPECT_FALSE(input.enabled());
    EXPECT_FALSE(driver.enabled());
    EXPECT_EQ(controller.gasInput, 0.0f) << "the driver's last throttle must not keep the car going";
    EXPECT_EQ(controller.steerInput, 0.0f);
    EXPECT_EQ(controller.boostInput, 0.0f);
    EXPECT_EQ(controller.brakeInput, 1.0f);
}

// The wheel is a grandchild, which proves that the change goes below the first level. An unknown
// layer name is logged as an error and leaves the layers as they were.
TEST_F(GridFixture, ChangeLayerMovesEveryDescendantButNotTheRacer)
{
    RaceManager& race = Build(1);
    eng::Object& car = world.CreateObject("Car");
    eng::Object& body = world.CreateObject("Body", &car);
    eng::Object& wheel = world.CreateObject("Wheel", &body);
    race.ChangeLayer(car, "IgnoreCollision");
    const int ignore = world.layers().NameToLayer("IgnoreCollision");
    EXPECT_EQ(car.layer(), eng::Layers::kDefault);
    EXPECT_EQ(body.layer(), ignore);
    EXPECT_EQ(wheel.layer(), ignore);
    race.ChangeLayer(car, "NoSuchLayer");
    EXPECT_EQ(wheel.layer(), ignore);
    EXPECT_TRUE(log.Contains(eng::log::Level::Error, "NoSuchLayer"));
}

// A race whose route is missing or too short: nothing is passed, nothing is NaN.
TEST_F(GridFixture, RacersOnAMissingOrDegenerateRouteNeverLapAndReportNoNaN)
{
    // With 0 the race has no route object at all; with 1 the route is a single node and so has no
    // length to measure progress against.
    for (const int nodes : {0, 1}) {
        eng::World other(5);
        eng::Object* route = nullptr;
        if (nodes > 0) {
            route = &other.CreateObject("Route");
            other.CreateObject("Node", route);
            route->AddComponent<WaypointCircuit>();
        }
        eng::Object& car = other.CreateTemplate("Player Car");
        car.SetTag("Player");
        car.AddComponent<Statistics>();
        car.AddComponent<ProgressTracker>();
        eng::Object& grid = other.CreateObject("Grid");
        other.CreateObject("Slot", &grid);
        RaceManager configured;
        configured.playerCar = &car;
        configured.spawnpointContainer = &grid;
        configured.pathContainer = route;
        // Without the delay the count takes about 3 of the 6 seconds stepped below, so the race
        // runs for the remainder.
        configured.countdownDelay = 0.0f;
        other.CreateObject("RaceManager").AddComponent<RaceManager>(configured);
        other.Step(60 * 6);

        const eng::Object* player = other.FindWithTag("Player");
        ASSERT_NE(player, nullptr);
        const auto* record = player->GetComponent<Statistics>();
        EXPECT_EQ(record->lap, 1);
        if (nodes == 0) {
            EXPECT_FALSE(record->passedAllNodes);
        }
        EXPECT_FALSE(std::isnan(player->GetComponent<ProgressTracker>()->raceCompletion)) << nodes << " nodes";
        // Also shows that the race really started; otherwise the lap check above would pass on a
        // car that never left the grid.
        EXPECT_NE(record->currentLapTime(), "00:00:00") << "the timers run";
    }
}

} // namespace
