/*
 * Checks how the standings sort racers and hand out places, using four bare cars whose completion
 * is written by hand. A test sets the completions, runs frames and reads two results that move at
 * different speeds: the order in racerRanks follows on the next frame, while the rank in each
 * car's Statistics waits for a half-second tick. A knock-out needs two steps, setting the flag on
 * the record and then calling RefreshRacerCount.
 */
#include "game/race/RankManager.h"

#include "engine/core/World.h"
#include "game/race/ProgressTracker.h"
#include "game/race/Statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

// Standings over racers whose completion the test sets by hand: without a race manager the
// trackers leave it alone.
class RankManagerTest : public ::testing::Test {
protected:
    RankManagerTest()
    {
        standings = &world.CreateObject("Standings").AddComponent<RankManager>();
        for (const char* name : {"A", "B", "C", "D"}) {
            eng::Object& car = world.CreateObject(name);
            car.AddComponent<Statistics>();
            trackers.push_back(&car.AddComponent<ProgressTracker>());
        }
        // Must come after the cars are created, since it counts the racers present.
        standings->RefreshRacerCount();
    }

    void SetCompletions(std::vector<float> values)
    {
        for (std::size_t k = 0; k < values.size(); ++k) trackers[k]->raceCompletion = values[k];
    }
    Statistics& Record(std::size_t k) const { return *trackers[k]->GetComponent<Statistics>(); }
    std::string Order() const
    {
        std::string names;
        for (const auto& slot : standings->racerRanks) names += slot.racer ? slot.racer->name() : "-";
        return names;
    }
    // Indexed by car, not by place: "4321" means that A is fourth and D first. Order reads the
    // other way, from first place to last.
    std::string Places() const
    {
        std::string places;
        for (std::size_t k = 0; k < trackers.size(); ++k) places += std::to_string(Record(k).rank);
        return places;
    }
    void Frame() { world.Frame(1.0f / 60.0f); }
    // Runs until the next place assignment and returns the game time it happened at.
    double UntilPlacesChange()
    {
        // Gives up after 120 frames, two seconds, so the new completions must change at least one
        // place.
        const std::string before = Places();
        for (int frame = 0; frame < 120 && Places() == before; ++frame) Frame();
        return world.time().time();
    }

    eng::World world;
    RankManager* standings = nullptr;
    std::vector<ProgressTracker*> trackers;
};

TEST_F(RankManagerTest, OrdersEveryFrameAndAssignsPlacesEveryHalfSecond)
{
    EXPECT_EQ(standings->totalRacers, 4);
    EXPECT_EQ(standings->currentRacers, 4);
    ASSERT_EQ(standings->racerRanks.size(), 4u) << "the 100 slots are trimmed to the racers";

    SetCompletions({10, 20, 30, 40});
    Frame();
    EXPECT_EQ(Order(), "DCBA");
    EXPECT_EQ(Places(), "0000") << "the first places come 0.1 s after the start";
    const double first = UntilPlacesChange();
    EXPECT_NEAR(first, 1.0 / 60.0 + 0.1, 1.0 / 60.0) << "0.1 s after the first frame";
    EXPECT_EQ(Places(), "4321");

    SetCompletions({50, 20, 30, 40});   // A passes everyone
    Frame();
    EXPECT_EQ(Order(), "ADCB") << "the order follows on the next frame";
    EXPECT_EQ(Record(0).rank, 4) << "the place waits for the next half-second tick";
    const double tick = UntilPlacesChange();
    EXPECT_NEAR(tick - first, 0.5, 1.0 / 60.0);
    EXPECT_EQ(Places(), "1432");
    SetCompletions({50, 45, 30, 40});   // B passes C and D
    EXPECT_NEAR(UntilPlacesChange() - tick, 0.5, 1.0 / 60.0);
    EXPECT_EQ(Places(), "1243");
}

TEST_F(RankManagerTest, EqualCompletionsKeepTheirPreviousPlaces)
{
    SetCompletions({60, 45.2f, 45.2f, 10});
    Frame();
    Record(1).rank = 3;   // B was behind C before they drew level
    Record(2).rank = 2;
    // The frames run here add up to less than the 0.1 s before the first place assignment, which
    // would otherwise overwrite the ranks set by hand.
    for (int frame = 0; frame < 3; ++frame) Frame();
    EXPECT_EQ(Order(), "ACBD");
    Record(1).rank = 2;
    Record(2).rank = 3;
    Frame();
    EXPECT_EQ(Order(), "ABCD");
}

// NaN compares false with any number, so a plain comparison would give the sort no consistent
// order. C must land behind even D at 50.
TEST_F(RankManagerTest, FinishedRacerStaysAheadAndANaNCompletionGoesLast)
{
    SetCompletions({100, 99.99f, std::numeric_limits<float>::quiet_NaN(), 50});
    Frame();
    EXPECT_EQ(Order(), "ABDC");
}

// A time-out in mid-field: the standings must still list every racer once, the one out last.
TEST_F(RankManagerTest, MidFieldKnockoutListsEveryRacerOnceWithTheOneOutLast)
{
    SetCompletions({40, 30, 20, 10});
    UntilPlacesChange();
    ASSERT_EQ(Places(), "1234");

    Record(1).knockedOut = true;   // B, in second place
    standings->RefreshRacerCount();
    EXPECT_EQ(standings->currentRacers, 3);
    EXPECT_EQ(standings->totalRacers, 4);
    SetCompletions({41, 30, 21, 11});
    Frame();
    EXPECT_EQ(Order(), "ACDB");
    UntilPlacesChange();
    // A, C and D take 1, 2 and 3 while B still holds 2, so a place can appear twice.
    EXPECT_EQ(Places(), "1223") << "B keeps the place it had; the others close up";
    EXPECT_EQ(standings->racerRanks[static_cast<std::size_t>(standings->currentRacers - 1)].racer->name(), "D")
        << "the last place still in the race";

    Record(3).knockedOut = true;   // then D, the last
    standings->RefreshRacerCount();
    SetCompletions({42, 30, 22, 11});
    Frame();
    // D stands ahead of B despite 11 against 30, so completion does not decide the order among
    // those out.
    EXPECT_EQ(Order(), "ACDB") << "latest knock-out first among those out";
}

} // namespace
