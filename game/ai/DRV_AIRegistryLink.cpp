/*
 * Relays the drivers' static spawn and destroy events to the DRV_SceneManager on the same object.
 * The subscriptions last from OnEnable to OnDisable. Both handlers drop drivers of other worlds,
 * because the events are not tied to one world.
 */
#include "game/ai/DRV_AIRegistryLink.h"

#include "game/ai/DRV_AICarController.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_SceneManager.h"

void DRV_AIRegistryLink::OnEnable()
{
    // A second subscription would overwrite the stored ids, so the first could no longer be
    // removed and would keep calling into this object.
    if (subscribed) return;
    subscribed = true;
    spawned = DRV_AICarController::OnDRVAISpawned.Subscribe([this](DRV_AICarController* d) { Spawned(d); });
    destroyed = DRV_AICarController::OnDRVAIDestroyed.Subscribe([this](DRV_AICarController* d) { Destroyed(d); });
}

void DRV_AIRegistryLink::OnDisable()
{
    if (!subscribed) return;
    subscribed = false;
    DRV_AICarController::OnDRVAISpawned.Unsubscribe(spawned);
    DRV_AICarController::OnDRVAIDestroyed.Unsubscribe(destroyed);
}

void DRV_AIRegistryLink::Spawned(DRV_AICarController* driver)
{
    if (!driver || &driver->world() != &world()) return;
    auto* vehicle = driver->GetComponent<DRV_CarControllerV3>();
    auto* registry = GetComponent<DRV_SceneManager>();
    if (vehicle && registry) registry->AddVehicle(*vehicle);
}

void DRV_AIRegistryLink::Destroyed(DRV_AICarController* driver)
{
    if (!driver || &driver->world() != &world()) return;
    if (auto* registry = GetComponent<DRV_SceneManager>()) registry->RemoveVehicle(driver->GetComponent<DRV_CarControllerV3>());
}
