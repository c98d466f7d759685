/*
 * Looks the car up afresh on each call and caches nothing; an absent registry or an empty handle
 * in it falls through to the tag.
 */
#include "game/race_ui/PlayerVehicle.h"

#include "engine/core/World.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_SceneManager.h"

DRV_CarControllerV3* PlayerVehicle(const eng::World& world)
{
    if (const DRV_SceneManager* registry = DRV_SceneManager::Existing(world)) {
        if (DRV_CarControllerV3* car = registry->activePlayerVehicle.Get()) return car;
    }
    const eng::Object* player = world.FindWithTag("Player");
    return player ? player->GetComponent<DRV_CarControllerV3>() : nullptr;
}
