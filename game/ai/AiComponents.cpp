/*
 * Enters the computer-driver component types in the component registry under fixed names, so it
 * has to run before a scene that uses them is loaded.
 */
#include "game/ai/AiComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/ai/Brakezone.h"
#include "game/ai/DRV_AIBrakeZone.h"
#include "game/ai/DRV_AIBrakeZonesContainer.h"
#include "game/ai/DRV_AICarController.h"
#include "game/ai/DRV_AIDetector.h"
#include "game/ai/DRV_AIRegistryLink.h"
#include "game/ai/DRV_AIWaypointsContainer.h"

void RegisterAiComponents()
{
    // The string is the name a scene file uses; if a class is renamed, keep its string or existing
    // scenes no longer match.
    eng::ComponentRegistry::Register<DRV_AICarController>("DRV_AICarController");
    eng::ComponentRegistry::Register<DRV_AIWaypointsContainer>("DRV_AIWaypointsContainer");
    eng::ComponentRegistry::Register<DRV_AIBrakeZone>("DRV_AIBrakeZone");
    eng::ComponentRegistry::Register<DRV_AIBrakeZonesContainer>("DRV_AIBrakeZonesContainer");
    eng::ComponentRegistry::Register<DRV_AIDetector>("DRV_AIDetector");
    eng::ComponentRegistry::Register<Brakezone>("Brakezone");
    eng::ComponentRegistry::Register<DRV_AIRegistryLink>("DRV_AIRegistryLink");
}
