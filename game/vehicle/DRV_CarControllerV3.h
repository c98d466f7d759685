#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicle/AnimationCurve.h"
#include "game/vehicle/DRV_CarSoundFields.h"
#include "game/vehicle/DRV_WheelCollider.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace eng {
struct Collision;
}
class DRV_Settings;

// Turns a rigid body with four (or more) DRV_WheelCollider wheels into a drivable car: engine
// rpm with inertia and idle, gearbox, clutch, speed-dependent steering limit, driving assists,
// nitro, turbo, fuel and engine heat, anti-roll bars, down-force and the upside-down reset.
// The controller never pushes the wheels: each wheel reads this state every physics step and
// applies its own motor torque, brake torque and steering.
//
// Inputs are written from outside (mobile controls, computer drivers, replays), once per frame
// or physics step. Every physics step runs, in this order: sleep test, gear table check, engine,
// gearbox and clutch (only while `canControl`), anti-roll bars, drift variables, rev limiter,
// turbo, nitro, fuel, engine heat, steering / traction / angular-drag helpers, ESP detection,
// relative torque, centre of mass, down-force.
class DRV_CarControllerV3 : public eng::Component, public DRV_CarSoundFields {
public:
    // Stored by member name; never renumber.
    enum class WheelType : std::int32_t { FWD = 0, RWD = 1, AWD = 2, BIASED = 3 };
    enum class IndicatorsOn : std::int32_t { Off = 0, Right = 1, Left = 2, All = 3 };
    enum class SteeringWheelRotateAround : std::int32_t { XAxis = 0, YAxis = 1, ZAxis = 2 };

    // One forward gear. Its torque curve is the gear's entry of engineTorqueCurve, the one curve
    // of that gear (TorqueCurve): a gear keeps no copy that could drift from it.
    struct Gear {
        float maxRatio = 0.0f;
        std::int32_t maxSpeed = 0;                 // km/h at which the gear tops out
        std::int32_t targetSpeedForNextGear = 0;   // km/h at which the automatic box shifts up

        void SetGear(float ratio, std::int32_t speed, std::int32_t targetSpeed);
    };

    // Handed to the physics wheel sub-stepping of the first wheel at creation.
    struct ConfigureVehicleSubsteps {
        float speedThreshold = 10.0f;
        std::int32_t stepsBelowThreshold = 5;
        std::int32_t stepsAboveThreshold = 5;

        void Describe(eng::FieldVisitor& v);
    };

    /// A vehicle driven by the player has come alive (raised at the end of the frame it was enabled in).
    static inline thread_local eng::Event<DRV_CarControllerV3*> OnDRVPlayerSpawned;
    /// A vehicle (any vehicle) is being destroyed.
    static inline thread_local eng::Event<DRV_CarControllerV3*> OnDRVPlayerDestroyed;
    /// The registered player vehicle hit something hard enough; the collision lives only during the call.
    static inline thread_local eng::Event<DRV_CarControllerV3*, const eng::Collision&> OnDRVPlayerCollision;

    /// Forward gear ratios, first gear first, for a box of `gears` gears; empty outside 3..8.
    static std::span<const float> GearRatios(int gears);

    // ---- wiring
    eng::Handle<eng::Object> FrontLeftWheelTransform, FrontRightWheelTransform;
    eng::Handle<eng::Object> RearLeftWheelTransform, RearRightWheelTransform;
    eng::Handle<DRV_WheelCollider> FrontLeftWheelCollider, FrontRightWheelCollider;
    eng::Handle<DRV_WheelCollider> RearLeftWheelCollider, RearRightWheelCollider;
    std::vector<eng::Handle<DRV_WheelCollider>> allWheelColliders;   // every wheel below, found at creation
    std::vector<eng::Handle<eng::Object>> ExtraRearWheelsTransform;
    std::vector<eng::Handle<DRV_WheelCollider>> ExtraRearWheelsCollider;
    bool applyEngineTorqueToExtraRearWheelColliders = true;
    eng::Handle<eng::Object> COM;   // marks the centre of mass
    eng::Handle<eng::Rigidbody> rigid;
    ConfigureVehicleSubsteps configureVehicleSubsteps;

    // ---- cosmetic parts (driven by the visual effects)
    eng::Handle<eng::Object> SteeringWheel;
    SteeringWheelRotateAround steeringWheelRotateAround = SteeringWheelRotateAround::XAxis;
    float steeringWheelAngleMultiplier = 3.0f;
    eng::Handle<eng::Object> chassis;
    float chassisVerticalLean = 4.0f;
    float chassisHorizontalLean = 4.0f;

    // ---- control state
    bool canControl = true;           // the vehicle accepts driving input; the race switches it
    bool externalController = false;  // a computer driver or playback writes the inputs
    bool engineRunning = false;
    float fuelInput = 0.0f;           // 1 while the engine runs, 0 when off
    std::int32_t direction = 1;       // 1 forward, −1 reverse, 0 neutral
    std::int32_t currentGear = 0;     // index into gears
    bool changingGear = false;
    bool NGear = false;               // neutral held
    bool semiAutomaticGear = false;   // set by the dashboard gear selector
    bool canGoReverseNow = false;
    bool cutGas = false;              // rev limiter engaged
    bool permanentGas = false;        // full gas for the smoke preview
    bool isSleeping = false;
    float launched = 0.0f;            // 0..1: how far into a standing start

    // ---- engine and drivetrain
    WheelType wheelTypeChoise = WheelType::RWD;
    float biasedWheelTorque = 100.0f;   // percent of the torque sent to the rear axle in BIASED
    // One per gear, first gear first: generated with the gear table when autoGenerateGearCurves,
    // else as the template gives them.
    std::vector<AnimationCurve> engineTorqueCurve;
    float finalRatio = 3.23f;
    float engineTorque = 150.0f;
    float brakeTorque = 2000.0f;
    float minEngineRPM = 1000.0f;
    float maxEngineRPM = 7000.0f;
    float engineInertia = 1.0f;
    bool useRevLimiter = true;
    bool useClutchMarginAtFirstGear = true;
    bool useExhaustFlame = true;
    float rawEngineRPM = 0.0f;
    float engineRPM = 0.0f;

    // ---- gearbox
    std::vector<Gear> gears;
    std::int32_t totalGears = 6;
    float gearShiftingDelay = 0.35f;      // seconds
    float gearShiftingThreshold = 0.75f;
    float clutchInertia = 0.25f;
    bool autoGenerateGearCurves = true;
    float orgMaxSpeed = 0.0f;
    float orgGearShiftingThreshold = 0.0f;

    // ---- steering and stability
    float steerAngle = 40.0f;             // degrees; current limit, recomputed every step
    float orgSteerAngle = 0.0f;
    float highspeedsteerAngle = 3.0f;     // degrees
    float highspeedsteerAngleAtspeed = 200.0f;   // km/h
    float steeringSensitivity = 5.0f;
    bool applyCounterSteering = true;
    float counterSteeringFactor = 0.5f;
    float antiRollFrontHorizontal = 1000.0f;
    float antiRollRearHorizontal = 1000.0f;
    float antiRollVertical = 0.0f;
    float downForce = 25.0f;

    // ---- speed
    float speed = 0.0f;                   // km/h
    float maxspeed = 220.0f;              // km/h
    float defaultMaxSpeed = 0.0f;

    // ---- inputs
    float gasInput = 0.0f;                // 0..1
    float brakeInput = 0.0f;              // 0..1
    float steerInput = 0.0f;              // −1..1, positive to the right
    float clutchInput = 0.0f;             // 0 engaged .. 1 disengaged
    float handbrakeInput = 0.0f;          // 0..1
    float boostInput = 0.0f;              // 0..1
    float idleInput = 0.0f;

    // ---- assists
    bool ABS = true, TCS = true, ESP = true;
    bool steeringHelper = true, tractionHelper = true, angularDragHelper = false;
    float ABSThreshold = 0.35f;
    float TCSStrength = 1.0f;
    float ESPThreshold = 0.25f;
    float ESPStrength = 0.5f;
    float steerHelperLinearVelStrength = 0.1f;
    float steerHelperAngularVelStrength = 0.1f;
    float tractionHelperStrength = 0.1f;
    float angularDragHelperStrength = 0.1f;
    bool ABSAct = false, TCSAct = false, ESPAct = false;   // ABSAct and TCSAct are written by the wheels
    bool underSteering = false, overSteering = false;
    float frontSlip = 0.0f, rearSlip = 0.0f;
    bool driftingNow = false;
    float driftAngle = 0.0f;
    eng::Handle<eng::Object> velocityDirection, steeringDirection;
    float velocityAngle = 0.0f;
    float angle = 0.0f;
    float angularVelo = 0.0f;
    float oldRotation = 0.0f;

    // ---- nitro, turbo, fuel, heat
    bool useNOS = false;
    float NoS = 100.0f;               // reservoir tested by _boostInput
    float NoSRegenerateTime = 10.0f;  // accumulates time spent not boosting
    // The nitro gauge: a fill value in [0, 1] drained while boosting and refilled otherwise. Each
    // vehicle has its own; the mobile nitro button shows the player vehicle's.
    float nosimage = 1.0f;
    bool useTurbo = false;
    float turboBoost = 0.0f;          // 0..30
    bool useFuelConsumption = false;
    float fuelTankCapacity = 62.0f;
    float fuelTank = 62.0f;
    float fuelConsumptionRate = 0.1f;
    bool useEngineHeat = false;
    float engineHeat = 15.0f;
    float engineCoolingWaterThreshold = 60.0f;
    float engineHeatRate = 1.0f;
    float engineCoolRate = 1.0f;
    float resetTime = 0.0f;           // seconds spent upside down (never cleared on righting)

    // ---- collisions and lights read by the effects
    float minimumCollisionForce = 5.0f;   // m/s of relative speed from which a contact counts
    bool lowBeamHeadLightsOn = false;
    bool highBeamHeadLightsOn = false;
    IndicatorsOn indicatorsOn = IndicatorsOn::Off;
    float indicatorTimer = 0.0f;      // seconds, grows by the frame time

    // ---- damage: what a race that is shown dents the drawn body with (the physics never changes)
    bool useDamage = true;
    std::int32_t damageFilter = -1;            // layer mask: only impacts with these layers dent
    float damageRadius = 0.5f;                 // metres around a contact within which vertices move
    float randomizeVertices = 1.0f;            // strength of the per-vertex jitter
    float maximumDamage = 0.5f;                // metres a vertex may move from its undamaged place; 0: no limit
    float damageMultiplier = 1.0f;
    float minimumVertDistanceForDamagedMesh = 0.002f;   // metres: a repair ends when every vertex is this close
    bool repairNow = false;                    // a repair was asked for (the garage sets it)
    bool repaired = true;                      // no dent outstanding
    eng::Vec3 localVector{0.0f};               // dent of the last qualifying impact, vehicle frame
    eng::Quat rot = eng::Identity;             // turns every dent offset
    std::int32_t maximumContactSparkle = 5;    // sparkle systems made per set

    // ---- derived values (computed on every read)
    bool automaticGear() const;
    bool autoReverse() const;
    bool runEngineAtAwake() const;
    /// `fuelInput` while there is fuel; with an empty tank 0, and a running engine is killed.
    float _fuelInput();
    float _gasInput();
    float _brakeInput();
    float _boostInput();
    float _counterSteerInput() const;
    float _steerInput() const;
    /// Full-automatic mode: automatic box and no gear selector.
    bool fullAutomatic() const { return automaticGear() && !semiAutomaticGear; }

    // ---- operations
    void StartEngine();
    void StartEngine(bool instantStart);
    void KillEngine();
    void KillOrStartEngine();
    void SetEngine(bool state);
    void SetCanControl(bool state) { canControl = state; }
    void GearShiftUp();
    void GearShiftDown();
    /// Starts the timed shift to `gear`; −1 is reverse.
    void ChangeGear(int gear);
    /// Ends reverse or neutral at once and cancels every shift in flight, so that the pedals act
    /// forwards again: the full brake of a stopped racer brakes instead of driving it backwards.
    void LeaveReverse();
    void CreateGearCurves();
    /// The torque curve of forward gear `gear` (0-based), or null when it has none.
    const AnimationCurve* TorqueCurve(std::int32_t gear) const
    {
        return gear >= 0 && static_cast<std::size_t>(gear) < engineTorqueCurve.size()
                   ? &engineTorqueCurve[static_cast<std::size_t>(gear)]
                   : nullptr;
    }
    void DetachTrailer() {}
    void PreviewSmokeParticle(bool state);
    /// Re-applies the selected behaviour preset (at creation and on every behaviour change).
    void CheckBehavior();

    /// The settings this vehicle reads (cached on first use).
    const DRV_Settings& settings() const;

    void Describe(eng::FieldVisitor& v) override;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const eng::Collision& collision) override;
    void Start() override;
    void OnDestroying() override;
    void OnDestroy() override;

private:
    // A corner wheel and its contact as the last simulation left it (zero when airborne or
    // missing). Nothing in a step's updates moves a contact, so a step reads each once.
    struct Corner {
        DRV_WheelCollider* wheel = nullptr;
        const eng::WheelCollider* physics = nullptr;
        DRV_WheelCollider::GroundHit hit;
        bool grounded = false;
    };
    struct Corners {
        Corner frontLeft, frontRight, rearLeft, rearRight;
    };

    DRV_WheelCollider* Wheel(const eng::Handle<DRV_WheelCollider>& handle) const { return handle.Get(); }
    bool hasWheels() const;
    static Corner ReadCorner(DRV_WheelCollider* wheel);
    /// Suspension travel: 0 fully compressed .. 1 fully extended (also when airborne).
    static float Travel(const Corner& corner);

    void Engine(float dt);
    void Gearbox();
    void Clutch(float dt);
    void AntiRollBars(const Corners& corners);
    void DriftVariables(const Corners& corners);
    void RevLimiter();
    void Turbo(float dt);
    void NOS(float dt);
    void Fuel(float dt);
    void EngineHeat(float dt);
    void SteerHelper(float dt);
    void TractionHelper();
    void AngularDragHelper();
    void ESPCheck(const Corners& corners);
    void ApplyRelativeTorque(const Corners& corners);
    void ResetCar(float deltaTime);

    eng::Routine ChangeGearRoutine(int gear);
    eng::Routine StartEngineRoutine();
    eng::Routine AnnounceSpawn();

    mutable const DRV_Settings* settingsCache = nullptr;
    eng::Handle<eng::Object> vehicleCamera;   // the scene's player camera rig, taken at start
    std::uint64_t shiftEpoch = 0;   // a shift started in an earlier epoch was cancelled
    eng::Event<>::Id behaviorSubscription = 0;
    bool behaviorSubscribed = false;
};

template <>
struct eng::EnumNames<DRV_CarControllerV3::WheelType> {
    static constexpr std::array<std::string_view, 4> names{"FWD", "RWD", "AWD", "BIASED"};
};
template <>
struct eng::EnumNames<DRV_CarControllerV3::IndicatorsOn> {
    static constexpr std::array<std::string_view, 4> names{"Off", "Right", "Left", "All"};
};
template <>
struct eng::EnumNames<DRV_CarControllerV3::SteeringWheelRotateAround> {
    static constexpr std::array<std::string_view, 3> names{"XAxis", "YAxis", "ZAxis"};
};
