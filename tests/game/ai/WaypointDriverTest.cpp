// The waypoint driver's decisions, read back from the controller it drives.
#include "AiTestWorld.h"

#include "engine/core/Log.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Contacts.h"
#include "engine/physics/Rigidbody.h"
#include "game/ai/Brakezone.h"
#include "game/ai/DRV_AIBrakeZone.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using ai_test::DriverWorld;
using eng::Vec3;
using WaypointDriverTest = DriverWorld;

// 90 m down +z from the car's start, well outside the 40 m pass radius, so a route that ends here
// gives the driver a waypoint it does not pass while the test steps.
constexpr Vec3 kFarAhead{0.0f, 0.5f, 90.0f};

// ------------------------------------------------------------------ waypoints

struct PassCase {
    const char* name;
    Vec3 waypoint;
    // Expected outcome after one step. The test turns it into 1 or 0, which serves both as the new
    // waypoint index and as the number of waypoints passed.
    bool reached;
};
// googletest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class PassRadiusTest : public DriverWorld, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PassRadiusTest, AWaypointIsReachedStrictlyInsideThePassRadiusWhateverItsHeight)
{
    // The second waypoint keeps a pass from being a wrap: the index moves from 0 to 1 and the lap
    // count stays at 0.
    Route({GetParam().waypoint, kFarAhead});
    DRV_AICarController& driver = AddWaypointDriver();
    Step();
    const int passed = GetParam().reached ? 1 : 0;
    EXPECT_EQ(driver.currentWaypoint, passed);
    EXPECT_EQ(driver.totalWaypointPassed, passed);
    EXPECT_EQ(driver.lap, 0);
}

INSTANTIATE_TEST_SUITE_P(Waypoints, PassRadiusTest,
                         ::testing::Values(PassCase{"Ahead39_9", {0.0f, 0.5f, 39.9f}, true},
                                           PassCase{"Ahead40", {0.0f, 0.5f, 40.0f}, false},
                                           PassCase{"HighAbove", {0.0f, 60.0f, 39.9f}, true},
                                           PassCase{"FarBelow", {0.0f, -60.0f, 39.9f}, true},
                                           PassCase{"Aside", {-39.9f, 0.5f, 0.0f}, true},
                                           PassCase{"DiagonalJustOutside", {28.3f, 0.5f, 28.3f}, false}),
                         ai_test::ByName{});

TEST_F(WaypointDriverTest, PassingTheLastWaypointWrapsToTheFirstAndCountsALap)
{
    Route({kFarAhead, {0.0f, 0.5f, 10.0f}});
    DRV_AICarController& driver = AddWaypointDriver();
    // Starts on the last of the two waypoints, 10 m ahead, so the first step passes it and has to
    // wrap the index from 1 to 0 rather than run off the end.
    driver.currentWaypoint = 1;
    Step();
    EXPECT_EQ(driver.currentWaypoint, 0);
    EXPECT_EQ(driver.lap, 1);
    EXPECT_EQ(driver.totalWaypointPassed, 1);
    Step(3);
    EXPECT_EQ(driver.currentWaypoint, 0) << "the first waypoint is still 90 m away";
    EXPECT_EQ(driver.lap, 1);
}

struct MissingRouteCase {
    const char* name;
    // True builds a route container with no waypoints in it; false leaves the world without a
    // container. The two situations log different messages but must hold the car in the same way.
    bool container;
    const char* logged;
};
void PrintTo(const MissingRouteCase& c, std::ostream* os) { *os << c.name; }

class MissingRouteTest : public DriverWorld, public ::testing::WithParamInterface<MissingRouteCase> {};

TEST_P(MissingRouteTest, WithoutWaypointsTheCarIsHeldBrakedAndEveryStepLogsWhy)
{
    if (GetParam().container) Route({});
    AddWaypointDriver();
    // Non-zero inputs left over from earlier driving, so the checks below show that the driver
    // overwrites the throttle and eases the steering instead of finding them at 0 already.
    controller.gasInput = 0.7f;
    controller.steerInput = 0.3f;
    // Capturing starts after the driver has been added, so the count of 3 covers the three steps
    // alone: one message per step, not one for the whole run.
    eng::log::Capture log;
    Step(3);
    EXPECT_EQ(controller.gasInput, 0.0f);
    EXPECT_EQ(controller.brakeInput, 1.0f);
    // Each step keeps 60% of the steering, so three steps leave 0.3 * 0.216 = 0.0648. The steering
    // fades out while the throttle is cut and the brake applied at once.
    EXPECT_NEAR(controller.steerInput, 0.3f * 0.6f * 0.6f * 0.6f, 1e-6f) << "eased towards 0";
    EXPECT_EQ(log.Count(GetParam().logged), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, MissingRouteTest,
    ::testing::Values(MissingRouteCase{"NoContainer", false, "Waypoints Container Couldn't Found!"},
                      MissingRouteCase{"EmptyContainer", true, "Waypoints Container Doesn't Have Any Waypoints!"}),
    ai_test::ByName{});

// ------------------------------------------------------------------ throttle and brake

struct PedalCase {
    const char* name;
    bool inZone;
    // Compared with the 50 set as the zone's target speed when inZone is true; the expected pedals
    // follow from the ratio of the two.
    float speed;
    bool shifting;
    float gas;
    float brake;
};
void PrintTo(const PedalCase& c, std::ostream* os) { *os << c.name; }

class PedalTest : public DriverWorld, public ::testing::WithParamInterface<PedalCase> {};

// No navigation mesh and nothing in the way: the path and obstacle terms are 0.
TEST_P(PedalTest, ThrottleAndBrakeFollowTheSpeedInsideAndOutsideBrakeZones)
{
    const PedalCase& c = GetParam();
    Route({kFarAhead});
    DRV_AICarController& driver = AddWaypointDriver();
    // The zone state is written straight into the driver, without a trigger in the world, so this
    // test covers the pedal arithmetic alone. Entering and leaving a real zone is tested
    // separately below.
    driver.inBrakeZone = c.inZone;
    driver.maximumSpeedInBrakeZone = c.inZone ? 50.0f : 0.0f;
    controller.speed = c.speed;
    controller.changingGear = c.shifting;
    Step();
    EXPECT_NEAR(driver.gasInput, c.gas, 1e-6f);
    EXPECT_NEAR(driver.brakeInput, c.brake, 1e-6f);
    // With no speed cap and the car in forward gear, the driver's demand reaches the controller
    // unchanged, so both pairs are held to the same numbers.
    EXPECT_NEAR(controller.gasInput, c.gas, 1e-6f);
    EXPECT_NEAR(controller.brakeInput, c.brake, 1e-6f);
}

// Inside a zone the throttle is 1 - speed / target and the brake is speed / target - 1, each held
// to 0..1. At 25 of 50 that gives throttle 0.5 and no brake; at 75 the ratio is 1.5, so no
// throttle and brake 0.5; at 160 it is 3.2 and the brake stops at 1. A gear change cuts the
// throttle to 0 both inside and outside a zone.
INSTANTIATE_TEST_SUITE_P(
    Speeds, PedalTest,
    ::testing::Values(PedalCase{"Outside9_9", false, 9.9f, false, 1.0f, 0.0f},
                      PedalCase{"Outside10", false, 10.0f, false, 1.0f, 0.0f},
                      PedalCase{"Outside30", false, 30.0f, false, 1.0f, 0.0f},
                      PedalCase{"OutsideShifting", false, 30.0f, true, 0.0f, 0.0f},
                      PedalCase{"SlowShifting", false, 5.0f, true, 0.0f, 0.0f},
                      PedalCase{"ZoneAtHalf", true, 25.0f, false, 0.5f, 0.0f},
                      PedalCase{"ZoneAtTarget", true, 50.0f, false, 0.0f, 0.0f},
                      PedalCase{"ZoneOneAndAHalf", true, 75.0f, false, 0.0f, 0.5f},
                      PedalCase{"ZoneTwice", true, 100.0f, false, 0.0f, 1.0f},
                      PedalCase{"ZoneFar", true, 160.0f, false, 0.0f, 1.0f},
                      PedalCase{"ZoneShifting", true, 25.0f, true, 0.0f, 0.0f}),
    ai_test::ByName{});

TEST_F(WaypointDriverTest, EnteringABrakeZoneTakesItsSpeedAndLeavingItClearsIt)
{
    // The car is later moved to z = 70. A waypoint at 190 is still 120 m from there, whereas
    // kFarAhead would be 20 m away and would be passed in the middle of the test.
    Route({{0.0f, 0.5f, 190.0f}});
    DRV_AICarController& driver = AddWaypointDriver();
    // The trigger spans z = 24 to 36, so of the three positions used, 0, 30 and 70, just the
    // middle one lies inside it.
    Box("Zone", {0.0f, 0.5f, 30.0f}, {12.0f, 4.0f, 12.0f}, true).AddComponent<DRV_AIBrakeZone>().targetSpeed = 40.0f;
    controller.speed = 60.0f;
    Step(2);
    ASSERT_FALSE(driver.inBrakeZone);

    car.transform().SetPosition({0.0f, 0.5f, 30.0f});
    Step(2);
    EXPECT_TRUE(driver.inBrakeZone);
    EXPECT_EQ(driver.maximumSpeedInBrakeZone, 40.0f);
    EXPECT_EQ(controller.gasInput, 0.0f);
    // 60 against a target of 40 is a ratio of 1.5, hence half brake and no throttle.
    EXPECT_NEAR(controller.brakeInput, 0.5f, 1e-6f);

    car.transform().SetPosition({0.0f, 0.5f, 70.0f});
    Step(2);
    EXPECT_FALSE(driver.inBrakeZone);
    // The speed must be cleared together with the flag; PedalTest likewise pairs being outside a
    // zone with a zone speed of 0.
    EXPECT_EQ(driver.maximumSpeedInBrakeZone, 0.0f);
    EXPECT_NEAR(controller.gasInput, 1.0f, 1e-6f);
}

struct LimitCase {
    float speed;
    float gas;
};

class SpeedLimitTest : public DriverWorld, public ::testing::WithParamInterface<LimitCase> {};

// The cap acts between the driver's demand and the controller. Over the last tenth below it the
// throttle falls in a straight line: with a cap of 100, a speed of 95 gives (100 - 95) / 10 = 0.5.
// Above the cap the factor stays at 0 and does not go negative.
TEST_P(SpeedLimitTest, TheCapGivesFullThrottleToNinetyPercentAndNoneFromTheCapOn)
{
    Route({kFarAhead});
    DRV_AICarController& driver = AddWaypointDriver();
    driver.limitSpeed = true;
    driver.maximumSpeed = 100.0f;
    controller.speed = GetParam().speed;
    Step();
    EXPECT_NEAR(driver.gasInput, 1.0f, 1e-6f) << "the demand itself is not capped";
    EXPECT_NEAR(controller.gasInput, GetParam().gas, 1e-5f);
}

// LimitCase has no name field, so this suite keeps googletest's default index numbering instead of
// ai_test::ByName.
INSTANTIATE_TEST_SUITE_P(Speeds, SpeedLimitTest,
                         ::testing::Values(LimitCase{90.0f, 1.0f}, LimitCase{95.0f, 0.5f}, LimitCase{100.0f, 0.0f},
                                           LimitCase{130.0f, 0.0f}));

// ------------------------------------------------------------------ steering along the path

struct SideCase {
    const char* name;
    float side;   // +1: the waypoint lies to the right
};
void PrintTo(const SideCase& c, std::ostream* os) { *os << c.name; }

class PathSteeringTest : public DriverWorld, public ::testing::WithParamInterface<SideCase> {
protected:
    // Sets up a path that asks for full lock to one side. The waypoint is level with the car and
    // 60 m away, beyond the pass radius, so it stays the current one. The navigation mesh is
    // needed because the path term is 0 without it, and smoothing is off so that the controller
    // shows the steering demand directly.
    DRV_AICarController& DriveTowardsTheSide()
    {
        UseNavMesh();
        Route({{60.0f * GetParam().side, 0.0f, 0.0f}});
        DRV_AICarController& driver = AddWaypointDriver();
        driver.smoothedSteer = false;
        return driver;
    }
};

TEST_P(PathSteeringTest, FullLockTowardsAWaypointAbeamWithAQuarterBrakeFrom25)
{
    DRV_AICarController& driver = DriveTowardsTheSide();
    controller.speed = 30.0f;
    Step(4);
    EXPECT_EQ(driver.steerInput, GetParam().side);
    EXPECT_EQ(controller.steerInput, GetParam().side);
    EXPECT_NEAR(driver.gasInput, 0.9f, 1e-5f) << "the path term takes a tenth off above 10 km/h";
    EXPECT_NEAR(driver.brakeInput, 0.25f, 1e-6f);

    // Dropping from 30 to 24 crosses the braking threshold but stays above 10 km/h, so the quarter
    // brake goes while the tenth taken off the throttle remains.
    controller.speed = 24.0f;
    Step();
    EXPECT_EQ(driver.brakeInput, 0.0f);
    EXPECT_NEAR(driver.gasInput, 0.9f, 1e-5f);
}

// While reversing, the front wheels must turn the other way to swing the nose to the same side,
// hence the flipped sign. The driver still demands full throttle, but the controller receives it
// on the brake input, with its throttle at 0.
TEST_P(PathSteeringTest, InReverseTheSteeringIsMirroredAndTheThrottleGoesThroughTheBrake)
{
    DRV_AICarController& driver = DriveTowardsTheSide();
    controller.speed = 5.0f;
    controller.direction = -1;
    Step(4);
    // The driver can change the direction itself during stuck recovery. The mirrored expectations
    // below hold only in reverse, so the test stops here if the car has switched back.
    ASSERT_EQ(controller.direction, -1);
    EXPECT_EQ(driver.steerInput, -GetParam().side);
    EXPECT_EQ(controller.steerInput, -GetParam().side);
    EXPECT_EQ(driver.gasInput, 1.0f);
    EXPECT_EQ(controller.gasInput, 0.0f);
    EXPECT_EQ(controller.brakeInput, 1.0f);
}

TEST_P(PathSteeringTest, SmoothedSteeringClosesFortyPercentOfTheGapPerStep)
{
    DRV_AICarController& driver = DriveTowardsTheSide();
    Step(4);
    // Smoothing is switched on after the demand has settled at full lock, and the controller is
    // put back to 0, so the two steps below ease towards a constant target from a known start.
    driver.smoothedSteer = true;
    controller.steerInput = 0.0f;
    Step();
    EXPECT_NEAR(controller.steerInput, 0.4f * GetParam().side, 1e-5f);
    Step();
    EXPECT_NEAR(controller.steerInput, 0.64f * GetParam().side, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Sides, PathSteeringTest,
                         ::testing::Values(SideCase{"Right", 1.0f}, SideCase{"Left", -1.0f}),
                         ai_test::ByName{});

// ------------------------------------------------------------------ obstacle probes

enum class Obstacle { Wall, TriggerBeforeWall, WallOnUnprobedLayer, OwnPartBeforeWall };

struct ProbeCase {
    const char* name;
    float angle;      // of the probe the obstacle stands on, degrees, positive right
    float distance;   // from the probe origin to the obstacle's face, metres
    Obstacle kind;
    float rayInput;
    // Whether the probe term is strong enough to override the path. In the cases below it is true
    // at 0.75 and false at exactly 0.5, so the limit itself does not count.
    bool ignoreWaypoint;
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class ProbeWorld : public DriverWorld {
protected:
    // A thin panel square to the probe, its face `distance` from the origin (the car's centre: it
    // has no front wheel to offset the probes).
    eng::Object& Panel(std::string_view name, float angle, float distance, bool trigger = false,
                       eng::Object* parent = nullptr)
    {
        // Angle 0 points along +z and 90 along +x, in line with positive angles being to the
        // right.
        const Vec3 direction{std::sin(angle * eng::kDeg2Rad), 0.0f, std::cos(angle * eng::kDeg2Rad)};
        // The panel is 0.5 m thick and placed by its centre, so a quarter metre more puts the near
        // face at `distance`. It is also turned by the same angle, which keeps that face square to
        // the probe. At 0.6 m wide it stays clear of the neighbouring probes: at 5 m it covers
        // about 3.4 degrees to either side.
        return Box(name, car.transform().position() + direction * (distance + 0.25f), {0.6f, 2.0f, 0.5f}, trigger,
                   angle, parent);
    }
};

class ProbeTest : public ProbeWorld, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeTest, EachProbeAsksForItsSteeringFadingWithDistanceAndSkipsTriggersAndItsOwnCar)
{
    const ProbeCase& c = GetParam();
    Route({kFarAhead});
    DRV_AICarController& driver = AddWaypointDriver();
    const int ground = world.layers().NameToLayer("Ground");
    // A mask of every layer except Ground, so moving the wall to Ground hides it from the probes
    // while its collider stays in place.
    driver.obstacleLayers = ~(1u << ground);

    eng::Object& wall = Panel("Wall", c.angle, c.distance);
    if (c.kind == Obstacle::WallOnUnprobedLayer) wall.SetLayer(ground);
    if (c.kind == Obstacle::TriggerBeforeWall) Panel("Trigger", c.angle, 3.0f, true);
    // Parented to the car, so the probe must recognise the part as its own and carry on to the
    // wall. If it stopped here, the 3 m hit would give -0.85 instead of the -0.5 expected from the
    // wall at 10 m.
    if (c.kind == Obstacle::OwnPartBeforeWall) Panel("Bumper", c.angle, 3.0f, false, &car);

    Step();
    EXPECT_EQ(driver.raycasting, c.rayInput != 0.0f);
    EXPECT_NEAR(driver.rayInput, c.rayInput, 1e-4f);
    EXPECT_EQ(driver.ignoreWaypointNow, c.ignoreWaypoint);
    Step();
    // The steering uses the probe term found in the step before, which is why a second step is
    // needed. Without a navigation mesh the path adds nothing, so the steering equals the probe
    // term.
    EXPECT_NEAR(driver.steerInput, c.rayInput, 1e-4f) << "the next step steers by the probe term";
}

// An obstacle on the right steers left and the reverse. The values fit 1 - d / 20 for the 7 degree
// probes (5 m gives 0.75), half of that for the 25 degree ones (10 m gives 0.25, 2 m gives 0.45)
// and 1 - d / 3 for the sides (1.5 m gives 0.5). The wide probes therefore stay at or below a half
// and cannot override the path on their own.
INSTANTIATE_TEST_SUITE_P(
    Probes, ProbeTest,
    ::testing::Values(ProbeCase{"TightRight", 7.0f, 5.0f, Obstacle::Wall, -0.75f, true},
                      ProbeCase{"TightLeft", -7.0f, 5.0f, Obstacle::Wall, 0.75f, true},
                      ProbeCase{"WideRight", 25.0f, 10.0f, Obstacle::Wall, -0.25f, false},
                      ProbeCase{"WideLeftClose", -25.0f, 2.0f, Obstacle::Wall, 0.45f, false},
                      ProbeCase{"SideRightHalfWay", 90.0f, 1.5f, Obstacle::Wall, -0.5f, false},
                      ProbeCase{"SideLeftClose", -90.0f, 0.75f, Obstacle::Wall, 0.75f, true},
                      ProbeCase{"TightRightOutOfReach", 7.0f, 20.5f, Obstacle::Wall, 0.0f, false},
                      ProbeCase{"TriggerIsSeenThrough", 7.0f, 10.0f, Obstacle::TriggerBeforeWall, -0.5f, false},
                      ProbeCase{"UnprobedLayer", 7.0f, 5.0f, Obstacle::WallOnUnprobedLayer, 0.0f, false},
                      ProbeCase{"OwnBumperIsSeenThrough", 7.0f, 10.0f, Obstacle::OwnPartBeforeWall, -0.5f, false}),
    ai_test::ByName{});

struct TakeOverCase {
    const char* name;
    float angle;
    float distance;
    float steer;   // with the path asking for full right
};
void PrintTo(const TakeOverCase& c, std::ostream* os) { *os << c.name; }

class ObstacleTakeOverTest : public ProbeWorld, public ::testing::WithParamInterface<TakeOverCase> {};

TEST_P(ObstacleTakeOverTest, AboveHalfTheProbeTermAloneSteersBelowItAddsToThePath)
{
    UseNavMesh();
    Route({{60.0f, 0.0f, 0.0f}});
    DRV_AICarController& driver = AddWaypointDriver();
    driver.smoothedSteer = false;
    Panel("Wall", GetParam().angle, GetParam().distance);
    Step(4);
    EXPECT_NEAR(driver.steerInput, GetParam().steer, 1e-4f);
}

// The path asks for +1. The tight left hit gives +0.75, which is above a half, so it replaces the
// path and the result is 0.75 rather than a clamped sum. The side hit gives -0.5, not above a
// half, so it is added: 1 - 0.5 = 0.5.
INSTANTIATE_TEST_SUITE_P(Probes, ObstacleTakeOverTest,
                         ::testing::Values(TakeOverCase{"TightLeftTakesOver", -7.0f, 5.0f, 0.75f},
                                           TakeOverCase{"SideRightAdds", 90.0f, 1.5f, 0.5f}),
                         ai_test::ByName{});

// ------------------------------------------------------------------ stuck recovery

TEST_F(WaypointDriverTest, StuckForTwoSecondsItReversesAndAtFourItDrivesForwardAgain)
{
    Route({kFarAhead});
    DRV_AICarController& driver = AddWaypointDriver();
    controller.speed = 0.0f;
    // Steps are 0.02 s long, so 99 of them reach 1.98 s and the next two 2.02 s. The later counts
    // bracket 4 s in the same way, at 3.96 s and 4.02 s. Checking on either side of each limit
    // leaves room for rounding in the summed time.
    Step(99);
    EXPECT_EQ(controller.direction, 1);
    Step(2);
    EXPECT_EQ(controller.direction, -1);
    Step(97);
    EXPECT_EQ(controller.direction, -1);
    Step(3);
    EXPECT_EQ(controller.direction, 1);
    // The car still stands at speed 0, so the timer may already have counted a step or two since
    // it was cleared; hence an upper bound instead of exactly 0.
    EXPECT_LT(driver.resetTime, 0.05f) << "the stuck timer starts again";
}

TEST_F(WaypointDriverTest, ReachingTwentyFiveWhileReversingEndsTheManoeuvre)
{
    Route({kFarAhead});
    DRV_AICarController& driver = AddWaypointDriver();
    Step();
    // 3 s lies inside the reversing window of 2 to 4 s, so the time limit cannot end the manoeuvre
    // in this step and the speed of 25 has to.
    driver.resetTime = 3.0f;
    controller.direction = -1;
    controller.speed = 25.0f;
    Step();
    EXPECT_EQ(controller.direction, 1);
    EXPECT_EQ(driver.resetTime, 0.0f);
}

// ------------------------------------------------------------------ chasing

class ChaseTest : public DriverWorld {
protected:
    // Builds a vehicle for the driver to find. The body is kinematic and free of gravity, so it
    // stays where it is put. The collider sits on a child, as the tests expect the driver to get
    // from the part it touches to the controller and tag on the root.
    DRV_CarControllerV3& Vehicle(std::string_view name, std::string_view tag, Vec3 position)
    {
        eng::Object& v = world.CreateObject(name);
        v.SetTag(tag);
        v.transform().SetPosition(position);
        auto& body = v.AddComponent<eng::Rigidbody>();
        body.isKinematic = true;
        body.useGravity = false;
        world.CreateObject("Shell", &v).AddComponent<eng::BoxCollider>().size = {1.8f, 1.0f, 4.0f};
        auto& other = v.AddComponent<DRV_CarControllerV3>();
        other.externalController = true;
        return other;
    }

    DRV_AICarController& Chaser()
    {
        DRV_AICarController& driver = AddWaypointDriver();
        driver._AIType = AIType::ChaseTarget;
        return driver;
    }
};

TEST_F(ChaseTest, ChasesTheNearestTaggedVehicleAndDropsOneThatGoesOutOfReach)
{
    car.SetTag("Player");   // its own tag: it must never chase itself
    DRV_AICarController& driver = Chaser();
    DRV_CarControllerV3& near = Vehicle("Near", "Player", {0.0f, 0.5f, 60.0f});
    DRV_CarControllerV3& far = Vehicle("Far", "Player", {0.0f, 0.5f, -80.0f});
    // Nearer than both players but wearing another tag, so it shows that the tag is checked before
    // the distance. The expected count of 2 leaves out both this vehicle and the chasing car
    // itself.
    Vehicle("Rival", "Opponent", {0.0f, 0.5f, 30.0f});
    Step(3);
    ASSERT_EQ(driver.targetsInZone.size(), 2u);
    EXPECT_TRUE(std::count(driver.targetsInZone.begin(), driver.targetsInZone.end(), eng::Handle<DRV_CarControllerV3>(&far)));
    EXPECT_EQ(driver.targetChase.Get(), &near.object());

    // Near leaves the list and Far takes over, although at 80 m it is further away than Near was
    // when chosen. The choice is made again from what is still in reach.
    near.object().transform().SetPosition({0.0f, 0.5f, 126.0f});
    Step();
    ASSERT_EQ(driver.targetsInZone.size(), 1u);
    EXPECT_EQ(driver.targetChase.Get(), &far.object());

    // A vehicle that is switched off without moving must also leave the list, and the target must
    // become null rather than stay on the inactive object.
    far.object().SetActive(false);
    Step();
    EXPECT_TRUE(driver.targetsInZone.empty());
    EXPECT_EQ(driver.targetChase.Get(), nullptr);
}

TEST_F(ChaseTest, SteersForTheChasedVehicleAndHoldsBrakedWithoutOne)
{
    UseNavMesh();
    DRV_AICarController& driver = Chaser();
    driver.smoothedSteer = false;
    Step(3);
    EXPECT_EQ(controller.brakeInput, 1.0f);
    EXPECT_EQ(controller.gasInput, 0.0f);

    // Well to the right and slightly ahead, about 80 degrees off the nose, so the steering must be
    // clearly positive.
    Vehicle("Quarry", "Player", {60.0f, 0.5f, 10.0f});
    Step(4);
    EXPECT_EQ(driver.targetChase.Get(), world.Find("Quarry"));
    EXPECT_GT(controller.steerInput, 0.5f);
    EXPECT_EQ(controller.gasInput, 1.0f);
}

// Both vehicles are exactly 10 m away, so the order of the list decides. Swapping the list swaps
// the answer, which rules out a preference for one side or for the vehicle created first.
TEST_F(ChaseTest, GetClosestEnemyKeepsTheEarliestOfEqualsAndNoneForAnEmptyList)
{
    DRV_AICarController& driver = Chaser();
    DRV_CarControllerV3& first = Vehicle("First", "Player", {10.0f, 0.5f, 0.0f});
    DRV_CarControllerV3& second = Vehicle("Second", "Player", {-10.0f, 0.5f, 0.0f});
    const std::vector<eng::Handle<DRV_CarControllerV3>> both{&first, &second};
    EXPECT_EQ(driver.GetClosestEnemy(both), &first.object());
    const std::vector<eng::Handle<DRV_CarControllerV3>> swapped{&second, &first};
    EXPECT_EQ(driver.GetClosestEnemy(swapped), &second.object());
    EXPECT_EQ(driver.GetClosestEnemy({}), nullptr);
}

// Records every trigger contact its object receives.
class TriggerLog final : public eng::Component {
public:
    std::vector<std::string> entered;

protected:
    void OnTriggerEnter(const eng::TriggerContact& contact) override { entered.push_back(contact.other.object().name()); }
};

TEST_F(ChaseTest, TheChaseSphereFindsVehiclesButNeverReachesTheRaceTriggers)
{
    // The log goes on the car's own object, so it would also record triggers touched by the chase
    // sphere if those contacts reached the car.
    auto& log = car.AddComponent<TriggerLog>();
    eng::Object& target = world.CreateObject("Route target");
    OpponentControl& behaviour = AddBehaviour(&target);
    DRV_AICarController& driver = Chaser();
    // The four triggers stand about 50 m out on different sides, nearer than the vehicle at 70 m
    // that the sphere does find. A sphere that reacted to triggers would therefore enter them all.
    Box("Finish", {0.0f, 0.5f, 50.0f}, {16.0f, 2.0f, 1.0f}, true).SetTag("FinishLine");
    Box("Nitro", {-50.0f, 0.5f, 0.0f}, {4.0f, 2.0f, 4.0f}, true).SetTag("NitroTrigger");
    Box("Zone", {0.0f, 0.5f, -50.0f}, {12.0f, 4.0f, 12.0f}, true).AddComponent<DRV_AIBrakeZone>();
    Box("Kit zone", {50.0f, 0.5f, 0.0f}, {12.0f, 4.0f, 12.0f}, true).AddComponent<Brakezone>().targetSpeed = 20.0f;
    Vehicle("Player car", "Player", {0.0f, 0.5f, 70.0f});
    Step(5);

    EXPECT_EQ(driver.targetsInZone.size(), 1u) << "the sphere is live";
    for (const char* trigger : {"Finish", "Nitro", "Zone", "Kit zone"}) {
        EXPECT_EQ(std::count(log.entered.begin(), log.entered.end(), trigger), 0) << trigger;
    }
    EXPECT_FALSE(driver.inBrakeZone);
    EXPECT_FALSE(behaviour.brakezone);

    // Puts the car's own body inside Kit zone. This is the counterpart to the zeros above: it
    // proves that the log and the behaviour do respond to a real entry, and that the sphere was
    // what had been kept out.
    car.transform().SetPosition({50.0f, 0.5f, 0.0f});
    Step(2);
    EXPECT_EQ(std::count(log.entered.begin(), log.entered.end(), "Kit zone"), 1) << "the car itself still enters";
    EXPECT_TRUE(behaviour.brakezone);
    EXPECT_EQ(behaviour.brakeSpeed, 20.0f);
}

// ------------------------------------------------------------------ announcements

TEST_F(WaypointDriverTest, ADriverAnnouncesItselfWithItsVehicleKnownAndItsEnd)
{
    // Declared before the subscriptions, which capture these vectors by reference. Locals are
    // destroyed in reverse order, so the handlers are gone before the vectors. The events are
    // static, so a subscription left behind would carry over into later tests.
    std::vector<DRV_CarControllerV3*> spawned;
    std::vector<DRV_AICarController*> destroyed;
    const eng::Event<DRV_AICarController*>::Scoped onSpawn(
        DRV_AICarController::OnDRVAISpawned, [&](DRV_AICarController* driver) { spawned.push_back(driver->carController.Get()); });
    const eng::Event<DRV_AICarController*>::Scoped onDestroy(
        DRV_AICarController::OnDRVAIDestroyed, [&](DRV_AICarController* driver) { destroyed.push_back(driver); });

    DRV_AICarController* const driver = &AddWaypointDriver();
    // Checked before any step has run: the announcement has already been made, exactly once, and a
    // listener can read the driver's vehicle from it.
    EXPECT_EQ(spawned, std::vector<DRV_CarControllerV3*>{&controller});
    EXPECT_TRUE(controller.externalController);
    world.DestroyImmediate(*driver);
    // The driver is gone by now, so its pointer is compared as a value and not dereferenced.
    EXPECT_EQ(destroyed, std::vector<DRV_AICarController*>{driver});
}

} // namespace
