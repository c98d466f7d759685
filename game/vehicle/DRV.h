#pragma once
#include "engine/math/Rotation.h"
#include "game/vehicle/DRV_Settings.h"

namespace eng {
class Object;
class World;
}
class DRV_CarControllerV3;

// The static façade other code uses to spawn vehicles and to reach the scene's vehicle registry
// and the shared vehicle settings.
class DRV {
public:
    /// A copy of the vehicle template at `position` and `rotation`, active, with `canControl` =
    /// isControllable, registered as the player vehicle when asked, and with its engine running or
    /// off. Null (and a log line) when the template carries no vehicle controller.
    static DRV_CarControllerV3* SpawnDRV(const eng::Object& vehicleTemplate, eng::Vec3 position, eng::Quat rotation,
                                         bool registerAsPlayerVehicle, bool isControllable, bool isEngineRunning);

    static void RegisterPlayerVehicle(DRV_CarControllerV3& vehicle);
    static void RegisterPlayerVehicle(DRV_CarControllerV3& vehicle, bool isControllable);
    static void RegisterPlayerVehicle(DRV_CarControllerV3& vehicle, bool isControllable, bool engineState);
    /// Empties the player slot of the registry of `world` (nothing when it has none).
    static void DeRegisterPlayerVehicle(eng::World& world);

    static void SetControl(DRV_CarControllerV3& vehicle, bool isControllable);
    static void SetEngine(DRV_CarControllerV3& vehicle, bool engineState);
    static void SetMobileController(eng::World& world, DRV_Settings::MobileController mode);
    static void SetBehavior(eng::World& world, int index);
    static void SetController(eng::World& world, int index);
    static void ChangeCamera(eng::World& world);
};
