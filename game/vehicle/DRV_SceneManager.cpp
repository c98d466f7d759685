#include "game/vehicle/DRV_SceneManager.h"

#include "engine/core/World.h"
#include "game/vehicle/DRV_CameraRig.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_Settings.h"

#include <algorithm>

namespace {

// The live registry; reads as empty once it is destroyed.
eng::Handle<DRV_SceneManager> currentRegistry;

DRV_CameraRig* RigOn(const eng::Handle<eng::Object>& camera)
{
    eng::Object* object = camera.Get();
    return object ? object->GetComponent<DRV_CameraRig>() : nullptr;
}

bool Contains(const std::vector<eng::Handle<DRV_CarControllerV3>>& list, const DRV_CarControllerV3* vehicle)
{
    return std::any_of(list.begin(), list.end(), [&](const auto& h) { return h.Get() == vehicle; });
}

} // namespace

DRV_SceneManager* DRV_SceneManager::Existing(const eng::World& world)
{
    DRV_SceneManager* registry = currentRegistry.Get();
    return registry && &registry->world() == &world ? registry : nullptr;
}

DRV_SceneManager& DRV_SceneManager::Instance(eng::World& world)
{
    if (DRV_SceneManager* registry = Existing(world)) return *registry;
    if (auto* found = world.FindObjectOfType<DRV_SceneManager>()) {
        currentRegistry = found;
        return *found;
    }
    return world.CreateObject("_DRVSceneManager").AddComponent<DRV_SceneManager>();
}

void DRV_SceneManager::OnCreate()
{
    currentRegistry = this;
    subscribed = false;   // a copy starts with no subscriptions of its own
    orgTimeScale = world().time().timeScale();
}

void DRV_SceneManager::OnEnable() { Subscribe(); }

void DRV_SceneManager::OnDisable() { Unsubscribe(); }

void DRV_SceneManager::OnDestroy()
{
    Unsubscribe();
    if (currentRegistry.Get() == this) currentRegistry = nullptr;
}

void DRV_SceneManager::Subscribe()
{
    if (subscribed) return;
    subscribed = true;
    spawnedSubscription =
        DRV_CarControllerV3::OnDRVPlayerSpawned.Subscribe([this](DRV_CarControllerV3* v) { VehicleSpawned(v); });
    destroyedSubscription =
        DRV_CarControllerV3::OnDRVPlayerDestroyed.Subscribe([this](DRV_CarControllerV3* v) { VehicleDestroyed(v); });
    cameraSubscription = DRV_CameraRig::OnZPKCameraSpawned.Subscribe([this](eng::Object* rig) { CameraSpawned(rig); });
}

void DRV_SceneManager::Unsubscribe()
{
    if (!subscribed) return;
    subscribed = false;
    DRV_CarControllerV3::OnDRVPlayerSpawned.Unsubscribe(spawnedSubscription);
    DRV_CarControllerV3::OnDRVPlayerDestroyed.Unsubscribe(destroyedSubscription);
    DRV_CameraRig::OnZPKCameraSpawned.Unsubscribe(cameraSubscription);
}

void DRV_SceneManager::CameraSpawned(eng::Object* rig)
{
    if (!rig || &rig->world() != &world()) return;
    activePlayerCamera = rig;
    if (DRV_CarControllerV3* vehicle = activePlayerVehicle.Get()) AimCamera(*vehicle);
}

void DRV_SceneManager::AimCamera(DRV_CarControllerV3& vehicle)
{
    if (DRV_CameraRig* camera = RigOn(activePlayerCamera)) camera->SetTarget(vehicle.object());
}

void DRV_SceneManager::ChangeCamera()
{
    if (DRV_CameraRig* camera = RigOn(activePlayerCamera)) camera->ChangeCamera();
}

void DRV_SceneManager::VehicleSpawned(DRV_CarControllerV3* vehicle)
{
    // Events are process-wide; only this world's vehicles belong here.
    if (!vehicle || &vehicle->world() != &world()) return;
    if (!Contains(allVehicles, vehicle)) allVehicles.emplace_back(vehicle);
    if (registerFirstVehicleAsPlayer) RegisterPlayer(*vehicle);
}

void DRV_SceneManager::VehicleDestroyed(DRV_CarControllerV3* vehicle)
{
    allVehicles.erase(std::remove_if(allVehicles.begin(), allVehicles.end(),
                                     [&](const auto& h) { return !h || h.Get() == vehicle; }),
                      allVehicles.end());
}

void DRV_SceneManager::RegisterPlayer(DRV_CarControllerV3& vehicle)
{
    // The stored tuning (customization) does not exist yet: the slot changes and the camera follows.
    activePlayerVehicle = &vehicle;
    AimCamera(vehicle);
}

void DRV_SceneManager::RegisterPlayer(DRV_CarControllerV3& vehicle, bool isControllable)
{
    activePlayerVehicle = &vehicle;
    vehicle.canControl = isControllable;
    AimCamera(vehicle);
}

void DRV_SceneManager::RegisterPlayer(DRV_CarControllerV3& vehicle, bool isControllable, bool engineState)
{
    RegisterPlayer(vehicle, isControllable);
    vehicle.SetEngine(engineState);
}

void DRV_SceneManager::DeRegisterPlayer()
{
    if (DRV_CarControllerV3* vehicle = activePlayerVehicle.Get()) vehicle->canControl = false;
    activePlayerVehicle = nullptr;
    if (DRV_CameraRig* camera = RigOn(activePlayerCamera)) camera->RemoveTarget();
}

void DRV_SceneManager::SetBehavior(eng::World& world, int index)
{
    DRV_Settings& settings = DRV_Settings::Of(world);
    settings.overrideBehavior = true;
    settings.behaviorSelectedIndex = index;
    OnBehaviorChanged.Raise();
}

void DRV_SceneManager::SetController(eng::World& world, int index)
{
    DRV_Settings& settings = DRV_Settings::Of(world);
    settings.controllerSelectedIndex = index;
    if (index >= 0 && index <= 3) settings.controllerType = static_cast<DRV_Settings::ControllerType>(index);
    OnMainControllerChanged.Raise();
}

void DRV_SceneManager::Update()
{
    if (DRV_CarControllerV3* active = activePlayerVehicle.Get()) {
        if (active != lastActivePlayerVehicle.Get()) OnVehicleChanged.Raise();
        lastActivePlayerVehicle = activePlayerVehicle;
    }
}

void DRV_SceneManager::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "registerFirstVehicleAsPlayer", registerFirstVehicleAsPlayer);
    eng::Field(v, "disableUIWhenNoPlayerVehicle", disableUIWhenNoPlayerVehicle);
    eng::Field(v, "loadCustomizationAtFirst", loadCustomizationAtFirst);
}
