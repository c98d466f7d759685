/*
 * Checks how long routines wait, what ends them and how they nest. StartRoutine() runs a routine
 * to its first wait at once; from then on the World's frames resume it. Disabling the component
 * leaves its routines running, while deactivating or destroying the object ends them. Routines
 * report through pointers to locals of the test, which must outlast them.
 */
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/core/Log.h"

namespace {

class Owner final : public eng::Component {};

eng::Routine WaitThenMark(float seconds, bool real, double* markedAt, const eng::World* world)
{
    if (real) {
        co_await eng::WaitRealSeconds{seconds};
    } else {
        co_await eng::WaitSeconds{seconds};
    }
    *markedAt = world->time().realtimeSinceStartup();
}

// A wait in game time takes 3 s divided by the scale, so 3 / 0.01 = 300 s, and at scale 0 it never
// ends. A real-time wait takes 3 s whatever the scale.
struct ScaleCase {
    float timeScale;
    bool realTime;
    double expectedRealSeconds;   // < 0: never within the run
};

class RoutineTimeScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(RoutineTimeScaleTest, ThreeSecondWaitEndsAfterTheRightRealTime)
{
    const ScaleCase c = GetParam();
    eng::World world;
    Owner& owner = world.CreateObject("A").AddComponent<Owner>();
    world.time().SetTimeScale(c.timeScale);
    double markedAt = -1.0;
    owner.StartRoutine(WaitThenMark(3.0f, c.realTime, &markedAt, &world));
    world.Step(60 * 400, 1.0f / 60.0f);   // 400 s of real time
    if (c.expectedRealSeconds < 0) {
        EXPECT_LT(markedAt, 0.0);
    } else {
        // Allows two frames of 1/60 s, since a wait can end only on a frame.
        EXPECT_NEAR(markedAt, c.expectedRealSeconds, 1.0 / 30.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, RoutineTimeScaleTest,
                         ::testing::Values(ScaleCase{1.0f, false, 3.0}, ScaleCase{0.01f, false, 300.0},
                                           ScaleCase{0.0f, false, -1.0}, ScaleCase{0.0f, true, 3.0},
                                           ScaleCase{0.01f, true, 3.0}));

// Counts before it waits, so the total is one for the start plus one for each resumption.
eng::Routine CountFrames(int* counter)
{
    for (;;) {
        ++*counter;
        co_await eng::NextFrame{};
    }
}

// The count goes from 1 to 4 in three frames and to 6 in two more. Reactivating the object does
// not bring ended routines back, so it stays at 6. The new routine adds one at its start and one
// in the frame that ends with the destroy, giving 8.
TEST(RoutineTest, RoutinesStopWithTheirObjectButNotWithTheirComponent)
{
    eng::World world;
    eng::Object& object = world.CreateObject("A");
    Owner& owner = object.AddComponent<Owner>();
    int frames = 0;
    owner.StartRoutine(CountFrames(&frames));
    EXPECT_EQ(frames, 1) << "a routine runs to its first wait when started";
    world.Step(3);
    EXPECT_EQ(frames, 4);

    owner.SetEnabled(false);
    world.Step(2);
    EXPECT_EQ(frames, 6) << "disabling the component keeps its routines";

    object.SetActive(false);
    world.Step(2);
    object.SetActive(true);
    world.Step(2);
    EXPECT_EQ(frames, 6) << "deactivating the object ends them";
    EXPECT_EQ(world.routines().RunningCount(&owner), 0u);

    EXPECT_NE(owner.StartRoutine(CountFrames(&frames)), eng::RoutineId{0});
    world.Destroy(object);
    world.Step(3);
    EXPECT_EQ(frames, 8) << "one more frame before the deferred destroy, then nothing";
    EXPECT_EQ(world.routines().RunningCount(), 0u);
}

// Each of the two stopped routines had counted once at its start. The third belongs to another
// component on the same object and goes on to 1 + 5 = 6.
TEST(RoutineTest, StopAllRoutinesEndsOnlyThatComponentsRoutines)
{
    eng::World world;
    eng::Object& object = world.CreateObject("A");
    Owner& first = object.AddComponent<Owner>();
    Owner& second = object.AddComponent<Owner>();
    int a = 0, b = 0;
    first.StartRoutine(CountFrames(&a));
    first.StartRoutine(CountFrames(&a));
    second.StartRoutine(CountFrames(&b));
    first.StopAllRoutines();
    world.Step(5);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 6);
}

eng::Routine Inner(std::vector<int>* out, int tag)
{
    out->push_back(tag);
    co_await eng::WaitSeconds{0.5f};
    out->push_back(tag + 1);
}

eng::Routine Outer(std::vector<int>* out)
{
    out->push_back(0);
    co_await Inner(out, 10);
    out->push_back(1);
    co_await Inner(out, 20);
    out->push_back(2);
}

// The first wait ends after about 30 frames. By frame 33 Inner has finished, Outer has written 1,
// and the second Inner has written 20 and is waiting; that wait ends within the next 33 frames.
TEST(RoutineTest, AwaitedRoutineRunsToItsEndBeforeTheCallerGoesOn)
{
    eng::World world;
    Owner& owner = world.CreateObject("A").AddComponent<Owner>();
    std::vector<int> out;
    owner.StartRoutine(Outer(&out));
    EXPECT_EQ(out, (std::vector<int>{0, 10}));
    world.Step(33);   // 0.55 s
    EXPECT_EQ(out, (std::vector<int>{0, 10, 11, 1, 20}));
    world.Step(33);
    EXPECT_EQ(out, (std::vector<int>{0, 10, 11, 1, 20, 21, 2}));
    EXPECT_EQ(world.routines().RunningCount(), 0u);
}

// After stopping itself the routine is not resumed from its next wait, so the count stays 0.
eng::Routine StopsItself(Owner* owner, int* after)
{
    co_await eng::NextFrame{};
    owner->StopAllRoutines();
    co_await eng::NextFrame{};
    ++*after;
}

eng::Routine Throws()
{
    co_await eng::NextFrame{};
    throw std::runtime_error("bad data");
}

// The exception must not escape from Step(): it is logged as an error with its text, and the
// routine ends. The capture has to exist before the frames that produce the message.
TEST(RoutineTest, RoutineStoppingItselfOrThrowingEndsCleanly)
{
    eng::World world;
    Owner& owner = world.CreateObject("A").AddComponent<Owner>();
    Owner& other = world.CreateObject("B").AddComponent<Owner>();
    int after = 0;
    owner.StartRoutine(StopsItself(&owner, &after));
    eng::log::Capture capture;
    other.StartRoutine(Throws());
    world.Step(4);
    EXPECT_EQ(after, 0);
    EXPECT_TRUE(capture.Contains(eng::log::Level::Error, "bad data"));
    EXPECT_EQ(world.routines().RunningCount(), 0u);
}

} // namespace
