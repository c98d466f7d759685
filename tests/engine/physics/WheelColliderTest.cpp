/*
 * Drives a simulated four-wheeled box car through whole physics runs and compares the outcome with
 * hand-worked mechanics: ride height, top speed, stopping distance, turning, holding on slopes,
 * repeatability and behaviour at 300 km/h. A RigSetup describes the ground and the starting pose,
 * and Rig builds a separate world from it, so rigs in one test share no objects. Tests usually let
 * the car settle for a second or more before they measure, because it starts at a nominal height
 * and not at rest on its springs. Inputs such as torque, steering and brakes are fields on the
 * wheels that keep their value until a test writes them again. Expected values are mostly derived
 * from the wheels' own settings, so changed defaults move the expectation along with the result.
 */
#include "engine/core/World.h"
#include "engine/math/Rotation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/Wheels.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using eng::WheelCollider;
using eng::WheelHit;
using eng::WheelProbe;

constexpr float kStep = 0.02f;     // a 0.02 s frame runs exactly one physics step
// Steps in one simulated second, the inverse of kStep. The two must change together, or the
// durations written as multiples of this are no longer seconds.
constexpr int kPerSecond = 50;
constexpr float kMass = 1200.0f;
constexpr float kGravity = 9.81f;
constexpr float kMountHeight = -0.1f;   // the mounts sit inside the body box
// The values index Rig::wheels, so their order must match the mounts array in Rig's constructor.
enum Corner { FrontLeft, FrontRight, RearLeft, RearRight };

// Air drag, added each physics step before the wheels and the body move.
class Drag final : public eng::Component {
public:
    float coefficient = 0.0f;   // N per (m/s)²

protected:
    void FixedUpdate() override
    {
        // The pointer is used unchecked, so a Drag must sit on an object that has a Rigidbody; Rig
        // adds the body first.
        eng::Rigidbody& body = *GetComponent<eng::Rigidbody>();
        const glm::vec3 v = body.velocity();
        // Length times vector gives a force that grows with the square of speed and points against
        // the motion: at 20 m/s with a coefficient of 2 it is 800 N. Nothing is normalised, so a
        // car at rest gets a zero force and no division by zero.
        body.AddForce(-coefficient * glm::length(v) * v);
    }
};

struct RigSetup {
    glm::quat groundRotation{1.0f, 0.0f, 0.0f, 0.0f};
    float heading = 0.0f;                  // degrees of yaw on the ground
    float height = 0.55f;                  // of the body above the ground, at the start
    WheelProbe probe = WheelProbe::Ray;
    std::shared_ptr<const eng::TriangleMesh> road;   // a mesh ground instead of the flat box
};

// A flat square of 4 km as two triangles, for runs that leave a 200 m box. (Bullet's ray test
// against a box of kilometres is off by decimetres; against triangles it is exact.)
std::shared_ptr<const eng::TriangleMesh> LongFloor()
{
    constexpr float kHalf = 2000.0f;
    auto mesh = std::make_shared<eng::TriangleMesh>();
    mesh->vertices = {{-kHalf, 0, -kHalf}, {kHalf, 0, -kHalf}, {-kHalf, 0, kHalf}, {kHalf, 0, kHalf}};
    // Both triangles are wound so that their normals, by the right-hand rule, point up.
    mesh->indices = {0, 2, 1, 1, 2, 3};
    return mesh;
}

// A 1200 kg box car with four wheels, on a static ground whose top face passes through the
// origin: a 200 m box unless a road mesh is given.
struct Rig {
    explicit Rig(const RigSetup& setup = {})
    {
        world.AddSubsystem<eng::Wheels>(world);
        physics = &world.AddSubsystem<eng::PhysicsWorld>();

        eng::Object& groundObject = world.CreateObject("Ground");
        if (setup.road) {
            auto& mesh = groundObject.AddComponent<eng::MeshCollider>();
            mesh.sharedMesh = setup.road;
            ground = &mesh;
        } else {
            auto& box = groundObject.AddComponent<eng::BoxCollider>();
            box.size = {200.0f, 2.0f, 200.0f};
            // With a height of 2 m, a centre 1 m down puts the top face at y = 0, on the object's
            // origin. Turning the object then tilts that face about the origin.
            box.center = {0.0f, -1.0f, 0.0f};
            ground = &box;
        }
        groundObject.transform().SetRotation(setup.groundRotation);

        car = &world.CreateObject("Car");
        // The height is turned with the ground, so it is measured along the ground's normal and
        // not straight up. In the rotation the yaw applies first and the tilt second, which keeps
        // the car parallel to a slope at any heading.
        car->transform().SetPositionAndRotation(setup.groundRotation * glm::vec3(0.0f, setup.height, 0.0f),
                                                setup.groundRotation * eng::AngleAxis(setup.heading, eng::Up));
        body = &car->AddComponent<eng::Rigidbody>();
        body->mass = kMass;
        body->angularDrag = 0.0f;
        car->AddComponent<eng::BoxCollider>().size = {1.8f, 0.5f, 4.2f};
        drag = &car->AddComponent<Drag>();
        // Listed in the order of Corner: left is negative x and front is positive z. The track is
        // 1.6 m and the wheelbase 2.6 m, symmetric about the body's origin, which is why the
        // expected load is a plain quarter of the weight per wheel.
        const std::array<glm::vec3, 4> mounts{
            glm::vec3(-0.8f, kMountHeight, 1.3f), glm::vec3(0.8f, kMountHeight, 1.3f),
            glm::vec3(-0.8f, kMountHeight, -1.3f), glm::vec3(0.8f, kMountHeight, -1.3f)};
        for (int i = 0; i < 4; ++i) {
            eng::Object& mount = world.CreateObject("Wheel" + std::to_string(i), car);
            mount.transform().SetLocalPosition(mounts[static_cast<std::size_t>(i)]);
            wheels[static_cast<std::size_t>(i)] = &mount.AddComponent<WheelCollider>();
            wheels[static_cast<std::size_t>(i)]->probe = setup.probe;
        }
    }

    void Step(int steps) { world.Step(steps, kStep); }
    WheelCollider& wheel(Corner c) { return *wheels[static_cast<std::size_t>(c)]; }
    glm::vec3 position() const { return car->transform().position(); }
    glm::vec3 forward() const { return car->transform().forward(); }
    // Signed: negative when the car rolls backwards, and blind to sideways sliding.
    float forwardSpeed() const { return glm::dot(body->velocity(), forward()); }
    // Heading about world up in degrees, positive turned right.
    float yaw() const { return std::atan2(forward().x, forward().z) * eng::kRad2Deg; }
    void Brake(float torque)
    {
        for (WheelCollider* w : wheels) w->brakeTorque = torque;
    }
    // Sets the car moving and its wheels rolling along with it, then lets both settle.
    void Launch(float speed)
    {
        body->SetVelocity(forward() * speed);
        // Speed may change a little during this second, so tests that need the exact value read
        // forwardSpeed() afterwards instead of relying on the argument.
        Step(kPerSecond);
    }

    // Owns the objects and components that the pointers below refer to. They are valid only while
    // this world lives and those objects stay in it.
    eng::World world;
    eng::PhysicsWorld* physics = nullptr;
    eng::Collider* ground = nullptr;
    eng::Object* car = nullptr;
    eng::Rigidbody* body = nullptr;
    Drag* drag = nullptr;
    std::array<WheelCollider*, 4> wheels{};
};

// Where a wheel of the rig hangs when the car's weight is shared evenly: the spring's unloaded
// point, then compressed by the load over the spring rate.
float RideHeight(const WheelCollider& w)
{
    // The target position is a fraction of the travel measured from full compression: 0.1 leaves
    // 90 % of the suspension distance below the mount, 0.7 leaves 30 %.
    const float unloaded = w.suspensionDistance * (1.0f - w.suspensionSpring.targetPosition);
    // A quarter of the weight is 1200 × 9.81 / 4 = 2943 N; divided by the spring rate it gives the
    // compression in metres.
    const float sag = kMass * kGravity / 4.0f / w.suspensionSpring.spring;
    // The result is the height of the body's origin, not of the mount. Subtracting the negative
    // mount height adds the 0.1 m by which the origin lies above the mounts.
    return w.radius + unloaded - sag - kMountHeight;
}

// ------------------------------------------------------------------ standing

struct RestCase {
    std::string_view name;
    WheelProbe probe;
    float targetPosition;
};
class WheelRestTest : public ::testing::TestWithParam<RestCase> {};

TEST_P(WheelRestTest, StandsAtTheRideHeightOfItsSpringsAndStaysPut)
{
    RigSetup setup;
    setup.probe = GetParam().probe;
    Rig rig(setup);
    // Set before the first step, so the car settles on these springs from the start.
    for (WheelCollider* w : rig.wheels) w->suspensionSpring.targetPosition = GetParam().targetPosition;
    rig.Step(5 * kPerSecond);
    EXPECT_NEAR(rig.position().y, RideHeight(rig.wheel(FrontLeft)), 2e-3f);
    for (WheelCollider* w : rig.wheels) {
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_NEAR(hit.force, kMass * kGravity / 4.0f, 0.01f * kMass * kGravity / 4.0f);
        EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
        EXPECT_EQ(hit.collider.Get(), rig.ground);
    }

    const glm::vec3 settled = rig.position();
    const float heading = rig.yaw();
    // The peak over the steps is kept because a car that shakes in place would pass the drift
    // check, which compares only the first and last positions.
    float fastest = 0.0f;
    for (int i = 0; i < 20 * kPerSecond; ++i) {
        rig.Step(1);
        fastest = std::fmax(fastest, glm::length(rig.body->velocity()));
    }
    EXPECT_LT(glm::length(rig.position() - settled), 1e-3f) << "no drift over 20 s";
    EXPECT_NEAR(rig.yaw(), heading, 0.01f);
    EXPECT_LT(fastest, 1e-3f) << "no jitter";
    EXPECT_NEAR(rig.wheel(RearLeft).rpm(), 0.0f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(WheelSprings, WheelRestTest,
                         ::testing::Values(RestCase{"Ray", WheelProbe::Ray, 0.5f},
                                           RestCase{"Sphere", WheelProbe::Sphere, 0.5f},
                                           RestCase{"UnloadedNearFullExtension", WheelProbe::Ray, 0.1f},
                                           RestCase{"UnloadedNearFullCompression", WheelProbe::Ray, 0.7f}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(WheelContactTest, AirborneWheelReportsAZeroedHitAndHangsAtFullTravel)
{
    RigSetup setup;
    setup.height = 3.0f;
    Rig rig(setup);
    rig.Step(2);
    WheelCollider& w = rig.wheel(FrontRight);
    WheelHit hit;
    // A leftover value, so the zero expected below proves that a failed query clears the hit
    // instead of leaving it untouched.
    hit.force = 1.0f;
    EXPECT_FALSE(w.GetGroundHit(hit));
    EXPECT_FALSE(w.isGrounded());
    EXPECT_EQ(hit.point, glm::vec3(0.0f));
    EXPECT_EQ(hit.normal, glm::vec3(0.0f));
    EXPECT_EQ(hit.force, 0.0f);
    EXPECT_FALSE(hit.collider);
    glm::vec3 centre;
    glm::quat spin;
    w.GetWorldPose(centre, spin);
    EXPECT_NEAR(glm::length(centre - (w.transform().position() - rig.car->transform().up() * w.suspensionDistance)),
                0.0f, 1e-4f);

    // Even a free fall of 3 m takes only about 0.8 s, so more than two seconds remain for the car
    // to settle.
    rig.Step(3 * kPerSecond);
    ASSERT_TRUE(w.GetGroundHit(hit));
    EXPECT_NEAR(glm::dot(hit.normal, eng::Up), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(hit.forwardDir, rig.forward()), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(hit.sidewaysDir, rig.car->transform().right()), 1.0f, 1e-4f);
    w.GetWorldPose(centre, spin);
    EXPECT_NEAR(centre.y, w.radius, 2e-3f) << "the drawn wheel touches the ground";
}

TEST(WheelContactTest, StandsOnlyOnItsGroundLayersAndNeverOnTriggers)
{
    Rig rig;
    // A trigger slab the wheels hang in, and the ground moved to a layer the wheels may skip.
    eng::Object& slab = rig.world.CreateObject("Slab");
    // The slab spans y = 0.05 to 0.35, right where the wheels stand. If a probe counted it as
    // ground, the car would ride higher than RideHeight.
    auto& trigger = slab.AddComponent<eng::BoxCollider>();
    trigger.isTrigger = true;
    trigger.size = {10.0f, 0.3f, 10.0f};
    trigger.center = {0.0f, 0.2f, 0.0f};
    rig.Step(3 * kPerSecond);
    EXPECT_NEAR(rig.position().y, RideHeight(rig.wheel(FrontLeft)), 2e-3f);

    const int water = rig.world.layers().NameToLayer("Water");
    rig.ground->object().SetLayer(water);
    // Clears the single bit of the water layer and keeps the other layers as ground. The mask
    // concerns the wheels only; the body's box still collides with that layer, which is why the
    // car ends up at half its 0.5 m height.
    for (WheelCollider* w : rig.wheels) w->groundLayers = eng::Layers::kAll & ~(1u << water);
    rig.Step(2 * kPerSecond);
    for (WheelCollider* w : rig.wheels) EXPECT_FALSE(w->isGrounded());
    EXPECT_NEAR(rig.position().y, 0.25f, 0.02f) << "the body box rests on the ground";
}

// A slab the car's layer passes through is no ground either: the tyres keep to what the car may touch.
TEST(WheelContactTest, StandsOnNothingItsLayerPassesThrough)
{
    Rig rig;
    // The ground leaves its former layer so that switching off collisions with "Default" later
    // affects the slab and not the floor beneath it.
    rig.ground->object().SetLayer(rig.world.layers().NameToLayer("Ground"));
    eng::Object& slab = rig.world.CreateObject("Slab");
    auto& box = slab.AddComponent<eng::BoxCollider>();
    box.size = {10.0f, 0.3f, 10.0f};
    box.center = {0.0f, 0.15f, 0.0f};
    rig.Step(3 * kPerSecond);
    EXPECT_NEAR(rig.position().y, 0.3f + RideHeight(rig.wheel(FrontLeft)), 0.02f) << "on the slab";

    eng::Layers& layers = rig.world.layers();
    const int ghost = layers.NameToLayer("IgnoreCollision");
    layers.SetCollides(ghost, layers.NameToLayer("Default"), false);
    // The wheels sit on child objects, so these need the new layer as well as the car itself.
    for (eng::Object* part : rig.car->Descendants()) part->SetLayer(ghost);
    rig.car->SetLayer(ghost);
    rig.Step(3 * kPerSecond);
    EXPECT_NEAR(rig.position().y, RideHeight(rig.wheel(FrontLeft)), 2e-3f) << "through the slab, on the ground";
}

// A copy of a car gets wheels of its own: they push the copy, not the car they were copied from.
TEST(WheelContactTest, CopiedCarStandsOnItsOwnWheels)
{
    Rig rig;
    rig.Step(2 * kPerSecond);
    // Ten metres to the side, so the two cars cannot touch and a disturbance of the original could
    // only come through its wheels.
    eng::Object& copy = rig.world.Instantiate(*rig.car, glm::vec3(10.0f, 1.0f, 0.0f), eng::Identity);
    rig.Step(3 * kPerSecond);
    EXPECT_NEAR(copy.transform().position().y, RideHeight(rig.wheel(FrontLeft)), 2e-3f);
    EXPECT_NEAR(rig.position().y, RideHeight(rig.wheel(FrontLeft)), 2e-3f);
    EXPECT_NEAR(rig.position().x, 0.0f, 1e-3f);
    for (WheelCollider* w : copy.GetComponentsInChildren<WheelCollider>()) {
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_NEAR(hit.force, kMass * kGravity / 4.0f, 0.01f * kMass * kGravity / 4.0f);
    }
}

// ------------------------------------------------------------------ driving

TEST(WheelDriveTest, ConstantTorqueReachesTheDragLimitedTopSpeed)
{
    RigSetup setup;
    setup.road = LongFloor();
    Rig rig(setup);
    rig.drag->coefficient = 2.0f;
    rig.Step(kPerSecond);
    constexpr float kTorque = 400.0f;
    for (WheelCollider* w : rig.wheels) w->motorTorque = kTorque;
    rig.Step(45 * kPerSecond);
    const float nearlyThere = rig.forwardSpeed();
    // Five more seconds must change the speed by less than 0.05 m/s; otherwise the car is still
    // accelerating and the steady-state formula below does not apply.
    rig.Step(5 * kPerSecond);
    const float top = rig.forwardSpeed();
    EXPECT_NEAR(top, nearlyThere, 0.05f) << "steady";

    // Steady: the drive of four wheels = drag + their spin damping (slip aside).
    const WheelCollider& w = rig.wheel(RearLeft);
    // Damping torque is the rate times v / r, and dividing by r again turns it into a force at the
    // road. That gives a term linear in v, hence the squared radius.
    const float damping = 4.0f * w.wheelDampingRate / (w.radius * w.radius);
    const float c = rig.drag->coefficient;
    const float drive = 4.0f * kTorque / w.radius;
    // The positive root of c·v² + damping·v = drive. Without damping it reduces to the square root
    // of drive / c.
    const float expected = (-damping + std::sqrt(damping * damping + 4.0f * c * drive)) / (2.0f * c);
    EXPECT_NEAR(top, expected, 0.02f * expected);
    EXPECT_NEAR(rig.yaw(), 0.0f, 0.5f) << "straight on";
    WheelHit hit;
    ASSERT_TRUE(rig.wheel(RearLeft).GetGroundHit(hit));
    EXPECT_GT(hit.forwardSlip, 0.0f) << "a driven wheel turns faster than the road";
    EXPECT_LT(hit.forwardSlip, w.forwardFriction.extremumSlip);
}

TEST(WheelDriveTest, BrakingStopsInTheDistanceTheTorqueAllowsAndHolds)
{
    Rig rig;
    rig.Step(kPerSecond);
    rig.Launch(25.0f);
    constexpr float kBrake = 600.0f;
    const float speed = rig.forwardSpeed();
    const glm::vec3 start = rig.position();
    rig.Brake(kBrake);
    int steps = 0;
    // The step limit ends the loop after 30 s if the brakes never stop the car, so a failure shows
    // up in the distance checks and not as a hang.
    while (rig.forwardSpeed() > 0.01f && steps < 30 * kPerSecond) {
        rig.Step(1);
        ++steps;
    }
    const float distance = glm::length(rig.position() - start);
    // Brake torque over radius is the force per wheel, assuming the tyres do not slide. The
    // stopping distance then follows as v² / 2a.
    const float deceleration = 4.0f * kBrake / rig.wheel(FrontLeft).radius / kMass;
    const float expected = speed * speed / (2.0f * deceleration);
    EXPECT_GT(distance, 0.92f * expected);
    EXPECT_LT(distance, 1.02f * expected);
    // Fixed bounds beside the derived ones, since an odd wheel radius would shift the expected and
    // the measured distance together. From 25 m/s they correspond to decelerations of about 8.9
    // and 4.5 m/s².
    EXPECT_GT(distance, 35.0f);
    EXPECT_LT(distance, 70.0f);

    // The body pitches back and the tyres unflex once, by about a centimetre; then it stays.
    const glm::vec3 stopped = rig.position();
    rig.Step(kPerSecond);
    const glm::vec3 settled = rig.position();
    EXPECT_LT(glm::length(settled - stopped), 0.03f);
    rig.Step(5 * kPerSecond);
    EXPECT_LT(glm::length(rig.position() - settled), 1e-3f) << "held, not reversed";
    // Exactly zero, not merely small: a held wheel must be locked and not hunt back and forth
    // around standstill.
    for (WheelCollider* w : rig.wheels) EXPECT_EQ(w->rpm(), 0.0f);
}

// Two cars turning at 20 m/s, one with its front wheels locked: those slide (slip −1) and
// lose their cornering grip, so that car ploughs on nearly straight.
TEST(WheelDriveTest, LockedFrontWheelsSlideAndStopTheTurn)
{
    Rig rolling;
    Rig locked;
    for (Rig* rig : {&rolling, &locked}) {
        rig->Step(kPerSecond);
        rig->Launch(20.0f);
        rig->wheel(FrontLeft).steerAngle = 8.0f;
        rig->wheel(FrontRight).steerAngle = 8.0f;
    }
    // Far more torque than the tyres can turn against, so the front wheels lock while the rear
    // ones keep rolling. Steering was set equally on both cars, leaving the brakes as the only
    // difference.
    locked.wheel(FrontLeft).brakeTorque = 20000.0f;
    locked.wheel(FrontRight).brakeTorque = 20000.0f;
    const float rollingStart = rolling.yaw();
    const float lockedStart = locked.yaw();
    rolling.Step(kPerSecond);
    locked.Step(kPerSecond);

    const float rollingTurn = rolling.yaw() - rollingStart;
    const float lockedTurn = locked.yaw() - lockedStart;
    EXPECT_GT(rollingTurn, 10.0f) << "positive steering turns right";
    EXPECT_LT(std::fabs(lockedTurn), 0.3f * rollingTurn);
    WheelHit hit;
    ASSERT_TRUE(locked.wheel(FrontLeft).GetGroundHit(hit));
    EXPECT_EQ(locked.wheel(FrontLeft).rpm(), 0.0f);
    EXPECT_LT(hit.forwardSlip, -0.95f);
    ASSERT_TRUE(rolling.wheel(FrontLeft).GetGroundHit(hit));
    EXPECT_LT(hit.sidewaysSlip, 0.0f) << "turning right, the front contacts drift left of their heading";
}

// Tyre forces lifted towards the centre of mass lean the car less in a steady turn.
TEST(WheelDriveTest, LiftedForcePointReducesBodyRoll)
{
    auto roll = [](float lift) {
        Rig rig;
        for (WheelCollider* w : rig.wheels) w->forceAppPointDistance = lift;
        rig.Step(kPerSecond);
        rig.Launch(12.0f);
        for (Corner c : {FrontLeft, FrontRight}) rig.wheel(c).steerAngle = 6.0f;
        // A little drive at the rear makes up for speed lost in the corner, so both runs are
        // compared at a similar cornering load.
        for (Corner c : {RearLeft, RearRight}) rig.wheel(c).motorTorque = 150.0f;
        rig.Step(2 * kPerSecond);
        // The height of the unit right vector's tip is the sine of its angle to the horizontal, so
        // this is the body's lean in degrees, positive with the right side up.
        return std::asin(rig.car->transform().right().y) * eng::kRad2Deg;
    };
    const float atContact = roll(0.0f);
    const float lifted = roll(0.45f);
    EXPECT_GT(std::fabs(atContact), 0.5f) << "a right turn rolls the body";
    EXPECT_LT(std::fabs(lifted), 0.3f * std::fabs(atContact));
}

// ------------------------------------------------------------------ slopes

struct SlopeCase {
    std::string_view name;
    float heading;   // degrees: 0 faces uphill
};
class WheelSlopeTest : public ::testing::TestWithParam<SlopeCase> {};

// A 15 % grade rising towards +z.
glm::quat Slope() { return eng::AngleAxis(-std::atan(0.15f) * eng::kRad2Deg, eng::Right); }

// On this slope gravity pulls the car down with 11772 N × 0.148, about 1750 N. Facing up or down,
// the brakes resist it; across, the pull is sideways to the wheels and only side grip can hold the
// car; the diagonal case needs both.
TEST_P(WheelSlopeTest, ParkedWithBrakesHeldDoesNotCreep)
{
    RigSetup setup;
    setup.groundRotation = Slope();
    setup.heading = GetParam().heading;
    Rig rig(setup);
    rig.Brake(2000.0f);
    rig.Step(3 * kPerSecond);
    const glm::vec3 parked = rig.position();
    rig.Step(20 * kPerSecond);
    EXPECT_LT(glm::length(rig.position() - parked), 1e-3f);
    EXPECT_LT(glm::length(rig.body->velocity()), 1e-3f);
    for (WheelCollider* w : rig.wheels) EXPECT_TRUE(w->isGrounded());
}

INSTANTIATE_TEST_SUITE_P(WheelHeadings, WheelSlopeTest,
                         ::testing::Values(SlopeCase{"Uphill", 0.0f}, SlopeCase{"Across", 90.0f},
                                           SlopeCase{"Downhill", 180.0f}, SlopeCase{"Diagonal", 45.0f}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(WheelSlopeRollTest, WithoutBrakesTheCarRollsDownhill)
{
    RigSetup setup;
    setup.groundRotation = Slope();
    Rig rig(setup);
    const float startZ = rig.position().z;
    rig.Step(5 * kPerSecond);
    // Rolling without resistance at about 1.46 m/s² would cover some 18 m in 5 s, so 5 m leaves
    // ample room for wheel damping and settling.
    EXPECT_LT(rig.position().z - startZ, -5.0f);
    EXPECT_LT(rig.wheel(FrontLeft).rpm(), -10.0f) << "rolling backwards";
}

// ------------------------------------------------------------------ determinism and abuse

// Scripted inputs from the step number: throttle, steering sweeps, brake pulses.
void Drive(Rig& rig, int step)
{
    const float t = static_cast<float>(step) * kStep;
    // Brakes are on for steps 241 to 299 of each 300, or 1.18 s out of every 6 s. A run of 1000
    // steps holds three such pulses.
    const bool braking = step % 300 > 240;
    for (Corner c : {RearLeft, RearRight}) rig.wheel(c).motorTorque = braking ? 0.0f : 450.0f;
    for (Corner c : {FrontLeft, FrontRight}) rig.wheel(c).steerAngle = 25.0f * std::sin(0.7f * t);
    // Written every step, zero included, because brake torque would otherwise stay on after the
    // pulse.
    rig.Brake(braking ? 1500.0f : 0.0f);
}

TEST(WheelDeterminismTest, IdenticalRigsMoveIdenticallyBitForBit)
{
    RigSetup setup;
    setup.road = LongFloor();
    Rig a(setup);
    Rig b(setup);
    for (int i = 0; i < 1000; ++i) {
        Drive(a, i);
        Drive(b, i);
        // The two worlds advance in turn, so state leaking from one into the other would make them
        // drift apart.
        a.Step(1);
        b.Step(1);
    }
    const glm::vec3 pa = a.position();
    const glm::vec3 pb = b.position();
    const glm::quat ra = a.car->transform().rotation();
    const glm::quat rb = b.car->transform().rotation();
    // Two cars that never moved would also compare equal, so the run must have covered real
    // distance.
    EXPECT_GT(glm::length(pa), 50.0f) << "the run went somewhere";
    // Comparing bytes is stricter than comparing floats: it also tells −0 from +0.
    EXPECT_EQ(std::memcmp(&pa, &pb, sizeof pa), 0);
    EXPECT_EQ(std::memcmp(&ra, &rb, sizeof ra), 0);
    for (int c = 0; c < 4; ++c) {
        const float rpmA = a.wheels[static_cast<std::size_t>(c)]->rpm();
        const float rpmB = b.wheels[static_cast<std::size_t>(c)]->rpm();
        EXPECT_EQ(std::memcmp(&rpmA, &rpmB, sizeof rpmA), 0);
    }
}

// A straight road along +x, 40 m wide: a 10 cm crest over 6 m at 100 m, a sharp 4 cm kerb from
// 200 m to 230 m, flat elsewhere.
float BumpHeight(float x)
{
    // A raised cosine, flat at both ends: 0 at 97 m, 0.05 at 98.5 m and 0.1 at the top at 100 m.
    if (x > 97.0f && x < 103.0f) return 0.05f * (1.0f - std::cos((x - 97.0f) * eng::kPi / 3.0f));
    if (x >= 200.0f && x < 230.0f) return 0.04f;
    return 0.0f;
}

std::shared_ptr<const eng::TriangleMesh> BumpyRoad()
{
    std::vector<glm::vec2> profile;   // (x, height), the kerb's edges twice for upright faces
    for (int i = -100; i <= 1100; ++i) {
        const float x = static_cast<float>(i);
        // BumpHeight already gives the upper height at 200 m and the lower one at 230 m, so the
        // missing level is pushed first. Swapping the pushes would fold the profile back on
        // itself.
        if (i == 200) profile.push_back({x, 0.0f});
        if (i == 230) profile.push_back({x, 0.04f});
        profile.push_back({x, BumpHeight(x)});
    }
    auto mesh = std::make_shared<eng::TriangleMesh>();
    for (const glm::vec2& p : profile) {
        mesh->vertices.push_back({p.x, p.y, -20.0f});
        mesh->vertices.push_back({p.x, p.y, 20.0f});
    }
    // Each profile point adds a vertex at z = −20 and then one at z = +20, so i and i + 1 are the
    // newer pair and i − 2 and i − 1 the older. Starting at 2 skips the first pair, which has no
    // predecessor, and both triangles of a strip face up.
    for (std::uint32_t i = 2; i < mesh->vertices.size(); i += 2) {
        mesh->indices.insert(mesh->indices.end(), {i - 2, i - 1, i, i - 1, i + 1, i});
    }
    return mesh;
}

class WheelHighSpeedTest : public ::testing::TestWithParam<WheelProbe> {};

TEST_P(WheelHighSpeedTest, ThreeHundredKmhOverABumpAndAKerbStaysFiniteAndOnTheRoad)
{
    RigSetup setup;
    setup.road = BumpyRoad();
    setup.heading = 90.0f;   // along +x
    setup.probe = GetParam();
    Rig rig(setup);
    rig.Step(kPerSecond);
    // About 83 m/s, so the settling second ends near x = 83 m, still ahead of the crest that
    // begins at 97 m.
    rig.Launch(300.0f / eng::kKmhPerMs);
    rig.drag->coefficient = 0.4f;
    for (Corner c : {RearLeft, RearRight}) rig.wheel(c).motorTorque = 700.0f;

    float lowest = 1.0f;
    for (int i = 0; i < 5 * kPerSecond; ++i) {
        rig.Step(1);
        const glm::vec3 p = rig.position();
        ASSERT_TRUE(eng::IsFinite(p) && eng::IsFinite(rig.body->velocity()) &&
                    eng::IsFinite(rig.body->angularVelocity()))
            << "step " << i;
        for (WheelCollider* w : rig.wheels) {
            WheelHit hit;
            // The return value is ignored on purpose, since a wheel may leave the ground over the
            // kerb. The hit is zeroed then and passes the finite checks.
            w->GetGroundHit(hit);
            ASSERT_TRUE(std::isfinite(w->rpm()) && std::isfinite(hit.force) && std::isfinite(hit.forwardSlip) &&
                        std::isfinite(hit.sidewaysSlip));
        }
        // Measured against the road under the body's centre. The mesh runs straight between whole
        // metres, so on the crest it differs from BumpHeight by up to about 7 mm.
        lowest = std::fmin(lowest, p.y - BumpHeight(p.x));
    }
    EXPECT_GT(rig.position().x, 300.0f) << "past the bump and the kerb";
    // 0.25 m is half the height of the body box: above it, the underside of a level car is clear
    // of the road.
    EXPECT_GT(lowest, 0.25f) << "the body never sinks into the road";
    EXPECT_GT(rig.car->transform().up().y, 0.95f) << "upright";
    EXPECT_NEAR(rig.position().z, 0.0f, 1.0f) << "still on the road";
    EXPECT_GT(rig.forwardSpeed(), 250.0f / eng::kKmhPerMs);
}

INSTANTIATE_TEST_SUITE_P(WheelProbes, WheelHighSpeedTest, ::testing::Values(WheelProbe::Ray, WheelProbe::Sphere),
                         [](const auto& row) { return row.param == WheelProbe::Ray ? "Ray" : "Sphere"; });

} // namespace
