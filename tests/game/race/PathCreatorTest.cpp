/*
 * Checks that the path creator numbers the nodes below its object in hierarchy order and keeps its
 * node list in step with them. Tests change the hierarchy, step the world once so that the names
 * are brought up to date, and then read names and list. Deleting the last node is the exception:
 * it acts at once, with no step.
 */
#include "game/race/PathCreator.h"

#include "engine/core/World.h"
#include "game/race/WaypointCircuit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PathCreatorTest, NamesNodesByHierarchyPositionSoNameOrderIsDrivingOrder)
{
    eng::World world;
    eng::Object& route = world.CreateObject("Route");
    // Twelve nodes are needed for the difference to show: by name, "Node10" sorts before "Node2",
    // while "010" sorts after "002".
    std::vector<eng::Object*> inHierarchyOrder;
    // Names that sort differently from the hierarchy order.
    for (int k = 0; k < 12; ++k) inHierarchyOrder.push_back(&world.CreateObject("Node" + std::to_string(k), &route));
    PathCreator& creator = route.AddComponent<PathCreator>();
    WaypointCircuit& circuit = route.AddComponent<WaypointCircuit>();

    world.Step(1);

    EXPECT_EQ(inHierarchyOrder.front()->name(), "000");
    EXPECT_EQ(inHierarchyOrder.back()->name(), "011");
    // Twelve nodes and the container.
    ASSERT_EQ(creator.nodes.size(), 13u);
    EXPECT_EQ(creator.nodes.front().Get(), &route) << "the container itself comes first";
    EXPECT_EQ(route.name(), "Route");

    circuit.AddWaypointsFromChildren();
    // Unlike the creator's list, the waypoints leave the container out.
    ASSERT_EQ(circuit.Waypoints().size(), inHierarchyOrder.size());
    for (std::size_t k = 0; k < inHierarchyOrder.size(); ++k) EXPECT_EQ(circuit.Waypoints()[k].Get(), inHierarchyOrder[k]);
}

TEST(PathCreatorTest, PutsTheNamesRightAgainAfterNodesAreRenamedMovedAddedOrRemoved)
{
    eng::World world;
    eng::Object& route = world.CreateObject("Route");
    for (int k = 0; k < 4; ++k) world.CreateObject("Node", &route);
    PathCreator& creator = route.AddComponent<PathCreator>();
    world.Step(1);
    // Reads the hierarchy afresh on each call. The container is not among its own descendants.
    const auto names = [&] {
        std::vector<std::string> out;
        for (const eng::Object* node : route.Descendants()) out.push_back(node->name());
        return out;
    };
    ASSERT_EQ(names(), (std::vector<std::string>{"000", "001", "002", "003"}));

    route.child(1)->SetName("Stray");
    world.Step(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"000", "001", "002", "003"})) << "a renamed node gets its number back";

    // The reference follows the object and not its position, so it still names the same node after
    // the move.
    eng::Object& last = *route.child(3);
    last.SetSiblingIndex(0);
    world.CreateObject("Extra", &route);
    world.Step(1);
    EXPECT_EQ(last.name(), "000") << "a node moved to the front is numbered first";
    EXPECT_EQ(names(), (std::vector<std::string>{"000", "001", "002", "003", "004"}));
    // The container sits at index 0, so the five nodes start at index 1.
    ASSERT_EQ(creator.nodes.size(), 6u);
    EXPECT_EQ(creator.nodes[1].Get(), &last);

    // This is the node moved to the front above, so its reference must not be used from here on.
    world.DestroyImmediate(*route.child(0));
    world.Step(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"000", "001", "002", "003"}));
    EXPECT_EQ(creator.nodes.size(), 5u) << "a removed node leaves the list";
}

TEST(PathCreatorTest, DeleteLastNodeKeepsTheLastRemainingNode)
{
    eng::World world;
    eng::Object& route = world.CreateObject("Route");
    world.CreateObject("A", &route);
    PathCreator& creator = route.AddComponent<PathCreator>();

    // With a single node left, the call must do nothing.
    creator.DeleteLastNode();
    EXPECT_EQ(route.childCount(), 1u);

    world.CreateObject("B", &route);
    eng::Object& nested = world.CreateObject("C", route.child(1));
    // A handle can be asked whether its object still exists, which a plain reference cannot once
    // the node is gone.
    const eng::Handle<eng::Object> last = nested.handle();
    creator.DeleteLastNode();
    EXPECT_FALSE(last) << "the last node in hierarchy order goes at once";
    // A and B remain. C went first although it is B's child and not a direct child of the route.
    EXPECT_EQ(route.Descendants().size(), 2u);
}

} // namespace
