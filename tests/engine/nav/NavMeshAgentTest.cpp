/*
 * Tests agents that steer over a navigation mesh: the world owns the objects and the navigation
 * service, the service holds the mesh, and each agent turns its object's position and a
 * destination into a desired velocity. A test places an object, sets a destination, steps the
 * world and then reads the agent; the velocity is refreshed by the step, so reading it sooner
 * would show an older one. Expected directions come from a fresh path search on the same mesh. The
 * agent only advises: the tests move the objects themselves. Further cases cover copies, scene
 * changes, replaced meshes, very long roads and a world without the service.
 */
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/math/Rotation.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/Navigation.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct Geometry {
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;

    // Adds a level rectangle as two triangles. The base index is read before the corners go in, so
    // several rectangles can share one buffer.
    void AddRect(float x0, float z0, float x1, float z1, float y = 0.0f)
    {
        const auto base = static_cast<std::uint32_t>(vertices.size());
        vertices.insert(vertices.end(), {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}});
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
};

// A 15 m wide road 200 m north (+z), then 200 m east (+x), and a separate 40 m square pad
// inside the bend that no road reaches.
Geometry Track()
{
    Geometry g;
    g.AddRect(-7.5f, 0.0f, 7.5f, 200.0f);
    g.AddRect(-7.5f, 200.0f, 200.0f, 215.0f);
    g.AddRect(60.0f, 60.0f, 100.0f, 100.0f);
    return g;
}

// The finish lies on the centre line of the second road, 50 m short of its east end. The island
// point is the middle of the separate pad.
const glm::vec3 kFinish{150.0f, 0.0f, 207.5f};
const glm::vec3 kIsland{80.0f, 0.0f, 80.0f};
const glm::vec3 kAxle{0.0f, 0.35f, 1.5f};   // where the game keeps the agent on its car

// Drops the height, since path corners and desired velocities are compared on the ground plane.
glm::vec3 Flat(glm::vec3 v)
{
    return glm::vec3(v.x, 0.0f, v.z);
}

class NavigationTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so tests can rely on a mesh being
    // set. The service takes the mesh over by move.
    void SetUp() override
    {
        const Geometry g = Track();
        auto mesh = eng::NavMesh::Build(g.vertices, g.indices);
        ASSERT_TRUE(mesh) << mesh.error().ToString();
        ASSERT_TRUE(navigation.SetMesh(std::move(*mesh)));
    }

    // The position is set before the component is added, so the agent finds its place on the mesh
    // at once, before any step. The world owns the object; the caller gets only a reference.
    eng::NavMeshAgent& AgentAt(glm::vec3 position)
    {
        eng::Object& object = world.CreateObject("Navigator");
        object.transform().SetPosition(position);
        return object.AddComponent<eng::NavMeshAgent>();
    }

    // Unit direction from `from` to the first corner of a fresh path search to `to`.
    glm::vec3 PathDirection(glm::vec3 from, glm::vec3 to) const
    {
        const auto path = navigation.mesh()->FindPath(from, to);
        // A fatal assertion can't be used in a function that returns a value. The failure is
        // recorded and a zero direction returned, which then also fails the caller's dot product
        // check.
        EXPECT_TRUE(path && path->size() >= 2);
        if (!path || path->size() < 2) return glm::vec3(0.0f);
        return glm::normalize(Flat((*path)[1] - (*path)[0]));
    }

    // Must be declared before the navigation reference: members are initialised in order, and the
    // service is created inside this world.
    eng::World world;
    eng::Navigation& navigation = world.AddSubsystem<eng::Navigation>(world);
};

TEST_F(NavigationTest, DesiredVelocityHeadsForTheCornerNotThroughTheWall)
{
    eng::NavMeshAgent& agent = AgentAt({0.0f, 0.35f, 20.0f});
    agent.speed = 3.0f;
    EXPECT_TRUE(agent.isOnNavMesh());
    ASSERT_TRUE(agent.SetDestination(kFinish));
    world.Step(1);

    const glm::vec3 velocity = agent.desiredVelocity();
    EXPECT_NEAR(glm::length(velocity), 3.0f, 1e-3f);
    // The straight line from here to the finish has a z share of only about 0.78, so 0.99 shows
    // that the agent follows the road north first.
    EXPECT_GT(velocity.z / 3.0f, 0.99f) << "the straight line to the finish would leave the road";
    EXPECT_GT(glm::dot(velocity / 3.0f, PathDirection({0.0f, 0.35f, 20.0f}, kFinish)), 0.999f);
    const auto path = navigation.mesh()->FindPath({0.0f, 0.35f, 20.0f}, kFinish);
    ASSERT_TRUE(path);
    float length = 0.0f;
    for (std::size_t i = 1; i < path->size(); ++i) length += glm::distance((*path)[i - 1], (*path)[i]);
    // Measured along the whole path, corner by corner, and not as the straight distance.
    EXPECT_NEAR(agent.remainingDistance(), length, 0.5f);

    // The object jumps without the agent being told, and the destination isn't set again. From x =
    // 100 to the finish at x = 150 leaves 50 m in a straight line.
    agent.object().transform().SetPosition({100.0f, 0.35f, 207.5f});   // a respawn past the bend
    world.Step(1);
    EXPECT_GT(agent.desiredVelocity().x / 3.0f, 0.99f);
    EXPECT_NEAR(agent.remainingDistance(), 50.0f, 0.5f);
}

TEST_F(NavigationTest, OffTheMeshThereIsNoPathAndNoVelocity)
{
    // One place is beside the road and the other is 6 m above it: being over the mesh isn't
    // enough, the height must fit too.
    for (const glm::vec3 place : {glm::vec3(40.0f, 0.35f, 40.0f), glm::vec3(0.0f, 6.0f, 50.0f)}) {
        eng::NavMeshAgent& agent = AgentAt(place);
        EXPECT_FALSE(agent.isOnNavMesh()) << place.x << ", " << place.y << ", " << place.z;
        EXPECT_FALSE(agent.SetDestination(kFinish));
        world.Step(1);
        EXPECT_FALSE(agent.isOnNavMesh());
        EXPECT_FALSE(agent.hasPath());
        EXPECT_EQ(agent.desiredVelocity(), glm::vec3(0.0f));
    }
}

TEST_F(NavigationTest, LeavingTheMeshStopsTheVelocityAndComingBackResumesThePath)
{
    eng::NavMeshAgent& agent = AgentAt({0.0f, 0.35f, 50.0f});
    ASSERT_TRUE(agent.SetDestination(kFinish));
    world.Step(1);
    ASSERT_NE(agent.desiredVelocity(), glm::vec3(0.0f));

    // This is 17.5 m beyond the road's edge at x = 7.5.
    agent.object().transform().SetPosition({25.0f, 0.35f, 60.0f});   // ran wide, off the road
    world.Step(1);
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_EQ(agent.desiredVelocity(), glm::vec3(0.0f));

    // The destination isn't set again; the agent must pick its path up from the new position by
    // itself.
    agent.object().transform().SetPosition({-3.0f, 0.35f, 70.0f});
    world.Step(1);
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_TRUE(agent.hasPath()) << "the destination is kept while briefly off the mesh";
    EXPECT_GT(glm::dot(glm::normalize(agent.desiredVelocity()), PathDirection({-3.0f, 0.35f, 70.0f}, kFinish)), 0.999f);
}

// Drives a car weaving along the road and keeps its navigator at the front axle, as the
// game does every frame; records the desired velocity of every frame in `seen`. With `check`,
// asserts each frame that the agent left its object where the car put it and points along its
// path.
void DriveRound(eng::World& world, const eng::Navigation& navigation, bool check, std::vector<glm::vec3>& seen)
{
    eng::Object& car = world.CreateObject("Car");
    // The navigator is a child of the car, so moving the car carries the agent along.
    eng::Object& navigator = world.CreateObject("Navigator", &car);
    eng::NavMeshAgent& agent = navigator.AddComponent<eng::NavMeshAgent>();
    // Follows the centre lines of both roads and stops at x = 140, 10 m short of the finish, so
    // there is still a path to follow in the last frame. The legs are 197.5 m and 140 m, which at
    // 0.5 m a frame makes 395 + 280 = 675 frames.
    const std::vector<glm::vec3> route{{0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 207.5f}, {140.0f, 0.0f, 207.5f}};

    bool destinationSet = false;
    for (std::size_t leg = 0; leg + 1 < route.size(); ++leg) {
        const glm::vec3 heading = glm::normalize(route[leg + 1] - route[leg]);
        const float legLength = glm::distance(route[leg], route[leg + 1]);
        // The heading turned a quarter to the right on the ground plane: going north (0, 0, 1)
        // gives east (1, 0, 0).
        const glm::vec3 side(heading.z, 0.0f, -heading.x);
        for (float s = 0.0f; s < legLength; s += 0.5f) {   // 30 m/s at 60 frames a second
            // Weaving from kerb to kerb, as racing lines and overtakes do.
            const float weave = 4.5f * std::sin(s / 15.0f) * std::min(1.0f, (legLength - s) / 30.0f);
            // The weave reaches at most 4.5 m to either side of a road with 7.5 m on each side. It
            // fades to nothing over the last 30 m of each leg, so the car doesn't jump sideways at
            // the bend.
            car.transform().SetPositionAndRotation(route[leg] + s * heading + weave * side, eng::LookRotation(heading));
            navigator.transform().SetLocalPosition(kAxle);
            // Comes after the placement because the agent needs to be on the mesh for this to
            // succeed. It is tried each frame until it does, then not again.
            if (!destinationSet) destinationSet = agent.SetDestination(kFinish);
            world.Step(1);
            // Recorded whether or not the frame is checked, so runs can be compared frame by
            // frame.
            seen.push_back(agent.desiredVelocity());
            if (!check) continue;

            const glm::vec3 at = car.transform().TransformPoint(kAxle);
            ASSERT_EQ(navigator.transform().localPosition(), kAxle) << "the agent never moves its object";
            ASSERT_TRUE(agent.isOnNavMesh()) << "at " << at.x << ", " << at.z;
            ASSERT_TRUE(agent.hasPath()) << "at " << at.x << ", " << at.z;
            const glm::vec3 velocity = agent.desiredVelocity();
            // The speed is left at its default, under which the velocity has length 1 and can
            // serve directly as a unit direction below.
            ASSERT_NEAR(glm::length(velocity), 1.0f, 1e-3f) << "at " << at.x << ", " << at.z;
            const auto path = navigation.mesh()->FindPath(at, kFinish);
            ASSERT_TRUE(path && path->size() >= 2);
            const glm::vec3 expected = glm::normalize(Flat((*path)[1] - (*path)[0]));
            ASSERT_GT(glm::dot(velocity, expected), 0.99f) << "at " << at.x << ", " << at.z;
        }
    }
    EXPECT_TRUE(destinationSet);
}

TEST_F(NavigationTest, AgentCarriedByACarKeepsPointingAlongItsPath)
{
    std::vector<glm::vec3> seen;
    DriveRound(world, navigation, true, seen);
    // Guards the indexing below, and shows that the drive wasn't cut short by a fatal failure
    // inside the helper, which returns only from the helper itself.
    ASSERT_GT(seen.size(), 600u);
    // Frame 10 is 5 m into the first leg, well before the bend.
    EXPECT_GT(seen[10].z, 0.99f) << "up the first leg";
    EXPECT_GT(seen.back().x, 0.99f) << "along the second leg";
}

// Each run has its own world and its own mesh built from the same geometry. The velocities are
// compared exactly, so any dependence on memory addresses, leftover state or timing that reached
// the results would show.
TEST_F(NavigationTest, SameRunGivesBitIdenticalVelocities)
{
    eng::World other;
    eng::Navigation& otherNavigation = other.AddSubsystem<eng::Navigation>(other);
    const Geometry g = Track();
    auto mesh = eng::NavMesh::Build(g.vertices, g.indices);
    ASSERT_TRUE(mesh);
    ASSERT_TRUE(otherNavigation.SetMesh(std::move(*mesh)));

    std::vector<glm::vec3> first, second;
    DriveRound(world, navigation, false, first);
    DriveRound(other, otherNavigation, false, second);
    ASSERT_GT(first.size(), 600u);
    EXPECT_EQ(first, second);
}

TEST_F(NavigationTest, DestinationOnADisconnectedPadHasNoPath)
{
    // Makes sure the point itself can be found, so the failed path search below can only mean that
    // the two places aren't connected.
    ASSERT_TRUE(navigation.mesh()->NearestPoint(kIsland, glm::vec3(1.0f))) << "the pad itself is on the mesh";
    EXPECT_FALSE(navigation.mesh()->FindPath({0.0f, 0.0f, 50.0f}, kIsland));

    eng::NavMeshAgent& agent = AgentAt({0.0f, 0.35f, 50.0f});
    ASSERT_TRUE(agent.SetDestination(kFinish));
    // A failed request isn't ignored: it drops the path to the finish as well, and the agent
    // stands still while remaining on the mesh.
    EXPECT_FALSE(agent.SetDestination(kIsland)) << "unreachable, and it replaces the earlier destination";
    EXPECT_FALSE(agent.hasPath());
    world.Step(1);
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_EQ(agent.desiredVelocity(), glm::vec3(0.0f));
}

// An avoidance priority and whether an agent with it is pushed aside by an overlapping neighbour
// of the same priority: 99 gives way, 0 holds its line.
struct PriorityCase {
    std::int32_t priority;
    bool givesWay;
};

class NavigationPriorityTest : public NavigationTest, public ::testing::WithParamInterface<PriorityCase> {};

TEST_P(NavigationPriorityTest, OverlappingAgentsSeparateByPriority)
{
    // These two start 1 m apart and the third is 70 m further up the same road. If they give way,
    // the left one must drift towards negative x and the right one towards positive x.
    eng::NavMeshAgent& left = AgentAt({-0.5f, 0.35f, 50.0f});
    eng::NavMeshAgent& right = AgentAt({0.5f, 0.35f, 50.0f});
    eng::NavMeshAgent& alone = AgentAt({0.0f, 0.35f, 120.0f});   // no neighbour: never pushed
    for (eng::NavMeshAgent* agent : {&left, &right, &alone}) {
        agent->avoidancePriority = GetParam().priority;
        // Straight ahead of each: any sideways velocity is the separation's doing.
        ASSERT_TRUE(agent->SetDestination(agent->transform().position() + glm::vec3(0.0f, 0.0f, 60.0f)));
    }
    world.Step(1);
    if (GetParam().givesWay) {
        EXPECT_LT(left.desiredVelocity().x, -0.3f);
        EXPECT_GT(right.desiredVelocity().x, 0.3f);
    } else {
        EXPECT_NEAR(left.desiredVelocity().x, 0.0f, 1e-3f);
        EXPECT_NEAR(right.desiredVelocity().x, 0.0f, 1e-3f);
    }
    // The agent without a neighbour is the control: whatever its priority, it goes straight north
    // at full speed.
    EXPECT_NEAR(alone.desiredVelocity().x, 0.0f, 1e-3f);
    EXPECT_NEAR(alone.desiredVelocity().z, 1.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Priorities, NavigationPriorityTest,
                         ::testing::Values(PriorityCase{99, true}, PriorityCase{0, false}));

TEST_F(NavigationTest, CopiedAgentSeatsItselfAndLeavesTheOriginalAlone)
{
    eng::NavMeshAgent& original = AgentAt({0.0f, 0.35f, 50.0f});
    original.speed = 2.0f;
    ASSERT_TRUE(original.SetDestination(kFinish));
    // The copy starts on the second road and is then sent west, while the original still heads
    // north up the first. Sharing state would show at once as a wrong direction in one of them.
    eng::Object& copy = world.Instantiate(original.object(), glm::vec3(120.0f, 0.35f, 207.5f), glm::quat(1, 0, 0, 0));
    eng::NavMeshAgent& clone = *copy.GetComponent<eng::NavMeshAgent>();
    // Settings are copied; the path is not.
    EXPECT_EQ(clone.speed, 2.0f);
    EXPECT_TRUE(clone.isOnNavMesh());
    EXPECT_FALSE(clone.hasPath()) << "a copy starts without the original's path";
    ASSERT_TRUE(clone.SetDestination({20.0f, 0.0f, 207.5f}));
    world.Step(1);
    EXPECT_LT(clone.desiredVelocity().x, -1.9f);
    EXPECT_GT(original.desiredVelocity().z, 1.9f);

    // Removing the copy must leave the original's place and path alone, which the two further
    // steps confirm.
    world.Destroy(copy);
    world.Step(2);
    EXPECT_TRUE(original.hasPath());
    EXPECT_GT(original.desiredVelocity().z, 1.9f);
}

TEST_F(NavigationTest, UnloadingTheSceneClearsTheMeshForAgentsThatLiveOn)
{
    eng::NavMeshAgent& kept = AgentAt({0.0f, 0.35f, 50.0f});
    // Keeps the agent's object through the scene change, so that it outlives the mesh it was
    // standing on.
    world.DontDestroyOnLoad(kept.object());
    ASSERT_TRUE(kept.SetDestination(kFinish));
    // An empty scene: it creates nothing and reports success, so no new mesh takes the old one's
    // place.
    world.AddScene("Menu", [](eng::World&) { return eng::Status{}; });
    ASSERT_TRUE(world.LoadSceneNow("Menu"));
    EXPECT_EQ(navigation.mesh(), nullptr);
    world.Step(1);
    EXPECT_FALSE(kept.isOnNavMesh());
    EXPECT_FALSE(kept.SetDestination(kFinish));
    // The velocity must drop to zero along with the mesh; a value left over from before would keep
    // steering.
    EXPECT_EQ(kept.desiredVelocity(), glm::vec3(0.0f));

    const Geometry g = Track();
    auto mesh = eng::NavMesh::Build(g.vertices, g.indices);
    ASSERT_TRUE(mesh);
    ASSERT_TRUE(navigation.SetMesh(std::move(*mesh)));
    EXPECT_TRUE(kept.isOnNavMesh()) << "agents re-seat on a new mesh at once";
    EXPECT_TRUE(kept.SetDestination(kFinish));
}

TEST_F(NavigationTest, AnAgentThatStaysPutReadsANewMeshAfresh)
{
    eng::NavMeshAgent& agent = AgentAt({0.0f, 0.35f, 50.0f});
    ASSERT_TRUE(agent.SetDestination(kFinish));
    // The agent doesn't move between these steps or after them, so anything it remembered about
    // this spot would be out of date once the mesh is replaced.
    world.Step(2);
    ASSERT_TRUE(agent.isOnNavMesh());

    // The same spot on a mesh without the northern road: off it, although nothing moved.
    Geometry bendOnly;
    // Only the second road remains; it begins at z = 200, and the agent stands at z = 50.
    bendOnly.AddRect(-7.5f, 200.0f, 200.0f, 215.0f);
    auto without = eng::NavMesh::Build(bendOnly.vertices, bendOnly.indices);
    ASSERT_TRUE(without) << without.error().ToString();
    ASSERT_TRUE(navigation.SetMesh(std::move(*without)));
    world.Step(1);
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.SetDestination(kFinish));

    const Geometry g = Track();
    auto with = eng::NavMesh::Build(g.vertices, g.indices);
    ASSERT_TRUE(with);
    ASSERT_TRUE(navigation.SetMesh(std::move(*with)));
    // Works straight after the mesh is set, before any step.
    EXPECT_TRUE(agent.SetDestination(kFinish));
    world.Step(1);
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_GT(agent.desiredVelocity().z, 0.0f) << "heading north along the road again";
}

TEST(NavigationLongRoadTest, PathLongerThanTheCrowdCorridorStillLeadsToTheEnd)
{
    // 2 km of serpentine road in 8 m tiles: some 700 polygons, more than a crowd corridor holds.
    Geometry g;
    std::vector<glm::vec3> centre;
    // 401 points, 5 m apart along z, swing 60 m to either side in a sine about 942 m long.
    for (int i = 0; i <= 400; ++i) {
        const float z = 5.0f * static_cast<float>(i);
        centre.emplace_back(60.0f * std::sin(z / 150.0f), 0.0f, z);
    }
    for (std::size_t i = 0; i < centre.size(); ++i) {
        // The road's direction at a point, taken from its neighbours on both sides. At either end
        // the index is clamped, leaving the difference to the single neighbour.
        const glm::vec3 along = centre[std::min(i + 1, centre.size() - 1)] - centre[i > 0 ? i - 1 : 0];
        const glm::vec3 side = glm::normalize(glm::vec3(along.z, 0.0f, -along.x));
        g.vertices.push_back(centre[i] - 7.5f * side);
        g.vertices.push_back(centre[i] + 7.5f * side);
    }
    for (std::uint32_t i = 0; i + 1 < centre.size(); ++i) {
        // Each centre point added a left vertex and then a right one, so point i owns vertices 2i
        // and 2i + 1, and the quad to the next point uses a to a + 3.
        const std::uint32_t a = 2 * i;
        g.indices.insert(g.indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
    eng::NavMeshSettings settings;
    settings.tileSize = 16;
    auto mesh = eng::NavMesh::Build(g.vertices, g.indices, settings);
    ASSERT_TRUE(mesh) << mesh.error().ToString();
    // Guards the premise: with fewer polygons the path might fit the corridor, and the test would
    // prove nothing.
    ASSERT_GT(mesh->polygonCount(), 600);

    eng::World world;
    eng::Navigation& navigation = world.AddSubsystem<eng::Navigation>(world);
    ASSERT_TRUE(navigation.SetMesh(std::move(*mesh)));
    eng::NavMeshAgent& agent = world.CreateObject("Navigator").AddComponent<eng::NavMeshAgent>();
    const glm::vec3 lift(0.0f, 0.35f, 0.0f);
    agent.object().transform().SetPosition(centre[2] + lift);
    ASSERT_TRUE(agent.SetDestination(centre[398]));
    // Runs from point 2 to point 394 in 99 frames. Stopping before 398 keeps the agent short of
    // its destination throughout.
    for (std::size_t i = 2; i < 398; i += 4) {   // 20 m a frame
        agent.object().transform().SetPosition(centre[i] + lift);
        world.Step(1);
        ASSERT_TRUE(agent.hasPath()) << "at " << i;
        if (i == 2) {
            // While the end of the path isn't in view the distance is unknown, and infinity says
            // so; a finite number here would pass for the real distance.
            EXPECT_TRUE(std::isinf(agent.remainingDistance())) << "the end is far beyond the look-ahead";
        }
        // It aims at its next corner, the straight way there is road, and it leads onward.
        const glm::vec3 direction = glm::normalize(agent.desiredVelocity());
        const glm::vec3 corner = agent.steeringTarget();
        ASSERT_GT(glm::dot(direction, glm::normalize(Flat(corner - centre[i]))), 0.999f) << "at " << i;
        // The road's local direction, taken across the neighbouring points. A dot product of 0.9
        // allows about 26 degrees, since the next corner may lie round a bend.
        ASSERT_GT(glm::dot(direction, glm::normalize(Flat(centre[i + 1] - centre[i - 1]))), 0.9f) << "at " << i;
        const float toCorner = glm::length(Flat(corner - centre[i]));
        // Walks towards the corner metre by metre and looks for mesh within 0.3 m sideways, so a
        // line that cuts across ground beside the road fails at the point where it leaves it.
        for (float t = 0.0f; t < toCorner; t += 1.0f) {
            ASSERT_TRUE(navigation.mesh()->NearestPoint(centre[i] + t * direction, glm::vec3(0.3f, 2.0f, 0.3f)))
                << "at " << i << ", " << t << " m ahead";
        }
    }
    // The last frame stands at point 394, four points before the destination, which is a little
    // over 20 m along the curve. By now the end is in view and the distance is finite.
    EXPECT_LT(agent.remainingDistance(), 25.0f);
}

TEST(NavigationAbsentTest, AgentWithoutTheServiceWarnsAndStaysOffTheMesh)
{
    // Must exist before the agent is added, because the warning is logged while the component is
    // being added.
    eng::log::Capture capture;
    eng::World world;
    eng::NavMeshAgent& agent = world.CreateObject("Navigator").AddComponent<eng::NavMeshAgent>();
    EXPECT_TRUE(capture.Contains(eng::log::Level::Warning, "no Navigation service"));
    // Without the service the agent stays usable: its queries answer no instead of failing.
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.SetDestination(kFinish));
}

} // namespace
