/*
 * Keeps one world's list of vehicles, its player vehicle and its player camera, and does the
 * per-frame work that depends on them. Spawn events lead to handlers that fill the list, the
 * player slot and the camera; a new player vehicle and a new rig both end in AimCamera, so either
 * may arrive first. Update then looks for a change of player vehicle, sets the dashboard and
 * handles the keys. The registry handle and the spawn events are shared between worlds, so the
 * lookup and the spawn handlers compare worlds before acting.
 */
#include "game/vehicle/DRV_SceneManager.h"

#include "engine/core/World.h"
#include "game/vehicle/DRV_CameraRig.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_Devices.h"
#include "game/vehicle/DRV_Settings.h"

#include <algorithm>

namespace {

constexpr float kSlowMotionScale = 0.2f;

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

// One handle serves all worlds, so a live registry that belongs to another world counts as none
// here.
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
    // The handle is not assigned here because OnCreate of the new component does it.
    return world.CreateObject("_DRVSceneManager").AddComponent<DRV_SceneManager>();
}

void DRV_SceneManager::OnCreate()
{
    currentRegistry = this;
    subscribed = false;   // a copy starts with no subscriptions of its own
    activePlayerCanvas = world().FindObjectOfType<DRV_UIDashboardDisplay>();
    // KeyboardConveniences takes this value as normal speed and starts slow motion only while the
    // current scale equals it.
    orgTimeScale = world().time().timeScale();
    if (DRV_Settings::Of(world()).lockAndUnlockCursor) {
        if (DRV_Devices* devices = DRV_Devices::Of(world())) devices->SetCursorLocked(true);
    }
}

void DRV_SceneManager::OnEnable() { Subscribe(); }

void DRV_SceneManager::OnDisable() { Unsubscribe(); }

void DRV_SceneManager::OnDestroy()
{
    // Does nothing if OnDisable has already released the subscriptions. The callbacks capture
    // `this`, so none may outlive the component.
    Unsubscribe();
    // Another registry may have taken over the handle since, and its entry must stay.
    if (currentRegistry.Get() == this) currentRegistry = nullptr;
}

void DRV_SceneManager::Subscribe()
{
    // A second round would overwrite the stored ids, and the first callbacks could then no longer
    // be unsubscribed.
    if (subscribed) return;
    subscribed = true;
    spawnedSubscription =
        DRV_CarControllerV3::OnDRVPlayerSpawned.Subscribe([this](DRV_CarControllerV3* v) { VehicleSpawned(v); });
    destroyedSubscription =
        DRV_CarControllerV3::OnDRVPlayerDestroyed.Subscribe([this](DRV_CarControllerV3* v) { RemoveVehicle(v); });
    cameraSubscription = DRV_CameraRig::OnZPKCameraSpawned.Subscribe([this](eng::Object* c) { CameraSpawned(c); });
}

void DRV_SceneManager::Unsubscribe()
{
    if (!subscribed) return;
    subscribed = false;
    DRV_CarControllerV3::OnDRVPlayerSpawned.Unsubscribe(spawnedSubscription);
    DRV_CarControllerV3::OnDRVPlayerDestroyed.Unsubscribe(destroyedSubscription);
    DRV_CameraRig::OnZPKCameraSpawned.Unsubscribe(cameraSubscription);
}

void DRV_SceneManager::VehicleSpawned(DRV_CarControllerV3* vehicle)
{
    // Events are process-wide; only this world's vehicles belong here.
    if (!vehicle || &vehicle->world() != &world()) return;
    if (!Contains(allVehicles, vehicle)) allVehicles.emplace_back(vehicle);
    // Runs for each announced vehicle, not just the first, so with the flag on the latest one
    // holds the slot: after A and then B, the camera follows B.
    if (registerFirstVehicleAsPlayer) RegisterPlayer(*vehicle);
}

void DRV_SceneManager::CameraSpawned(eng::Object* camera)
{
    if (!camera || &camera->world() != &world()) return;
    if (!camera->GetComponent<DRV_CameraRig>()) return;
    activePlayerCamera = camera;
    // A rig that comes alive after the player vehicle registered follows it at once.
    AimCamera();
}

void DRV_SceneManager::AddVehicle(DRV_CarControllerV3& vehicle)
{
    if (&vehicle.world() == &world() && !Contains(allVehicles, &vehicle)) allVehicles.emplace_back(&vehicle);
}

// Expired handles are dropped along with the match. The pointer is only compared, never followed,
// so a vehicle that is not listed simply finds no match.
void DRV_SceneManager::RemoveVehicle(const DRV_CarControllerV3* vehicle)
{
    allVehicles.erase(std::remove_if(allVehicles.begin(), allVehicles.end(),
                                     [&](const auto& h) { return !h || h.Get() == vehicle; }),
                      allVehicles.end());
}

void DRV_SceneManager::AimCamera()
{
    DRV_CameraRig* camera = RigOn(activePlayerCamera);
    DRV_CarControllerV3* vehicle = activePlayerVehicle.Get();
    if (camera && vehicle) camera->SetTarget(vehicle->object());
}

void DRV_SceneManager::RegisterPlayer(DRV_CarControllerV3& vehicle)
{
    // The stored tuning (customization) is not part of this game: only the slot and the camera change.
    activePlayerVehicle = &vehicle;
    AimCamera();
}

void DRV_SceneManager::RegisterPlayer(DRV_CarControllerV3& vehicle, bool isControllable)
{
    activePlayerVehicle = &vehicle;
    vehicle.canControl = isControllable;
    AimCamera();
}

void DRV_SceneManager::RegisterPlayer(DRV_CarControllerV3& vehicle, bool isControllable, bool engineState)
{
    RegisterPlayer(vehicle, isControllable);
    vehicle.SetEngine(engineState);
}

void DRV_SceneManager::DeRegisterPlayer()
{
    // Control is taken away before the slot is cleared, since the slot is the way to the vehicle.
    if (DRV_CarControllerV3* vehicle = activePlayerVehicle.Get()) vehicle->canControl = false;
    activePlayerVehicle = nullptr;
    if (DRV_CameraRig* camera = RigOn(activePlayerCamera)) camera->RemoveTarget();
}

void DRV_SceneManager::ChangeCamera()
{
    if (DRV_CameraRig* camera = RigOn(activePlayerCamera)) camera->ChangeCamera();
}

void DRV_SceneManager::SetBehavior(eng::World& world, int index)
{
    DRV_Settings& settings = DRV_Settings::Of(world);
    settings.overrideBehavior = true;
    settings.behaviorSelectedIndex = index;
    // Raised after both writes so that listeners read the new values. The event exists once per
    // thread, not per world.
    OnBehaviorChanged.Raise();
}

void DRV_SceneManager::SetController(eng::World& world, int index)
{
    DRV_Settings& settings = DRV_Settings::Of(world);
    settings.controllerSelectedIndex = index;
    // Index 2 selects XBox360One; index 7 is still stored above but leaves the type as it was.
    if (index >= 0 && index <= 3) settings.controllerType = static_cast<DRV_Settings::ControllerType>(index);
    OnMainControllerChanged.Raise();
}

void DRV_SceneManager::Update()
{
    // An empty slot is skipped and the last vehicle is remembered, so taking out A and putting A
    // back raises nothing. Going from A to B raises the event once, and a switch to B and back
    // within one frame goes unnoticed.
    if (DRV_CarControllerV3* active = activePlayerVehicle.Get()) {
        if (active != lastActivePlayerVehicle.Get()) OnVehicleChanged.Raise();
        lastActivePlayerVehicle = activePlayerVehicle;
    }
    ShowDashboard();
    KeyboardConveniences();
}

void DRV_SceneManager::ShowDashboard()
{
    DRV_UIDashboardDisplay* dashboard = activePlayerCanvas.Get();
    if (!disableUIWhenNoPlayerVehicle || !dashboard) return;
    using Type = DRV_UIDashboardDisplay::DisplayType;
    const DRV_CarControllerV3* vehicle = activePlayerVehicle.Get();
    if (vehicle && vehicle->isActiveAndEnabled()) {
        // Customization is left alone, so an open customization display is not replaced by the
        // driving one while the vehicle is active.
        if (dashboard->displayType != Type::Full && dashboard->displayType != Type::Customization) {
            dashboard->SetDisplayType(Type::Full);
        }
    } else if (dashboard->displayType != Type::Off) {
        dashboard->SetDisplayType(Type::Off);
    }
}

void DRV_SceneManager::KeyboardConveniences()
{
    // Only a world that shows the race has devices and cameras; a headless race pays nothing here.
    DRV_Devices* devices = DRV_Devices::Of(world());
    if (!devices) return;
    const DRV_Settings& settings = DRV_Settings::Of(world());
    eng::Time& time = world().time();
    // Slow motion never wakes a paused race: it starts only from the running time scale, and
    // its release puts back the scale it replaced, unless something else changed it meanwhile.
    if (devices->GetKeyDown(settings.slowMotionKB) && !slowMotion && time.timeScale() == orgTimeScale) {
        slowMotion = true;
        slowMotionFrom = time.timeScale();
        time.SetTimeScale(kSlowMotionScale);
    }
    if (slowMotion && !devices->GetKey(settings.slowMotionKB)) {
        slowMotion = false;
        // A scale of 1.0 drops to 0.2 and returns to 1.0. If a pause set it to 0 while the key was
        // held, 0 stays and only the flag is cleared.
        if (time.timeScale() == kSlowMotionScale) time.SetTimeScale(slowMotionFrom);
    }
    if (devices->GetButtonDown("Cancel")) devices->SetCursorLocked(false);

    const eng::Object* camera = activeMainCamera.Get();
    // The search by tag runs only when the remembered camera is gone or inactive; if it finds
    // none, it is repeated next frame.
    if (!camera || !camera->activeInHierarchy()) activeMainCamera = world().FindWithTag("MainCamera");
}

void DRV_SceneManager::Describe(eng::FieldVisitor& v)
{
    // Handles, the vehicle list and the slow-motion state are left out: they are filled while the
    // world runs.
    eng::Field(v, "registerFirstVehicleAsPlayer", registerFirstVehicleAsPlayer);
    eng::Field(v, "disableUIWhenNoPlayerVehicle", disableUIWhenNoPlayerVehicle);
    eng::Field(v, "loadCustomizationAtFirst", loadCustomizationAtFirst);
}
