/*
 * Checks how WaypointCircuit turns route nodes into a closed loop that can be sampled by distance.
 * Most tests build a route in a fresh world, let the circuit cache its points and running
 * distances on creation, and compare sampled positions and headings with values worked out by
 * hand. Others cover which nodes are picked and in what order, when the cache is refreshed, the
 * preview curve, and loading from a scene file. Routes with too few, repeated or destroyed nodes
 * must still give finite results.
 */
#include "game/race/WaypointCircuit.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "game/race/RouteComponents.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using eng::Vec3;

::testing::AssertionResult Near(Vec3 actual, Vec3 expected, float tolerance = 1e-4f)
{
    // A NaN distance fails this comparison, so a NaN position is reported as a failure and never
    // passes as near.
    if (eng::Distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// A route container with one node per position; the circuit is added last, as a scene file
// brings it to life after the whole hierarchy exists.
WaypointCircuit& BuildRoute(eng::World& world, const std::vector<Vec3>& positions)
{
    eng::Object& route = world.CreateObject("Route");
    for (std::size_t k = 0; k < positions.size(); ++k) {
        eng::Object& node = world.CreateObject("Node" + std::to_string(k), &route);
        node.transform().SetPosition(positions[k]);
    }
    return route.AddComponent<WaypointCircuit>();
}

// 10 m square, driven A (origin) → B (+x) → C → D and back to A: 40 m per lap.
const std::vector<Vec3> kSquare{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};

// Four nodes give five entries: the first node is repeated at the end, and its distance, 40, is
// the full lap. Length is a separate field that stays 0 until a position is asked for.
TEST(WaypointCircuitTest, CachesCumulativeDistancesOfTheClosedLoop)
{
    eng::World world;
    WaypointCircuit& circuit = BuildRoute(world, kSquare);

    EXPECT_EQ(circuit.numPoints, 4);
    EXPECT_EQ(circuit.distances, (std::vector<float>{0, 10, 20, 30, 40}));
    ASSERT_EQ(circuit.points.size(), 5u);
    EXPECT_EQ(circuit.points.back(), circuit.points.front());
    EXPECT_EQ(circuit.Length, 0.0f) << "taken lazily by the first evaluation";
    circuit.GetRoutePosition(3.0f);
    EXPECT_EQ(circuit.Length, 40.0f);
}

struct PositionCase {
    float distance;
    Vec3 expected;
};
// Makes a failing case show its distance instead of the raw bytes of the struct.
void PrintTo(const PositionCase& c, std::ostream* os) { *os << "distance " << c.distance; }

class SquareRoutePositionTest : public ::testing::TestWithParam<PositionCase> {};

// Between A and B the spline bulges out of the square: Catmull–Rom through D, A, B, C at t = 0.5.
const Vec3 kMidAB{5.0f, 0.0f, -1.25f};

TEST_P(SquareRoutePositionTest, FollowsTheSplineAndWrapsAroundTheLap)
{
    eng::World world;
    WaypointCircuit& circuit = BuildRoute(world, kSquare);
    EXPECT_TRUE(Near(circuit.GetRoutePosition(GetParam().distance), GetParam().expected));
}

// Whole multiples of 10 land exactly on nodes, as the spline passes through them. 45, 125 and -35
// all wrap to 5 on the 40 m lap, and -10 wraps to 30. The expected midpoint follows from weights
// of -1, 9, 9 and -1 sixteenths: x = (0 + 0 + 90 - 10) / 16 = 5 and z = (-10 + 0 + 0 - 10) / 16 =
// -1.25.
INSTANTIATE_TEST_SUITE_P(Distances, SquareRoutePositionTest, ::testing::Values(
    PositionCase{0.0f, kSquare[0]}, PositionCase{10.0f, kSquare[1]}, PositionCase{20.0f, kSquare[2]},
    PositionCase{30.0f, kSquare[3]}, PositionCase{40.0f, kSquare[0]}, PositionCase{5.0f, kMidAB},
    PositionCase{45.0f, kMidAB}, PositionCase{125.0f, kMidAB}, PositionCase{-35.0f, kMidAB},
    PositionCase{-10.0f, kSquare[3]}, PositionCase{-40.0f, kSquare[0]}));

// The smallest usable route: the closing leg runs back over the first, so the lap is 20 m and -5
// means the same place as 15.
TEST(WaypointCircuitTest, TwoNodesMakeAnOutAndBackLoop)
{
    eng::World world;
    const Vec3 a{0, 0, 0};
    const Vec3 b{10, 0, 0};
    WaypointCircuit& circuit = BuildRoute(world, {a, b});

    EXPECT_EQ(circuit.distances, (std::vector<float>{0, 10, 20}));
    EXPECT_TRUE(Near(circuit.GetRoutePosition(0.0f), a));
    EXPECT_TRUE(Near(circuit.GetRoutePosition(10.0f), b));
    EXPECT_TRUE(Near(circuit.GetRoutePosition(20.0f), a));
    EXPECT_TRUE(Near(circuit.GetRoutePosition(-5.0f), circuit.GetRoutePosition(15.0f)));
    EXPECT_EQ(circuit.Length, 20.0f);
}

TEST(WaypointCircuitTest, HeadingIsTheSplineTangentAndStaysContinuousAcrossTheLapEnd)
{
    eng::World world;
    WaypointCircuit& circuit = BuildRoute(world, kSquare);

    // At A the tangent is (B − D) / 2.
    const Vec3 atStart = eng::Normalize(Vec3{1, 0, -1});
    const RoutePoint start = circuit.GetRoutePoint(0.0f);
    EXPECT_TRUE(Near(start.position, kSquare[0]));
    // The heading is taken towards a point slightly further on, not from the exact derivative, so
    // it gets a wider tolerance than the position.
    EXPECT_TRUE(Near(start.direction, atStart, 0.02f));

    // The look-ahead point lies at 40.05, which must wrap to 0.05. Without the wrap the heading
    // would break just before each lap ends.
    const RoutePoint beforeEnd = circuit.GetRoutePoint(39.95f);
    EXPECT_NEAR(eng::Magnitude(beforeEnd.direction), 1.0f, 1e-5f);
    EXPECT_TRUE(Near(beforeEnd.direction, atStart, 0.02f)) << "looks 0.1 m ahead, across the first node";
    EXPECT_TRUE(Near(beforeEnd.position, kSquare[0], 0.1f));
}

// With an empty list the circuit collects nodes depth first: A, then its child B, then C. The
// container itself is not a node.
TEST(WaypointCircuitTest, UsesEveryNodeBelowTheContainerInHierarchyOrderWhenNoneAreListed)
{
    eng::World world;
    eng::Object& route = world.CreateObject("Route");
    eng::Object& a = world.CreateObject("A", &route);
    eng::Object& b = world.CreateObject("B", &a);     // nested below A: second in hierarchy order
    eng::Object& c = world.CreateObject("C", &route);
    b.transform().SetPosition({10, 0, 0});
    c.transform().SetPosition({10, 0, 10});
    WaypointCircuit& circuit = route.AddComponent<WaypointCircuit>();

    ASSERT_EQ(circuit.Waypoints().size(), 3u);
    EXPECT_EQ(circuit.Waypoints()[0].Get(), &a);
    EXPECT_EQ(circuit.Waypoints()[1].Get(), &b);
    EXPECT_EQ(circuit.Waypoints()[2].Get(), &c);
    // The list must refer back to the component living in the scene.
    EXPECT_EQ(circuit.waypointList.circuit, &circuit);
}

TEST(WaypointCircuitTest, KeepsAListedOrderAndIgnoresNodeMovesUntilRecached)
{
    eng::World world;
    eng::Object& route = world.CreateObject("Route");
    eng::Object& a = world.CreateObject("A", &route);
    eng::Object& b = world.CreateObject("B", &route);
    eng::Object& c = world.CreateObject("C", &route);
    a.transform().SetPosition({0, 0, 0});
    b.transform().SetPosition({10, 0, 0});
    c.transform().SetPosition({0, 0, 10});
    // The function is called on the spot to produce a circuit with its list already filled in. Set
    // after creation, the list would come too late for the caching that happens then. B is left
    // out on purpose, so two points are expected instead of three.
    WaypointCircuit& circuit = route.AddComponent<WaypointCircuit>([&] {
        WaypointCircuit listed;
        listed.waypointList.items = {eng::Handle<eng::Object>(&c), eng::Handle<eng::Object>(&a)};
        return listed;
    }());
    ASSERT_EQ(circuit.numPoints, 2);
    EXPECT_TRUE(Near(circuit.GetRoutePosition(0.0f), c.transform().position()));

    // Moving a node alone changes nothing, because positions are sampled from the cache. Code that
    // moves nodes at run time has to call CachePositionsAndDistances afterwards.
    c.transform().SetPosition({0, 0, 50});
    EXPECT_TRUE(Near(circuit.GetRoutePosition(0.0f), {0, 0, 10}));
    circuit.CachePositionsAndDistances();
    EXPECT_TRUE(Near(circuit.GetRoutePosition(0.0f), {0, 0, 50}));
}

// Routes a misconfigured scene can produce: nothing may come out as NaN.
struct DegenerateCase {
    const char* name;
    std::vector<Vec3> nodes;
    Vec3 expectedPosition;   // where every distance lands
};
void PrintTo(const DegenerateCase& c, std::ostream* os) { *os << c.name; }

class DegenerateRouteTest : public ::testing::TestWithParam<DegenerateCase> {};

// With no length to travel, every distance must give the same point and an exactly zero direction,
// since there is no heading to normalise. The inputs include NaN and infinity, which would
// otherwise spread through the wrapping and interpolation.
TEST_P(DegenerateRouteTest, StaysAtOnePointWithFiniteValues)
{
    eng::World world;
    eng::log::Capture log;
    WaypointCircuit& circuit = BuildRoute(world, GetParam().nodes);
    for (float distance : {0.0f, 3.7f, -2.0f, 1e6f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()}) {
        const RoutePoint point = circuit.GetRoutePoint(distance);
        EXPECT_TRUE(eng::IsFinite(point.position)) << distance;
        EXPECT_TRUE(eng::IsFinite(point.direction)) << distance;
        EXPECT_TRUE(Near(point.position, GetParam().expectedPosition)) << distance;
        EXPECT_EQ(point.direction, eng::Zero) << distance;
    }
    EXPECT_TRUE(std::isfinite(circuit.Length));
}

// An empty route falls back to the origin, and a single node or a pile of nodes to its own
// position. The last argument names each test after its case; GoogleTest needs those names to be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Routes, DegenerateRouteTest, ::testing::Values(
    DegenerateCase{"NoNodes", {}, {0, 0, 0}},
    DegenerateCase{"OneNode", {{4, 1, 2}}, {4, 1, 2}},
    DegenerateCase{"CoincidentNodes", {{4, 1, 2}, {4, 1, 2}, {4, 1, 2}}, {4, 1, 2}}),
    [](const ::testing::TestParamInfo<DegenerateCase>& param) { return std::string(param.param.name); });

// numPoints still counts the lone node although nothing is cached, so it does not tell whether the
// route is usable. The message is expected once even though the route is sampled twice, which
// keeps a per-frame caller from flooding the log.
TEST(WaypointCircuitTest, TooFewNodesAreReportedOnce)
{
    eng::World world;
    eng::log::Capture log;
    WaypointCircuit& circuit = BuildRoute(world, {{1, 0, 0}});
    EXPECT_EQ(circuit.numPoints, 1);
    EXPECT_TRUE(circuit.points.empty()) << "fewer than 2 nodes cache nothing";
    circuit.GetRoutePoint(1.0f);
    circuit.GetRoutePoint(2.0f);
    EXPECT_EQ(log.Count("needs at least 2 route nodes"), 1u);
}

// The repeated node makes a leg of length 0, where interpolating between equal distances would
// divide by zero. The cached distances are 0, 10, 10, about 24.14 and 34.14, and the loop starts
// below 0 and ends past the lap, so both wraps are covered too.
TEST(WaypointCircuitTest, RepeatedNodeOnTheRouteGivesNoNaN)
{
    eng::World world;
    WaypointCircuit& circuit = BuildRoute(world, {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {0, 0, 10}});
    for (float distance = -5.0f; distance < 40.0f; distance += 0.5f) {
        const RoutePoint point = circuit.GetRoutePoint(distance);
        EXPECT_TRUE(eng::IsFinite(point.position)) << distance;
        EXPECT_TRUE(eng::IsFinite(point.direction)) << distance;
    }
    EXPECT_TRUE(Near(circuit.GetRoutePosition(10.0f), {10, 0, 0}));
}

TEST(WaypointCircuitTest, MissingNodeContributesAZeroPointAndNoLength)
{
    eng::World world;
    eng::Object& route = world.CreateObject("Route");
    eng::Object& a = world.CreateObject("A", &route);
    eng::Object& b = world.CreateObject("B", &route);
    eng::Object& c = world.CreateObject("C", &route);
    a.transform().SetPosition({2, 0, 0});
    b.transform().SetPosition({12, 0, 0});
    c.transform().SetPosition({10, 0, 10});
    WaypointCircuit& circuit = route.AddComponent<WaypointCircuit>();
    // Removes the object while the circuit still lists it, so the recache below meets a reference
    // to nothing.
    world.DestroyImmediate(c);

    circuit.CachePositionsAndDistances();
    // B → C and C → A are missing legs: their entries stay zero and only A → B counts.
    EXPECT_EQ(circuit.distances, (std::vector<float>{0, 0, 0, 10}));
    // B still exists, yet its entry is zero: an entry is filled only when both ends of the leg
    // starting there are present. The closing entry starts A → B again, which is why it holds the
    // 10 m counted so far.
    EXPECT_EQ(circuit.points[1], Vec3(0, 0, 0));
    EXPECT_EQ(circuit.points[3], Vec3(2, 0, 0)) << "the closing entry is the first node again";
    EXPECT_TRUE(eng::IsFinite(circuit.GetRoutePoint(5.0f).position));
}

// Expects names compared without case first, with the lower-case one ahead on a tie. Neither
// creation order, where "A" comes before "a", nor plain byte order would give this result.
TEST(WaypointCircuitTest, AddWaypointsFromChildrenSortsDirectChildrenByNameIgnoringCaseFirst)
{
    eng::World world;
    eng::Object& route = world.CreateObject("Route");
    for (const char* name : {"b", "A", "a", "B"}) world.CreateObject(name, &route);
    world.CreateObject("0", route.child(0));   // a grandchild: not a route node here
    WaypointCircuit& circuit = route.AddComponent<WaypointCircuit>();

    // Replaces the nodes gathered on creation. The grandchild "0" would sort to the front if it
    // were included.
    circuit.AddWaypointsFromChildren();

    std::vector<std::string> names;
    for (const auto& node : circuit.Waypoints()) names.push_back(node->name());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "A", "b", "B"}));
}

TEST(WaypointCircuitTest, GizmoShowsOnlyWhenSelectedAndClosesTheLoop)
{
    eng::World world;
    WaypointCircuit& circuit = BuildRoute(world, kSquare);
    EXPECT_TRUE(circuit.DrawGizmos(false).polyline.empty());

    circuit.pathSmoothness = 4.0f;   // 10 m steps: from 0 while below 39 m
    const WaypointCircuit::PathGizmo gizmo = circuit.DrawGizmos(true);
    EXPECT_EQ(circuit.Length, 40.0f);
    EXPECT_EQ(gizmo.spheres, kSquare);
    // The start, four samples and the closing point. The samples are taken 1 m beyond each step,
    // at 1, 11, 21 and 31, which is why the second point is compared with distance 1.
    ASSERT_EQ(gizmo.polyline.size(), 6u);
    EXPECT_TRUE(Near(gizmo.polyline.front(), kSquare[0]));
    EXPECT_TRUE(Near(gizmo.polyline[1], circuit.GetRoutePosition(1.0f)));
    EXPECT_TRUE(Near(gizmo.polyline.back(), kSquare[0]));
}

// The step is the lap length divided by the smoothness, so these values give an infinite, a
// negative or a NaN step. A negative one would never reach the end of the lap. Just the start and
// the closing point remain.
TEST(WaypointCircuitTest, GizmoWithoutAUsableStepDrawsNoCurve)
{
    eng::World world;
    WaypointCircuit& circuit = BuildRoute(world, kSquare);
    for (float smoothness : {0.0f, -10.0f, std::numeric_limits<float>::quiet_NaN()}) {
        circuit.pathSmoothness = smoothness;
        EXPECT_EQ(circuit.DrawGizmos(true).polyline.size(), 2u) << smoothness;
    }
}

TEST(WaypointCircuitTest, SceneFileBuildsARouteByTypeName)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("racer-route-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes/Route.json") << R"({"objects": [
        {"name": "Route", "components": [{"type": "WaypointCircuit", "pathSmoothness": 50,
                                          "waypointList": {"items": ["B", "A"]}}],
         "children": [{"name": "A", "position": [0, 0, 0]}, {"name": "B", "position": [0, 0, 30]}]}]})";

    // The file names the component by its type, so the type has to be registered before the scene
    // is loaded.
    RegisterRouteComponents();
    eng::World world;
    eng::Resources resources{dir};
    auto& files = world.AddSubsystem<eng::SceneFiles>(world, resources);
    const auto loaded = files.LoadScene("scenes/Route");
    // Removed before the assertion, because a failed ASSERT returns from the test at once and
    // would leave the directory behind.
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(loaded);

    WaypointCircuit* circuit = world.Find("Route")->GetComponent<WaypointCircuit>();
    ASSERT_NE(circuit, nullptr);
    EXPECT_EQ(circuit->pathSmoothness, 50.0f);
    // 30 m out and 30 m back. The children come after the component in the file, so this also
    // shows that the names in the list are resolved before the circuit caches its points.
    EXPECT_EQ(circuit->distances, (std::vector<float>{0, 30, 60})) << "cached when created";
    EXPECT_TRUE(Near(circuit->GetRoutePosition(0.0f), {0, 0, 30})) << "the listed order, B first";
}

} // namespace
