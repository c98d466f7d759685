#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_UIDashboardDisplay.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// The per-scene vehicle registry: which vehicle the player drives and the list of every
// announced vehicle. A vehicle driven by the player announces itself when it comes alive
// (DRV_CarControllerV3::OnDRVPlayerSpawned) and the registry makes it the active one; the
// destroyed event takes a vehicle off the list. A destroyed player vehicle leaves the slot
// reading as empty. The player camera rig announces itself the same way
// (DRV_CameraRig::OnZPKCameraSpawned) and is aimed at every registered player vehicle.
//
// Every frame: a change of player vehicle raises OnVehicleChanged; the dashboard is shown or
// hidden with the player vehicle when asked to; in a world with devices the slow-motion key
// slows time while held; the main camera (the active object tagged "MainCamera") is refreshed.
class DRV_SceneManager : public eng::Component {
public:
    // Mirror of the vehicle recorder's mode. Stored by member name; never renumber.
    enum class RecordMode : std::int32_t { Neutral = 0, Play = 1, Record = 2 };

    /// The main controller type changed (SetController).
    static inline thread_local eng::Event<> OnMainControllerChanged;
    /// The behaviour preset changed (SetBehavior): vehicles and wheels re-apply it at once.
    static inline thread_local eng::Event<> OnBehaviorChanged;
    /// A different player vehicle became active (checked once per frame).
    static inline thread_local eng::Event<> OnVehicleChanged;

    /// The registry of the world's active scene: the live one, else the first found in the
    /// scene, else a new object "_DRVSceneManager" carrying one (subscribed before this returns).
    static DRV_SceneManager& Instance(eng::World& world);
    /// The registry if one is alive in `world`; no search, nothing created.
    static DRV_SceneManager* Existing(const eng::World& world);

    eng::Handle<DRV_CarControllerV3> activePlayerVehicle;
    eng::Handle<DRV_CarControllerV3> lastActivePlayerVehicle;
    /// The rig (a DRV_CameraRig on this object) following the player; set by its spawn event.
    eng::Handle<eng::Object> activePlayerCamera;
    eng::Handle<DRV_UIDashboardDisplay> activePlayerCanvas;   // found at creation
    eng::Handle<eng::Object> activeMainCamera;                // refreshed every frame
    bool registerFirstVehicleAsPlayer = true;
    bool disableUIWhenNoPlayerVehicle = false;
    bool loadCustomizationAtFirst = true;
    RecordMode recordMode = RecordMode::Neutral;
    float orgTimeScale = 1.0f;
    std::vector<eng::Handle<DRV_CarControllerV3>> allVehicles;

    void RegisterPlayer(DRV_CarControllerV3& vehicle);
    void RegisterPlayer(DRV_CarControllerV3& vehicle, bool isControllable);
    void RegisterPlayer(DRV_CarControllerV3& vehicle, bool isControllable, bool engineState);
    void DeRegisterPlayer();
    /// Lists a vehicle driven by the computer (its driver's spawned event); nothing if listed.
    void AddVehicle(DRV_CarControllerV3& vehicle);
    /// Takes a vehicle off the list (its driver's destroyed event).
    void RemoveVehicle(const DRV_CarControllerV3* vehicle);
    /// Switches the preset override of `world`'s settings on and selects preset `index`; raises
    /// OnBehaviorChanged.
    static void SetBehavior(eng::World& world, int index);
    /// Records `index` in `world`'s settings; 0..3 select Keyboard, Mobile, XBox360One, Custom
    /// (others keep the type); raises OnMainControllerChanged.
    static void SetController(eng::World& world, int index);
    /// Asks the player camera for its next mode (no camera in the scene: nothing happens).
    void ChangeCamera();

    void Describe(eng::FieldVisitor& v) override;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    void VehicleSpawned(DRV_CarControllerV3* vehicle);
    void CameraSpawned(eng::Object* camera);
    void AimCamera();
    void ShowDashboard();
    void KeyboardConveniences();
    void Subscribe();
    void Unsubscribe();

    eng::Event<DRV_CarControllerV3*>::Id spawnedSubscription = 0;
    eng::Event<DRV_CarControllerV3*>::Id destroyedSubscription = 0;
    eng::Event<eng::Object*>::Id cameraSubscription = 0;
    bool subscribed = false;
    float slowMotionFrom = 1.0f;   // the time scale the slow-motion key replaced
    bool slowMotion = false;
};

template <>
struct eng::EnumNames<DRV_SceneManager::RecordMode> {
    static constexpr std::array<std::string_view, 3> names{"Neutral", "Play", "Record"};
};
