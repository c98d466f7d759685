/*
 * Gives a world its wheels, physics, navigation and audio services.
 */
#include "engine/platform/SimulationServices.h"

#include "engine/audio/Audio.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Wheels.h"

namespace eng {

void AddSimulationServices(World& world)
{
    // Each service is checked by itself: a world that already has Audio keeps it and gains the
    // other three after it.
    if (!world.GetSubsystem<Wheels>()) world.AddSubsystem<Wheels>(world);
    if (!world.GetSubsystem<PhysicsWorld>()) world.AddSubsystem<PhysicsWorld>();
    if (!world.GetSubsystem<Navigation>()) world.AddSubsystem<Navigation>(world);
    if (!world.GetSubsystem<Audio>()) world.AddSubsystem<Audio>(world);
}

} // namespace eng
