// Whole races on a shipped track through the headless runner `racer race` uses: every race type
// ends as its rules say, the same seed gives the same race, and difficulty shows in the times.
#include "engine/core/World.h"
#include "engine/platform/SimulationServices.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreService.h"
#include "game/common/GameStore.h"
#include "game/common/StoredKeys.h"
#include "game/race/RaceManager.h"
#include "game/race/Statistics.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/HeadlessRace.h"
#include "game/scenes/RacerTemplates.h"
#include "game/scenes/TrackBuilder.h"
#include "game/vehicle/DRV_GroundMaterials.h"
#include "game/vehicle/DRV_Settings.h"
#include "game/vehicle/DRV_SkidmarksManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Runs races without a display and checks the outcomes they report, then builds track scenes
// directly to look at the cars in them. The race tests take a set-up from ShortRace, most pass it
// through RunRace, and those that must look inside the running world call RunHeadlessRace with an
// observer. Describe turns an outcome into text for failure messages, and Count tallies racers by
// status. The TrackWorldTest fixture assembles a world by hand for the tests that load scenes and
// step time themselves. The asset set here is a function-local static, loaded on first use and
// shared by all the tests.
const eng::Resources& Assets()
{
    static const eng::Resources resources(RACER_ASSETS_DIR);
    return resources;
}

// The shortest track, so whole races stay quick.
HeadlessRaceSetup ShortRace(RaceType type, int opponents, AiDifficulty difficulty, std::uint64_t seed)
{
    HeadlessRaceSetup setup;
    setup.track = "Ridgeback";
    setup.type = type;
    setup.laps = 1;
    setup.opponents = opponents;
    setup.difficulty = difficulty;
    setup.seed = seed;
    // The end-to-end test compares the simulated time with this same 600, so the two numbers must
    // change together.
    setup.timeLimit = 600.0;
    return setup;
}

// Without `keep` the race gets a fresh in-memory store, so nothing one race saves can reach the
// next; pass a store to inspect what the race wrote. A refused or failed race records a non-fatal
// failure and returns an outcome with no results. Callers therefore have to check the number of
// results before they index into them.
HeadlessRaceOutcome RunRace(const HeadlessRaceSetup& setup, eng::SettingsStore* keep = nullptr)
{
    const std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    eng::Result<HeadlessRaceOutcome> outcome = RunHeadlessRace(Assets(), keep ? *keep : *store, setup);
    EXPECT_TRUE(outcome.ok()) << outcome.error().ToString();
    return outcome.ok() ? *outcome : HeadlessRaceOutcome{};
}

// Lists the racers in the order of `results`, one to a line, so a failed check shows the whole
// race and not just the value that was wrong.
std::string Describe(const HeadlessRaceOutcome& outcome)
{
    std::string text = "after " + std::to_string(outcome.simulatedSeconds) + " s:";
    for (const RacerResult& r : outcome.results) {
        text += "\n  " + std::to_string(r.place) + ". " + r.name + " (" + r.vehicle + (r.player ? ", player" : "") + ") " +
                std::string(RacerStatusText(r.status)) + " total " + r.totalTime + " best " + r.bestLap +
                " respawns " + std::to_string(r.respawns);
    }
    return text;
}

int Count(const HeadlessRaceOutcome& outcome, RacerStatus status)
{
    return static_cast<int>(std::count_if(outcome.results.begin(), outcome.results.end(),
                                          [&](const RacerResult& r) { return r.status == status; }));
}

TEST(HeadlessRaceTest, EveryRaceTypeRunsToItsEndOnARealTrack)
{
    // The two counts of a case add up to the three racers, because nobody may still be running
    // when the race ends.
    struct Case {
        RaceType type;
        int finished;      // racers whose race ended by finishing
        int knockedOut;
    };
    // Three racers: a lap knock-out lasts two laps and leaves one, so does an elimination.
    const Case cases[] = {
        {RaceType::Circuit, 3, 0},
        {RaceType::LapKnockout, 1, 2},
        {RaceType::Elimination, 1, 2},
        {RaceType::Checkpoints, 3, 0},
    };
    for (const Case& c : cases) {
        // The enum's value is used as an index into its table of names, so the two must stay in
        // the same order. The trace also labels failures raised inside RunRace.
        SCOPED_TRACE(std::string(eng::EnumNames<RaceType>::names[static_cast<int>(c.type)]));
        const HeadlessRaceOutcome outcome = RunRace(ShortRace(c.type, 2, AiDifficulty::Hard, 1));
        const std::string summary = Describe(outcome);
        // Fatal, because the checks below read the first result and would have nothing to read
        // after a failed run.
        ASSERT_EQ(outcome.results.size(), 3u) << summary;
        EXPECT_LT(outcome.simulatedSeconds, 600.0) << "the race ended before the time limit; " << summary;
        EXPECT_EQ(Count(outcome, RacerStatus::Finished), c.finished) << summary;
        EXPECT_EQ(Count(outcome, RacerStatus::KnockedOut), c.knockedOut) << summary;
        EXPECT_EQ(Count(outcome, RacerStatus::Running), 0) << summary;
        // Results are expected in order of place, which counts from 1: index 0 holds place 1 and
        // index 2 holds place 3.
        for (std::size_t k = 0; k < outcome.results.size(); ++k) {
            const RacerResult& r = outcome.results[k];
            EXPECT_EQ(r.place, static_cast<int>(k) + 1) << summary;
            EXPECT_EQ(r.respawns, 0) << "a clean race; " << summary;
            if (r.status == RacerStatus::Finished) {
                // Real lap times in every type, also where the race's lap timer counts down.
                EXPECT_GT(r.bestLapSeconds, 60.0) << summary;
                // The hundredth of a second is slack for a one-lap race, where the best lap and
                // the total cover nearly the same stretch of time.
                EXPECT_LE(r.bestLapSeconds, r.totalSeconds + 0.01) << summary;
            }
        }
        // The winner finished; whoever was knocked out went in reverse order of place.
        EXPECT_EQ(outcome.results.front().status, RacerStatus::Finished) << summary;
        // Compares neighbours behind the winner; with three results that is the single pair at
        // indexes 1 and 2. Two knocked-out racers must have falling totals, since the one in place
        // 2 lasted longer than the one in place 3. Two finishers must have rising totals, and a
        // tie is allowed. Writing the bound as `k + 1 < size` avoids subtracting from an unsigned
        // size.
        for (std::size_t k = 1; k + 1 < outcome.results.size(); ++k) {
            const RacerResult& a = outcome.results[k];
            const RacerResult& b = outcome.results[k + 1];
            if (a.status == RacerStatus::KnockedOut && b.status == RacerStatus::KnockedOut) {
                EXPECT_GT(a.totalSeconds, b.totalSeconds) << summary;
            }
            if (a.status == RacerStatus::Finished && b.status == RacerStatus::Finished) {
                EXPECT_LE(a.totalSeconds, b.totalSeconds) << summary;
            }
        }
    }
}

// Runs one set-up twice, each time with its own empty store, and demands exact equality of the
// floating-point times, with no tolerance. A third run changes nothing but the seed and has to
// differ somewhere.
TEST(HeadlessRaceTest, TheSameSeedGivesTheSameRaceAndAnotherSeedAnother)
{
    const HeadlessRaceSetup setup = ShortRace(RaceType::Circuit, 3, AiDifficulty::Meduim, 7);
    const HeadlessRaceOutcome first = RunRace(setup);
    const HeadlessRaceOutcome again = RunRace(setup);
    ASSERT_EQ(first.results.size(), 4u);
    ASSERT_EQ(again.results.size(), first.results.size());
    EXPECT_EQ(again.simulatedSeconds, first.simulatedSeconds);
    for (std::size_t k = 0; k < first.results.size(); ++k) {
        const RacerResult& a = first.results[k];
        const RacerResult& b = again.results[k];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.vehicle, b.vehicle);
        EXPECT_EQ(a.totalSeconds, b.totalSeconds) << a.name;   // bit for bit
        EXPECT_EQ(a.bestLapSeconds, b.bestLapSeconds) << a.name;
    }

    HeadlessRaceSetup other = setup;
    other.seed = 8;
    const HeadlessRaceOutcome different = RunRace(other);
    ASSERT_EQ(different.results.size(), first.results.size());
    // One difference is enough: the length of the race, a name at some place, or a total time.
    // Demanding more could fail by chance, as two seeds may well agree on some of these.
    bool differs = different.simulatedSeconds != first.simulatedSeconds;
    for (std::size_t k = 0; k < first.results.size(); ++k) {
        differs = differs || different.results[k].name != first.results[k].name ||
                  different.results[k].totalSeconds != first.results[k].totalSeconds;
    }
    EXPECT_TRUE(differs) << Describe(first) << "\n" << Describe(different);
}

TEST(HeadlessRaceTest, NoGhostCarFollowsThePlayersLapsWhereNobodyWatches)
{
    HeadlessRaceSetup setup = ShortRace(RaceType::Circuit, 1, AiDifficulty::Hard, 1);
    // Two laps, so that a whole lap is still to be driven after the first one is timed, which is
    // when a ghost could appear.
    setup.laps = 2;
    const std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    int framesWithAGhost = 0;
    const eng::Result<HeadlessRaceOutcome> outcome = RunHeadlessRace(Assets(), *store, setup, [&](eng::World& world) {
        if (world.Find("Ghost")) ++framesWithAGhost;
    });
    ASSERT_TRUE(outcome.ok()) << outcome.error().ToString();
    const auto player = std::find_if(outcome->results.begin(), outcome->results.end(), [](const RacerResult& r) { return r.player; });
    ASSERT_NE(player, outcome->results.end());
    // Guards against an empty success: had the player never completed a lap, finding no ghost
    // would prove nothing.
    EXPECT_FALSE(player->bestLap.empty()) << "the player completed a lap, after which a watched race makes a ghost";
    EXPECT_EQ(framesWithAGhost, 0);
}

TEST(HeadlessRaceTest, NoSkidMarksAreKeptWhereNobodyWatches)
{
    const HeadlessRaceSetup setup = ShortRace(RaceType::Circuit, 3, AiDifficulty::Hard, 1);
    const std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    int framesWithMarks = 0;
    int frames = 0;
    const eng::Result<HeadlessRaceOutcome> outcome = RunHeadlessRace(Assets(), *store, setup, [&](eng::World& world) {
        ++frames;
        // Looks for the manager and for the marks themselves, so either one left in the world
        // counts against the frame.
        if (world.FindObjectOfType<DRV_SkidmarksManager>() || world.FindObjectOfType<DRV_Skidmarks>()) ++framesWithMarks;
    });
    ASSERT_TRUE(outcome.ok()) << outcome.error().ToString();
    // Shows that the observer really ran; with no calls at all the count of frames with marks
    // would be zero too.
    EXPECT_GT(frames, 100);
    EXPECT_EQ(framesWithMarks, 0);
}

// For each seed, races the same set-up at both difficulties and compares the opponents' mean total
// times. Taking the seeds one by one means that a large gap in one race cannot hide a small one in
// another.
TEST(HeadlessRaceTest, HardOpponentsFinishClearlyAheadOfEasyOnesOverSeveralRaces)
{
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        double mean[2] = {0.0, 0.0};
        const AiDifficulty levels[2] = {AiDifficulty::Easy, AiDifficulty::Hard};
        std::string summaries;
        for (int level = 0; level < 2; ++level) {
            const HeadlessRaceOutcome outcome = RunRace(ShortRace(RaceType::Circuit, 3, levels[level], seed));
            summaries += Describe(outcome) + "\n";
            int opponents = 0;
            for (const RacerResult& r : outcome.results) {
                if (r.player) continue;
                // The total of a racer who did not finish is no time for the whole distance and
                // would distort the mean.
                ASSERT_EQ(r.status, RacerStatus::Finished) << summaries;
                mean[level] += r.totalSeconds;
                ++opponents;
            }
            // Also keeps the division below from dividing by zero when the race failed and
            // returned no results.
            ASSERT_EQ(opponents, 3) << summaries;
            mean[level] /= opponents;
        }
        // Hard opponents take at least 3 % less time over the lap than Easy ones on the same grid.
        EXPECT_LT(mean[1], 0.97 * mean[0]) << "seed " << seed << "\n" << summaries;
    }
}

// Uses one store throughout: first a race that is won and paid, then an unknown track, then a
// table of broken set-ups. The later parts check that a refusal names its cause, and the table
// also checks that the stored race type stays as it was.
TEST(HeadlessRaceTest, RewardsGoToTheStoreGivenAndAnUnknownTrackIsRefused)
{
    const std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    // Starting from a balance other than zero tells adding the reward apart from overwriting the
    // balance with it.
    store->SetInt(keys::Currency, 500);
    // A Circuit accepts a race with no opponents, so the player is the one result and must take
    // first place. The table below expects the same number to be refused for an Elimination.
    HeadlessRaceSetup setup = ShortRace(RaceType::Circuit, 0, AiDifficulty::Easy, 1);
    const HeadlessRaceOutcome outcome = RunRace(setup, store.get());
    ASSERT_EQ(outcome.results.size(), 1u) << Describe(outcome);
    EXPECT_EQ(outcome.results[0].place, 1);
    EXPECT_GT(outcome.rewards.currency, 0) << "a win pays";
    EXPECT_EQ(store->GetInt(keys::Currency, 0), 500 + outcome.rewards.currency);
    EXPECT_EQ(store->GetString(keys::RaceType), "Circuit") << "the set-up is stored as the menu stores it";
    EXPECT_EQ(store->GetString(keys::AiDifficulty), "Easy");

    setup.track = "Nowhere";
    const eng::Result<HeadlessRaceOutcome> refused = RunHeadlessRace(Assets(), *store, setup);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().ToString().find("Nowhere"), std::string::npos) << refused.error().ToString();

    // Set-ups no menu could make are refused, naming what is wrong, before anything is stored.
    store->SetString(keys::RaceType, "Circuit");
    // `spoil` makes one change to a valid set-up; a plain function pointer will do because the
    // lambdas capture nothing. `what` needs to be just a part of the error text.
    struct Broken {
        void (*spoil)(HeadlessRaceSetup&);
        const char* what;
    };
    // The values sit on or beyond the edges of each range. Vehicle 5 is one past the last index
    // when there are 5 vehicles, and 0 laps is one below the minimum. NaN has its own row because
    // every ordered comparison with it is false, so a check that looks for values too low or too
    // high would let it through.
    const Broken cases[] = {
        {[](HeadlessRaceSetup& s) { s.laps = 0; }, "laps: must be from 1 to 1000, not 0"},
        {[](HeadlessRaceSetup& s) { s.laps = 100000; }, "laps: must be from 1 to 1000, not 100000"},
        {[](HeadlessRaceSetup& s) { s.type = static_cast<RaceType>(9); }, "race type"},
        {[](HeadlessRaceSetup& s) { s.opponents = 0; }, "opponents: must be from 1 to 9 in Elimination races, not 0"},
        {[](HeadlessRaceSetup& s) { s.opponents = 1000; }, "opponents: must be from 1 to 9 in Elimination races, not 1000"},
        {[](HeadlessRaceSetup& s) { s.vehicle = 5; }, "vehicle: must be from 0 to 4 (the track's 5 player vehicles), not 5"},
        {[](HeadlessRaceSetup& s) { s.vehicle = -1; }, "vehicle: must be from 0 to 4"},
        {[](HeadlessRaceSetup& s) { s.timeLimit = -1.0; }, "timeLimit: must be above 0 and at most 1e+06 seconds, not -1"},
        {[](HeadlessRaceSetup& s) { s.timeLimit = 1e308; }, "timeLimit: must be above 0 and at most 1e+06 seconds, not 1e+308"},
        {[](HeadlessRaceSetup& s) { s.timeLimit = std::nan(""); }, "timeLimit: must be above 0"},
    };
    for (const auto& [spoil, what] : cases) {
        // The base is an Elimination while the store says Circuit, so a refused set-up that was
        // written anyway would show up in the stored race type.
        HeadlessRaceSetup bad = ShortRace(RaceType::Elimination, 1, AiDifficulty::Easy, 1);
        spoil(bad);
        const eng::Result<HeadlessRaceOutcome> result = RunHeadlessRace(Assets(), *store, bad);
        ASSERT_FALSE(result.ok()) << what;
        EXPECT_NE(result.error().ToString().find(what), std::string::npos) << result.error().ToString();
        EXPECT_EQ(store->GetString(keys::RaceType), "Circuit") << what;
    }
}

// A world with every track scene, its services (the shipped assets, `store`) and the game's
// components, as a race builds it.
class TrackWorldTest : public ::testing::Test {
protected:
    // Runs before each test, on a new fixture, so tests share neither world nor store. The
    // services are added before the track scenes are registered, and no track is loaded yet: a
    // test can still change the store first. "Empty" has no builder and exists for TearDown to
    // switch to.
    void SetUp() override
    {
        RegisterGameComponents();
        home = std::make_unique<eng::World>(3);
        home->AddSubsystem<eng::ResourceCache>(&Assets());
        home->AddSubsystem<eng::StoreService>(*store);
        eng::AddSimulationServices(*home);
        home->AddSubsystem<eng::SceneFiles>(*home, Assets());
        home->AddScene("Empty", nullptr);
        AddTrackScenes(*home, Assets());
    }
    void TearDown() override
    {
        // Leaves the track while the world and its services still exist. The check is non-fatal,
        // so the world is destroyed even if the switch fails.
        EXPECT_TRUE(home->LoadSceneNow("Empty").ok());
        home.reset();
    }

    // Declared before `home`, because members are destroyed in reverse order and the world's store
    // service is built on this store.
    std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    std::unique_ptr<eng::World> home;
};

// Loads Ridgeback, Coastway and Ridgeback again, and compares the racers by address, not by
// content. The names are read after later loads, so this relies on the templates outliving the
// scene that first asked for them.
TEST_F(TrackWorldTest, BuildingATrackAgainReusesItsRacerTemplates)
{
    {
        eng::World& world = *home;
        std::vector<std::vector<const eng::Object*>> builds;
        for (const char* scene : {"Ridgeback", "Coastway", "Ridgeback"}) {
            ASSERT_TRUE(world.LoadSceneNow(scene).ok()) << scene;
            ASSERT_NE(RaceManager::instance, nullptr);
            std::vector<const eng::Object*> racers;
            // Player cars go first and opponents second in each build, so two lists can be
            // compared element by element.
            for (const auto& handle : RaceManager::instance->PlayerCars) racers.push_back(handle.Get());
            for (const auto& handle : RaceManager::instance->opponentCars) racers.push_back(handle.Get());
            ASSERT_FALSE(racers.empty());
            for (const eng::Object* racer : racers) EXPECT_NE(racer, nullptr);
            builds.push_back(racers);
        }
        EXPECT_EQ(builds[2], builds[0]) << "the same racer templates the second time";
        // A vehicle both tracks race is made into a racer once.
        for (const eng::Object* racer : builds[1]) {
            const bool shared = std::find(builds[0].begin(), builds[0].end(), racer) != builds[0].end();
            const bool sameName = std::any_of(builds[0].begin(), builds[0].end(),
                                              [&](const eng::Object* other) { return other->name() == racer->name(); });
            // Checks both directions: a Coastway racer whose name Ridgeback also has must be the
            // very same object, and one with a new name must not be.
            EXPECT_EQ(shared, sameName) << racer->name();
        }
    }
}

TEST_F(TrackWorldTest, EveryCarWaitsInItsSlotUntilTheStart)
{
    // Set before the track is loaded, so that the grid has five opponents and the player: the six
    // records expected below.
    store->SetInt(keys::Opponents, 5);
    {
        eng::World& world = *home;
        ASSERT_TRUE(world.LoadSceneNow("Coastway").ok());
        world.Step(1, eng::Time::kDefaultFixedDeltaTime);   // the grid is spawned
        ASSERT_NE(RaceManager::instance, nullptr);
        // Needs the step above, as there is no player car to hand over until the grid has been
        // spawned.
        ASSERT_TRUE(HandPlayerToComputer(world));
        std::vector<std::pair<eng::Handle<eng::Object>, eng::Vec3>> slots;
        // Settled on their springs after a second; from then on nobody may roll.
        world.Step(50, eng::Time::kDefaultFixedDeltaTime);
        // Records where each car rests once it has settled, not where it was spawned; the drop
        // onto the springs would otherwise count as movement.
        for (Statistics* record : world.FindObjectsOfType<Statistics>()) {
            slots.emplace_back(&record->object(), record->object().transform().position());
        }
        ASSERT_EQ(slots.size(), 6u);
        int frames = 0;
        // The limit of 1000 steps turns a countdown that never ends into a failed check instead of
        // an endless loop.
        while (!RaceManager::instance->raceStarted && frames < 1000) {
            world.Step(1, eng::Time::kDefaultFixedDeltaTime);
            ++frames;
        }
        ASSERT_TRUE(RaceManager::instance->raceStarted);
        EXPECT_GT(frames, 100) << "a countdown of a few seconds";
        for (const auto& [car, slot] : slots) {
            // A car destroyed during the countdown fails here, before its handle is used.
            ASSERT_TRUE(car);
            EXPECT_LT(eng::Distance(car->transform().position(), slot), 0.1f) << car->name() << " crept off its slot";
        }
    }
}

} // namespace
