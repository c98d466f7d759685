/*
 * Checks the physics world's ray, line, sphere-cast and overlap queries against small scenes whose
 * distances can be worked out by hand. The fixture builds a fresh row of colliders for each test,
 * and most tests turn a hit into its object's name, so that a miss simply reads as "nothing".
 * Several tests edit the scene between queries, and whether a step or a transform sync comes in
 * between is part of what they check. The last tests build worlds of their own for a huge slab, a
 * wide mesh and the reach of a rotated box.
 */
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Along +z from z = -2 at height 1: a car (its collider on a child, faces at z = ±0.5), a trigger
// "Zone" (faces 2.5..3.5), a narrow wall "Near" (4.5..5.5), a wide wall "Far" on layer Water
// (9.5..10.5) and a thin "Pole" off to the side at x = 3, z = 7. The ground is a mesh at y = 0.
class QueryTest : public ::testing::Test {
protected:
    // Declared before `physics`, whose initializer adds the subsystem to this world; members are
    // initialised in the order they are declared.
    eng::World world;
    eng::PhysicsWorld& physics = world.AddSubsystem<eng::PhysicsWorld>();
    // One shared instance, because a test compares the pointer a hit reports with this one and not
    // the material's values.
    std::shared_ptr<const eng::PhysicsMaterial> asphalt =
        std::make_shared<const eng::PhysicsMaterial>(eng::PhysicsMaterial{"Asphalt", 1.0f, 1.0f, 0.0f});
    eng::Rigidbody* car = nullptr;

    void SetUp() override
    {
        eng::Object& ground = world.CreateObject("Ground");
        ground.SetLayer(world.layers().NameToLayer("Ground"));
        auto& mesh = ground.AddComponent<eng::MeshCollider>();
        const std::vector<glm::vec3> vertices{{-50, 0, -50}, {50, 0, -50}, {-50, 0, 50}, {50, 0, 50}};
        // Both triangles are wound so that their normals point up: for the first, (0, 0, 100) x
        // (100, 0, 0) lies along +y.
        const std::vector<std::uint32_t> indices{0, 2, 1, 1, 2, 3};
        mesh.SetMesh(vertices, indices);
        mesh.sharedMaterial = asphalt;

        Wall("Zone", {0, 1, 3}, {1, 2, 1}).GetComponent<eng::BoxCollider>()->isTrigger = true;
        Wall("Near", {0, 1, 5}, {2, 2, 1});
        Wall("Far", {0, 1, 10}, {40, 2, 1}).SetLayer(world.layers().NameToLayer("Water"));
        Wall("Pole", {3, 1, 7}, {0.2f, 2, 0.2f});

        eng::Object& root = world.CreateObject("Car");
        root.transform().SetPosition({0, 1, 0});
        // The collider sits on the child and the body on the root, so a query that skips or
        // reports the car has to link the two.
        world.CreateObject("CarBody", &root).AddComponent<eng::BoxCollider>();
        car = &root.AddComponent<eng::Rigidbody>();
        car->isKinematic = true;   // stays put while the tests step
    }

    eng::Object& Wall(std::string_view name, glm::vec3 position, glm::vec3 size)
    {
        eng::Object& o = world.CreateObject(name);
        o.transform().SetPosition(position);
        o.AddComponent<eng::BoxCollider>().size = size;
        return o;
    }

    std::uint32_t Mask(std::initializer_list<std::string_view> names) const { return world.layers().Mask(names); }
};

// An empty optional and a hit whose collider handle is empty both give "nothing", so the tests can
// compare names without checking first.
std::string NameOf(const std::optional<eng::RaycastHit>& hit)
{
    return hit && hit->collider ? hit->collider->object().name() : "nothing";
}

struct RayCase {
    const char* label;
    glm::vec3 origin;
    glm::vec3 direction;
    float maxDistance;
    std::vector<std::string_view> layers;   // empty: every layer
    eng::QueryTriggers triggers;
    bool skipCar;
    std::string expected;
    // Measured from the origin in world units, whatever the length of `direction`; not checked
    // when "nothing" is expected.
    float distance;
};

class RaycastTest : public QueryTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RaycastTest, HitsTheNearestAcceptedCollider)
{
    const RayCase& c = GetParam();
    world.Step(1, 0.02f);
    std::uint32_t mask = eng::Layers::kAll;
    if (!c.layers.empty()) {
        mask = 0;
        // Mask() takes an initializer_list, which can't be made from a vector at run time, so the
        // bits are gathered here, one per layer number.
        for (std::string_view name : c.layers) mask |= 1u << world.layers().NameToLayer(name);
    }
    const auto hit = physics.Raycast(c.origin, c.direction, c.maxDistance, mask, c.triggers, c.skipCar ? car : nullptr);
    ASSERT_EQ(NameOf(hit), c.expected) << c.label;
    // A miss that was expected has already passed the name check and has no distance, point or
    // normal to look at.
    if (!hit) return;
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.label;
    EXPECT_NEAR(glm::length(hit->point - (c.origin + glm::normalize(c.direction) * c.distance)), 0.0f, 1e-3f);
    // The bound scales with the direction's length, so it tests the angle alone: for {0, 0, 3} the
    // dot product must be below -2.97, which puts the normal within about 8 degrees of facing the
    // ray.
    EXPECT_LT(glm::dot(hit->normal, c.direction), -0.99f * glm::length(c.direction)) << "the normal faces the ray";
}

constexpr auto kIgnore = eng::QueryTriggers::Ignore;
constexpr auto kCollide = eng::QueryTriggers::Collide;
constexpr float kAny = eng::PhysicsWorld::kInfinity;
const glm::vec3 kBehindCar{0, 1, -2};
const glm::vec3 kAhead{0, 0, 1};

// Distances are the near face's z plus 2, as the rays start at z = -2: the car gives -0.5 + 2 =
// 1.5, Zone 4.5, Near 6.5 and Far 11.5. "too short" ends at 6, half a metre before Near. "long
// direction" has a direction of length 3 and must still report 6.5, so neither limit nor distance
// counts in multiples of it. The "Ground" mask finds nothing because the ray runs level, one metre
// above the mesh.
INSTANTIATE_TEST_SUITE_P(
    Rays, RaycastTest,
    ::testing::Values(RayCase{"the car is in front", kBehindCar, kAhead, kAny, {}, kIgnore, false, "CarBody", 1.5f},
                      RayCase{"own body skipped", kBehindCar, kAhead, kAny, {}, kIgnore, true, "Near", 6.5f},
                      RayCase{"triggers asked for", kBehindCar, kAhead, kAny, {}, kCollide, true, "Zone", 4.5f},
                      RayCase{"only water", kBehindCar, kAhead, kAny, {"Water"}, kCollide, false, "Far", 11.5f},
                      RayCase{"no layer", kBehindCar, kAhead, kAny, {"Ground"}, kCollide, false, "nothing", 0},
                      RayCase{"too short", kBehindCar, kAhead, 6.0f, {}, kIgnore, true, "nothing", 0},
                      RayCase{"long direction", kBehindCar, {0, 0, 3}, 7.0f, {}, kIgnore, true, "Near", 6.5f},
                      RayCase{"down onto the mesh", {20, 5, 20}, {0, -1, 0}, 500.0f, {}, kIgnore, false, "Ground", 5}));

TEST_F(QueryTest, HitNamesTheColliderItsBodyAndItsMaterial)
{
    world.Step(1, 0.02f);
    const auto onCar = physics.Raycast(kBehindCar, kAhead);
    ASSERT_TRUE(onCar);
    // The body is on the root although the ray struck a box on its child.
    EXPECT_EQ(onCar->rigidbody.Get(), car);
    const auto onGround = physics.Raycast({1, 3, 1}, {0, -1, 0});
    ASSERT_TRUE(onGround);
    // The ground has no Rigidbody, so the hit names a collider and leaves the body null.
    EXPECT_EQ(onGround->rigidbody.Get(), nullptr);
    EXPECT_EQ(onGround->collider->material(), asphalt) << "ground tables key on the material's identity";
    EXPECT_NEAR(onGround->normal.y, 1.0f, 1e-5f);
}

TEST_F(QueryTest, AStaticThatStopsOrStartsBeingATriggerIsMetAsItIsNow)
{
    world.Step(1, 0.02f);
    auto* zone = world.Find("Zone")->GetComponent<eng::BoxCollider>();
    ASSERT_EQ(NameOf(physics.Raycast(kBehindCar, kAhead, kAny, eng::Layers::kAll, kIgnore, car)), "Near");
    // Only the flag changes; the box stays where it is. The step then has to carry the new state
    // to the queries, which ignore triggers and must now stop at Zone.
    zone->isTrigger = false;
    world.Step(1, 0.02f);
    EXPECT_EQ(NameOf(physics.Raycast(kBehindCar, kAhead, kAny, eng::Layers::kAll, kIgnore, car)), "Zone");
    zone->isTrigger = true;
    world.Step(1, 0.02f);
    EXPECT_EQ(NameOf(physics.Raycast(kBehindCar, kAhead, kAny, eng::Layers::kAll, kIgnore, car)), "Near");
    // The same trigger in the same state is met once the query asks for it, so ignoring it is the
    // query's choice and not the box's absence from the world.
    EXPECT_EQ(NameOf(physics.Raycast(kBehindCar, kAhead, kAny, eng::Layers::kAll, kCollide, car)), "Zone");
}

TEST_F(QueryTest, RaycastAllListsEveryHitNearestFirst)
{
    world.Step(1, 0.02f);
    const auto hits = physics.RaycastAll(kBehindCar, kAhead, kAny, eng::Layers::kAll, kCollide);
    std::vector<std::string> names;
    for (const auto& h : hits) names.push_back(h.collider->object().name());
    // Each box appears once although the ray passes through both its faces. Pole stands aside at x
    // = 3 and the ground is parallel to the ray, so neither belongs in the list.
    EXPECT_EQ(names, (std::vector<std::string>{"CarBody", "Zone", "Near", "Far"}));
    for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_LT(hits[i - 1].distance, hits[i].distance);
    // Without the trigger and the car's own body, Near and Far remain.
    EXPECT_EQ(physics.RaycastAll(kBehindCar, kAhead, kAny, eng::Layers::kAll, kIgnore, car).size(), 2u);
}

TEST_F(QueryTest, LinecastStopsAtItsEnd)
{
    world.Step(1, 0.02f);
    // The line ends at z = 4, half a metre before Near's face at 4.5. It does run through Zone,
    // which is ignored as a trigger.
    EXPECT_EQ(NameOf(physics.Linecast(kBehindCar, {0, 1, 4}, eng::Layers::kAll, kIgnore, car)), "nothing");
    const auto hit = physics.Linecast(kBehindCar, {0, 1, 6}, eng::Layers::kAll, kIgnore, car);
    ASSERT_EQ(NameOf(hit), "Near");
    EXPECT_NEAR(hit->distance, 6.5f, 1e-3f);
}

TEST_F(QueryTest, SphereCastFindsWhatARayMissesBeside)
{
    world.Step(1, 0.02f);
    const glm::vec3 beside{2.5f, 1, -2};   // 0.4 m from the pole's face, clear of the walls
    // Leaves out Far, which is on Water and spans x from -20 to 20, so it would stop the plain ray
    // at x = 2.5.
    const std::uint32_t solids = Mask({"Default"});
    EXPECT_EQ(NameOf(physics.Raycast(beside, kAhead, kAny, solids)), "nothing");
    // The pole's face is at x = 2.9, 0.4 m to the side. A sphere of radius 0.5 touches its edge
    // when the centre is sqrt(0.25 - 0.16) = 0.3 m short of it in z.
    const auto hit = physics.SphereCast(beside, 0.5f, kAhead, kAny, solids);
    ASSERT_EQ(NameOf(hit), "Pole");
    // The sphere's centre stops 0.3 m before the pole's face at z = 6.9.
    EXPECT_NEAR(hit->distance, 6.9f - 0.3f + 2.0f, 0.05f);
    // The hit point lies on the pole, while the distance is how far the sphere's centre travelled.
    EXPECT_NEAR(hit->point.z, 6.9f, 0.05f);
    // With radius 0.3 the sphere reaches only x = 2.8 and passes the pole with 0.1 m to spare.
    EXPECT_EQ(NameOf(physics.SphereCast(beside, 0.3f, kAhead, kAny, solids)), "nothing");
}

TEST_F(QueryTest, OverlapSphereListsTouchedColliders)
{
    world.Step(1, 0.02f);
    auto names = [](const std::vector<eng::Collider*>& found) {
        std::vector<std::string> out;
        for (const eng::Collider* c : found) out.push_back(c->object().name());
        return out;
    };
    const glm::vec3 between{0, 1, 4};   // 0.5 m from the zone and from the near wall
    // Radius 0.7 reaches both boxes, but triggers are left out unless asked for. The ground is 1 m
    // below and stays out of reach.
    EXPECT_EQ(names(physics.OverlapSphere(between, 0.7f)), (std::vector<std::string>{"Near"}));
    EXPECT_EQ(names(physics.OverlapSphere(between, 0.7f, eng::Layers::kAll, kCollide)),
              (std::vector<std::string>{"Zone", "Near"}));
    // Both faces are 0.5 m away, so 0.4 touches neither, even with triggers included.
    EXPECT_TRUE(physics.OverlapSphere(between, 0.4f, eng::Layers::kAll, kCollide).empty());
    EXPECT_TRUE(physics.OverlapSphere(between, 0.7f, Mask({"Water"}), kCollide).empty());
}

TEST_F(QueryTest, QueriesSeeCollidersAddedSinceTheLastStep)
{
    world.Step(1, 0.02f);
    // Its faces are at z = 1.25 and 1.75, in front of Near. No step follows, so the query itself
    // must take in the new collider, and below it must also notice that it is gone.
    Wall("Late", {0, 1, 1.5f}, {1, 2, 0.5f});
    EXPECT_EQ(NameOf(physics.Raycast(kBehindCar, kAhead, kAny, eng::Layers::kAll, kIgnore, car)), "Late");
    world.DestroyImmediate(*world.Find("Late"));
    EXPECT_EQ(NameOf(physics.Raycast(kBehindCar, kAhead, kAny, eng::Layers::kAll, kIgnore, car)), "Near");
}

TEST_F(QueryTest, RaysFollowStaticCollidersThatMoveOrLeave)
{
    world.Step(1, 0.02f);
    const glm::vec3 above{20, 5, 20};
    ASSERT_EQ(NameOf(physics.Raycast(above, {0, -1, 0})), "Ground");
    eng::Object& ground = *world.Find("Ground");
    ground.transform().SetPosition({0, 2, 0});   // a static mesh moved between queries
    eng::Object& near = *world.Find("Near");
    near.transform().SetPosition({0, 1, 2});     // and a static box
    world.Step(1, 0.02f);
    const auto raised = physics.Raycast(above, {0, -1, 0});
    ASSERT_EQ(NameOf(raised), "Ground");
    // The ray starts at y = 5 and the mesh now lies at y = 2.
    EXPECT_NEAR(raised->distance, 3.0f, 1e-4f);
    const auto moved = physics.Raycast(kBehindCar, kAhead, kAny, eng::Layers::kAll, kIgnore, car);
    ASSERT_EQ(NameOf(moved), "Near");
    // Near's centre moved to z = 2, so its front face is at 1.5, which is 3.5 from the start at z
    // = -2.
    EXPECT_NEAR(moved->distance, 3.5f, 1e-3f);

    // No step follows either switch: a deactivated collider must drop out of queries at once and
    // come back just as promptly.
    ground.SetActive(false);
    EXPECT_EQ(NameOf(physics.Raycast(above, {0, -1, 0})), "nothing");
    ground.SetActive(true);
    EXPECT_EQ(NameOf(physics.Raycast(above, {0, -1, 0})), "Ground");
}

TEST_F(QueryTest, RaysMeetABodyWhereItsLastStepOrATeleportLeftIt)
{
    eng::Object& crate = world.CreateObject("Crate");
    crate.transform().SetPosition({20, 10, 20});
    crate.AddComponent<eng::BoxCollider>();
    crate.AddComponent<eng::Rigidbody>();   // falls
    const glm::vec3 above{20, 30, 20};
    const glm::vec3 aside{-20, 30, 20};
    world.Step(10, 0.02f);
    // Read after the steps, so the expected distance follows the crate wherever it fell; 0.5 is
    // half the box's height. Its top started at 10.5, so a value under 10.45 shows that it moved
    // at least 5 cm.
    const float top = crate.transform().position().y + 0.5f;
    ASSERT_LT(top, 10.45f) << "it fell";
    const auto falling = physics.Raycast(above, {0, -1, 0});
    ASSERT_EQ(NameOf(falling), "Crate");
    EXPECT_NEAR(falling->distance, 30.0f - top, 1e-3f);

    crate.transform().SetPosition({-20, 10, 20});   // put elsewhere between steps
    // Brings the moved transform to the physics side without a step, so the crate hasn't fallen
    // any further when it is measured.
    physics.SyncTransforms();
    // The old place must be empty, not merely the new one filled.
    EXPECT_EQ(NameOf(physics.Raycast(above, {0, -1, 0})), "Ground");
    const auto moved = physics.Raycast(aside, {0, -1, 0});
    ASSERT_EQ(NameOf(moved), "Crate");
    // From y = 30 down to the crate's top at 10 + 0.5.
    EXPECT_NEAR(moved->distance, 19.5f, 1e-3f);

    world.DestroyImmediate(crate);
    EXPECT_EQ(NameOf(physics.Raycast(aside, {0, -1, 0})), "Ground");
}

TEST_F(QueryTest, AStaticMeshThatChangesLayerIsSeenByMasksOfItsNewLayerAtOnce)
{
    const glm::vec3 above{20, 5, 20};
    const std::uint32_t water = Mask({"Water"});
    // Queried before any step has run, so the first query must itself see the scene as it was
    // built.
    ASSERT_EQ(NameOf(physics.Raycast(above, {0, -1, 0}, kAny, Mask({"Ground"}))), "Ground");
    EXPECT_EQ(NameOf(physics.Raycast(above, {0, -1, 0}, kAny, water)), "nothing");
    // Between queries, with no step in between: the masks follow the layer straight away.
    eng::Object& ground = *world.Find("Ground");
    ground.SetLayer(world.layers().NameToLayer("Water"));
    EXPECT_EQ(NameOf(physics.Raycast(above, {0, -1, 0}, kAny, water)), "Ground");
    EXPECT_EQ(NameOf(physics.Raycast(above, {0, -1, 0}, kAny, Mask({"Ground"}))), "nothing");
    world.Step(1, 0.02f);
    // The change is repeated in the other direction once a step has run, so that a layer
    // remembered from that step would show up here.
    ground.SetLayer(world.layers().NameToLayer("Ground"));
    EXPECT_EQ(NameOf(physics.Raycast(above, {0, -1, 0}, kAny, water)), "nothing");
    EXPECT_EQ(NameOf(physics.Raycast(above, {0, -1, 0}, kAny, Mask({"Ground"}))), "Ground");
}

TEST_F(QueryTest, TiltedStaticMeshIsHitOnItsFace)
{
    eng::Object& ramp = world.CreateObject("Ramp");
    ramp.transform().SetPositionAndRotation({30, 1, -30}, glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1)));
    const std::vector<glm::vec3> vertices{{-5, 0, -5}, {5, 0, -5}, {-5, 0, 5}, {5, 0, 5}};
    const std::vector<std::uint32_t> indices{0, 2, 1, 1, 2, 3};
    ramp.AddComponent<eng::MeshCollider>().SetMesh(vertices, indices);
    // The ray meets the ramp's centre at y = 1, hence 3 m from y = 4. That point lies on the
    // diagonal shared by the two triangles, so the ray must not slip between them to the ground
    // below.
    const auto hit = physics.Raycast({30, 4, -30}, {0, -1, 0});
    ASSERT_EQ(NameOf(hit), "Ramp");
    EXPECT_NEAR(hit->distance, 3.0f, 1e-4f);
    // The flat mesh's up vector turned with the ramp, about (-0.5, 0.87, 0); a normal left in the
    // mesh's own space would still be (0, 1, 0).
    const glm::vec3 face = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1)) * glm::vec3(0, 1, 0);
    EXPECT_NEAR(glm::dot(hit->normal, face), 1.0f, 1e-5f);
}

TEST_F(QueryTest, OfTwoCollidersAtTheSameDistanceTheEarlierOneIsHit)
{
    // A second ground mesh in the very plane of the first, and a box twin of the near wall.
    eng::Object& twin = world.CreateObject("Twin");
    const std::vector<glm::vec3> vertices{{-50, 0, -50}, {50, 0, -50}, {-50, 0, 50}, {50, 0, 50}};
    const std::vector<std::uint32_t> indices{0, 2, 1, 1, 2, 3};
    twin.AddComponent<eng::MeshCollider>().SetMesh(vertices, indices);
    Wall("Near twin", {0, 1, 5}, {2, 2, 1});
    // Several places, so that the winner of a tie can't depend on where the ray falls.
    for (const glm::vec3 at : {glm::vec3(1, 3, 1), glm::vec3(-20, 3, 30), glm::vec3(33, 3, -7)}) {
        EXPECT_EQ(NameOf(physics.Raycast(at, {0, -1, 0})), "Ground");
    }
    EXPECT_EQ(NameOf(physics.Raycast(kBehindCar, kAhead, kAny, eng::Layers::kAll, kIgnore, car)), "Near");
    // With the first mesh out of the way its twin is hit, which shows that the two really were
    // competing in the queries above.
    world.Find("Ground")->SetActive(false);
    EXPECT_EQ(NameOf(physics.Raycast({1, 3, 1}, {0, -1, 0})), "Twin");
}

TEST(QueryHugeShapeTest, ShortRaysHitWideSlabs)
{
    eng::World world;
    auto& physics = world.AddSubsystem<eng::PhysicsWorld>();
    auto& slab = world.CreateObject("Slab").AddComponent<eng::BoxCollider>();
    slab.size = {4000, 2, 4000};
    // Puts the top face at y = 0, so the expected distance is simply the origin's height. The rays
    // are 1 m long against a slab 4000 m wide.
    slab.center = {0, -1, 0};
    for (const glm::vec3 origin : {glm::vec3(0.8f, 0.45f, 1.3f), glm::vec3(-1500, 0.3f, 1200)}) {
        const auto hit = physics.Raycast(origin, {0, -1, 0}, 1.0f);
        ASSERT_TRUE(hit) << origin.x;
        EXPECT_NEAR(hit->distance, origin.y, 1e-3f);
        EXPECT_EQ(physics.RaycastAll(origin, {0, -1, 0}, 1.0f).size(), 1u);
    }
}

// A 400 m valley of 2 m cells along x, falling 1 m every 25 m to its middle and rising again.
// The engine stands it as tiles of a few tens of metres; rays must not notice.
TEST(QueryWideMeshTest, RaysMeetAWideMeshEverywhereAsOneColliderWithItsOwnNormal)
{
    eng::World world;
    auto& physics = world.AddSubsystem<eng::PhysicsWorld>();
    auto valley = std::make_shared<eng::TriangleMesh>();
    // Gives 8 m at either end and 0 at x = 200.
    const auto height = [](float x) { return 0.04f * std::fabs(x - 200.0f); };
    constexpr int kCells = 200;
    for (int i = 0; i <= kCells; ++i) {
        const float x = 2.0f * static_cast<float>(i);
        valley->vertices.insert(valley->vertices.end(), {{x, height(x), -4.0f}, {x, height(x), 4.0f}});
    }
    for (std::uint32_t i = 0; i < kCells; ++i) {
        // Each x adds a pair of vertices, the even one at z = -4 and the odd one at z = 4, so cell
        // i uses 2i to 2i + 3. The winding makes both triangles face up.
        const std::uint32_t a = 2 * i;
        valley->indices.insert(valley->indices.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
    }
    auto& mesh = world.CreateObject("Valley").AddComponent<eng::MeshCollider>();
    mesh.sharedMesh = valley;
    for (float x = 0.25f; x < 400.0f; x += 1.5f) {
        // Every metre and a half, and on the multiple of 8 m below it (any tile border is one).
        for (const float at : {x, std::floor(x / 8.0f) * 8.0f}) {
            const glm::vec3 origin{at, height(at) + 0.5f, 1.3f};
            const auto hit = physics.Raycast(origin, {0, -1, 0}, 1.0f);
            ASSERT_TRUE(hit) << "x = " << at;
            EXPECT_EQ(hit->collider.Get(), &mesh) << "x = " << at;
            EXPECT_NEAR(hit->distance, 0.5f, 1e-4f) << "x = " << at;
            // At the very bottom two slopes meet and either normal would be right. This point does
            // come up, as 200 is a multiple of 8.
            if (at != 200.0f) {
                // On the falling side the height drops by 0.04 per metre, so the normal leans
                // towards +x; past the middle it leans the other way.
                const glm::vec3 up = glm::normalize(glm::vec3(at < 200.0f ? 0.04f : -0.04f, 1.0f, 0.0f));
                EXPECT_NEAR(glm::dot(hit->normal, up), 1.0f, 1e-5f) << "x = " << at;
            }
            // On a border between tiles the ray may touch both, yet the collider must be listed
            // once.
            EXPECT_EQ(physics.RaycastAll(origin, {0, -1, 0}, 1.0f).size(), 1u) << "x = " << at;
        }
    }
    // Level across the valley, through both of its sides: one collider, at its nearest crossing.
    const auto across = physics.RaycastAll({0, 2, 0}, {1, 0, 0}, 400.0f);
    // The height is 2 where |x - 200| = 50, so the ray crosses at x = 150 and x = 250. It starts
    // beneath the surface, which is 8 m high at x = 0, so the nearer crossing meets the underside
    // and must count all the same.
    ASSERT_EQ(across.size(), 1u);
    EXPECT_NEAR(across.front().distance, 150.0f, 1e-3f);
}

TEST(ColliderSupportTest, ABoxReachesExactlyAlongAnyDirectionOthersByTheirBounds)
{
    // No physics subsystem is added here: Support and bounds have to work from the transform and
    // the size alone.
    eng::World world;
    eng::Object& box = world.CreateObject("Box");
    box.transform().SetPositionAndRotation({1.0f, 0.0f, 2.0f}, glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
    auto& collider = box.AddComponent<eng::BoxCollider>();
    collider.size = {2.0f, 1.0f, 4.0f};
    // Along its own forward axis the box reaches half its length past its centre.
    const glm::vec3 forward = box.transform().forward();
    EXPECT_NEAR(collider.Support(forward), glm::dot(glm::vec3(1, 0, 2), forward) + 2.0f, 1e-5f);
    // Reversing the direction flips the sign of the centre's part, but the half length of 2 is
    // still added, since the box reaches equally far both ways.
    EXPECT_NEAR(collider.Support(-forward), -glm::dot(glm::vec3(1, 0, 2), forward) + 2.0f, 1e-5f);
    // Along a world axis it reaches as far as its bounds do.
    EXPECT_NEAR(collider.Support({0, 0, 1}), collider.bounds().max.z, 1e-5f);
    // The box is centred at y = 0 and 1 m high, so its lowest point is -0.5 and its reach along -y
    // is 0.5, the negated minimum.
    EXPECT_NEAR(collider.Support({0, -1, 0}), -collider.bounds().min.y, 1e-5f);
}

} // namespace
