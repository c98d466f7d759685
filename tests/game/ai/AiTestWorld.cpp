/*
 * Builds the scenes that the driver tests share: a bare car with a controller, and on request a
 * navigation mesh, boxes, a route, the two drivers and rival racers. The constructor sets up the
 * subsystems, then the car, then its controller, and keeps references to them. Everything else is
 * added to that same world by the helper methods, so a test holds just the drivers and obstacles
 * it asks for.
 */
#include "AiTestWorld.h"

#include "engine/math/Rotation.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/race/Statistics.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace ai_test {

namespace {

eng::Object& MakeCar(eng::World& world)
{
    eng::Object& car = world.CreateObject("Car");
    car.transform().SetPosition({0.0f, 0.5f, 0.0f});
    auto& body = car.AddComponent<eng::Rigidbody>();
    // Kinematic and without gravity, the car stays where a test puts it.
    body.isKinematic = true;
    body.useGravity = false;
    // The collider sits on a child object and reaches 2 m ahead of the car's origin and 0.9 m to
    // each side.
    world.CreateObject("Body", &car).AddComponent<eng::BoxCollider>().size = {1.8f, 1.0f, 4.0f};
    return car;
}

DRV_CarControllerV3& MakeController(eng::Object& car)
{
    auto& controller = car.AddComponent<DRV_CarControllerV3>();
    // Without a body the controller's own step does nothing: the speed stays as the test sets it.
    controller.rigid = {};
    return controller;
}

} // namespace

DriverWorld::DriverWorld()
    : physics(world.AddSubsystem<eng::PhysicsWorld>()),
      navigation(world.AddSubsystem<eng::Navigation>(world)),
      car(MakeCar(world)),
      controller(MakeController(car))
{
}

void DriverWorld::UseNavMesh()
{
    const std::array<eng::Vec3, 4> corners{{{-100, 0, -100}, {100, 0, -100}, {100, 0, 100}, {-100, 0, 100}}};
    // Two triangles share the diagonal from corner 0 to corner 2 and together cover the square.
    const std::array<std::uint32_t, 6> triangles{0, 1, 2, 0, 2, 3};
    auto mesh = eng::NavMesh::Build(corners, triangles);
    // Stops this helper before a failed result is dereferenced.
    ASSERT_TRUE(mesh.ok()) << mesh.error().ToString();
    ASSERT_TRUE(navigation.SetMesh(std::move(*mesh)));
}

eng::Object& DriverWorld::Box(std::string_view name, eng::Vec3 position, eng::Vec3 size, bool trigger,
                              float yawDegrees, eng::Object* parent)
{
    eng::Object& o = world.CreateObject(name, parent);
    o.transform().SetPositionAndRotation(position, eng::Euler(0.0f, yawDegrees, 0.0f));
    auto& box = o.AddComponent<eng::BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    return o;
}

DRV_AIWaypointsContainer& DriverWorld::Route(std::initializer_list<eng::Vec3> points)
{
    eng::Object& holder = world.CreateObject("AI Route");
    auto& route = holder.AddComponent<DRV_AIWaypointsContainer>();
    int k = 0;
    for (const eng::Vec3 point : points) {
        eng::Object& waypoint = world.CreateObject("Waypoint " + std::to_string(k++), &holder);
        waypoint.transform().SetPosition(point);
        // The order of the points is the order in which the route lists its waypoints.
        route.waypoints.emplace_back(&waypoint);
    }
    return route;
}

DRV_AICarController& DriverWorld::AddWaypointDriver() { return car.AddComponent<DRV_AICarController>(); }

OpponentControl& DriverWorld::AddBehaviour(eng::Object* routeTarget)
{
    // The record and its target are in place before the behaviour is added to the car.
    auto& record = car.AddComponent<Statistics>();
    record.target = routeTarget;
    return car.AddComponent<OpponentControl>();
}

eng::Object& DriverWorld::Racer(std::string_view name, eng::Vec3 position)
{
    eng::Object& racer = world.CreateObject(name);
    racer.transform().SetPosition(position);
    auto& body = racer.AddComponent<eng::Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    racer.AddComponent<Statistics>();
    // As on the car, the collider is on a child; tests that change a racer's layer do it on
    // child(0).
    world.CreateObject("Shell", &racer).AddComponent<eng::BoxCollider>().size = {2.0f, 1.0f, 4.0f};
    return racer;
}

} // namespace ai_test
