/*
 * Runs small worlds in fixed 0.02 s steps and checks how rigid bodies rest, answer forces, follow
 * moves made by hand, nest under one another and repeat a run exactly. The fixture owns a World
 * with its PhysicsWorld and offers builders for grounds, boxes and a ball in empty space. A test
 * places objects, sets velocities or queues pushes, then calls Steps to let them take effect and
 * compares transforms and velocities with values worked out by hand. The determinism part builds
 * its own worlds, because it has to run the same pile several times from scratch.
 */
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr float kStep = 0.02f;   // a 0.02 s frame runs exactly one physics step

// A 1 m cube as a triangle mesh, centred on its origin.
std::shared_ptr<const eng::TriangleMesh> Cube()
{
    auto mesh = std::make_shared<eng::TriangleMesh>();
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of the index pick the sign of x, y and z, so corner 5 (binary 101) is
        // (0.5, -0.5, 0.5). The index list below relies on this numbering.
        mesh->vertices.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    }
    // Two triangles a face, wound so that (b - a) x (c - a) points out of the cube: 0, 2, 1 gives
    // (0, 0, -1) on the z = -0.5 face. Keep that winding when editing the list.
    mesh->indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                     2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return mesh;
}

// A flat square of `half` metres each way at height 0, as two triangles.
std::shared_ptr<const eng::TriangleMesh> Floor(float half)
{
    auto mesh = std::make_shared<eng::TriangleMesh>();
    mesh->vertices = {{-half, 0, -half}, {half, 0, -half}, {-half, 0, half}, {half, 0, half}};
    // Both triangles face up. They share the edge from corner 1 to corner 2, which runs along x +
    // z = 0 through the origin, so a body dropped near the origin lands on the seam.
    mesh->indices = {0, 2, 1, 1, 2, 3};
    return mesh;
}

// A road of `along` x `across` square cells of `size` metres, two triangles each, starting at
// x = 0 and centred on z = 0, rolling gently: height 0.5 sin(x / 40).
float RoadHeight(float x) { return 0.5f * std::sin(x / 40.0f); }

// Samples RoadHeight at each row of vertices, so between rows the surface is a straight chord.
// With 2 m cells the chord strays from the sine by less than 0.2 mm, which lets a test compare
// against RoadHeight directly.
std::shared_ptr<const eng::TriangleMesh> Road(int along, int across, float size)
{
    auto mesh = std::make_shared<eng::TriangleMesh>();
    for (int i = 0; i <= along; ++i) {
        for (int j = 0; j <= across; ++j) {
            const float x = size * static_cast<float>(i);
            mesh->vertices.push_back({x, RoadHeight(x), size * (static_cast<float>(j) - 0.5f * static_cast<float>(across))});
        }
    }
    // Vertices were pushed with j running fastest, so one row holds across + 1 of them. With
    // across = 6, at(2, 3) is 2 * 7 + 3 = 17.
    const auto at = [across](int i, int j) { return static_cast<std::uint32_t>(i * (across + 1) + j); };
    for (int i = 0; i < along; ++i) {
        for (int j = 0; j < across; ++j) {
            // The two triangles split the cell along the diagonal from (i, j + 1) to (i + 1, j),
            // and both are wound to face up.
            mesh->indices.insert(mesh->indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j)});
            mesh->indices.insert(mesh->indices.end(), {at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
        }
    }
    return mesh;
}

// Each test gets a fresh fixture, so no body or setting carries over from one test to the next.
class BodyTest : public ::testing::Test {
protected:
    eng::World world;
    // Initialised from world, so it has to stay declared after it.
    eng::PhysicsWorld& physics = world.AddSubsystem<eng::PhysicsWorld>();

    // A static box whose top face is at y = 0.
    eng::Object& BoxGround()
    {
        eng::Object& ground = world.CreateObject("Ground");
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<eng::BoxCollider>().size = {100, 1, 100};
        return ground;
    }

    // The surface lies at y = 0, the same height as the top of BoxGround, so one expected rest
    // height serves both grounds.
    eng::Object& MeshGround()
    {
        eng::Object& ground = world.CreateObject("Ground");
        ground.AddComponent<eng::MeshCollider>().sharedMesh = Floor(50);
        return ground;
    }

    // Keeps the collider's default size. The tests count on that being a 1 m cube, whose origin
    // rests 0.5 m above the ground.
    eng::Rigidbody& Box(std::string_view name, glm::vec3 position, float mass = 1.0f)
    {
        eng::Object& object = world.CreateObject(name);
        object.transform().SetPosition(position);
        object.AddComponent<eng::BoxCollider>();
        eng::Rigidbody& body = object.AddComponent<eng::Rigidbody>();
        body.mass = mass;
        return body;
    }

    // A body in empty space: no gravity, no drag, a 0.5 m sphere of 2 kg (inertia 0.2 kg m²).
    eng::Rigidbody& FreeBall()
    {
        eng::Object& object = world.CreateObject("Ball");
        object.AddComponent<eng::SphereCollider>().radius = 0.5f;
        eng::Rigidbody& body = object.AddComponent<eng::Rigidbody>();
        body.mass = 2.0f;
        body.useGravity = false;
        body.angularDrag = 0.0f;
        // The torque impulse case spins the ball to 50 rad/s, so the cap has to lie well above
        // that or it would cut the result.
        body.maxAngularVelocity = 1000.0f;
        return body;
    }

    void Steps(int count) { world.Step(count, kStep); }
};

// ------------------------------------------------------------------ resting

enum class Shape { Box, Sphere, LyingCapsule, ConvexMesh };
// Selects BoxGround or MeshGround, so that each shape is tried against a solid box and against
// bare triangles.
enum class Ground { Box, Mesh };

struct RestCase {
    Shape shape;
    float restHeight;   // of the object's origin once it lies still
};

class RestTest : public BodyTest, public ::testing::WithParamInterface<std::tuple<RestCase, Ground>> {};

// The fall of 2.5 m takes about 0.7 s, or 36 steps. The 250 steps make 5 s, which leaves more than
// 4 s for bounces and rocking to die out.
TEST_P(RestTest, FallingBodyComesToRestOnTheGround)
{
    const auto [shape, ground] = GetParam();
    if (ground == Ground::Box) BoxGround(); else MeshGround();
    eng::Object& object = world.CreateObject("Body");
    object.transform().SetPosition({0.3f, 3.0f, -0.2f});
    switch (shape.shape) {
    case Shape::Box: object.AddComponent<eng::BoxCollider>(); break;
    case Shape::Sphere: object.AddComponent<eng::SphereCollider>(); break;
    // With its long axis along X the capsule lies on its side, so its rest height is its radius
    // and not half its length.
    case Shape::LyingCapsule: object.AddComponent<eng::CapsuleCollider>().direction = eng::Axis::X; break;
    case Shape::ConvexMesh: {
        auto& mesh = object.AddComponent<eng::MeshCollider>();
        mesh.sharedMesh = Cube();
        mesh.convex = true;
        break;
    }
    }
    eng::Rigidbody& body = object.AddComponent<eng::Rigidbody>();
    body.mass = 3.0f;

    Steps(250);
    const glm::vec3 at = object.transform().position();
    // The height has the tight tolerance because it shows sinking or hovering, while the sideways
    // limits below allow for rocking.
    EXPECT_NEAR(at.y, shape.restHeight, 0.02f);
    // A straight drop lands close to where it fell (hulls and capsules rock a little), also on
    // the seam between the mesh's two triangles, which it straddles.
    EXPECT_NEAR(at.x, 0.3f, 0.25f);
    EXPECT_NEAR(at.z, -0.2f, 0.25f);
    EXPECT_LT(glm::length(body.velocity()), 0.05f);
}

// Combine pairs each of the four shapes with each of the two grounds, giving eight tests.
INSTANTIATE_TEST_SUITE_P(Shapes, RestTest,
                         ::testing::Combine(::testing::Values(RestCase{Shape::Box, 0.5f}, RestCase{Shape::Sphere, 0.5f},
                                                              RestCase{Shape::LyingCapsule, 0.5f},
                                                              RestCase{Shape::ConvexMesh, 0.5f}),
                                            ::testing::Values(Ground::Box, Ground::Mesh)));

TEST_F(BodyTest, DrivenChassisStaysOnARollingMeshRoad)
{
    // The road is 200 m long and 12 m wide. The car starts at x = 10 and covers about 100 m, so it
    // ends near x = 110, far from either end.
    world.CreateObject("Road").AddComponent<eng::MeshCollider>().sharedMesh = Road(100, 6, 2.0f);
    eng::Object& car = world.CreateObject("Car");
    // Half the chassis height is 0.6 m, so it starts 2 cm clear of the road and not already
    // pressed into it.
    car.transform().SetPosition({10, RoadHeight(10) + 0.62f, 0.3f});
    car.AddComponent<eng::BoxCollider>().size = {4.2f, 1.2f, 1.8f};
    eng::Rigidbody& body = car.AddComponent<eng::Rigidbody>();
    body.mass = 1200.0f;
    body.SetVelocity({20, 0, 0});
    for (int i = 0; i < 250; ++i) {   // 100 m over 2 m triangles: hundreds of seams, up and down hill
        // Engine force against friction, holding about 20 m/s.
        body.AddForce({0.6f * 9.81f + 2.0f * (20.0f - body.velocity().x), 0, 0}, eng::ForceMode::Acceleration);
        // One step at a time, since a queued push lasts a single step and the drive has to be
        // worked out again from the current speed. At 19 m/s the correction is 2 * (20 - 19) = 2
        // m/s² on top of the constant 0.6 g.
        Steps(1);
        const glm::vec3 at = car.transform().position();
        // Checked after each step and not just at the end: a car that hopped on a seam could be
        // back on the road by then. ASSERT stops at the first bad step and prints its number.
        ASSERT_NEAR(at.y, RoadHeight(at.x) + 0.6f, 0.1f) << "step " << i;
    }
    EXPECT_NEAR(body.velocity().x, 20.0f, 0.5f);
    EXPECT_NEAR(car.transform().position().z, 0.3f, 0.1f);
}

TEST_F(BodyTest, BoxSlidesOverTheTileBordersOfAWideFlatMeshWithoutBumps)
{
    // 300 m of 1 m cells: wide enough that the engine stands it as tiles.
    auto floor = std::make_shared<eng::TriangleMesh>();
    // Each row along x holds five vertices, at z from -2 to 2, so the same j in the next row is
    // five indices further on.
    for (int i = 0; i <= 300; ++i) {
        for (int j = 0; j <= 4; ++j) floor->vertices.push_back({static_cast<float>(i), 0.0f, static_cast<float>(j) - 2.0f});
    }
    for (std::uint32_t i = 0; i < 300; ++i) {
        for (std::uint32_t j = 0; j < 4; ++j) {
            // First corner of the cell. For i = 2 and j = 3 it is 13, and the cell's corners are
            // 13, 14, 18 and 19. Both triangles face up, as in Floor.
            const std::uint32_t a = i * 5 + j;
            floor->indices.insert(floor->indices.end(), {a, a + 1, a + 5, a + 5, a + 1, a + 6});
        }
    }
    world.CreateObject("Floor").AddComponent<eng::MeshCollider>().sharedMesh = floor;
    eng::Rigidbody& body = Box("Crate", {40, 0.5f, 0.3f});
    Steps(50);   // settled on the floor first
    body.SetVelocity({20, 0, 0});
    for (int i = 0; i < 300; ++i) {   // 120 m: over the borders between tiles as over any seam
        body.AddForce({0.6f * 9.81f + 2.0f * (20.0f - body.velocity().x), 0, 0}, eng::ForceMode::Acceleration);
        Steps(1);
        // A box rattles a little on any triangle mesh; an edge it caught would throw it.
        ASSERT_NEAR(body.transform().position().y, 0.5f, 0.02f) << "step " << i;
        // Vertical speed is watched as well as height, because a kick from an edge shows in the
        // speed before the box has risen 2 cm.
        ASSERT_LT(std::fabs(body.velocity().y), 0.5f) << "step " << i;
    }
    // At 20 m/s the 300 steps carry the crate from x = 40 to about 160, so this allows 10 m for
    // speed lost on the way.
    EXPECT_GT(body.transform().position().x, 150.0f);
}

TEST_F(BodyTest, ColliderAddedUnderABodyReshapesIt)
{
    BoxGround();
    eng::Rigidbody& body = Box("Body", {0, 2, 0});
    Steps(150);
    // The starting state has to hold before the shape changes, or the later heights would prove
    // nothing.
    ASSERT_NEAR(body.transform().position().y, 0.5f, 0.02f);

    // The leg has a collider but no Rigidbody, so its box joins the body above it. The two cubes
    // then span local y from -1.5 to 0.5: the origin stands at 1.5 and the centre of mass is the
    // mean of 0 and -1.
    eng::Object& leg = world.CreateObject("Leg", &body.object());
    leg.transform().SetLocalPosition({0, -1, 0});
    leg.AddComponent<eng::BoxCollider>();
    body.transform().SetPosition({0, 2.5f, 0});   // lift it so that the leg starts clear of the ground
    Steps(150);
    EXPECT_NEAR(body.transform().position().y, 1.5f, 0.02f) << "the body now stands on its leg";
    EXPECT_NEAR(body.centerOfMass().y, -0.5f, 1e-4f) << "the mass is spread over both cubes";

    // Taking the leg away must undo both effects: the body drops 1 m onto its own cube and its
    // centre of mass returns to the origin.
    world.DestroyImmediate(leg);
    Steps(150);
    EXPECT_NEAR(body.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(body.centerOfMass().y, 0.0f, 1e-4f);
}

// Builds a template with the collider on a child and the Rigidbody on the root, copies it, then
// copies the copy. Each copy has to get a body of its own that moves its own objects.
TEST_F(BodyTest, CopiesAreBodiesOfTheirOwn)
{
    BoxGround();
    eng::Object& prefab = world.CreateTemplate("Crate");
    eng::Object& shell = world.CreateObject("Shell", &prefab);
    shell.AddComponent<eng::BoxCollider>().size = {2, 1, 2};
    prefab.AddComponent<eng::Rigidbody>().mass = 5.0f;

    eng::Object& first = world.Instantiate(prefab, {0, 3, 0}, glm::quat(1, 0, 0, 0));
    // After 0.2 s the first crate has fallen only about 0.2 m, so the second is copied from a body
    // that is already moving.
    Steps(10);
    eng::Object& second = world.Instantiate(first, {5, 3, 0}, glm::quat(1, 0, 0, 0));   // copied in flight
    Steps(150);
    EXPECT_NEAR(first.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(second.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(second.transform().position().x, 5.0f, 0.02f);
    EXPECT_EQ(second.GetComponent<eng::Rigidbody>()->mass, 5.0f);
    EXPECT_EQ(prefab.transform().position(), glm::vec3(0)) << "templates never simulate";
    // The ray comes straight down at x = 5, where just the second crate stands. A copy whose
    // collider still pointed at the source's body would report the wrong Rigidbody here.
    const auto hit = physics.Raycast({5, 5, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->rigidbody.Get(), second.GetComponent<eng::Rigidbody>());
}

TEST_F(BodyTest, SleepingBodyWakesWhenPushed)
{
    BoxGround();
    eng::Rigidbody& body = Box("Body", {0, 0.6f, 0});
    // A drop of 0.1 m followed by 6 s of stillness gives the body time to fall asleep, which the
    // next line needs to be true.
    Steps(300);
    ASSERT_TRUE(body.IsSleeping());
    body.AddForce({0, 0, 5}, eng::ForceMode::VelocityChange);
    Steps(5);
    EXPECT_FALSE(body.IsSleeping());
    // 5 m/s for 0.1 s would cover 0.5 m without friction, so 0.2 m proves the push moved the body
    // and did not merely wake it.
    EXPECT_GT(body.transform().position().z, 0.2f);
}

// ------------------------------------------------------------------ forces

struct ForceCase {
    eng::ForceMode mode;
    // When true, the push goes in through AddTorque and the angular velocity is the one expected
    // to change.
    bool torque;
    float expected;   // change of the velocity (or angular velocity) along the push after one step
};

// Expected values for a push of 10: Force gives 10 * 0.02 / 2 = 0.1, Acceleration 10 * 0.02 = 0.2,
// Impulse 10 / 2 = 5 and VelocityChange 10. For torques the inertia takes the place of the mass,
// so Force gives 10 * 0.02 / 0.2 = 1 and Impulse 10 / 0.2 = 50.
class ForceModeTest : public BodyTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModeTest, ChangesVelocityByTheModesRuleInOneStep)
{
    const ForceCase c = GetParam();
    eng::Rigidbody& ball = FreeBall();
    Steps(1);
    const glm::vec3 push{0, 10, 0};
    if (c.torque) ball.AddTorque(push, c.mode); else ball.AddForce(push, c.mode);
    EXPECT_EQ(ball.velocity(), glm::vec3(0)) << "applied at the next step, not at once";
    Steps(1);
    const glm::vec3 moved = c.torque ? ball.angularVelocity() : ball.velocity();
    const glm::vec3 still = c.torque ? ball.velocity() : ball.angularVelocity();
    // The tolerance scales with the result, so 0.1 and 50 are held to the same relative accuracy.
    EXPECT_NEAR(moved.y, c.expected, 1e-4f * c.expected);
    EXPECT_EQ(moved.x, 0.0f);
    // A force through the centre must not turn the ball and a pure torque must not move it, hence
    // exact zeros.
    EXPECT_EQ(still, glm::vec3(0));
    // No new push is queued here. With neither gravity nor drag the velocity has to stay as it
    // was, so a push applied twice would show.
    Steps(1);
    const glm::vec3 after = c.torque ? ball.angularVelocity() : ball.velocity();
    EXPECT_NEAR(after.y, c.expected, 1e-4f * c.expected) << "a push lasts one step";
}

// Mass 2 kg, inertia 0.2 kg m², step 0.02 s, push 10.
INSTANTIATE_TEST_SUITE_P(Modes, ForceModeTest,
                         ::testing::Values(ForceCase{eng::ForceMode::Force, false, 0.1f},
                                           ForceCase{eng::ForceMode::Acceleration, false, 0.2f},
                                           ForceCase{eng::ForceMode::Impulse, false, 5.0f},
                                           ForceCase{eng::ForceMode::VelocityChange, false, 10.0f},
                                           ForceCase{eng::ForceMode::Force, true, 1.0f},
                                           ForceCase{eng::ForceMode::Acceleration, true, 0.2f},
                                           ForceCase{eng::ForceMode::Impulse, true, 50.0f},
                                           ForceCase{eng::ForceMode::VelocityChange, true, 10.0f}));

TEST_F(BodyTest, ForceAtAPositionPushesAndTurns)
{
    eng::Rigidbody& ball = FreeBall();
    ball.transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    Steps(1);
    // 1 N s forward, 0.5 m to the right of the centre: 0.5 m/s forward, 2.5 rad/s about -y.
    ball.AddForceAtPosition({0, 0, 1}, {0.5f, 0, 0}, eng::ForceMode::Impulse);
    ball.AddRelativeForce({0, 0, 1}, eng::ForceMode::VelocityChange);   // local forward is world +x
    Steps(1);
    // The two pushes land on different axes, so each can be checked alone: the relative one gives
    // x, the impulse at the rim gives z and the spin.
    EXPECT_NEAR(ball.velocity().x, 1.0f, 1e-5f);
    EXPECT_NEAR(ball.velocity().z, 0.5f, 1e-5f);
    EXPECT_NEAR(ball.angularVelocity().y, -2.5f, 1e-4f);
    const glm::vec3 centre = ball.worldCenterOfMass();
    // The spin adds w x r = (0, -2.5, 0) x (0.5, 0, 0) = (0, 0, 1.25) to the 0.5 m/s of the
    // centre. The point is taken from the current centre because the ball has moved during the
    // step.
    const glm::vec3 rim = ball.GetPointVelocity(centre + glm::vec3(0.5f, 0, 0));
    EXPECT_NEAR(rim.z, 0.5f + 2.5f * 0.5f, 1e-4f) << "the pushed side moves faster";
}

TEST_F(BodyTest, DragAndMaximumAngularVelocityLimitMotion)
{
    eng::Rigidbody& ball = FreeBall();
    ball.drag = 1.0f;
    ball.maxAngularVelocity = 7.0f;
    ball.SetVelocity({10, 0, 0});
    ball.SetAngularVelocity({0, 50, 0});
    Steps(1);
    // One step of drag scales the speed by 1 - 1 * 0.02, so 10 becomes 9.8.
    EXPECT_NEAR(ball.velocity().x, 10.0f * (1.0f - 1.0f * kStep), 1e-4f);
    EXPECT_NEAR(glm::length(ball.angularVelocity()), 7.0f, 1e-4f);
    const float turned = glm::degrees(glm::angle(ball.transform().rotation()));
    // At 7 rad/s one step turns 0.14 rad, about 8 degrees. Moving the pose before capping the 50
    // rad/s would turn it 1 rad, about 57 degrees.
    EXPECT_NEAR(turned, glm::degrees(7.0f * kStep), 0.01f) << "the cap applies before the pose moves";
}

TEST_F(BodyTest, CenterOfMassIsThePivot)
{
    eng::Rigidbody& ball = FreeBall();
    ball.SetCenterOfMass({0, -1, 0});
    ball.SetAngularVelocity({0, 0, 3});
    // 0.4 s at 3 rad/s is 1.2 rad. The origin circles the centre at 1 m, so it ends 2 sin(0.6) =
    // 1.13 m from where it began, while the centre has no velocity and must stay put.
    Steps(20);
    EXPECT_NEAR(glm::length(ball.worldCenterOfMass() - glm::vec3(0, -1, 0)), 0.0f, 1e-4f);
    EXPECT_GT(glm::length(ball.transform().position()), 0.5f) << "the origin swings about the centre";
    EXPECT_NEAR(glm::length(ball.transform().position() - glm::vec3(0, -1, 0)), 1.0f, 1e-4f);
}

// ------------------------------------------------------------------ moving by hand

TEST_F(BodyTest, KinematicMoveReachesTheTargetAndPushes)
{
    BoxGround();
    eng::Rigidbody& pusher = Box("Pusher", {0, 0.5f, 0});
    pusher.isKinematic = true;
    eng::Rigidbody& crate = Box("Crate", {2.5f, 0.5f, 0});
    Steps(10);
    // The targets advance 0.05 m a step. The boxes' facing sides start 1.5 m apart, so they meet
    // at about step 30, and the last 20 steps push the crate about 1 m.
    for (int i = 1; i <= 50; ++i) {
        const glm::vec3 target{0.05f * static_cast<float>(i), 0.5f, 0};
        pusher.MovePosition(target);
        Steps(1);
        ASSERT_EQ(pusher.transform().position(), target);
    }
    // MovePosition gives the body the speed of the move, 0.05 / 0.02 = 2.5 m/s.
    EXPECT_NEAR(pusher.velocity().x, 0.05f / kStep, 1e-3f);
    EXPECT_GT(crate.transform().position().x, 3.0f) << "the crate was shoved along";
    EXPECT_NEAR(pusher.transform().position().y, 0.5f, 1e-6f) << "nothing pushes a kinematic body back";
}

TEST_F(BodyTest, SettingTheTransformTeleportsTheBody)
{
    BoxGround();
    eng::Rigidbody& body = Box("Body", {0, 0.5f, 0});
    Steps(50);
    // Written to the transform and not to the body. The next step has to take up the new pose, or
    // it would put the body back where it was resting.
    body.transform().SetPositionAndRotation({5, 10, 0}, glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
    Steps(1);
    const glm::vec3 at = body.transform().position();
    EXPECT_NEAR(at.x, 5.0f, 1e-4f);
    // One step of gravity from rest drops it 9.81 * 0.02 * 0.02 = 0.004 m, well inside the
    // tolerance.
    EXPECT_NEAR(at.y, 10.0f, 0.01f) << "one step of falling from the new place";
    EXPECT_NEAR(glm::degrees(glm::angle(body.transform().rotation())), 30.0f, 0.01f);
    Steps(150);
    EXPECT_NEAR(body.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(body.transform().position().x, 5.0f, 0.02f);
}

TEST_F(BodyTest, MovingAParentCarriesItsBody)
{
    eng::Object& rig = world.CreateObject("Rig");
    eng::Object& child = world.CreateObject("Child", &rig);
    child.transform().SetLocalPosition({0, 1, 0});
    child.AddComponent<eng::BoxCollider>();
    child.AddComponent<eng::Rigidbody>().useGravity = false;
    Steps(5);
    // The rig has no body of its own. Moving it changes the child's world position to (10, 1, 0),
    // which the child's body must adopt and not pull the child back.
    rig.transform().SetPosition({10, 0, 0});
    Steps(1);
    EXPECT_NEAR(child.transform().position().x, 10.0f, 1e-4f);
    EXPECT_NEAR(child.transform().position().y, 1.0f, 1e-4f);
}

TEST_F(BodyTest, BodyBelowABodyMovesOnItsOwn)
{
    BoxGround();
    eng::Rigidbody& carrier = Box("Carrier", {0, 5, 0});
    carrier.useGravity = false;
    carrier.SetVelocity({1, 0, 0});
    // The load starts at world height 3 under the carrier. Its own Rigidbody claims the sphere, so
    // the carrier gets neither its shape nor its contacts.
    eng::Object& load = world.CreateObject("Load", &carrier.object());
    load.transform().SetLocalPosition({0, -2, 0});
    load.AddComponent<eng::SphereCollider>();
    eng::Rigidbody& dropped = load.AddComponent<eng::Rigidbody>();
    // In 2 s the carrier glides 2 m, and the load, falling 2.5 m in about 0.7 s, lands and
    // settles.
    Steps(100);
    EXPECT_NEAR(carrier.transform().position().x, 2.0f, 1e-3f);
    EXPECT_NEAR(carrier.transform().position().y, 5.0f, 1e-3f) << "the load's sphere is not part of the carrier";
    EXPECT_NEAR(load.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(load.transform().position().x, 0.0f, 0.02f) << "the carrier's motion does not drag the load";
    EXPECT_EQ(load.GetComponent<eng::SphereCollider>()->attachedRigidbody(), &dropped);
}

// ------------------------------------------------------------------ determinism

// Pushes its body about in every physics step, the same way in every run.
class Shaker final : public eng::Component {
public:
    // Counts this component's physics steps. It is the sole input to the changing force, so two
    // runs see the same sequence.
    int phase = 0;

protected:
    void FixedUpdate() override
    {
        auto* body = GetComponent<eng::Rigidbody>();
        ++phase;
        // The remainders give x from -3 to 3 and z from -2 to 2, and the pattern repeats after 35
        // steps. Phase 8 gives (-2, 4, 1). Acting off the centre of mass, the force turns the body
        // too.
        body->AddForceAtPosition({static_cast<float>(phase % 7) - 3.0f, 4.0f, static_cast<float>(phase % 5) - 2.0f},
                                 body->worldCenterOfMass() + glm::vec3(0.2f, 0.3f, -0.1f));
        body->AddRelativeTorque({0, 0.5f, 0}, eng::ForceMode::Acceleration);
    }
};

// One entry per body in each list, in creation order, so index i means the same body in two runs.
struct Snapshot {
    std::vector<glm::vec3> positions;
    std::vector<glm::quat> rotations;
    std::vector<glm::vec3> velocities;
};

// Builds the whole world from the same constants and in the same order on each call. The result is
// copied out before the local world, and the bodies the pointers refer to, are destroyed.
Snapshot RunPile(int steps)
{
    eng::World world(7);
    world.AddSubsystem<eng::PhysicsWorld>();
    world.CreateObject("Ground").AddComponent<eng::MeshCollider>().sharedMesh = Floor(30);
    std::vector<eng::Rigidbody*> bodies;
    for (int i = 0; i < 40; ++i) {
        eng::Object& o = world.CreateObject("Piece");
        // A braced list is evaluated from left to right, so x is always drawn before z. Adding,
        // removing or reordering a draw changes the whole pile after it.
        o.transform().SetPosition({world.random().Range(-2.0f, 2.0f), 1.0f + 1.2f * static_cast<float>(i),
                                   world.random().Range(-2.0f, 2.0f)});
        o.transform().SetEulerAngles({world.random().Range(0.0f, 90.0f), world.random().Range(0.0f, 90.0f), 0.0f});
        // Shapes, masses and shakers follow remainders of i, so the pile mixes 14 spheres with 26
        // flat boxes, masses from 1 to 4, and 20 shaken pieces.
        if (i % 3 == 0) o.AddComponent<eng::SphereCollider>(); else o.AddComponent<eng::BoxCollider>().size = {1, 0.5f, 2};
        auto& body = o.AddComponent<eng::Rigidbody>();
        body.mass = 1.0f + static_cast<float>(i % 4);
        if (i % 2 == 0) o.AddComponent<Shaker>();
        bodies.push_back(&body);
    }
    world.Step(steps, kStep);
    Snapshot s;
    for (const eng::Rigidbody* b : bodies) {
        s.positions.push_back(b->transform().position());
        s.rotations.push_back(b->transform().rotation());
        s.velocities.push_back(b->velocity());
    }
    return s;
}

// Stricter than comparing floats: 0.0 and -0.0 count as different, while equal NaN bits count as
// equal. The size check comes first so that memcmp stays within both arrays. T must be plain data
// without padding.
template <typename T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

TEST(PhysicsDeterminismTest, IdenticalWorldsMoveIdenticallyBitForBit)
{
    const Snapshot first = RunPile(500);
    const Snapshot second = RunPile(500);
    EXPECT_TRUE(SameBits(first.positions, second.positions));
    EXPECT_TRUE(SameBits(first.rotations, second.rotations));
    EXPECT_TRUE(SameBits(first.velocities, second.velocities));
    // One step fewer has to give other positions, which shows that the comparison does notice a
    // difference.
    const Snapshot shorter = RunPile(499);
    EXPECT_FALSE(SameBits(first.positions, shorter.positions)) << "the pile is still moving: the comparison can fail";
}

} // namespace
