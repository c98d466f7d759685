/*
 * Ties each vehicle component's name string to its C++ type in the component registry.
 */
#include "game/vehicle/VehicleComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_SceneManager.h"
#include "game/vehicle/DRV_Skidmarks.h"
#include "game/vehicle/DRV_SkidmarksManager.h"
#include "game/vehicle/DRV_UIDashboardDisplay.h"
#include "game/vehicle/DRV_WheelCollider.h"
#include "game/vehicle/PlayerControl.h"

void RegisterVehicleComponents()
{
    // Files refer to these strings, so a renamed class must keep its string here, and a new
    // component needs its own entry before a file can name it.
    eng::ComponentRegistry::Register<DRV_CarControllerV3>("DRV_CarControllerV3");
    eng::ComponentRegistry::Register<DRV_WheelCollider>("DRV_WheelCollider");
    eng::ComponentRegistry::Register<DRV_SceneManager>("DRV_SceneManager");
    eng::ComponentRegistry::Register<DRV_SkidmarksManager>("DRV_SkidmarksManager");
    eng::ComponentRegistry::Register<DRV_Skidmarks>("DRV_Skidmarks");
    eng::ComponentRegistry::Register<DRV_UIDashboardDisplay>("DRV_UIDashboardDisplay");
    eng::ComponentRegistry::Register<PlayerControl>("PlayerControl");
}
