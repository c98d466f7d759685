// Whole races on the test track: real triggers, timers and standings, racers pushed by TestDriver.
#include "TestTrack.h"

#include "engine/audio/Audio.h"

#include "engine/core/Log.h"
#include "engine/math/Rotation.h"
#include "engine/store/SettingsStore.h"
#include "game/common/GameStore.h"
#include "game/common/StoredKeys.h"
#include "game/race/GhostVehicle.h"
#include "game/race/ProgressTracker.h"
#include "game/race/RankManager.h"
#include "game/race/Statistics.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using race_test::RecordingRaceUI;
using race_test::TestDriver;
using race_test::TestTrack;

// Lists the standings in order, so index 0 is first place. An empty slot becomes an empty string,
// which keeps later names at their own index.
std::vector<std::string> StandingsNames()
{
    std::vector<std::string> names;
    for (const auto& slot : RankManager::instance->racerRanks) names.push_back(slot.racer ? slot.racer->name() : "");
    return names;
}

// Counts exact matches of the whole text. std::count returns a signed number, so the cast lets
// callers compare with 1u without a sign mismatch.
std::size_t Count(const std::vector<std::string>& texts, std::string_view text)
{
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

// The path is relative to the player's car. The found object is dereferenced directly, so the path
// has to exist on the test car.
int LayerOf(const TestTrack& track, std::string_view path)
{
    return track.playerCar()->Find(path)->layer();
}

// The speeds of 24, 20 and 16 m/s differ enough to fix the finishing order in advance, so places,
// rewards and standings can be compared with exact values.
TEST(RaceFlowTest, CircuitPlayerWinsIsRewardedOnceAndTheOthersRaceOn)
{
    TestTrack track;
    track.player = {24.0f};
    track.opponents = {{20.0f}, {16.0f}};
    track.raceSetup().totalRacers = 3;
    track.raceSetup().raceRewards = {{1000, "Coupe", ""}, {500, "", ""}};
    track.Build();

    // The run stops as soon as the player has finished, which lets the checks below see the short
    // phase between crossing the line and the completed race.
    ASSERT_TRUE(track.RunUntil(60.0, [&] { return track.playerStats()->finishedRace; }));
    const double finishedAt = track.world.time().time();
    Statistics& player = *track.playerStats();
    // The lap counter starts at 1 and ends one past the last lap, so a finished two-lap race reads
    // 3.
    EXPECT_EQ(player.lap, 3);
    EXPECT_EQ(player.rank, 1);
    // Finishing does not change the race state at once. It stays Racing for about 3 s and then
    // turns Complete.
    EXPECT_EQ(track.liveRace()._raceState, RaceState::Racing);
    EXPECT_EQ(track.ui().finishedTexts, (std::vector<std::string>{"RACE COMPLETED"}));
    EXPECT_EQ(Count(track.ui().messages, "Final Lap!"), 1u);

    ASSERT_TRUE(track.RunUntil(5.0, [&] { return track.liveRace()._raceState == RaceState::Complete; }));
    EXPECT_NEAR(track.world.time().time() - finishedAt, 3.0, 0.05);

    // The race is already Complete for the player here, so this wait shows that the opponents'
    // laps still count afterwards.
    ASSERT_TRUE(track.RunUntil(40.0, [&] {
        const auto all = track.racers();
        return std::all_of(all.begin(), all.end(), [](const Statistics* r) { return r->finishedRace; });
    })) << "the opponents finish their own race";
    EXPECT_EQ(StandingsNames(), (std::vector<std::string>{"Player Car", "Rival 1", "Rival 2"}));
    EXPECT_EQ(track.Racer("Rival 1")->rank, 2);
    EXPECT_EQ(track.Racer("Rival 2")->rank, 3);
    EXPECT_TRUE(player.GetComponent<DRV_CarControllerV3>()->externalController) << "driven on by the computer";

    // The default of -1 tells a missing key from a stored zero. Exactly 1000 also shows that the
    // reward was paid once and that the 500 for second place was not added.
    EXPECT_EQ(track.store->GetInt(keys::Currency, -1), 1000);
    EXPECT_EQ(track.store->GetInt("Coupe", 0), 1);
    // Each text has the parts currency, vehicle and track between bars. The winner's reward has
    // money and a vehicle but no track, so it gives two texts and no third.
    EXPECT_EQ(track.ui().rewardTexts, (std::vector<std::string>{"1,000||", "|Coupe|"}));
    EXPECT_EQ(track.ui().panelStates, (std::vector<RaceState>{RaceState::Racing, RaceState::Complete}));
}

// A photo finish on the last straight: the rival is set to cross the line `rivalAhead` seconds
// before the player (after it when negative), straight after a place assignment that still has the
// player in front.
struct PhotoFinishCase {
    const char* name;
    float rivalAhead;   // seconds
    // Either 1 or 2. With two racers the rival's place is 3 minus this one.
    int playerPlace;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const PhotoFinishCase& c, std::ostream* os) { *os << c.name; }
class PhotoFinishTest : public ::testing::TestWithParam<PhotoFinishCase> {};

// Brings both cars onto the last straight with the player in front, then sets their speeds so that
// they cross the line a chosen time apart. The standings still hold the earlier order at that
// moment, so the right result can only come from the crossings themselves.
TEST_P(PhotoFinishTest, PlacesFollowTheOrderOfCrossingTheLine)
{
    const PhotoFinishCase& c = GetParam();
    TestTrack track;
    track.player = {20.0f};
    track.opponents = {{19.0f}};
    track.raceSetup().totalRacers = 2;
    track.raceSetup().totalLaps = 1;
    track.raceSetup().raceRewards = {{1000, "", ""}, {500, "", ""}};
    track.Build();
    // The cars are spawned on the first frame, so the racers can be looked up only after it.
    track.world.Frame(1.0f / 60.0f);
    Statistics& player = *track.playerStats();
    Statistics& rival = *track.Racer("Rival 1");
    const RankManager& standings = *RankManager::instance;

    // Metres to go until the car's front reaches the line's near face (the line is 1 m deep at
    // z = 0, the cars 2 m long).
    const auto toGo = [](const Statistics& r) { return -1.5f - r.transform().position().z; };
    // The x limit picks the straight that leads to the line, passedAllNodes rules out a car that
    // has yet to drive the lap, and a positive distance means the line is not reached. The 1.5 m
    // in toGo is half the line's depth plus half a car's length, 0.5 + 1, so a car at z = -9 has
    // 7.5 m left.
    const auto onTheLastStraight = [&](const Statistics& r) {
        return r.passedAllNodes && r.transform().position().x < 10.0f && toGo(r) > 0.0f;
    };
    // Places are given every 0.5 s from 0.1 s after the standings start (on the first frame).
    const double firstPlaces = 1.0 / 60.0 + 0.1;
    // True in the first frame after a place assignment. At 10.62 s, for example, 10.62 - 0.1167
    // leaves 0.0033 s after whole half seconds, which is less than a frame. std::fmod keeps the
    // sign of its first argument, so the test for zero or more rejects times before the first
    // assignment.
    const auto justPlaced = [&] {
        const double sincePlaces = std::fmod(track.world.time().time() - firstPlaces, 0.5);
        return sincePlaces >= 0.0 && sincePlaces < 1.0 / 60.0;
    };
    // With less than 9 m to go at 20 m/s the player crosses within 0.45 s, which is before the
    // next assignment 0.5 s later. Without that limit an ordinary assignment could correct the
    // order and hide a wrong one.
    ASSERT_TRUE(track.RunUntil(60.0, [&] {
        return onTheLastStraight(player) && onTheLastStraight(rival) && toGo(player) < 9.0f && justPlaced();
    }));
    ASSERT_EQ(player.rank, 1) << "the player leads at the last place assignment";
    ASSERT_GT(toGo(rival), toGo(player));
    const float playerSpeed = 20.0f;
    const float playerCrosses = toGo(player) / playerSpeed;
    // Keeps the divisor for the rival's speed above 0.05 s, so that speed is positive and bounded.
    ASSERT_GT(playerCrosses, std::max(c.rivalAhead, 0.0f) + 0.05f);
    track.playerCar()->GetComponent<TestDriver>()->speed = playerSpeed;
    // Distance over the time left gives the speed. If the player has 8 m to go it crosses in 0.4
    // s; a rival with 10 m to go that has to be 0.2 s earlier needs 10 / 0.2 = 50 m/s.
    rival.GetComponent<TestDriver>()->speed = toGo(rival) / (playerCrosses - c.rivalAhead);

    ASSERT_TRUE(track.RunUntil(2.0, [&] { return player.finishedRace && rival.finishedRace; }));
    const int rivalPlace = 3 - c.playerPlace;
    EXPECT_EQ(player.rank, c.playerPlace);
    EXPECT_EQ(rival.rank, rivalPlace);
    // The sign of rivalAhead selects who has to have the smaller moment. The comparison is strict,
    // so two equal moments fail even in the case with a gap of 0.001 s.
    EXPECT_LT(c.rivalAhead > 0.0f ? rival.FinishMoment() : player.FinishMoment(),
              c.rivalAhead > 0.0f ? player.FinishMoment() : rival.FinishMoment());
    // The tolerance of 4 ms is about a quarter of a 1/60 s frame, so moments rounded to whole
    // frames would not pass in general. It is wider than the smallest gap, which is why the order
    // is checked separately above.
    EXPECT_NEAR(player.FinishMoment() - rival.FinishMoment(), c.rivalAhead, 0.004);
    EXPECT_EQ(track.ui().rewardTexts, (std::vector<std::string>{c.playerPlace == 1 ? "1,000||" : "500||"}))
        << "paid for the place";
    // Places count from 1 and the ranks array from 0.
    EXPECT_EQ(standings.racerRanks[static_cast<std::size_t>(c.playerPlace - 1)].racer.Get(), track.playerCar());
    // One second holds two regular place assignments, either of which could undo the finishing
    // order.
    track.Run(1.0);
    EXPECT_EQ(player.rank, c.playerPlace) << "kept at the next place assignments";
    EXPECT_EQ(rival.rank, rivalPlace);
}

// The gaps shrink from 0.2 s, or twelve frames, to 0.001 s, a small part of one frame, and the
// negative ones put the player in front. GoogleTest accepts only letters, digits and underscores
// in these generated names, and each has to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Gaps, PhotoFinishTest,
                         ::testing::Values(PhotoFinishCase{"RivalAFifthOfASecondAhead", 0.2f, 2},
                                           PhotoFinishCase{"RivalAHundredthAhead", 0.05f, 2},
                                           PhotoFinishCase{"RivalWithinTheSameStep", 0.008f, 2},
                                           PhotoFinishCase{"RivalReportedAfterThePlayer", 0.001f, 2},
                                           PhotoFinishCase{"PlayerWithinTheSameStep", -0.008f, 1},
                                           PhotoFinishCase{"PlayerAHundredthAhead", -0.05f, 1}),
                         [](const auto& test) { return std::string(test.param.name); });

// The player drives alone at constant speed, so the expected record is the time of one lap at that
// speed rather than the time of the race.
TEST(RaceFlowTest, BestLapIsStoredForTheTrackAsTheFastestLap)
{
    TestTrack track;
    track.player = {24.0f};
    track.raceSetup().totalRacers = 1;
    track.raceSetup().totalLaps = 3;
    track.Build();
    ASSERT_TRUE(track.RunUntil(80.0, [&] { return track.playerStats()->finishedRace; }));

    const Statistics& player = *track.playerStats();
    const std::string scene = TestTrack::kSceneName;
    const float best = track.store->GetFloat(keys::BestTimeFloat(scene), -1.0f);
    EXPECT_NEAR(best, TestTrack::LapSeconds(24.0f, 1), 0.2f);
    // The record is kept twice, as a number and as text under another key. Both have to describe
    // the same lap.
    EXPECT_EQ(track.store->GetString(keys::BestTime(scene)), player.bestLapTime);
    // At constant speed the later laps can still beat the first by a tiny amount, so the number of
    // announcements is not fixed here.
    EXPECT_GE(Count(track.ui().messages, "New best time!"), 1u);
}

struct StoredBestCase {
    const char* name;
    float storedBefore;   // < 0: none stored
    bool replaced;
};
void PrintTo(const StoredBestCase& c, std::ostream* os) { *os << c.name; }
class StoredBestTest : public ::testing::TestWithParam<StoredBestCase> {};

// Puts a record in the store before the track is built, drives one lap and checks whether that
// record, its text and the announcement changed together.
TEST_P(StoredBestTest, OnlyAFasterLapReplacesTheTrackRecord)
{
    const StoredBestCase& c = GetParam();
    TestTrack track;
    const std::string scene = TestTrack::kSceneName;
    if (c.storedBefore >= 0.0f) {
        // The number and the text are written as a pair, as the race stores them. The word in
        // place of a time makes it plain later whether the text was rewritten.
        track.store->SetFloat(keys::BestTimeFloat(scene), c.storedBefore);
        track.store->SetString(keys::BestTime(scene), "before");
    }
    track.player = {24.0f};
    track.raceSetup().totalRacers = 1;
    track.raceSetup().totalLaps = 1;
    track.Build();
    ASSERT_TRUE(track.RunUntil(40.0, [&] { return track.playerStats()->finishedRace; }));

    const float stored = track.store->GetFloat(keys::BestTimeFloat(scene), -1.0f);
    EXPECT_EQ(Count(track.ui().messages, "New best time!"), c.replaced ? 1u : 0u);
    if (c.replaced) {
        EXPECT_EQ(track.store->GetString(keys::BestTime(scene)), track.playerStats()->bestLapTime);
        // The lower bound keeps a zero, a negative default or a very short time from passing as a
        // real lap.
        EXPECT_GT(stored, 8.0f);
    } else {
        // Exact comparison of floats is right here, because the value has to be the very one
        // written before the race.
        EXPECT_EQ(stored, c.storedBefore);
        EXPECT_EQ(track.store->GetString(keys::BestTime(scene)), "before");
    }
}

// A lap at 24 m/s takes more than 8 s and well under 30 s, so the two stored records lie on either
// side of it and the outcome does not depend on small timing differences.
INSTANTIATE_TEST_SUITE_P(Records, StoredBestTest,
                         ::testing::Values(StoredBestCase{"NeverRaced", -1.0f, true},
                                           StoredBestCase{"SlowerRecord", 30.0f, true},
                                           StoredBestCase{"FasterRecord", 5.0f, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// What a damaged or hand-edited store may hold under the best-time key.
struct BadBestCase {
    const char* name;
    // Each case brings its own write, so it can vary the type of the stored value as well as the
    // value itself.
    std::function<void(eng::SettingsStore&, const std::string& key)> store;
};
void PrintTo(const BadBestCase& c, std::ostream* os) { *os << c.name; }
class BadStoredBestTest : public ::testing::TestWithParam<BadBestCase> {};

// A record that cannot be a lap time has to count as none, otherwise it could block every later
// lap from being stored.
TEST_P(BadStoredBestTest, ReadsAsNoRecordAndTheFirstLapReplacesIt)
{
    TestTrack track;
    const std::string scene = TestTrack::kSceneName;
    // Written before Build, so the bad value is already there when the race comes up.
    GetParam().store(*track.store, keys::BestTimeFloat(scene));
    track.player = {24.0f};
    track.raceSetup().totalRacers = 1;
    track.raceSetup().totalLaps = 1;
    track.Build();
    ASSERT_TRUE(track.RunUntil(40.0, [&] { return track.playerStats()->finishedRace; }));

    // The optional tells an absent float from a stored one without choosing a default, which
    // matters where a string or an int was under the key before.
    const std::optional<float> stored = track.store->FindFloat(keys::BestTimeFloat(scene));
    ASSERT_TRUE(stored.has_value()) << "the lap is stored as a float";
    EXPECT_GT(*stored, 8.0f);
    EXPECT_EQ(track.store->GetString(keys::BestTime(scene)), track.playerStats()->bestLapTime);
    EXPECT_EQ(Count(track.ui().messages, "New best time!"), 1u);
}

// Each value would mislead a plain "is the new lap smaller" test in its own way. Comparisons with
// NaN are false, no lap is below zero or a negative time, and the int 5 would look like a faster
// lap than the car can drive.
INSTANTIATE_TEST_SUITE_P(
    Records, BadStoredBestTest,
    ::testing::Values(
        BadBestCase{"NaN", [](eng::SettingsStore& s, const std::string& k) { s.SetFloat(k, std::nanf("")); }},
        BadBestCase{"Infinite", [](eng::SettingsStore& s, const std::string& k) { s.SetFloat(k, INFINITY); }},
        BadBestCase{"Negative", [](eng::SettingsStore& s, const std::string& k) { s.SetFloat(k, -1.0f); }},
        BadBestCase{"Zero", [](eng::SettingsStore& s, const std::string& k) { s.SetFloat(k, 0.0f); }},
        BadBestCase{"AString", [](eng::SettingsStore& s, const std::string& k) { s.SetString(k, "00:05:00"); }},
        BadBestCase{"AnInt", [](eng::SettingsStore& s, const std::string& k) { s.SetInt(k, 5); }}),
    [](const auto& test) { return std::string(test.param.name); });

// The player is the slowest of four and goes out at the end of the first lap. The rest of the test
// follows the others to the end, to show that the race goes on without the player and that its
// result stays as it was.
TEST(RaceFlowTest, LapKnockoutDropsTheLastEachLapWhileTheKnockedOutPlayerDrivesOn)
{
    TestTrack track;
    track.player = {14.0f};
    track.opponents = {{26.0f}, {23.0f}, {18.0f}};
    track.raceSetup()._raceType = RaceType::LapKnockout;
    track.raceSetup().totalRacers = 4;
    track.raceSetup().totalLaps = 7;
    track.Build();
    track.world.Step(1);
    // The 7 laps set above are replaced by the number of racers minus one. With one racer dropped
    // each lap, four racers need three laps to leave a single one.
    EXPECT_EQ(track.liveRace().totalLaps, 3);

    ASSERT_TRUE(track.RunUntil(40.0, [&] { return track.playerStats()->knockedOut; }));
    RecordingRaceUI& ui = track.ui();
    EXPECT_EQ(track.liveRace()._raceState, RaceState::KnockedOut);
    // The title and the message of the fail panel are recorded as one text with a bar between
    // them.
    EXPECT_EQ(ui.failTexts, (std::vector<std::string>{"KNOCKED OUT|You were knocked out of the race."}));
    EXPECT_EQ(Count(ui.messages, "You knocked out."), 1u);
    EXPECT_EQ(track.playerStats()->lap, 1) << "out when the third-placed racer completed the first lap";
    EXPECT_EQ(RankManager::instance->currentRacers, 3);
    // A car on this layer is out of the others' way. The tests read the layer of its body to tell
    // whether a racer is knocked out or freshly respawned.
    const int ignore = track.world.layers().NameToLayer("IgnoreCollision");
    EXPECT_EQ(LayerOf(track, "Body"), ignore);

    // A respawn of a knocked-out racer leaves it out of the others' way.
    track.liveRace().Respawn();
    // A respawned racer normally gets its own layers back after 3 s, so 4 s is long enough to
    // catch a restore that overlooks the knockout.
    track.Run(4.0);
    EXPECT_EQ(LayerOf(track, "Body"), ignore);
    EXPECT_EQ(LayerOf(track, "Body/Trim"), ignore);

    // Taken after the respawn, so that the jump back to the route is not mistaken for driving.
    const eng::Vec3 before = track.playerCar()->transform().position();
    ASSERT_TRUE(track.RunUntil(60.0, [&] { return track.Racer("Rival 1")->finishedRace; }));
    EXPECT_GT(eng::Distance(track.playerCar()->transform().position(), before), 10.0f) << "driven on by the computer";
    EXPECT_FALSE(track.Racer("Rival 1")->knockedOut);
    EXPECT_TRUE(track.Racer("Rival 2")->knockedOut);
    EXPECT_TRUE(track.Racer("Rival 3")->knockedOut);
    EXPECT_EQ(Count(ui.messages, "Rival 2 knocked out.") + Count(ui.messages, "Rival 3 knocked out."), 2u);
    // Knocked-out racers fill the places from the back in the order they went out: the player
    // first, then Rival 3, then Rival 2.
    EXPECT_EQ(StandingsNames(), (std::vector<std::string>{"Rival 1", "Rival 2", "Rival 3", "Player Car"}));
    // A finished player's race turns Complete after 3 s, so the wait gives a wrongly started
    // completion time to show.
    track.Run(3.0);
    EXPECT_TRUE(ui.finishedTexts.empty()) << "a knocked-out player never completes the race";
    EXPECT_EQ(track.liveRace()._raceState, RaceState::KnockedOut);
    EXPECT_FALSE(track.liveRace().raceCompleted);
}

// The slowest car is the player's, so it goes out at the first elimination, about 6 s into the
// race. The remaining eliminations then run with the player as a spectator.
TEST(RaceFlowTest, EliminatedPlayerWatchesTheOthersBeEliminatedUntilOneRemains)
{
    TestTrack track;
    track.player = {12.0f};
    track.opponents = {{24.0f}, {22.0f}, {20.0f}};
    track.raceSetup()._raceType = RaceType::Elimination;
    track.raceSetup().totalRacers = 4;
    track.raceSetup().eliminationTime = 6.0f;
    // Ten laps take far longer than the three eliminations at 6 s each, so no racer finishes by
    // distance first.
    track.raceSetup().totalLaps = 10;
    track.Build();

    ASSERT_TRUE(track.RunUntil(20.0, [&] { return track.playerStats()->knockedOut; }));
    EXPECT_EQ(track.liveRace()._raceState, RaceState::KnockedOut);
    EXPECT_EQ(track.ui().failTexts, (std::vector<std::string>{"ELIMINATED|You were eliminated from the race."}));
    EXPECT_EQ(Count(track.ui().messages, "You eliminated."), 1u);

    // Time for about four more rounds of 6 s, although two are enough to leave one racer. The
    // surplus shows that the eliminations stop.
    track.Run(25.0);
    EXPECT_EQ(RankManager::instance->currentRacers, 1);
    EXPECT_FALSE(track.Racer("Rival 1")->knockedOut);
    EXPECT_FALSE(track.Racer("Rival 1")->finishedRace) << "the last opponent left is not ended";
    EXPECT_TRUE(track.Racer("Rival 2")->knockedOut);
    EXPECT_TRUE(track.Racer("Rival 3")->knockedOut);
    // Counts messages of any kind: one for the player and one each for Rival 2 and Rival 3.
    EXPECT_EQ(track.ui().messages.size(), 3u) << "no more eliminations once one racer remains";
    EXPECT_EQ(track.liveRace()._raceState, RaceState::KnockedOut);
    EXPECT_FALSE(track.liveRace().raceCompleted);
}

// The player is the fastest, so the third elimination leaves it alone and ends its race as a win
// long before the ten laps are driven.
TEST(RaceFlowTest, EliminationPlayerWinsAsTheLastOneLeftAndStoresARealLapTime)
{
    TestTrack track;
    track.player = {24.0f};
    track.opponents = {{20.0f}, {18.0f}, {16.0f}};
    track.raceSetup()._raceType = RaceType::Elimination;
    track.raceSetup().totalRacers = 4;
    track.raceSetup().totalLaps = 10;
    track.raceSetup().eliminationTime = 6.0f;
    track.Build();

    ASSERT_TRUE(track.RunUntil(40.0, [&] { return track.playerStats()->finishedRace; }));
    EXPECT_EQ(RankManager::instance->currentRacers, 1);
    EXPECT_FALSE(track.playerStats()->knockedOut);
    EXPECT_EQ(track.ui().finishedTexts, (std::vector<std::string>{"RACE COMPLETED"}));
    // The win takes the same route to Complete as a finish over the line, with its delay of 3 s,
    // so 4 s is enough.
    EXPECT_TRUE(track.RunUntil(4.0, [&] { return track.liveRace()._raceState == RaceState::Complete; }));

    // The lap timer of this race counts down from 6 s and is far below zero after a lap.
    const float best = track.store->GetFloat(keys::BestTimeFloat(TestTrack::kSceneName), -1.0f);
    // A value taken from the countdown would be negative or far too small, so the expected figure
    // is the duration of a real lap.
    EXPECT_NEAR(best, TestTrack::LapSeconds(24.0f, 1), 0.3f);
    EXPECT_EQ(track.store->GetString(keys::BestTime(TestTrack::kSceneName)), RaceManager::FormatTime(best));
}

// Three laps, the first fast, the second slow, the third in between: whatever the lap timer shows,
// the lap times, the best lap and the ghost's lap are the laps' durations.
class LapTimesTest : public ::testing::TestWithParam<RaceType> {};

// Drives three laps at 24, 12 and 18 m/s and measures them independently from the player's total
// time. The best lap, the previous lap, the ghost's recording and the stored record are then
// compared with these measurements.
TEST_P(LapTimesTest, AreLapDurationsAndTheGhostReplaysTheFastestLap)
{
    TestTrack track;
    track.player = {24.0f};
    // Slower than the player's slowest lap at 12 m/s, so the opponent does not win the race first.
    track.opponents = {{10.0f}};
    track.raceSetup()._raceType = GetParam();
    track.raceSetup().totalRacers = 2;
    track.raceSetup().totalLaps = 3;
    track.raceSetup().eliminationTime = 100.0f;   // the player has won before the first elimination
    // Together with the 20 s for each gate, this leaves the player enough time in the Checkpoints
    // case even during the slow lap.
    track.raceSetup().initialCheckpointTime = 20.0f;
    track.checkpointTime = 20.0f;
    track.Build();
    // The player's components are taken by reference below, and the cars exist only after the
    // first frame.
    track.world.Frame(1.0f / 60.0f);
    Statistics& player = *track.playerStats();
    auto& driver = *track.playerCar()->GetComponent<TestDriver>();
    auto& ghost = *track.playerCar()->GetComponent<GhostVehicle>();
    const float lapSpeeds[] = {24.0f, 12.0f, 18.0f};

    // Each lap's recording is marked with its number, so the kept lap can be told apart.
    std::vector<float> lapStarts{0.0f};
    int lap = 1;
    // The condition doubles as a hook that runs along with the race: it notes lap changes, sets
    // the speed for the current lap and adds a marked state to the ghost's recording before it
    // answers whether to stop.
    ASSERT_TRUE(track.RunUntil(80.0, [&] {
        // A new lap is noticed here and not at the crossing itself, so the noted start can be late
        // by a frame. The tolerance of 0.02 s below allows for that.
        if (player.lap != lap) {
            lap = player.lap;
            lapStarts.push_back(player.TotalSeconds());
        }
        // The counter reads 4 after the last lap, and std::min then keeps the index at 2, inside
        // the array of three speeds.
        driver.speed = lapSpeeds[std::min(lap, 3) - 1];
        GhostVehicle::VehicleState state;
        state.Throttle = static_cast<float>(lap);
        ghost.vehicleState.push_back(state);
        return player.lap > 3 || player.finishedRace;
    }));
    // The first start is the zero put in at the beginning, and each of the three crossings adds
    // one.
    ASSERT_EQ(lapStarts.size(), 4u) << "three laps completed";
    const float lapOne = lapStarts[1] - lapStarts[0];
    const float lapThree = lapStarts[3] - lapStarts[2];
    EXPECT_NEAR(player.BestLapSeconds(), lapOne, 0.02f);
    EXPECT_EQ(player.bestLapTime, RaceManager::FormatTime(player.BestLapSeconds()));
    EXPECT_NEAR(lapThree, TestTrack::LapSeconds(18.0f, 1), 0.3f);
    // The first five characters hold minutes and seconds. The rest is dropped because the measured
    // lap can differ by a frame; for example, 00:12:34 is compared as 00:12.
    EXPECT_EQ(player.prevLapTime.substr(0, 5), RaceManager::FormatTime(lapThree).substr(0, 5));
    // std::all_of is true for an empty range, so without this check a ghost with no recording
    // would pass.
    ASSERT_FALSE(ghost.vehicleStateCache.empty());
    EXPECT_TRUE(std::all_of(ghost.vehicleStateCache.begin(), ghost.vehicleStateCache.end(),
                            [](const GhostVehicle::VehicleState& s) { return s.Throttle == 1.0f; }))
        << "the ghost keeps the fastest lap, the first";
    const float stored = track.store->GetFloat(keys::BestTimeFloat(TestTrack::kSceneName), -1.0f);
    EXPECT_NEAR(stored, lapOne, 0.02f);
}

// The lap timer counts down in Elimination and Checkpoints, so the same laps have to give the same
// times whatever it displays. The case is named from the enum's table, which is indexed by the
// value itself.
INSTANTIATE_TEST_SUITE_P(Types, LapTimesTest,
                         ::testing::Values(RaceType::Circuit, RaceType::Elimination, RaceType::Checkpoints),
                         [](const auto& test) { return std::string(eng::EnumNames<RaceType>::names[static_cast<std::size_t>(test.param)]); });

// The player is too slow for the time it is given, while both rivals are fast enough to finish.
// Two colliders on the player's car would also expose a gate that counts every collider.
TEST(RaceFlowTest, CheckpointsPlayerTimesOutWhileFasterRacersFinish)
{
    TestTrack track;
    track.player = {14.0f};
    track.playerHasTwoColliders = true;
    track.opponents = {{24.0f}, {26.0f}};
    track.raceSetup()._raceType = RaceType::Checkpoints;
    track.raceSetup().totalRacers = 3;
    track.raceSetup().initialCheckpointTime = 10.0f;
    track.checkpointTime = 6.0f;
    track.Build();

    ASSERT_TRUE(track.RunUntil(30.0, [&] { return track.playerStats()->knockedOut; }));
    // Two gates counted once each give the player 10 + 6 + 6 = 22 s in all.
    EXPECT_EQ(track.playerStats()->checkpoint, 2) << "two colliders through a gate add its time once";
    EXPECT_EQ(track.ui().failTexts, (std::vector<std::string>{"TIMED OUT|You ran out of time."}));
    EXPECT_EQ(Count(track.ui().messages, "You timed out."), 1u);
    EXPECT_GE(Count(track.ui().messages, "+ 00:06:00"), 2u);
    EXPECT_EQ(track.liveRace()._raceState, RaceState::KnockedOut);

    // The player's time-out must not end the race for the others, so both rivals still have to
    // reach their finish.
    ASSERT_TRUE(track.RunUntil(40.0, [&] {
        return track.Racer("Rival 1")->finishedRace && track.Racer("Rival 2")->finishedRace;
    }));
    EXPECT_FALSE(track.Racer("Rival 1")->knockedOut);
    EXPECT_EQ(track.Racer("Rival 1")->checkpoint, 4) << "each gate counts again after the finish line";
    // The rivals have completed laps by now, so the missing key also shows that an opponent's lap
    // does not become the track record.
    EXPECT_FALSE(track.store->HasKey(keys::BestTimeFloat(TestTrack::kSceneName))) << "the player never lapped";
}

// Checks the counter in the middle of the second lap as well as at the end. The end alone would
// not show that the first crossing had counted twice.
TEST(RaceFlowTest, AFinishLineCrossedByTwoCollidersAtOnceCountsOneLap)
{
    TestTrack track;
    track.player = {24.0f};
    track.playerHasTwoColliders = true;
    track.raceSetup().totalRacers = 1;
    track.raceSetup().totalLaps = 2;
    track.Build();

    const double oneLap = TestTrack::LapSeconds(24.0f, 1);
    // Allows 4.5 s for the start and then one and a half laps, which puts the car well inside lap
    // 2. A double count would read 3 here and the two-lap race would be over.
    track.Run(0.5 + 4.0 + 1.5 * oneLap);
    EXPECT_EQ(track.playerStats()->lap, 2);
    EXPECT_FALSE(track.playerStats()->finishedRace);
    // About half a lap is left, so a limit of one lap is enough and a further full lap would
    // exceed it.
    ASSERT_TRUE(track.RunUntil(oneLap, [&] { return track.playerStats()->finishedRace; }));
    EXPECT_EQ(track.playerStats()->lap, 3);
}

// PauseRace is a toggle. The test pauses and resumes twice, once while racing and once after the
// player is knocked out, and each time the state from before has to return.
TEST(RaceFlowTest, PauseRunsTheRaceAtOnePercentAndResumeRestoresTheStateBefore)
{
    TestTrack track;
    track.player = {12.0f};
    track.opponents = {{24.0f}};
    track.raceSetup()._raceType = RaceType::Elimination;
    track.raceSetup().totalRacers = 2;
    track.raceSetup().eliminationTime = 8.0f;
    track.Build();
    ASSERT_TRUE(track.RunUntil(10.0, [&] { return track.liveRace().raceStarted; }));
    // Lets the race run a little, so the elimination counter and the car are both moving when the
    // pause begins.
    track.Run(1.0);

    RaceManager& race = track.liveRace();
    // The volume after resuming has to be this one, so it differs from both the muted value and
    // full volume.
    track.store->SetFloat(keys::MasterVolume, 0.6f);
    race.PauseRace();
    EXPECT_EQ(race._raceState, RaceState::Paused);
    EXPECT_FLOAT_EQ(track.world.time().timeScale(), 0.01f);
    eng::Audio* audio = track.world.GetSubsystem<eng::Audio>();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->masterVolume(), 0.0f) << "a paused race is muted";
    const float counter = race.eliminationCounter;
    const eng::Vec3 position = track.playerCar()->transform().position();
    // Frame is given real time, which the time scale then reduces: 60 frames of 1/60 s move the
    // race clock by 0.01 s.
    for (int frame = 0; frame < 60; ++frame) track.world.Frame(1.0f / 60.0f);   // one real second
    EXPECT_NEAR(counter - race.eliminationCounter, 0.01f, 0.002f) << "the clock runs at 1 %";
    // At 12 m/s the car covers about 0.12 m in that hundredth of a second, but 12 m if it ran at
    // full speed.
    EXPECT_LT(eng::Distance(track.playerCar()->transform().position(), position), 0.5f);
    race.PauseRace();
    EXPECT_EQ(race._raceState, RaceState::Racing);
    EXPECT_EQ(track.world.time().timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(audio->masterVolume(), 0.6f) << "resuming restores the stored master volume";

    ASSERT_TRUE(track.RunUntil(10.0, [&] { return track.playerStats()->knockedOut; }));
    // The first call pauses and the second resumes. Returning to a fixed Racing state would pass
    // the check above but fail here.
    race.PauseRace();
    race.PauseRace();
    EXPECT_EQ(race._raceState, RaceState::KnockedOut) << "resuming does not bring the player back into the race";
}

// The player's race ends during a pause: it is resumed at once and flows on as it would unpaused.
struct EndedInPauseCase {
    const char* name;
    RaceType type;
    float playerSpeed;
    // The state right after the end. It is Racing for a finish, because Complete follows only 3 s
    // later.
    RaceState endState;
};
void PrintTo(const EndedInPauseCase& c, std::ostream* os) { *os << c.name; }
class EndedInPauseTest : public ::testing::TestWithParam<EndedInPauseCase> {};

// Pauses the race just before the player's end and lets the slowed clock carry it over. No second
// PauseRace is made before the checks, so the end itself has to restore speed and volume.
TEST_P(EndedInPauseTest, LeavesTheRaceAtFullSpeedAndVolume)
{
    const EndedInPauseCase& c = GetParam();
    TestTrack track;
    track.player = {c.playerSpeed};
    track.opponents = {{24.0f}};
    track.raceSetup()._raceType = c.type;
    // Elimination and Checkpoints run with two racers, so one is left in the race when the player
    // goes out.
    track.raceSetup().totalRacers = c.type == RaceType::Circuit ? 1 : 2;
    track.raceSetup().totalLaps = 1;
    track.raceSetup().eliminationTime = 8.0f;
    track.raceSetup().initialCheckpointTime = 4.0f;
    track.Build();
    track.world.Frame(1.0f / 60.0f);   // the grid is spawned on the first frame
    track.store->SetFloat(keys::MasterVolume, 0.6f);
    RaceManager& race = track.liveRace();
    Statistics& player = *track.playerStats();

    // Paused just before the end: a step from the line, a frame from the elimination or the time-out.
    const auto aboutToEnd = [&] {
        // The counters and positions below are judged only once the race is under way.
        if (!race.raceStarted) return false;
        switch (c.type) {
        // Frames are 1/60 s, about 0.0167 s, so the counter passes through this range before it
        // reaches zero. At 1 % speed the rest takes up to 2 s of real time.
        case RaceType::Elimination: return race.eliminationCounter < 0.02f;
        case RaceType::Checkpoints: return player.currentLapTime() == "00:00:01";
        default: {
            const eng::Vec3 at = track.playerCar()->transform().position();
            // The car's front meets the line at z = -1.5, so 0.1 to 1 m is left. At 24 m/s a frame
            // moves the car 0.4 m, so it cannot jump over this window of 0.9 m; at 1 % speed the
            // last metre takes about 4 s.
            return player.passedAllNodes && at.x < 10.0f && at.z > -2.5f && at.z < -1.6f;
        }
        }
    };
    ASSERT_TRUE(track.RunUntil(60.0, aboutToEnd));
    race.PauseRace();
    ASSERT_EQ(race._raceState, RaceState::Paused);
    // Up to 20 s of real time at 1 % speed.
    for (int frame = 0; frame < 60 * 20 && !player.finishedRace && !player.knockedOut; ++frame) {
        track.world.Frame(1.0f / 60.0f);
    }
    ASSERT_TRUE(player.finishedRace || player.knockedOut) << "the race did not end during the pause";

    EXPECT_EQ(race._raceState, c.endState);
    // The race was last paused by a call from the test, so a scale of 1 here means that the
    // player's end lifted the pause.
    EXPECT_EQ(track.world.time().timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(track.world.GetSubsystem<eng::Audio>()->masterVolume(), 0.6f) << "not muted any longer";
    if (c.endState == RaceState::Racing) {
        const double finishedAt = track.world.time().time();
        ASSERT_TRUE(track.RunUntil(5.0, [&] { return race._raceState == RaceState::Complete; }));
        // The delay before Complete is the same 3 s as for a finish without a pause.
        EXPECT_NEAR(track.world.time().time() - finishedAt, 3.0, 0.05);
        EXPECT_EQ(track.world.time().timeScale(), 1.0f);
    } else {
        // If the lifted pause were still remembered, this press would resume instead of pausing.
        race.PauseRace();
        EXPECT_EQ(race._raceState, RaceState::Paused) << "one press pauses the knocked-out player's race";
        race.PauseRace();
        EXPECT_EQ(race._raceState, RaceState::KnockedOut);
        EXPECT_EQ(track.world.time().timeScale(), 1.0f);
    }
}

// The speeds steer each case to its end: 24 m/s reaches the line, 12 m/s is last behind an
// opponent at 24 m/s, and 6 m/s covers just 24 m in the 4 s of starting time.
INSTANTIATE_TEST_SUITE_P(
    Ends, EndedInPauseTest,
    ::testing::Values(EndedInPauseCase{"Finish", RaceType::Circuit, 24.0f, RaceState::Racing},
                      EndedInPauseCase{"Eliminated", RaceType::Elimination, 12.0f, RaceState::KnockedOut},
                      EndedInPauseCase{"TimedOut", RaceType::Checkpoints, 6.0f, RaceState::KnockedOut}),
    [](const auto& test) { return std::string(test.param.name); });

struct LeavePausedCase {
    const char* name;
    const char* scene;
};
void PrintTo(const LeavePausedCase& c, std::ostream* os) { *os << c.name; }
class LeavePausedTest : public ::testing::TestWithParam<LeavePausedCase> {};

// The time scale and the master volume belong to the world and outlive the race scene, so a race
// left while paused has to put both back.
TEST_P(LeavePausedTest, NeverCarriesThePauseIntoTheNextScene)
{
    TestTrack track;
    track.player = {20.0f};
    track.raceSetup().totalRacers = 1;
    track.Build();
    track.store->SetFloat(keys::MasterVolume, 0.6f);
    ASSERT_TRUE(track.RunUntil(10.0, [&] { return track.liveRace().raceStarted; }));
    track.liveRace().PauseRace();
    ASSERT_EQ(track.world.time().timeScale(), 0.01f);

    ASSERT_TRUE(track.world.LoadScene(GetParam().scene));
    // The scene and its settings are checked after one frame, which gives the change of scene its
    // turn to run.
    track.world.Frame(1.0f / 60.0f);
    EXPECT_EQ(track.world.activeScene().name(), GetParam().scene);
    EXPECT_EQ(track.world.time().timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(track.world.GetSubsystem<eng::Audio>()->masterVolume(), 0.6f);
    // Applies where the loaded scene has a race of its own. That race has to begin at its starting
    // grid and not inherit the paused state.
    if (RaceManager::instance) {
        EXPECT_EQ(RaceManager::instance->_raceState, RaceState::StartingGrid);
        // At 1 % speed the start would take a hundred times as long, so a pause carried over shows
        // up here too.
        EXPECT_TRUE(track.RunUntil(10.0, [] { return RaceManager::instance->raceStarted; })) << "the new race starts on time";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, LeavePausedTest,
                         ::testing::Values(LeavePausedCase{"Exit", "Empty"}, LeavePausedCase{"Restart", TestTrack::kSceneName}),
                         [](const auto& test) { return std::string(test.param.name); });

// Follows one respawn through its two delays: 5 s on the roof until the car is put back, then 3 s
// during which the others pass through it.
TEST(RaceFlowTest, RacerOnItsRoofForFiveSecondsIsPutBackOnTheRouteAndIgnoredForThree)
{
    TestTrack track;
    // The vehicle's own upside-down reset would right it after 3 s; the race's respawn is tested.
    DRV_Settings::Of(track.world).autoReset = false;   // the track's world only
    track.player = {20.0f, TestDriver::Mode::Flip};
    track.raceSetup().totalRacers = 1;
    track.Build();
    const int ignore = track.world.layers().NameToLayer("IgnoreCollision");

    ASSERT_TRUE(track.RunUntil(10.0, [&] {
        // A roll within 10 degrees of 180 counts as lying on the roof, since the car need not come
        // to rest exactly upside down.
        const float roll = track.playerCar()->transform().eulerAngles().z;
        return roll > 170.0f && roll < 190.0f;
    }));
    const double flippedAt = track.world.time().time();
    // The change of layer marks the moment of the respawn, so the pose is read below before the
    // car has driven away.
    ASSERT_TRUE(track.RunUntil(10.0, [&] { return LayerOf(track, "Body") == ignore; }));
    EXPECT_NEAR(track.world.time().time() - flippedAt, 5.0, 0.1);

    const eng::Object& node = *track.playerStats()->lastPassedNode;
    const eng::Transform& pose = track.playerCar()->transform();
    // The car is set 0.1 m above the last node it passed, not on the node itself.
    EXPECT_LT(eng::Distance(pose.position(), node.transform().position() + eng::Vec3(0, 0.1f, 0)), 1e-4f);
    EXPECT_LT(eng::Angle(pose.rotation(), node.transform().rotation()), 0.01f) << "facing along the route";
    EXPECT_EQ(LayerOf(track, "Body/Trim"), ignore);

    const double respawnedAt = track.world.time().time();
    ASSERT_TRUE(track.RunUntil(5.0, [&] { return LayerOf(track, "Body") != ignore; }));
    EXPECT_NEAR(track.world.time().time() - respawnedAt, 3.0, 0.05);
    EXPECT_EQ(LayerOf(track, "Body"), eng::Layers::kDefault);
    // The trim has a layer of its own. Putting the body's layer on every child would pass the
    // check above and fail this one.
    EXPECT_EQ(LayerOf(track, "Body/Trim"), track.world.layers().NameToLayer("CarParts")) << "authored layers come back";
}

struct WrongWayCase {
    const char* name;
    bool forceWrongwayRespawn;
};
void PrintTo(const WrongWayCase& c, std::ostream* os) { *os << c.name; }
class WrongWayTest : public ::testing::TestWithParam<WrongWayCase> {};

// The player drives against the route while a rival follows it, so the flag and the respawn have
// to be decided for each racer separately.
TEST_P(WrongWayTest, DrivingAgainstTheRouteIsShownAfterASecondAndRespawnedWhenForced)
{
    TestTrack track;
    track.player = {8.0f, TestDriver::Mode::WrongWay};
    track.opponents = {{15.0f}};
    track.raceSetup().totalRacers = 2;
    track.raceSetup().forceWrongwayRespawn = GetParam().forceWrongwayRespawn;
    track.Build();
    ASSERT_TRUE(track.RunUntil(10.0, [&] { return track.liveRace().raceStarted; }));
    const double startedAt = track.world.time().time();

    ASSERT_TRUE(track.RunUntil(15.0, [&] { return track.playerStats()->goingWrongway; }));
    // A lower bound, because the warning needs a full second of wrong driving and must not come
    // with the start signal.
    EXPECT_GT(track.world.time().time() - startedAt, 1.0);
    EXPECT_FALSE(track.Racer("Rival 1")->goingWrongway);

    const int ignore = track.world.layers().NameToLayer("IgnoreCollision");
    // The result is kept instead of asserted, because in the unforced case the whole 15 s have to
    // pass without a respawn.
    const bool respawned = track.RunUntil(15.0, [&] { return LayerOf(track, "Body") == ignore; });
    EXPECT_EQ(respawned, GetParam().forceWrongwayRespawn);
    EXPECT_EQ(track.Racer("Rival 1")->object().Find("Body")->layer(), eng::Layers::kDefault);
}

INSTANTIATE_TEST_SUITE_P(Modes, WrongWayTest,
                         ::testing::Values(WrongWayCase{"Forced", true}, WrongWayCase{"NotForced", false}),
                         [](const auto& test) { return std::string(test.param.name); });

// The ghost is a copy of a vehicle with its own controller, so it could be mistaken for a car in
// the race. The test looks at its tag, components, layer and announcements, and at the racer count
// while it exists.
TEST(RaceFlowTest, GhostOfTheBestLapIsNeverTakenForThePlayerOrARacer)
{
    TestTrack track;
    track.player = {24.0f};
    track.opponents = {{20.0f}};
    track.raceSetup().totalRacers = 2;
    track.raceSetup().totalLaps = 3;
    std::vector<std::string> announced;
    // The event is static and outlives this test, while the handler refers to a local list. The
    // scoped subscription is declared after the list, so it ends before the list is destroyed.
    const eng::Event<DRV_CarControllerV3*>::Scoped subscription(
        DRV_CarControllerV3::OnDRVPlayerSpawned, [&](DRV_CarControllerV3* car) { announced.push_back(car->object().name()); });
    track.Build();

    ASSERT_TRUE(track.RunUntil(30.0, [&] { return track.world.Find("Ghost") != nullptr; }));
    eng::Object& ghost = *track.world.Find("Ghost");
    EXPECT_EQ(ghost.tag(), "Untagged");
    EXPECT_EQ(track.world.FindObjectsWithTag("Player").size(), 1u);
    // A ghost needs a completed lap to replay, so it first appears during lap 2.
    EXPECT_EQ(track.playerStats()->lap, 2);
    const auto* controller = ghost.GetComponent<DRV_CarControllerV3>();
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->externalController) << "so it never announces itself as the player's vehicle";
    EXPECT_FALSE(controller->canControl);
    EXPECT_EQ(ghost.GetComponent<Statistics>(), nullptr);
    EXPECT_EQ(ghost.GetComponent<ProgressTracker>(), nullptr);
    EXPECT_EQ(ghost.Find("Body")->layer(), track.world.layers().NameToLayer("IgnoreCollision"));
    // Counts the racers again while the ghost is in the world. A ghost taken for a racer would
    // give 3.
    RankManager::instance->RefreshRacerCount();
    EXPECT_EQ(RankManager::instance->totalRacers, 2);

    ASSERT_TRUE(track.RunUntil(60.0, [&] { return track.playerStats()->finishedRace; }));
    track.world.Step(1);
    // The player, the rival and one ghost. Ghosts left over from earlier laps would raise the
    // number.
    EXPECT_EQ(track.world.FindObjectsOfType<DRV_CarControllerV3>().size(), 3u) << "one ghost at a time";
    EXPECT_EQ(std::count(announced.begin(), announced.end(), "Ghost"), 0) << "a ghost is never the player's vehicle";
    // Shows that the subscription does receive announcements, which gives the zero for the ghost
    // its meaning.
    EXPECT_EQ(std::count(announced.begin(), announced.end(), "Player Car"), 1);
}

// Checks the arrow in three phases: hidden before the start, turned to the next node while racing,
// and hidden again after completion.
TEST(RaceFlowTest, WaypointArrowPointsAtTheNextNodeOnlyWhileThePlayerRaces)
{
    TestTrack track;
    track.player = {24.0f};
    track.raceSetup().totalRacers = 1;
    track.raceSetup().totalLaps = 1;
    track.Build();
    // The reference is taken once and kept, because the arrow object is switched on and off during
    // the race.
    eng::Object& arrow = *track.world.Find("WaypointArrow");

    track.world.Step(10);
    EXPECT_FALSE(arrow.activeSelf()) << "hidden before the start signal";
    ASSERT_TRUE(track.RunUntil(10.0, [&] { return track.liveRace().raceStarted; }));
    // Gives the arrow time to turn towards its node before its direction is compared.
    track.Run(2.0);
    ASSERT_TRUE(arrow.activeSelf());
    const Statistics& player = *track.playerStats();
    const eng::Vec3 toNode = player.path[static_cast<std::size_t>(player.currentNodeNumber)]->transform().position() -
                             arrow.transform().position();
    // Only the yaw is compared, since a node may lie higher or lower than the arrow and the arrow
    // itself stays level.
    const float aimedYaw = eng::EulerAngles(eng::LookRotation(toNode)).y;
    // DeltaAngle takes the short way round, so 359 and 2 degrees are 3 apart and not 357. The 10
    // degrees allow for an arrow that lags behind while the car moves.
    EXPECT_LT(std::abs(eng::DeltaAngle(arrow.transform().eulerAngles().y, aimedYaw)), 10.0f);
    EXPECT_EQ(arrow.transform().eulerAngles().x, 0.0f);

    ASSERT_TRUE(track.RunUntil(30.0, [&] { return track.liveRace().raceCompleted; }));
    track.world.Step(1);
    EXPECT_FALSE(arrow.activeSelf()) << "hidden once the player's race is completed";
}

} // namespace
