/*
 * Offers static entry points that pass their work to the scene's vehicle registry, the shared
 * settings or the vehicle itself, and keeps no state of its own. The registry is looked up through
 * the world on each call, so every world works on its own. Spawning copies a template, activates
 * it, finds the controller and then applies control, registration and engine state in that order.
 */
#include "game/vehicle/DRV.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/common/EnumText.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_SceneManager.h"

DRV_CarControllerV3* DRV::SpawnDRV(const eng::Object& vehicleTemplate, eng::Vec3 position, eng::Quat rotation,
                                   bool registerAsPlayerVehicle, bool isControllable, bool isEngineRunning)
{
    eng::Object& spawned = vehicleTemplate.world().Instantiate(vehicleTemplate, position, rotation);
    spawned.SetActive(true);
    auto* vehicle = spawned.GetComponent<DRV_CarControllerV3>();
    if (!vehicle) {
        eng::log::Error("\"{}\" is not a vehicle: it has no DRV_CarControllerV3", vehicleTemplate.name());
        return nullptr;
    }
    vehicle->canControl = isControllable;
    if (registerAsPlayerVehicle) RegisterPlayerVehicle(*vehicle);
    // Both values are set directly, so the engine state holds at once; StartEngine would go
    // through a routine that waits a second before the engine runs.
    vehicle->fuelInput = isEngineRunning ? 1.0f : 0.0f;
    vehicle->engineRunning = isEngineRunning;
    return vehicle;
}

void DRV::RegisterPlayerVehicle(DRV_CarControllerV3& vehicle)
{
    DRV_SceneManager::Instance(vehicle.world()).RegisterPlayer(vehicle);
}

void DRV::RegisterPlayerVehicle(DRV_CarControllerV3& vehicle, bool isControllable)
{
    DRV_SceneManager::Instance(vehicle.world()).RegisterPlayer(vehicle, isControllable);
}

void DRV::RegisterPlayerVehicle(DRV_CarControllerV3& vehicle, bool isControllable, bool engineState)
{
    DRV_SceneManager::Instance(vehicle.world()).RegisterPlayer(vehicle, isControllable, engineState);
}

void DRV::DeRegisterPlayerVehicle(eng::World& world)
{
    if (DRV_SceneManager* registry = DRV_SceneManager::Existing(world)) registry->DeRegisterPlayer();
}

void DRV::SetControl(DRV_CarControllerV3& vehicle, bool isControllable) { vehicle.canControl = isControllable; }

// Stopping takes effect at once, while starting runs the vehicle's start routine and gives a
// running engine about a second later.
void DRV::SetEngine(DRV_CarControllerV3& vehicle, bool engineState)
{
    if (engineState) {
        vehicle.StartEngine();
    } else {
        vehicle.KillEngine();
    }
}

void DRV::SetMobileController(eng::World& world, DRV_Settings::MobileController mode)
{
    // The settings belong to the world, not to one vehicle, so the change reaches whatever reads
    // them there.
    DRV_Settings::Of(world).mobileController = mode;
    eng::log::Info("Mobile Controller has been changed to {}", MemberName(mode));
}

void DRV::SetBehavior(eng::World& world, int index) { DRV_SceneManager::SetBehavior(world, index); }

void DRV::SetController(eng::World& world, int index)
{
    DRV_SceneManager::SetController(world, index);
    eng::log::Info("Main Controller has been changed to {}", index);
}

void DRV::ChangeCamera(eng::World& world) { DRV_SceneManager::Instance(world).ChangeCamera(); }
