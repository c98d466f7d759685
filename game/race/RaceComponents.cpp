/*
 * Enters the race's component types in the component registry, each under a fixed string, after
 * the route components have entered theirs through their own function.
 */
#include "game/race/RaceComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/race/Checkpoint.h"
#include "game/race/CheckpointContainer.h"
#include "game/race/GhostVehicle.h"
#include "game/race/OpponentControl.h"
#include "game/race/ProgressTracker.h"
#include "game/race/RaceManager.h"
#include "game/race/RankManager.h"
#include "game/race/ReplayManager.h"
#include "game/race/RouteComponents.h"
#include "game/race/Statistics.h"
#include "game/race/WaypointArrow.h"

void RegisterRaceComponents()
{
    // Route components come in through this call, so a caller of this function needs no second one
    // for them. The names below are plain strings, not derived from the classes, so renaming a
    // class does not change the name it is registered under.
    RegisterRouteComponents();
    eng::ComponentRegistry::Register<RaceManager>("RaceManager");
    eng::ComponentRegistry::Register<Statistics>("Statistics");
    eng::ComponentRegistry::Register<ProgressTracker>("ProgressTracker");
    eng::ComponentRegistry::Register<RankManager>("RankManager");
    eng::ComponentRegistry::Register<Checkpoint>("Checkpoint");
    eng::ComponentRegistry::Register<CheckpointContainer>("CheckpointContainer");
    eng::ComponentRegistry::Register<WaypointArrow>("WaypointArrow");
    eng::ComponentRegistry::Register<GhostVehicle>("GhostVehicle");
    eng::ComponentRegistry::Register<OpponentControl>("OpponentControl");
    eng::ComponentRegistry::Register<ReplayManager>("ReplayManager");
}
