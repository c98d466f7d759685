/*
 * Binds the route component classes and the data loader to the type names scene files use, so a
 * changed string no longer matches scenes already saved.
 */
#include "game/race/RouteComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/race/DataLoader.h"
#include "game/race/PathCreator.h"
#include "game/race/SpawnpointContainer.h"
#include "game/race/WaypointCircuit.h"

void RegisterRouteComponents()
{
    eng::ComponentRegistry::Register<WaypointCircuit>("WaypointCircuit");
    eng::ComponentRegistry::Register<SpawnpointContainer>("SpawnpointContainer");
    eng::ComponentRegistry::Register<PathCreator>("PathCreator");
    eng::ComponentRegistry::Register<DataLoader>("DataLoader");
}
