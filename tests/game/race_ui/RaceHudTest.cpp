// What the race screen shows during a headless race on a shipped track: the countdown, the place,
// lap and time texts of each race type, the standings with the player marked, the gauges, and
// the results with their per-place reward.
#include "RaceScreenWorld.h"

#include "engine/ui/UiStyle.h"
#include "game/common/GameStore.h"
#include "game/common/PlayerData.h"
#include "game/common/StoredKeys.h"
#include "game/race/RankManager.h"
#include "game/race_ui/RaceScreenBuilder.h"
#include "game/scenes/TrackDescription.h"
#include "game/vehicle/DRV_CarControllerV3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using race_ui_test::RaceScreenWorld;
using race_ui_test::RaceSetup;
using race_ui_test::Shown;
using race_ui_test::TextOf;

TEST(RaceScreenBuilderTest, ListsHaveARowForEveryGridSlot)
{
    EXPECT_GE(RaceScreenBuilder::kListRows, static_cast<std::size_t>(TrackDescription::kGridSlots));
}

TEST(RaceHudTest, ACircuitRaceShowsTheCountdownStandingsAndResultsWithTheRewardGrantedOnce)
{
    RaceScreenWorld race(RaceSetup{RaceType::Circuit, 1, 3});
    RaceUI& ui = race.screen();
    ASSERT_TRUE(ui.showing());
    EXPECT_TRUE(Shown(ui.racePanel));
    EXPECT_FALSE(Shown(ui.pausePanel));

    // The countdown counts down to the start signal, which shows in green.
    std::vector<std::string> countdown;
    ASSERT_TRUE(race.StepUntil([&] {
        const std::string shown = TextOf(ui.racingUI.countdown);
        if (!shown.empty() && (countdown.empty() || countdown.back() != shown)) countdown.push_back(shown);
        return shown == "GO!";
    }, 20.0f));
    EXPECT_EQ(countdown, (std::vector<std::string>{"3", "2", "1", "GO!"}));
    EXPECT_EQ(ui.racingUI.countdown->color, eng::ui_style::kPositive);

    race.Step(120);
    // Held still for a frame, so the texts show what the records hold now (the screen reads them
    // before the records update in a frame).
    race.world().time().SetTimeScale(0.0f);
    race.Step();
    Statistics& player = race.player();
    EXPECT_EQ(TextOf(ui.racingUI.countdown), "");
    EXPECT_EQ(TextOf(ui.racingUI.rank), "Pos " + std::to_string(player.rank) + "/4");
    EXPECT_EQ(TextOf(ui.racingUI.lap), "Lap 1/1");
    EXPECT_EQ(TextOf(ui.racingUI.currentLapTime), "Current " + player.currentLapTime());
    EXPECT_EQ(TextOf(ui.racingUI.totalTime), "Total " + player.totalRaceTime());
    EXPECT_EQ(TextOf(ui.racingUI.previousLapTime), "Last --:--:--");
    EXPECT_EQ(TextOf(ui.racingUI.bestLapTime), "Best --:--:--");
    EXPECT_EQ(TextOf(ui.racingUI.wrongwayText), "");
    EXPECT_FALSE(ui.racingUI.wrongwayImage->enabled());

    // One standings row per racer, in the order of the standings, the player's alone in green.
    const RankManager& standings = *RankManager::instance;
    std::set<std::string> names;
    for (std::size_t a = 0; a < ui.racingUI.inRaceStandings.size(); ++a) {
        const RacerInfoUI& row = ui.racingUI.inRaceStandings[a];
        const bool racerRow = a < 4;
        EXPECT_EQ(row.position->object().parent()->activeSelf(), racerRow) << "row " << a;
        if (!racerRow) continue;
        const Statistics* racer = standings.racerRanks[a].racer->GetComponent<Statistics>();
        EXPECT_EQ(TextOf(row.position), std::to_string(a + 1));
        EXPECT_EQ(TextOf(row.name), racer->racerDetails.racerName);
        names.insert(row.name->text);
        const eng::Vec4 expected = racer == &player ? ui.racingUI.playerColor : ui.racingUI.normalColor;
        EXPECT_EQ(row.name->color, expected) << "row " << a;
        EXPECT_EQ(row.position->color, expected) << "row " << a;
    }
    EXPECT_EQ(names.size(), 4u);

    // The speed in whole km/h with its unit, the gear, the needle and the player's own nitro.
    const auto& car = *player.GetComponent<DRV_CarControllerV3>();
    EXPECT_EQ(TextOf(ui.vehicleUI.currentSpeed), std::to_string(std::lrint(car.speed)) + "KMH");
    EXPECT_EQ(TextOf(ui.vehicleUI.currentGear), std::to_string(car.currentGear));
    EXPECT_GT(car.speed, 20.0f);
    EXPECT_NEAR(ui.vehicleUI.needle->rotation, -ui.vehicleUI.needleRotation, 1e-4f);
    EXPECT_FLOAT_EQ(ui.vehicleUI.nitroBar->fillAmount(), std::clamp(car.nosimage, 0.0f, 1.0f));

    // To the end: the finish text alone on the race panel, then the results.
    race.world().time().SetTimeScale(1.0f);
    const int before = PlayerData::currency;
    ASSERT_TRUE(race.StepUntil([&] { return player.finishedRace; }, 400.0f));
    race.Step(2);
    EXPECT_EQ(TextOf(ui.racingUI.finishedText), "RACE COMPLETED");
    EXPECT_FALSE(ui.racingUI.rank->object().activeInHierarchy());
    EXPECT_TRUE(ui.racingUI.finishedText->object().activeInHierarchy());
    ASSERT_TRUE(race.StepUntil([&] { return race.state() == RaceState::Complete; }, 5.0f));
    race.Step(300);   // the results stay open: the reward is granted once all the same
    EXPECT_TRUE(Shown(ui.raceCompletePanel));
    EXPECT_FALSE(Shown(ui.racePanel));

    const int place = player.rank;
    ASSERT_GE(place, 1);
    const RacerRewardInfoUI& reward = ui.rewardsByPosition[static_cast<std::size_t>(place - 1)];
    EXPECT_EQ(TextOf(ui.position), std::to_string(place));
    EXPECT_EQ(TextOf(ui.addOn), reward.addOn);
    EXPECT_EQ(TextOf(ui.rewards), std::to_string(reward.RewardValue));
    const int raceReward = place <= static_cast<int>(race.race().raceRewards.size())
                               ? race.race().raceRewards[static_cast<std::size_t>(place - 1)].currency
                               : 0;
    EXPECT_EQ(PlayerData::currency - before, raceReward + reward.RewardValue);
    EXPECT_EQ(GameStore::Of(race.world()).GetInt(keys::Currency), PlayerData::currency);
    if (raceReward >= 1) {
        EXPECT_EQ(TextOf(ui.rewardTexts.rewardCurrency), "You won : " + std::to_string(raceReward) + " Cr");
    }

    for (std::size_t a = 0; a < ui.raceResults.size(); ++a) {
        const RacerInfoUI& row = ui.raceResults[a];
        EXPECT_EQ(row.position->object().parent()->activeSelf(), a < 4) << "row " << a;
        if (a >= 4) continue;
        const Statistics* racer = standings.racerRanks[a].racer->GetComponent<Statistics>();
        EXPECT_EQ(TextOf(row.position), std::to_string(racer->rank));
        EXPECT_EQ(TextOf(row.name), racer->racerDetails.racerName + " [0 KMH");
        EXPECT_EQ(TextOf(row.vehicleName), racer->racerDetails.vehicleName);
        const std::string total = racer->knockedOut ? "Knocked Out" : racer->finishedRace ? racer->totalRaceTime() : "Running...";
        EXPECT_EQ(TextOf(row.totalTime), total);
        EXPECT_EQ(TextOf(row.bestLapTime), racer->bestLapTime.empty() ? "--:--:--" : racer->bestLapTime);
    }
    EXPECT_EQ(TextOf(ui.raceResults[static_cast<std::size_t>(place - 1)].totalTime), player.totalRaceTime());
}

// ---------------------------------------------------------------- the texts of each race type

struct TypeCase {
    RaceType type;
    std::string lapPrefix;        // what the lap text starts with
    std::string currentPrefix;    // what the current-lap text starts with
    bool showsTotalAndLast;
};

class RaceTypeTextsTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(RaceTypeTextsTest, LapAndTimeTextsFollowTheRaceType)
{
    const TypeCase& c = GetParam();
    RaceScreenWorld race(RaceSetup{c.type, 2, 3});
    ASSERT_TRUE(race.StepToGo());
    race.Step(60);
    race.world().time().SetTimeScale(0.0f);   // held still: the texts catch up with the records
    race.Step();
    const RaceUI& ui = race.screen();
    const Statistics& player = race.player();
    const std::string lap = TextOf(ui.racingUI.lap);
    EXPECT_EQ(lap.rfind(c.lapPrefix, 0), 0u) << lap;
    EXPECT_EQ(TextOf(ui.racingUI.currentLapTime).rfind(c.currentPrefix, 0), 0u) << TextOf(ui.racingUI.currentLapTime);
    if (c.type == RaceType::Checkpoints) {
        const std::size_t total = player.checkpoints.size() * static_cast<std::size_t>(race.race().totalLaps);
        EXPECT_EQ(lap, "CP " + std::to_string(player.checkpoint) + "/" + std::to_string(total));
        EXPECT_EQ(TextOf(ui.racingUI.currentLapTime), "Time : " + player.currentLapTime());
    }
    if (c.type == RaceType::Elimination) {
        EXPECT_EQ(TextOf(ui.racingUI.currentLapTime), "Time : " + RaceManager::FormatTime(race.race().eliminationCounter));
    }
    EXPECT_EQ(TextOf(ui.racingUI.totalTime).empty(), !c.showsTotalAndLast);
    EXPECT_EQ(TextOf(ui.racingUI.previousLapTime).empty(), !c.showsTotalAndLast);
    EXPECT_EQ(TextOf(ui.racingUI.bestLapTime), "Best --:--:--");
    EXPECT_EQ(TextOf(ui.racingUI.rank), "Pos " + std::to_string(player.rank) + "/4");
}

INSTANTIATE_TEST_SUITE_P(Types, RaceTypeTextsTest,
                         ::testing::Values(TypeCase{RaceType::Circuit, "Lap 1/2", "Current ", true},
                                           TypeCase{RaceType::LapKnockout, "Lap 1/", "Current ", true},
                                           TypeCase{RaceType::Elimination, "Lap 1/2", "Time : ", true},
                                           TypeCase{RaceType::Checkpoints, "CP ", "Time : ", false}));

TEST(RaceHudTest, DrivingAgainstTheRouteShowsTheWrongWayBanner)
{
    RaceScreenWorld race;
    ASSERT_TRUE(race.StepToGo());
    race.Step(30);
    Statistics& player = race.player();
    const RaceUI& ui = race.screen();
    player.goingWrongway = true;   // what the record finds after a few seconds against the route
    race.world().time().SetTimeScale(0.0f);   // no physics step re-reads the route meanwhile
    race.Step();
    EXPECT_EQ(TextOf(ui.racingUI.wrongwayText), "Wrong Way!");
    EXPECT_TRUE(ui.racingUI.wrongwayImage->enabled());
}

TEST(RaceHudTest, GaugesShowTheSpeedRoundedTheNeedleAngleAndThe3DReadoutsWithTheFraction)
{
    RaceScreenWorld race;
    // The screen looks for the 3D read-outs once, when it first shows the player's car.
    auto& speedMesh = race.world().CreateObject("3DSpeedText").AddComponent<eng::TextMesh>();
    auto& gearMesh = race.world().CreateObject("3DGearText").AddComponent<eng::TextMesh>();
    ASSERT_TRUE(race.StepToGo());
    race.world().time().SetTimeScale(0.0f);   // no physics step rewrites the speed
    auto& car = *race.player().GetComponent<DRV_CarControllerV3>();
    car.speed = 110.0f;
    race.Step();
    EXPECT_NEAR(race.screen().vehicleUI.needleRotation, 82.0f, 1e-3f);
    EXPECT_NEAR(race.screen().vehicleUI.needle->rotation, -82.0f, 1e-3f);
    car.speed = 87.6f;
    race.Step();
    EXPECT_EQ(TextOf(race.screen().vehicleUI.currentSpeed), "88KMH");
    EXPECT_EQ(speedMesh.text, "87.6KMH");
    EXPECT_EQ(gearMesh.text, std::to_string(car.currentGear));
}

} // namespace
