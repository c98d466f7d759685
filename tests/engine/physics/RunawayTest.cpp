// A solver blow-up must not fling a body across the world: the step that did it is undone for
// that body, which stays where it was, at rest.
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace {

constexpr float kStep = 0.02f;

// The flag putBack picks which half of the checks runs: the undone step with its log message, or
// free flight with no message.
struct RunawayCase {
    const char* name;
    float speed;     // m/s handed to the body as an impulse per kilogram
    bool putBack;
};
// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the struct's raw bytes.
void PrintTo(const RunawayCase& c, std::ostream* os) { *os << c.name; }

class RunawayTest : public ::testing::TestWithParam<RunawayCase> {};

TEST_P(RunawayTest, ABodyFlungPastTheRunawaySpeedIsPutBackAtRestAndSaysSo)
{
    const RunawayCase& c = GetParam();
    eng::log::Capture log;
    eng::World world(1);
    world.AddSubsystem<eng::PhysicsWorld>();
    eng::Object& ball = world.CreateObject("Ball");
    ball.transform().SetPosition({0.0f, 10.0f, 0.0f});
    ball.AddComponent<eng::SphereCollider>().radius = 0.5f;
    auto& body = ball.AddComponent<eng::Rigidbody>();
    body.useGravity = false;
    // Gravity is off and no force has been added, so this step leaves the ball at (0, 10, 0).
    // Movement measured afterwards comes from the impulse alone.
    world.Step(1, kStep);

    body.AddForce({c.speed, 0.0f, 0.0f}, eng::ForceMode::VelocityChange);
    world.Step(1, kStep);
    if (c.putBack) {
        EXPECT_LT(glm::distance(ball.transform().position(), glm::vec3(0.0f, 10.0f, 0.0f)), 1e-4f);
        EXPECT_EQ(body.velocity(), glm::vec3(0.0f));
        EXPECT_TRUE(log.Contains("\"Ball\": the physics step flung it away"));
    } else {
        // A body that is left alone travels a full step at its new speed: 120 m/s for 0.02 s is
        // 2.4 m along x.
        EXPECT_NEAR(ball.transform().position().x, c.speed * kStep, 1e-3f);
        EXPECT_NEAR(body.velocity().x, c.speed, 1e-3f);
        EXPECT_FALSE(log.Contains("flung"));
    }
}

// 1e30 is still a finite float, but its square overflows to infinity, so the limit has to hold for
// such a speed as well.
INSTANTIATE_TEST_SUITE_P(Speeds, RunawayTest,
                         ::testing::Values(RunawayCase{"FastCarKeepsGoing", 120.0f, false},
                                           RunawayCase{"PastTheLimitPutBack", 2.0f * eng::PhysicsWorld::kRunawaySpeed, true},
                                           RunawayCase{"BlownUpPutBack", 1e30f, true}),
                         [](const ::testing::TestParamInfo<RunawayCase>& named) { return std::string(named.param.name); });

} // namespace
