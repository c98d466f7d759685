// The race behaviour's decisions, read back from the controller it drives, and how it shares the
// vehicle with the waypoint driver.
#include "AiTestWorld.h"

#include "engine/core/Log.h"
#include "engine/math/MathUtil.h"
#include "engine/math/Rotation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/ai/Brakezone.h"
#include "game/race/RaceManager.h"
#include "game/race/Statistics.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>
#include <string>

namespace {

using eng::Vec3;

// Adds the race behaviour and its route target to the bare car. The controller keeps whatever
// speed a test writes, so each test sets up a situation, steps a few frames and compares the
// decisions with exact numbers.
class BehaviourTest : public ai_test::DriverWorld {
protected:
    /// The behaviour, steering at a route target point at `at` facing `yawDegrees`, without wander.
    OpponentControl& Behaviour(Vec3 at = {0.0f, 0.5f, 40.0f}, float yawDegrees = 0.0f)
    {
        eng::Object& point = world.CreateObject("Route target");
        point.transform().SetPositionAndRotation(at, eng::Euler(0.0f, yawDegrees, 0.0f));
        OpponentControl& behaviour = AddBehaviour(&point);
        // Without wander the steering depends on the target and the sensors alone, which is what
        // makes exact comparisons possible.
        behaviour.maxWanderDistance = 0.0f;
        return behaviour;
    }
    // Call Behaviour() first: it is what adds the record to the car.
    Statistics& Record() { return *car.GetComponent<Statistics>(); }
};

// ------------------------------------------------------------------ difficulty

struct LevelCase {
    const char* name;
    AiDifficulty level;
    // Expected for both the acceleration and the brake gain.
    float sensitivity;
    // Inclusive bounds of the drawn share; equal bounds mean a fixed value.
    float wanderLow, wanderHigh;
    float nitroLow, nitroHigh;
    // The part of the tyres' grip that the driver counts on in a bend.
    float gripShare;
};
// GoogleTest finds this overload through the type's namespace and prints the name instead of the
// struct's raw bytes when a case fails. It must stay in the same namespace as the struct.
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class DifficultyTest : public BehaviourTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(DifficultyTest, EachLevelSetsItsGainsAndDrawsItsSharesInItsRanges)
{
    const LevelCase& c = GetParam();
    OpponentControl& behaviour = Behaviour();
    // Gets the behaviour's start, with its own draw, out of the way, so that the loop checks only
    // what SetDifficulty() does.
    Step();
    std::set<float> wanders;
    std::set<float> nitros;
    for (int draw = 0; draw < 20; ++draw) {
        behaviour.SetDifficulty(c.level);
        EXPECT_EQ(behaviour.difficulty, c.level);
        EXPECT_EQ(behaviour.accelerationSensitivity, c.sensitivity);
        EXPECT_EQ(behaviour.brakeSensitivity, c.sensitivity);
        EXPECT_GE(behaviour.accelerationWander, c.wanderLow);
        EXPECT_LE(behaviour.accelerationWander, c.wanderHigh);
        EXPECT_GE(behaviour.nitroProbability, c.nitroLow);
        EXPECT_LE(behaviour.nitroProbability, c.nitroHigh);
        EXPECT_EQ(behaviour.cornerGripShare, c.gripShare);
        wanders.insert(behaviour.accelerationWander);
        nitros.insert(behaviour.nitroProbability);
    }
    // Hard has the range 0 to 0, so its set must hold a single value, while the other two levels
    // must show several over twenty draws.
    EXPECT_EQ(wanders.size() > 1, c.wanderLow < c.wanderHigh) << "drawn, not fixed";
    EXPECT_GT(nitros.size(), 1u);
}

// Reading the Medium row: gain 0.8, wander share 0.1 to 0.25, nitro probability 0.25 to 0.75, grip
// share 0.9.
INSTANTIATE_TEST_SUITE_P(Levels, DifficultyTest,
                         ::testing::Values(LevelCase{"Easy", AiDifficulty::Easy, 0.5f, 0.5f, 0.75f, 0.0f, 0.25f, 0.8f},
                                           LevelCase{"Medium", AiDifficulty::Meduim, 0.8f, 0.1f, 0.25f, 0.25f, 0.75f, 0.9f},
                                           LevelCase{"Hard", AiDifficulty::Hard, 1.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.97f}),
                         ai_test::ByName{});

TEST_F(BehaviourTest, TheStartDrawsAgainForTheLevelTheRaceSetAndRandomizesTheRates)
{
    OpponentControl& behaviour = Behaviour();
    behaviour.SetDifficulty(AiDifficulty::Hard);   // as the race does, between creation and start
    // A marker value: it can return to 1.0 only if the start applies the Hard level a second time.
    behaviour.accelerationSensitivity = 0.2f;
    Step();
    EXPECT_EQ(behaviour.accelerationSensitivity, 1.0f);
    EXPECT_EQ(behaviour.accelerationWander, 0.0f);
    EXPECT_GE(behaviour.wanderRate, 0.01f);
    EXPECT_LE(behaviour.wanderRate, 0.25f);
    EXPECT_GE(behaviour.accelerationFluctationRate, 0.1f);
    EXPECT_LE(behaviour.accelerationFluctationRate, 1.0f);
    EXPECT_GE(behaviour.randomValue, 0.0f);
    EXPECT_LE(behaviour.randomValue, 100.0f);

    // 7 is none of the three levels, so the gains set for Hard have to survive it.
    behaviour.SetDifficulty(static_cast<AiDifficulty>(7));
    EXPECT_EQ(behaviour.difficulty, static_cast<AiDifficulty>(7));
    EXPECT_EQ(behaviour.accelerationSensitivity, 1.0f) << "an unknown level only stores itself";
}

TEST_F(BehaviourTest, WithoutRandomBehaviourTheRatesKeepTheirValues)
{
    OpponentControl& behaviour = Behaviour();
    behaviour.randomBehaviour = false;
    Step();
    // 0.1 also lies within the range of the random draw, 0.01 to 0.25, so only an exact comparison
    // shows that nothing was drawn.
    EXPECT_EQ(behaviour.wanderRate, 0.1f);
    EXPECT_EQ(behaviour.accelerationFluctationRate, 0.5f);
}

struct ThrottleCase {
    const char* name;
    AiDifficulty level;
    // Bounds for the throttle in every frame watched, not an average.
    float low, high;
};
void PrintTo(const ThrottleCase& c, std::ostream* os) { *os << c.name; }

class LevelThrottleTest : public BehaviourTest, public ::testing::WithParamInterface<ThrottleCase> {};

// 1 km/h below the required speed: the gain and the fluctuating share decide the throttle.
TEST_P(LevelThrottleTest, TheLevelSetsHowHardItAcceleratesJustBelowTheRequiredSpeed)
{
    OpponentControl& behaviour = Behaviour();
    // Writes the field alone; the gains follow in the first step, when the start applies the
    // stored level. Set after that step, the field would not change them.
    behaviour.difficulty = GetParam().level;
    controller.speed = controller.maxspeed - 1.0f;
    Step();
    // Both start outside the pedal's range of 0 to 1, so the first frame replaces them.
    float low = 2.0f;
    float high = -1.0f;
    for (int frame = 0; frame < 300; ++frame) {
        Step();
        low = std::min(low, controller.gasInput);
        high = std::max(high, controller.gasInput);
        ASSERT_EQ(controller.brakeInput, 0.0f);
    }
    EXPECT_GE(low, GetParam().low);
    EXPECT_LE(high, GetParam().high);
}

// The bounds follow from the gains and wander shares of the levels, at 1 km/h under. Easy: 0.5 at
// most, and 0.5 * (1 - 0.75) = 0.125 at least. Medium: 0.8 and 0.8 * (1 - 0.25) = 0.6. Hard has no
// wander and stays at 1.
INSTANTIATE_TEST_SUITE_P(Levels, LevelThrottleTest,
                         ::testing::Values(ThrottleCase{"Easy", AiDifficulty::Easy, 0.125f, 0.5f},
                                           ThrottleCase{"Medium", AiDifficulty::Meduim, 0.6f, 0.8f},
                                           ThrottleCase{"Hard", AiDifficulty::Hard, 1.0f, 1.0f}),
                         ai_test::ByName{});

struct SpeedCase {
    const char* name;
    float over;   // km/h above the required speed
    float gas;
    float brake;
};
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class RequiredSpeedTest : public BehaviourTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(RequiredSpeedTest, AtTheRequiredSpeedNeitherPedalAboveItTheBrake)
{
    OpponentControl& behaviour = Behaviour();
    behaviour.difficulty = AiDifficulty::Hard;
    controller.speed = controller.maxspeed + GetParam().over;
    Step(3);
    // With a straight route and nothing ahead, the required speed is the car's top speed.
    EXPECT_EQ(behaviour.requiredSpeed, controller.maxspeed);
    EXPECT_NEAR(controller.gasInput, GetParam().gas, 1e-6f);
    EXPECT_NEAR(controller.brakeInput, GetParam().brake, 1e-6f);
    EXPECT_EQ(controller.handbrakeInput, 0.0f);
}

// Hard has a gain of 1 per km/h, so half a km/h over gives half the brake. At 30 km/h off the
// pedal is limited to 1.
INSTANTIATE_TEST_SUITE_P(Speeds, RequiredSpeedTest,
                         ::testing::Values(SpeedCase{"Equal", 0.0f, 0.0f, 0.0f}, SpeedCase{"HalfOver", 0.5f, 0.0f, 0.5f},
                                           SpeedCase{"FarOver", 30.0f, 0.0f, 1.0f},
                                           SpeedCase{"FarUnder", -30.0f, 1.0f, 0.0f}),
                         ai_test::ByName{});

// ------------------------------------------------------------------ close racer ahead

struct CloseCase {
    const char* name;
    eng::Vec3 racer;   // centre of a 2 m wide, 4 m long racer; the sensors start at the origin
    bool ignored;      // on the "IgnoreCollision" layer
    float share;       // of the top speed sought
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

// Needs no speed of its own: the tests read the speed sought, not the pedals.
class CloseAheadTest : public BehaviourTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseAheadTest, ARacerWithinFiveMetresAheadHalvesTheSpeedSoughtForEachForwardSensorThatSeesIt)
{
    const CloseCase& c = GetParam();
    OpponentControl& behaviour = Behaviour();
    behaviour.difficulty = AiDifficulty::Hard;
    eng::Object& ahead = Racer("Ahead", c.racer);
    // The layer goes on the child because that is the object with the collider the sensors meet.
    if (c.ignored) ahead.child(0)->SetLayer(world.layers().NameToLayer("IgnoreCollision"));
    Step(3);
    EXPECT_FLOAT_EQ(behaviour.requiredSpeed, c.share * controller.maxspeed);
}

// A racer is 4 m long, so a centre at z = 6 puts its rear 4 m away and one at z = 9 puts it 7 m
// away, out of the five metres. Moved 1 m to the right it covers x from 0 to 2 and meets two
// forward sensors: 0.5 * 0.5 = 0.25.
INSTANTIATE_TEST_SUITE_P(Distances, CloseAheadTest,
                         ::testing::Values(CloseCase{"FourMetresOneSensor", {0.0f, 0.5f, 6.0f}, false, 0.5f},
                                           CloseCase{"FourMetresTwoSensors", {1.0f, 0.5f, 6.0f}, false, 0.25f},
                                           CloseCase{"SevenMetres", {0.0f, 0.5f, 9.0f}, false, 1.0f},
                                           CloseCase{"IgnoredLayer", {0.0f, 0.5f, 6.0f}, true, 1.0f}),
                         ai_test::ByName{});

// ------------------------------------------------------------------ caution

struct CautionCase {
    const char* name;
    float targetYaw;   // degrees between the target's heading and the racer's
    float spin;        // radians per second about the vertical
    float grip;        // of the car's tyres; 0: not known
    float required;    // km/h, with a top speed of 220
};
void PrintTo(const CautionCase& c, std::ostream* os) { *os << c.name; }

class CautionTest : public BehaviourTest, public ::testing::WithParamInterface<CautionCase> {};

// The route turns by the approaching angle over the 40 m to the target: a bend of radius 40 m /
// angle, which tyres of friction grip × 0.9 (a Medium driver's share) hold at sqrt(that · g · R):
// 108.0 km/h for 22.5°, 76.3 for 45°, 44.1 for 135° on tyres of friction 1. A spin slows it
// to 30 % of that at 1.5 rad/s and more.
TEST_P(CautionTest, ABendAheadSlowsItToWhatItsTyresHoldAndASpinToThirtyPercent)
{
    const CautionCase& c = GetParam();
    OpponentControl& behaviour = Behaviour({0.0f, 0.5f, 40.0f}, c.targetYaw);
    behaviour.cornerGrip = c.grip;
    if (c.spin != 0.0f) {
        auto& body = *car.GetComponent<eng::Rigidbody>();
        // The body is made dynamic so that it can carry a spin; gravity stays off, so the car does
        // not fall meanwhile.
        body.isKinematic = false;
        body.SetAngularVelocity({0.0f, c.spin, 0.0f});
    }
    Step(2);
    // No difficulty was set, so this also pins Medium as the default that the expected speeds rely
    // on.
    EXPECT_EQ(behaviour.cornerGripShare, 0.9f) << "a Medium driver";
    EXPECT_NEAR(behaviour.requiredSpeed, c.required, 0.5f);
}

// The grip counts by its square root: 1.44 gives 1.2 times the speed, 76.3 * 1.2 = 91.6. The sign
// of the angle does not matter. A spin of 0.75 is half of 1.5 and takes half of the full 70 % cut,
// 0.65 * 220 = 143, while 2.0 is past the limit and leaves 0.3 * 220 = 66. With unknown grip the
// bend does not slow the car.
INSTANTIATE_TEST_SUITE_P(Bends, CautionTest,
                         ::testing::Values(CautionCase{"Straight", 0.0f, 0.0f, 1.0f, 220.0f},
                                           CautionCase{"GentleBend", 22.5f, 0.0f, 1.0f, 108.0f},
                                           CautionCase{"SharpBend", 45.0f, 0.0f, 1.0f, 76.3f},
                                           CautionCase{"Hairpin", -135.0f, 0.0f, 1.0f, 44.1f},
                                           CautionCase{"GrippierTyres", 45.0f, 0.0f, 1.44f, 91.6f},
                                           CautionCase{"TyresNotKnown", 45.0f, 0.0f, 0.0f, 220.0f},
                                           CautionCase{"SlowSpin", 0.0f, 0.75f, 1.0f, 143.0f},
                                           CautionCase{"FastSpin", 0.0f, 2.0f, 1.0f, 66.0f}),
                         ai_test::ByName{});

// ------------------------------------------------------------------ steering and avoidance

struct SteerCase {
    const char* name;
    Vec3 target;
    float steer;
};
void PrintTo(const SteerCase& c, std::ostream* os) { *os << c.name; }

class SteeringTest : public BehaviourTest, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(SteeringTest, SteersAHundredthPerDegreeTowardsTheTargetAndMirrorsItWhileReversing)
{
    OpponentControl& behaviour = Behaviour(GetParam().target);
    controller.speed = 50.0f;
    Step();
    EXPECT_NEAR(behaviour.newSteer, GetParam().steer, 1e-4f);
    EXPECT_NEAR(controller.steerInput, GetParam().steer, 1e-4f);

    // Set by hand, with no race in the world, so only the writing of pedals and steering is tested
    // here and not the decision to reverse.
    behaviour.reverse = true;
    Step();
    EXPECT_NEAR(controller.steerInput, -GetParam().steer, 1e-4f);
    EXPECT_EQ(controller.gasInput, 0.0f);
    // Reversing is done with the brake pedal while the gas stays at zero.
    EXPECT_EQ(controller.brakeInput, 1.0f);
}

// 20 m ahead and 20 m to the side is 45 degrees, so 0.45, and straight to the side is 90 degrees,
// so 0.9. Behind to the left is -135 degrees, which would give -1.35 and is limited to -1.
INSTANTIATE_TEST_SUITE_P(Targets, SteeringTest,
                         ::testing::Values(SteerCase{"AheadRight", {20.0f, 0.5f, 20.0f}, 0.45f},
                                           SteerCase{"AheadLeft", {-20.0f, 0.5f, 20.0f}, -0.45f},
                                           SteerCase{"Abeam", {40.0f, 0.5f, 0.0f}, 0.9f},
                                           SteerCase{"BehindLeft", {-30.0f, 0.5f, -30.0f}, -1.0f}),
                         ai_test::ByName{});

enum class Beside { RacerRight, RacerLeft, RacersBothSides, IgnoredRacerRight, WallRight, RacerThirtyRight };

struct AvoidCase {
    const char* name;
    Beside beside;
    float avoidance;
    // Whether the sensors on that side report anything at all, be it a racer or not.
    bool left, right;
};
void PrintTo(const AvoidCase& c, std::ostream* os) { *os << c.name; }

class AvoidanceTest : public BehaviourTest, public ::testing::WithParamInterface<AvoidCase> {};

TEST_P(AvoidanceTest, ARacerBesideItPushesTheSteeringAwayAndTheLeftSensorsHaveTheLastWord)
{
    const AvoidCase& c = GetParam();
    OpponentControl& behaviour = Behaviour();
    // The racer is 2 m wide, so its near side is 1.6 m from the car's centre line.
    const Vec3 right{2.6f, 0.5f, 0.0f};
    const Vec3 left{-2.6f, 0.5f, 0.0f};
    switch (c.beside) {
    case Beside::RacerRight: Racer("Right", right); break;
    case Beside::RacerLeft: Racer("Left", left); break;
    case Beside::RacersBothSides:
        Racer("Right", right);
        Racer("Left", left);
        break;
    case Beside::IgnoredRacerRight:
        Racer("Right", right).child(0)->SetLayer(world.layers().NameToLayer("IgnoreCollision"));
        break;
    case Beside::WallRight: Box("Wall", right, {2.0f, 1.0f, 4.0f}); break;
    // 3.0 m to the side and 5.2 m ahead is a bearing of about 30 degrees.
    case Beside::RacerThirtyRight: Racer("Right", {3.0f, 0.5f, 5.2f}); break;
    }
    controller.speed = 50.0f;
    Step(2);
    EXPECT_NEAR(behaviour.avoidanceSteer, c.avoidance, 1e-6f);
    EXPECT_EQ(behaviour.somethingLeft, c.left);
    EXPECT_EQ(behaviour.somethingRight, c.right);
    EXPECT_FALSE(behaviour.somethingFront);
    // The avoidance counts twice in the steering: -0.05 arrives at the controller as -0.1.
    EXPECT_NEAR(controller.steerInput, 2.0f * c.avoidance, 1e-6f) << "the target lies straight ahead";
}

// With racers on both sides the pushes do not cancel out; the result is the same as for the left
// one alone. A wall or a racer on the ignored layer raises the flag for its side but does not
// push.
INSTANTIATE_TEST_SUITE_P(Neighbours, AvoidanceTest,
                         ::testing::Values(AvoidCase{"RacerRight", Beside::RacerRight, -0.05f, false, true},
                                           AvoidCase{"RacerLeft", Beside::RacerLeft, 0.05f, true, false},
                                           AvoidCase{"RacersBothSides", Beside::RacersBothSides, 0.05f, true, true},
                                           AvoidCase{"IgnoredRacerRight", Beside::IgnoredRacerRight, 0.0f, false, true},
                                           AvoidCase{"WallRight", Beside::WallRight, 0.0f, false, true},
                                           AvoidCase{"RacerThirtyRight", Beside::RacerThirtyRight, -0.05f, false, true}),
                         ai_test::ByName{});

// ------------------------------------------------------------------ overtaking

struct OvertakeCase {
    const char* name;
    float racerX;   // metres right of the racer's centre line, 10 m ahead
    // Sideways shift of the point steered at, positive to the right.
    float offset;
};
void PrintTo(const OvertakeCase& c, std::ostream* os) { *os << c.name; }

class OvertakeStartTest : public BehaviourTest, public ::testing::WithParamInterface<OvertakeCase> {};

TEST_P(OvertakeStartTest, ARacerAheadStartsAnOvertakeAimingAtItsOtherSide)
{
    OpponentControl& behaviour = Behaviour();
    // The racer's rear is 8 m away: near enough to be overtaken, but beyond the five metres at
    // which the speed sought is cut.
    eng::Object& ahead = Racer("Ahead", {GetParam().racerX, 0.5f, 10.0f});
    Step(2);
    EXPECT_EQ(behaviour.aiState, AiState::Overtaking);
    EXPECT_TRUE(behaviour.overtakeNow);
    EXPECT_TRUE(behaviour.somethingFront);
    EXPECT_EQ(behaviour.overtakeTarget.Get(), &ahead);
    EXPECT_EQ(behaviour.avoidOffset, GetParam().offset);
    EXPECT_NEAR(behaviour.offsetTargetPos.x, GetParam().offset, 1e-5f) << "the target faces +z: its right is +x";
    // The car must also steer to the side it chose; comparing the two signs covers both cases with
    // one line.
    EXPECT_EQ(GetParam().offset > 0.0f, controller.steerInput > 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Sides, OvertakeStartTest,
                         ::testing::Values(OvertakeCase{"RacerRightGoLeft", 0.5f, -1.5f},
                                           OvertakeCase{"RacerLeftGoRight", -0.5f, 1.5f}),
                         ai_test::ByName{});

TEST_F(BehaviourTest, ARacerAheadOnTheIgnoreCollisionLayerIsNoReasonToOvertake)
{
    OpponentControl& behaviour = Behaviour();
    Racer("Ghost", {0.0f, 0.5f, 10.0f}).child(0)->SetLayer(world.layers().NameToLayer("IgnoreCollision"));
    Step(2);
    // The sensor does report the racer; the layer only keeps it from becoming an overtake target.
    EXPECT_TRUE(behaviour.somethingFront);
    EXPECT_EQ(behaviour.aiState, AiState::FollowingPath);
    EXPECT_FALSE(behaviour.overtakeTarget);
}

TEST_F(BehaviourTest, TheSensorsSeeNeitherTheRacersOwnPartsNorTriggers)
{
    OpponentControl& behaviour = Behaviour();
    // A child of the car that stands right in front of the sensors, so it would be reported if the
    // car's own parts counted.
    Box("Front spoiler", {0.0f, 0.5f, 3.0f}, {1.8f, 0.4f, 0.4f}, false, 0.0f, &car);
    // Another racer's chase sphere reaching across the road ahead.
    eng::Object& other = Racer("Other", {0.0f, 0.5f, 60.0f});
    // The sphere belongs to a racer, so if triggers were seen it would start an overtake. The
    // racer itself is far out of reach at 60 m.
    Box("Sphere", {0.0f, 0.5f, 12.0f}, {20.0f, 4.0f, 2.0f}, true, 0.0f, &other);
    Step(2);
    EXPECT_FALSE(behaviour.somethingFront);
    EXPECT_EQ(behaviour.aiState, AiState::FollowingPath);
    EXPECT_FALSE(behaviour.overtakeTarget);
}

struct OvertakeEndCase {
    const char* name;
    Vec3 moveTo;
    bool stillOvertaking;
};
void PrintTo(const OvertakeEndCase& c, std::ostream* os) { *os << c.name; }

class OvertakeEndTest : public BehaviourTest, public ::testing::WithParamInterface<OvertakeEndCase> {};

TEST_P(OvertakeEndTest, AnOvertakeEndsOnceTheRacerIsPassedOrLost)
{
    OpponentControl& behaviour = Behaviour();
    eng::Object& ahead = Racer("Ahead", {0.5f, 0.5f, 10.0f});
    Step(2);
    ASSERT_EQ(behaviour.aiState, AiState::Overtaking);
    // Moves the racer in one jump, so the step that follows decides on the new distance alone.
    ahead.transform().SetPosition(GetParam().moveTo);
    Step();
    EXPECT_EQ(behaviour.aiState == AiState::Overtaking, GetParam().stillOvertaking);
    EXPECT_EQ(behaviour.overtakeNow, GetParam().stillOvertaking);
}

// The cases sit on both sides of each limit: 4 m behind still counts as overtaking and 6 m behind
// as passed, 15 m ahead is still followed and 21 m ahead is lost.
INSTANTIATE_TEST_SUITE_P(Moves, OvertakeEndTest,
                         ::testing::Values(OvertakeEndCase{"StillAhead", {0.5f, 0.5f, 15.0f}, true},
                                           OvertakeEndCase{"BesideBehind", {0.5f, 0.5f, -4.0f}, true},
                                           OvertakeEndCase{"Passed", {0.5f, 0.5f, -6.0f}, false},
                                           OvertakeEndCase{"Lost", {0.5f, 0.5f, 21.0f}, false}),
                         ai_test::ByName{});

TEST_F(BehaviourTest, AnOvertakeGivesUpAfterMaxOvertakeTime)
{
    OpponentControl& behaviour = Behaviour();
    Racer("Ahead", {0.5f, 0.5f, 10.0f});
    Step();
    float previous = behaviour.overtakeCounter;
    int endedAt = -1;
    for (int frame = 2; frame <= 300 && endedAt < 0; ++frame) {
        Step();
        // A falling counter marks the end. The state would be a poor sign, because the racer stays
        // ahead and can give cause for a new overtake.
        if (behaviour.overtakeCounter < previous) endedAt = frame;
        previous = behaviour.overtakeCounter;
    }
    // Five seconds are about 250 frames of 0.02 s. If the overtake never ends, endedAt stays -1
    // and the comparison fails.
    EXPECT_NEAR(static_cast<float>(endedAt) * ai_test::kStep, 5.0f, 0.05f);
}

// ------------------------------------------------------------------ stuck

enum class RaceSituation { Racing, NotStarted, Finished, KnockedOut, NoRace };

struct StuckCase {
    const char* name;
    RaceSituation situation;
    bool recovers;   // backs up and is respawned
};
void PrintTo(const StuckCase& c, std::ostream* os) { *os << c.name; }

class StuckTest : public BehaviourTest, public ::testing::WithParamInterface<StuckCase> {
protected:
    // Stuck against a wall 8 m ahead, at a standstill, the route target to the right.
    OpponentControl& Stuck()
    {
        const RaceSituation situation = GetParam().situation;
        if (situation != RaceSituation::NoRace) {
            // The finished and knocked-out cases also run in a started race, so the flag in the
            // record is all that holds the recovery back.
            world.CreateObject("Race").AddComponent<RaceManager>().raceStarted = situation != RaceSituation::NotStarted;
        }
        // The target lies 45 degrees to the right, so the mirrored steering while reversing has to
        // be negative.
        OpponentControl& behaviour = Behaviour({20.0f, 0.5f, 20.0f});
        eng::Object& node = world.CreateObject("Node 7");
        node.transform().SetPosition({30.0f, 0.0f, 40.0f});
        // The place where a respawn puts the car; it is well away from the start, so a respawn
        // cannot be missed.
        Record().lastPassedNode = &node;
        Record().finishedRace = situation == RaceSituation::Finished;
        Record().knockedOut = situation == RaceSituation::KnockedOut;
        Box("Wall", {0.0f, 0.5f, 8.0f}, {10.0f, 2.0f, 1.0f});
        // The controller never changes this speed, so the car counts as standing still even while
        // it is told to reverse.
        controller.speed = 0.0f;
        return behaviour;
    }
};

TEST_P(StuckTest, BlockedInFrontItBacksUpForThreeSecondsAndAtTenItIsRespawned)
{
    OpponentControl& behaviour = Stuck();
    const bool recovers = GetParam().recovers;
    // 149 frames are 2.98 s, just under the three seconds; the next two make 3.02 s.
    Step(149);
    EXPECT_FALSE(behaviour.reverse);
    Step(2);
    ASSERT_EQ(behaviour.reverse, recovers);
    Step();   // the sensors and the stuck check run per frame, the pedals are written per physics step
    if (recovers) {
        EXPECT_EQ(controller.gasInput, 0.0f);
        EXPECT_EQ(controller.brakeInput, 1.0f);
        EXPECT_LT(controller.steerInput, 0.0f) << "the target lies to the right: mirrored";
    }

    int reversedUntil = -1;
    // Runs on to frame 495, which is 9.9 s, just before the respawn is due.
    for (int frame = 153; frame <= 495; ++frame) {
        Step();
        // Keeps the first frame without reverse. For a car that never reversed this is 153 at
        // once, a value that is not used.
        if (!behaviour.reverse && reversedUntil < 0) reversedUntil = frame;
    }
    if (recovers) {
        EXPECT_NEAR(static_cast<float>(reversedUntil - 150) * ai_test::kStep, 3.0f, 0.07f);
    }
    // Still at the start after 9.9 s: the body is kinematic, so backing up shows in the inputs and
    // not in the position.
    EXPECT_EQ(car.transform().position(), Vec3(0.0f, 0.5f, 0.0f));

    // Frame 505 is 10.1 s, just past the ten seconds.
    Step(10);
    if (recovers) {
        // The node is at height 0 and the car is set down 0.1 m above it.
        EXPECT_EQ(car.transform().position(), Vec3(30.0f, 0.1f, 40.0f)) << "put back at the last passed node";
        EXPECT_LT(behaviour.stuckTimer, 0.2f);
    } else {
        EXPECT_EQ(car.transform().position(), Vec3(0.0f, 0.5f, 0.0f));
        // Where recovery is not allowed the timer does not run at all, so no time is saved up for
        // later.
        EXPECT_EQ(behaviour.stuckTimer, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Races, StuckTest,
                         ::testing::Values(StuckCase{"Racing", RaceSituation::Racing, true},
                                           StuckCase{"NotStarted", RaceSituation::NotStarted, false},
                                           StuckCase{"Finished", RaceSituation::Finished, false},
                                           StuckCase{"KnockedOut", RaceSituation::KnockedOut, false},
                                           StuckCase{"NoRace", RaceSituation::NoRace, false}),
                         ai_test::ByName{});

// ------------------------------------------------------------------ speed caps

TEST_F(BehaviourTest, AKitBrakeZoneCapsTheSpeedWhileInsideAndAKnockedOutRacerKeepsTheCap)
{
    OpponentControl& behaviour = Behaviour();
    // The zone reaches from z = 24 to z = 36, so the car at the origin starts outside it.
    Box("Kit zone", {0.0f, 0.5f, 30.0f}, {12.0f, 4.0f, 12.0f}, true).AddComponent<Brakezone>().targetSpeed = 40.0f;
    Step(2);
    EXPECT_EQ(behaviour.topSpeed, controller.maxspeed);

    car.transform().SetPosition({0.0f, 0.5f, 30.0f});
    // The jump into the zone needs steps before the trigger is reported and the cap is applied.
    Step(3);
    EXPECT_TRUE(behaviour.brakezone);
    EXPECT_EQ(behaviour.topSpeed, 40.0f);
    EXPECT_EQ(behaviour.requiredSpeed, 40.0f);

    car.transform().SetPosition({0.0f, 0.5f, 60.0f});
    Step(2);
    EXPECT_FALSE(behaviour.brakezone);
    EXPECT_EQ(behaviour.topSpeed, controller.maxspeed);

    // The car is out of the zone by now, so the cap that returns can only be the remembered speed
    // of 40.
    Record().knockedOut = true;
    Step();
    EXPECT_EQ(behaviour.topSpeed, 40.0f) << "the last zone's speed stays the cap";
}

TEST_F(BehaviourTest, ATrackZoneSpeedIsForItsGripAndDueAtItsEndForACarThatCanBrakeLater)
{
    OpponentControl& behaviour = Behaviour();
    behaviour.cornerGrip = 1.6f;   // × 0.9 for a Medium driver: 1.44, sqrt(1.44 / 0.9) = 1.265
    auto& zone = Box("Track zone", {0.0f, 0.5f, 30.0f}, {12.0f, 4.0f, 20.0f}, true).AddComponent<Brakezone>();
    zone.targetSpeed = 72.0f;
    zone.grip = 0.9f;
    car.transform().SetPosition({0.0f, 0.5f, 30.0f});
    // As yet the zone has no point at which its speed is due, so the adjusted speed, 72 * 1.265 =
    // 91.1 km/h, applies all over it.
    Step(3);
    ASSERT_TRUE(behaviour.brakezone);
    EXPECT_NEAR(behaviour.topSpeed, 72.0f * 1.265f, 0.2f);

    // 10 m before where the speed is due, braking at 0.75 of the grip counted on (1.44 · 9.81 · 0.75
    // = 10.6 m/s²) from sqrt(25.3² + 2 · 10.6 · 10) = 29.2 m/s: 105.0 km/h.
    zone.dueAt = {0.0f, 0.5f, 40.0f};
    Step(2);
    EXPECT_NEAR(behaviour.topSpeed, 105.0f, 0.5f);
    // Half a metre is left and the car is still inside the zone, which ends at z = 40. The same
    // formula gives sqrt(25.3² + 2 · 10.6 · 0.5) = 25.5 m/s, about 91.8 km/h, within the tolerance
    // of 2.
    car.transform().SetPosition({0.0f, 0.5f, 39.5f});
    Step(2);
    EXPECT_NEAR(behaviour.topSpeed, 72.0f * 1.265f, 2.0f) << "at the end the speed is due";
}

// ------------------------------------------------------------------ nitro

struct NitroCase {
    const char* name;
    bool useNOS;
    float throttleSpeed;   // km/h of the car against a required speed of its top speed
    bool boosts;
};
void PrintTo(const NitroCase& c, std::ostream* os) { *os << c.name; }

class NitroTest : public BehaviourTest, public ::testing::WithParamInterface<NitroCase> {};

TEST_P(NitroTest, ANitroSpotBoostsACarThatCarriesNitroWhileItsThrottleIsOpen)
{
    const NitroCase& c = GetParam();
    OpponentControl& behaviour = Behaviour();
    // A probability of 1 takes chance out of the test.
    behaviour.nitroProbability = 1.0f;
    controller.useNOS = c.useNOS;
    // The spot surrounds the car from the start, so no move is needed to enter it.
    Box("Nitro", {0.0f, 0.5f, 0.0f}, {8.0f, 4.0f, 8.0f}, true).SetTag("NitroTrigger");
    // At standstill the car is far below the speed sought, so the throttle is open.
    controller.speed = c.throttleSpeed;
    Step(3);
    EXPECT_EQ(behaviour.usingNitro, c.useNOS);
    EXPECT_EQ(controller.boostInput, c.boosts ? 1.0f : 0.0f);

    car.transform().SetPosition({0.0f, 0.5f, 60.0f});
    // Six seconds of frames, away from the spot, so a boost of five seconds has run out by the
    // end.
    Step(static_cast<int>(6.0f / ai_test::kStep));
    EXPECT_FALSE(behaviour.usingNitro) << "five seconds of it";
    EXPECT_EQ(controller.boostInput, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cars, NitroTest,
                         ::testing::Values(NitroCase{"OnTheThrottle", true, 0.0f, true},
                                           NitroCase{"NoNitroAboard", false, 0.0f, false}),
                         ai_test::ByName{});

// ------------------------------------------------------------------ both drivers on one vehicle

struct OrderCase {
    const char* name;
    // The order in which the two components are added to the car, which must not decide who has
    // the last word.
    bool waypointDriverFirst;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class DriverOrderTest : public BehaviourTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(DriverOrderTest, TheRaceBehaviourWritesLastWhicheverComponentComesFirst)
{
    Route({{0.0f, 0.5f, 90.0f}});
    DRV_AICarController* driver = nullptr;
    OpponentControl* behaviour = nullptr;
    if (GetParam().waypointDriverFirst) driver = &AddWaypointDriver();
    // This target is to the left, so the behaviour wants to steer the opposite way to the waypoint
    // driver.
    behaviour = &Behaviour({-20.0f, 0.5f, 20.0f});
    if (!driver) driver = &AddWaypointDriver();
    driver->smoothedSteer = false;
    // Something to the left: the waypoint driver wants to go right, the behaviour left.
    Box("Wall", {-0.64f, 0.5f, 5.21f}, {0.6f, 2.0f, 0.5f}, false, -7.0f);
    Step(3);

    // The two drivers have to disagree, or the checks that follow could not tell whose steering
    // reached the controller.
    ASSERT_GT(driver->steerInput, 0.0f);
    EXPECT_NEAR(controller.steerInput, behaviour->newSteer, 1e-6f);
    EXPECT_LT(controller.steerInput, 0.0f);
    // The wanted throttle may lie outside 0 to 1, while the pedal receives it limited to that
    // range.
    EXPECT_NEAR(controller.gasInput, eng::Clamp01(behaviour->throttle), 1e-6f);
    // The timer gains one step of 0.02 s per run, so three runs give 0.06 s; a skipped or doubled
    // run would show.
    EXPECT_NEAR(driver->resetTime, 3.0f * ai_test::kStep, 1e-5f) << "the waypoint driver ran once in every step";
}

INSTANTIATE_TEST_SUITE_P(Orders, DriverOrderTest,
                         ::testing::Values(OrderCase{"WaypointDriverFirst", true}, OrderCase{"BehaviourFirst", false}),
                         ai_test::ByName{});

TEST_F(BehaviourTest, WhileTheWaypointDriverBacksOutTheBehaviourLeavesItThePedals)
{
    // Without a started race the behaviour would never reverse, and checking that it has not done
    // so yet would prove nothing.
    world.CreateObject("Race").AddComponent<RaceManager>().raceStarted = true;
    Route({{0.0f, 0.5f, 90.0f}});
    DRV_AICarController& driver = AddWaypointDriver();
    driver.smoothedSteer = false;
    OpponentControl& behaviour = Behaviour({20.0f, 0.5f, 20.0f});
    Box("Wall", {0.0f, 0.5f, 8.0f}, {10.0f, 2.0f, 1.0f});
    controller.speed = 0.0f;
    // 95 frames are 1.9 s, shortly before the waypoint driver decides to reverse.
    Step(95);
    EXPECT_EQ(controller.direction, 1);
    EXPECT_GT(controller.gasInput, 0.0f) << "the behaviour drives";

    Step(13);   // 2.16 s stuck: the waypoint driver reverses, the behaviour would only from 3 s
    ASSERT_EQ(controller.direction, -1);
    // Keeps the case clean: the reversing that is checked next comes from the waypoint driver
    // alone.
    ASSERT_FALSE(behaviour.reverse);
    EXPECT_EQ(controller.gasInput, 0.0f);
    EXPECT_EQ(controller.brakeInput, 1.0f) << "full throttle backwards, through the swapped pedals";
    // The steering is left to the waypoint driver as well, not just the pedals.
    EXPECT_EQ(controller.steerInput, driver.steerInput);
    EXPECT_GT(behaviour.throttle, 0.0f) << "what the behaviour wanted is not what the car got";
}

} // namespace
