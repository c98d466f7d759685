/*
 * Simulates a car's engine, clutch, gearbox and driving aids on top of a rigid body and its wheel
 * colliders. OnCreate finds the parts and builds the gear table, which must exist before the first
 * physics step. Update gathers the pedals once a frame; FixedUpdate then derives speed and engine
 * revs, decides on gears and clutch, and pushes the body. The steps share fields such as speed,
 * clutchInput, cutGas and direction, so their order matters, and some values feed the next step.
 * Gear changes and engine starts run as routines over several frames. Pedals are read through the
 * underscore methods, which apply fuel, shifting and reverse.
 */
#include "game/vehicle/DRV_CarControllerV3.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/Contacts.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicle/DRV_CameraRig.h"
#include "game/vehicle/DRV_CarSounds.h"
#include "game/vehicle/DRV_DeviceInput.h"
#include "game/vehicle/DRV_Devices.h"
#include "game/vehicle/DRV_SceneManager.h"
#include "game/vehicle/DRV_Settings.h"
#include "game/vehicle/DRV_WheelCollider.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

using eng::Clamp;
using eng::Clamp01;
using eng::Lerp;
using eng::Vec3;

namespace {

// Each table runs from first gear to top gear and has exactly as many entries as the gear count
// that selects it in GearRatios. CreateGearCurves indexes it by gear without a further bounds
// check, so a table of another length would be read past its end.
constexpr float kRatios3[] = {2.0f, 1.5f, 1.0f};
constexpr float kRatios4[] = {2.86f, 1.62f, 1.0f, 0.72f};
constexpr float kRatios5[] = {4.23f, 2.52f, 1.66f, 1.22f, 1.0f};
constexpr float kRatios6[] = {4.35f, 2.5f, 1.66f, 1.23f, 1.0f, 0.85f};
constexpr float kRatios7[] = {4.5f, 2.5f, 1.66f, 1.23f, 1.0f, 0.9f, 0.8f};
constexpr float kRatios8[] = {4.6f, 2.5f, 1.86f, 1.43f, 1.23f, 1.05f, 0.9f, 0.72f};

// These names are how OnCreate finds child objects that a copied vehicle already has. An object
// saved under another name is not found, and a second one is made beside it.
constexpr std::string_view kContactParticlesName = "All Contact Particles";
constexpr std::string_view kSteeringDirectionName = "Steering Direction";
constexpr std::string_view kVelocityDirectionName = "Velocity Direction";

// The upside-down reset: a car rolled past 60° either way (roll read as 0..360), slower than
// 5 km/h, for 3 s is righted where it stands and lifted 3 m, clear of whatever it lies on.
constexpr float kResetBelowKmh = 5.0f;
constexpr float kResetRollFrom = 60.0f;     // degrees
constexpr float kResetRollTo = 300.0f;
constexpr float kResetAfter = 3.0f;         // seconds
constexpr float kResetLift = 3.0f;          // metres
// The automatic gearbox shifts up at 90 % of a gear's target speed and down below 70 % of the
// gear below's: the gap keeps it from hunting between two gears at one speed.
constexpr float kUpshiftShare = 0.9f;
constexpr float kDownshiftShare = 0.7f;
// A rear wheel slipping sideways more than this counts as a drift.
constexpr float kDriftSlip = 0.25f;
// The steering helper's yaw correction follows only turns of less than 10° a step; more is a
// spin or a wrap of the yaw past 0/360, which it must not amplify.
constexpr float kSteerHelperMaxYawStep = 10.0f;   // degrees

// Clears the shift flag however the shift routine ends: finished, or stopped with its object.
struct ShiftInProgress {
    // A handle instead of a pointer, because the routine can be torn down when the vehicle is
    // already gone. An empty handle turns the destructor into a no-op, which a cancelled shift
    // uses.
    eng::Handle<DRV_CarControllerV3> vehicle;
    ~ShiftInProgress()
    {
        if (DRV_CarControllerV3* v = vehicle.Get()) v->changingGear = false;
    }
};

} // namespace

void DRV_CarControllerV3::Gear::SetGear(float ratio, std::int32_t speedKmh, std::int32_t targetSpeed)
{
    maxRatio = ratio;
    maxSpeed = speedKmh;
    targetSpeedForNextGear = targetSpeed;
}

// Counts from 3 to 8 have a table. Any other count gets an empty span, which CreateGearCurves
// turns into a ratio of 0 for each gear.
std::span<const float> DRV_CarControllerV3::GearRatios(int count)
{
    switch (count) {
    case 3: return kRatios3;
    case 4: return kRatios4;
    case 5: return kRatios5;
    case 6: return kRatios6;
    case 7: return kRatios7;
    case 8: return kRatios8;
    default: return {};
    }
}

// ---------------------------------------------------------------- derived values

const DRV_Settings& DRV_CarControllerV3::settings() const
{
    // Looked up on first use and then kept. OnCreate clears the pointer so that a copied vehicle
    // looks up the settings of its own world.
    if (!settingsCache) settingsCache = &DRV_Settings::Of(world());
    return *settingsCache;
}

bool DRV_CarControllerV3::automaticGear() const
{
    // A vehicle driven by something other than the player shifts by itself whatever the player's
    // settings say; autoReverse follows the same rule.
    return externalController || settings().useAutomaticGear;
}

bool DRV_CarControllerV3::autoReverse() const
{
    return externalController || settings().autoReverse;
}

bool DRV_CarControllerV3::runEngineAtAwake() const { return settings().runEngineAtAwake; }

// Reading the fuel can change state: an empty tank stops a running engine here. KillEngine also
// zeroes fuelInput, so filling the tank later does not bring the engine back; it has to be started
// again.
float DRV_CarControllerV3::_fuelInput()
{
    if (fuelTank > 0.0f) return fuelInput;
    if (engineRunning) KillEngine();
    return 0.0f;
}

// The throttle that really reaches the engine, from 0 to 1. It is 0 without fuel, during a gear
// change and while the rev limiter cuts in. In full automatic mode the pedals swap when direction
// is not 1: in reverse, a brake pedal at 0.8 gives a throttle of 0.8.
float DRV_CarControllerV3::_gasInput()
{
    if (_fuelInput() <= 0.0f || changingGear || cutGas) return 0.0f;
    if (fullAutomatic()) return Clamp01(direction == 1 ? gasInput : brakeInput);
    return Clamp01(gasInput);
}

float DRV_CarControllerV3::_brakeInput()
{
    if (fullAutomatic()) {
        if (cutGas) return 0.0f;
        // The counterpart of the swap in _gasInput: while reversing, the gas pedal is what brakes.
        return Clamp01(direction == 1 ? brakeInput : gasInput);
    }
    return Clamp01(brakeInput);
}

float DRV_CarControllerV3::_boostInput()
{
    // The throttle test uses _gasInput, so the boost also drops out during a gear change, a rev
    // cut or with an empty tank, not only when the pedal is below half.
    return useNOS && NoS > 5.0f && _gasInput() >= 0.5f ? boostInput : 0.0f;
}

float DRV_CarControllerV3::_counterSteerInput() const
{
    // A sideways slip of 0.4 gives a driftAngle of 0.3 in DriftVariables; with a factor of 0.5
    // this adds 0.15 to the steering input. The angle comes from the latest physics step and is 0
    // at 10 km/h or less.
    return applyCounterSteering ? driftAngle * counterSteeringFactor : 0.0f;
}

float DRV_CarControllerV3::_steerInput() const { return steerInput + _counterSteerInput(); }

// ---------------------------------------------------------------- operations

void DRV_CarControllerV3::StartEngine()
{
    if (!engineRunning) StartRoutine(StartEngineRoutine());
}

void DRV_CarControllerV3::StartEngine(bool instantStart)
{
    // The instant start skips the sound and the wait of the start routine and sets the same two
    // fields the routine ends up setting.
    if (instantStart) {
        fuelInput = 1.0f;
        engineRunning = true;
    } else {
        StartRoutine(StartEngineRoutine());
    }
}

// With fuelInput at 0, _gasInput returns 0 and Engine multiplies the raw revs by 0. The shown revs
// then fall gradually, because engineRPM follows the raw value with a lag.
void DRV_CarControllerV3::KillEngine()
{
    fuelInput = 0.0f;
    engineRunning = false;
}

void DRV_CarControllerV3::KillOrStartEngine()
{
    if (engineRunning) {
        KillEngine();
    } else {
        StartEngine();
    }
}

void DRV_CarControllerV3::SetEngine(bool state)
{
    if (state) {
        StartEngine();
    } else {
        KillEngine();
    }
}

void DRV_CarControllerV3::GearShiftUp()
{
    if (currentGear < static_cast<int>(gears.size()) - 1 && !changingGear) {
        // Reverse shares index 0 with first gear, so shifting up from reverse asks for gear 0
        // again; ChangeGearRoutine then sets the direction to forward.
        ChangeGear(direction == -1 ? 0 : currentGear + 1);
    }
}

void DRV_CarControllerV3::GearShiftDown()
{
    // From first gear this asks for −1, which ChangeGearRoutine takes as reverse.
    if (currentGear >= 0) ChangeGear(currentGear - 1);
}

void DRV_CarControllerV3::ChangeGear(int gear) { StartRoutine(ChangeGearRoutine(gear)); }

// Puts the car into forward drive at once, without the shift delay. Raising shiftEpoch cancels a
// gear change that is still waiting, which could otherwise put the car back into reverse. The
// cancelled routine leaves changingGear alone, so it is cleared here. A car already going forward
// keeps its gear.
void DRV_CarControllerV3::LeaveReverse()
{
    ++shiftEpoch;
    changingGear = false;
    if (direction != 1) {
        currentGear = 0;
        direction = 1;
    }
}

// While the flag is set, Update overwrites the player's gas with full throttle after reading the
// devices.
void DRV_CarControllerV3::PreviewSmokeParticle(bool state) { permanentGas = state; }

// The new gear counts only after gearShiftingDelay; until then changingGear holds the throttle at
// 0 and keeps the automatic gearbox from asking for another shift. Gear −1 means reverse; other
// values are indices into gears. With NGear set the gear is still stored, but direction becomes 0,
// so the wheels no longer drive the revs.
eng::Routine DRV_CarControllerV3::ChangeGearRoutine(int gear)
{
    changingGear = true;
    // This local lives in the routine's frame, so its destructor runs on a normal end and also
    // when the routine is destroyed during the wait. Without it, a stopped shift would leave the
    // throttle cut for good.
    ShiftInProgress shift{eng::Handle<DRV_CarControllerV3>(this)};
    // Taken before the wait, so a LeaveReverse during the wait shows up as a different number
    // afterwards.
    const std::uint64_t epoch = shiftEpoch;
    if (settings().useTelemetry) eng::log::Info("Shifted to: {}", gear);
    DRV_CarSounds::GearShifting(*this);
    co_await eng::WaitSeconds{gearShiftingDelay};
    if (epoch != shiftEpoch) {
        shift.vehicle = {};   // cancelled: the flag is no longer this shift's to clear
        co_return;
    }
    // Reverse has no entry of its own in gears: it is index 0 with direction −1, and uses first
    // gear's top speed.
    if (gear == -1) {
        currentGear = 0;
        direction = NGear ? 0 : -1;
    } else {
        currentGear = gear;
        direction = NGear ? 0 : 1;
    }
}

// The starting sound plays first, and a second later the engine runs and gets fuel in the same
// moment. Until then engineRunning stays false, so the throttle has no effect on a car whose
// fuelInput is still 0.
eng::Routine DRV_CarControllerV3::StartEngineRoutine()
{
    if (!engineRunning) {
        DRV_CarSounds::EngineStarting(*this);
        co_await eng::WaitSeconds{1.0f};
        engineRunning = true;
        fuelInput = 1.0f;
        co_await eng::WaitSeconds{1.0f};
    } else {
        co_await eng::WaitSeconds{1.0f};
    }
}

eng::Routine DRV_CarControllerV3::AnnounceSpawn()
{
    co_await eng::EndOfFrame{};
    // Computer racers and playback copies set externalController while being created.
    if (!externalController) OnDRVPlayerSpawned.Raise(this);
}

// Rebuilds the per-gear speeds and torque curves from maxspeed, totalGears and the shift
// threshold. With a top speed of 240, four gears and a threshold of 0.75, the gears' top speeds
// are 60, 120, 180 and 240, and their shift speeds 45, 90, 135 and 180. Zero or negative
// totalGears gives an empty table; the loops then do nothing, so nothing is divided by n.
void DRV_CarControllerV3::CreateGearCurves()
{
    const int n = std::max(totalGears, 0);
    gears.assign(static_cast<std::size_t>(n), Gear{});
    const std::span<const float> ratios = GearRatios(n);
    std::vector<float> r(static_cast<std::size_t>(n), 0.0f);
    std::vector<std::int32_t> s(r.size(), 0);
    std::vector<std::int32_t> t(r.size(), 0);
    for (std::size_t i = 0; i < r.size(); ++i) {
        const float step = static_cast<float>(i + 1);
        r[i] = ratios.empty() ? 0.0f : ratios[i];
        s[i] = eng::TruncateToInt(maxspeed / static_cast<float>(n) * step);
        t[i] = eng::TruncateToInt(Lerp(0.0f, maxspeed * gearShiftingThreshold, step / static_cast<float>(n)));
        gears[i].SetGear(r[i], s[i], t[i]);
    }
    // Gear i's curve: full ratio from standstill, easing off towards its top speed.
    const auto generated = [&](std::size_t i) {
        AnimationCurve curve;
        // The multiplier left at a gear's top speed. It falls with each gear, and the last gear
        // always ends at 0.05: with four gears the values are 0.7625, 0.525, 0.2875 and 0.05.
        const float top = Lerp(1.0f, 0.05f, static_cast<float>(i + 1) / static_cast<float>(n));
        // First gear in the four-gear example has the keys (0, 2.86), (45, 2.288) and (60,
        // 0.7625). SmoothTangents addresses keys by index, so it relies on AddKey refusing none of
        // them: the whole-number speeds must differ from each other.
        if (i == 0) {
            curve.AddKey(0.0f, r[0]);
            curve.AddKey(static_cast<float>(t[0]), r[0] / 1.25f);
            curve.AddKey(static_cast<float>(s[0]), top);
            curve.SmoothTangents(1, 0.5f);
        } else {
            // Higher gears start weak, peak at their shift speed and fall again. Second gear of
            // the same example has the keys (0, 0.525), (30, 1.473), (90, 1.62) and (120, 0.525).
            curve.AddKey(0.0f, top);
            curve.AddKey(static_cast<float>(t[i]) / 3.0f, r[i] / 1.1f);
            curve.AddKey(static_cast<float>(t[i]), r[i]);
            curve.AddKey(static_cast<float>(s[i]), top);
            curve.SmoothTangents(1, -0.5f);
            curve.SmoothTangents(2, 0.75f);
        }
        return curve;
    };
    if (autoGenerateGearCurves) {
        engineTorqueCurve.assign(r.size(), AnimationCurve{});
        // A rebuild while driving therefore drops the car into first gear, and the automatic
        // gearbox has to climb again from there. The branch with hand-made curves keeps the
        // current gear.
        currentGear = 0;
        for (std::size_t i = 0; i < r.size(); ++i) engineTorqueCurve[i] = generated(i);
    } else {
        // A gear without a curve of its own would drive with no torque at all.
        if (engineTorqueCurve.size() < r.size()) engineTorqueCurve.resize(r.size());
        std::string missing;
        for (std::size_t i = 0; i < r.size(); ++i) {
            if (engineTorqueCurve[i].length() > 0) continue;
            engineTorqueCurve[i] = generated(i);
            // Gears are counted from one in the message, while the tables count from zero.
            missing += fmt::format("{}{}", missing.empty() ? "" : ", ", i + 1);
        }
        if (!missing.empty()) {
            eng::log::Warning("{}: autoGenerateGearCurves is off but engineTorqueCurve gives no curve for gear {}; "
                              "generated curves are used there.", hasObject() ? object().name() : "A vehicle", missing);
        }
    }
    // Remembered whether or not the curves were generated, so the table is rebuilt only when
    // the top speed or the shift threshold changes.
    orgMaxSpeed = maxspeed;
    orgGearShiftingThreshold = gearShiftingThreshold;
}

// Applies the selected behaviour preset, on creation and again whenever the behaviour changes. The
// switches are copied, but the numbers are only pulled into the preset's range from where they
// stand now: an angle of 5 with a range of 10 to 20 becomes 10. Switching presets does not bring
// back the values the vehicle was loaded with.
void DRV_CarControllerV3::CheckBehavior()
{
    const DRV_Settings::BehaviorType* preset = settings().selectedBehaviorType();
    if (!preset) return;
    steeringHelper = preset->steeringHelper;
    tractionHelper = preset->tractionHelper;
    ABS = preset->ABS;
    ESP = preset->ESP;
    TCS = preset->TCS;
    highspeedsteerAngle =
        Clamp(highspeedsteerAngle, preset->highSpeedSteerAngleMinimum, preset->highSpeedSteerAngleMaximum);
    highspeedsteerAngleAtspeed = Clamp(highspeedsteerAngleAtspeed, preset->highSpeedSteerAngleAtspeedMinimum,
                                       preset->highSpeedSteerAngleAtspeedMaximum);
    steerHelperAngularVelStrength =
        Clamp(steerHelperAngularVelStrength, preset->steerHelperAngularVelStrengthMinimum,
              preset->steerHelperAngularVelStrengthMaximum);
    steerHelperLinearVelStrength = Clamp(steerHelperLinearVelStrength, preset->steerHelperLinearVelStrengthMinimum,
                                         preset->steerHelperLinearVelStrengthMaximum);
    tractionHelperStrength =
        Clamp(tractionHelperStrength, preset->tractionHelperStrengthMinimum, preset->tractionHelperStrengthMaximum);
    antiRollFrontHorizontal = std::max(antiRollFrontHorizontal, preset->antiRollFrontHorizontalMinimum);
    antiRollRearHorizontal = std::max(antiRollRearHorizontal, preset->antiRollRearHorizontalMinimum);
    gearShiftingDelay = Clamp(gearShiftingDelay, 0.0f, preset->gearShiftingDelayMaximum);
    // This lasts only while angularDragHelper is off; otherwise AngularDragHelper overwrites the
    // drag at each physics step.
    if (eng::Rigidbody* body = rigid.Get()) body->angularDrag = Clamp(body->angularDrag, preset->angularDrag, 1.0f);
}

// ---------------------------------------------------------------- lifecycle

void DRV_CarControllerV3::OnCreate()
{
    // Runtime references of a copied vehicle still name the original's parts: find our own.
    settingsCache = nullptr;
    // A copied flag that is still true would make OnEnable skip the subscription, and the copy
    // would miss later behaviour changes.
    behaviorSubscribed = false;
    allWheelColliders.clear();
    // Either search may find nothing; SteerHelper creates the missing object on its first run.
    velocityDirection = object().Find(kVelocityDirectionName);
    steeringDirection = object().Find(kSteeringDirectionName);

    const DRV_Settings& s = settings();
    // The step length belongs to the world, so one vehicle's creation changes it for all physics
    // there.
    if (s.overrideFixedTimeStep) world().time().SetFixedDeltaTime(s.fixedTimeStep);
    rigid = GetComponent<eng::Rigidbody>();
    if (eng::Rigidbody* body = rigid.Get()) body->maxAngularVelocity = s.maxAngularVelocity;
    // Narrower than the range the field accepts on loading, and done before the gear table is
    // built. Staying at 0.8 or less keeps a gear's shift speed below its top speed, which the
    // order of the curve keys needs.
    gearShiftingThreshold = Clamp(gearShiftingThreshold, 0.25f, 0.8f);

    for (DRV_WheelCollider* wheel : object().GetComponentsInChildren<DRV_WheelCollider>()) {
        allWheelColliders.emplace_back(wheel);
    }
    if (!allWheelColliders.empty()) {
        allWheelColliders.front()->ConfigureSubsteps(configureVehicleSubsteps.speedThreshold,
                                                     configureVehicleSubsteps.stepsBelowThreshold,
                                                     configureVehicleSubsteps.stepsAboveThreshold);
    }
    const auto giveModel = [](const eng::Handle<DRV_WheelCollider>& wheel, const eng::Handle<eng::Object>& model) {
        if (DRV_WheelCollider* w = wheel.Get()) w->wheelModel = model;
    };
    giveModel(FrontLeftWheelCollider, FrontLeftWheelTransform);
    giveModel(FrontRightWheelCollider, FrontRightWheelTransform);
    giveModel(RearLeftWheelCollider, RearLeftWheelTransform);
    giveModel(RearRightWheelCollider, RearRightWheelTransform);
    // Collider and model are paired by index; entries beyond the shorter list are left without a
    // partner.
    for (std::size_t i = 0; i < ExtraRearWheelsCollider.size() && i < ExtraRearWheelsTransform.size(); ++i) {
        giveModel(ExtraRearWheelsCollider[i], ExtraRearWheelsTransform[i]);
    }
    // Kept because Engine overwrites steerAngle at each step. Blending from the overwritten value
    // would shrink the angle further each time.
    orgSteerAngle = steerAngle;
    if (!object().Find(kContactParticlesName)) world().CreateObject(kContactParticlesName, &object());

    CreateGearCurves();
    CheckBehavior();
    if (runEngineAtAwake() || externalController) {
        engineRunning = true;
        fuelInput = 1.0f;
    }
    // NOS writes this value back to maxspeed whenever the boost is not burning, so with useNOS on,
    // a maxspeed changed later does not last.
    defaultMaxSpeed = maxspeed;
    DRV_CarSounds::Attach(*this);
}

void DRV_CarControllerV3::OnEnable()
{
    // Runs at each enabling, so a vehicle that is switched off and on again announces itself
    // again.
    StartRoutine(AnnounceSpawn());
    if (!behaviorSubscribed) {
        behaviorSubscribed = true;
        // The callback captures this, so it must be gone before the vehicle is. OnDisable removes
        // it, and the flag keeps repeated enabling from subscribing twice.
        behaviorSubscription = DRV_SceneManager::OnBehaviorChanged.Subscribe([this] { CheckBehavior(); });
    }
}

void DRV_CarControllerV3::OnDisable()
{
    if (behaviorSubscribed) {
        behaviorSubscribed = false;
        DRV_SceneManager::OnBehaviorChanged.Unsubscribe(behaviorSubscription);
    }
}

void DRV_CarControllerV3::Start()
{
    // The search returns the bare interface, which knows no scene object, so the cast crosses over
    // to the component side of the same object. The rig's class must therefore also derive from
    // eng::Component.
    if (auto* rig = world().FindObjectOfType<DRV_CameraRig>()) vehicleCamera = &dynamic_cast<eng::Component*>(rig)->object();
}

// A driven vehicle that goes lets its camera go first: the camera keeps filming the scene.
void DRV_CarControllerV3::OnDestroying()
{
    eng::Object* camera = vehicleCamera.Get();
    // Only a camera below the vehicle in the hierarchy would be lost with it. A rig on the
    // vehicle's own object cannot be detached and is left out.
    if (canControl && camera && object().IsSelfOrAncestorOf(*camera) && camera != &object()) camera->SetParent(nullptr, true);
}

void DRV_CarControllerV3::OnDestroy()
{
    // Harmless if the vehicle was already disabled, as the flag makes the second call do nothing.
    // The event after it goes out for every vehicle, externally driven ones too, unlike the spawn
    // event.
    OnDisable();
    OnDRVPlayerDestroyed.Raise(this);
}

void DRV_CarControllerV3::OnCollisionEnter(const eng::Collision& collision)
{
    // Despite its name, minimumCollisionForce is compared with the relative speed at impact.
    // Collisions of vehicles other than the registered player's raise no event.
    if (collision.contacts.empty() || eng::Magnitude(collision.relativeVelocity) < minimumCollisionForce) return;
    const DRV_SceneManager* registry = DRV_SceneManager::Existing(world());
    if (registry && registry->activePlayerVehicle.Get() == this) OnDRVPlayerCollision.Raise(this, collision);
}

// ---------------------------------------------------------------- every frame

void DRV_CarControllerV3::Update()
{
    const float dt = world().time().deltaTime();
    // A vehicle with externalController passes both branches untouched, so the inputs its driver
    // wrote stay as they are.
    if (canControl && !externalController) {
        if (const DRV_Devices* devices = DRV_Devices::Of(world())) DRV_DeviceInput::Read(*this, *devices, settings());
        if (permanentGas) gasInput = 1.0f;
    }
    if (!canControl && !externalController) {
        // A parked player vehicle holds its handbrake.
        gasInput = 0.0f;
        brakeInput = 0.0f;
        handbrakeInput = 1.0f;
        boostInput = 0.0f;
    }
    ResetCar(dt);
    indicatorTimer += dt;
    const float gas = _gasInput();
    // A running measure of how long the throttle has been held, kept between 0 and 1. From 0, full
    // gas for a quarter of a second reaches 0.25, the point where Clutch stops using its start-up
    // margin; half gas takes twice as long.
    if (gas < 0.1f) {
        launched -= dt;
    } else {
        launched += gas * dt;
    }
    launched = Clamp01(launched);
}

void DRV_CarControllerV3::ResetCar(float deltaTime)
{
    const eng::Rigidbody* body = rigid.Get();
    if (!body || speed >= kResetBelowKmh || body->isKinematic || !settings().autoReset) return;
    const Vec3 euler = transform().eulerAngles();
    // Roll is read from 0 to 360, so 350 is a lean of only 10° and counts as upright, while 180 is
    // a car on its roof.
    if (euler.z > kResetRollFrom && euler.z < kResetRollTo) {
        resetTime += deltaTime;
        if (resetTime > kResetAfter) {
            // Pitch and roll are dropped and the yaw is kept, so the car still faces the way it
            // did.
            transform().SetRotation(eng::Euler(0.0f, euler.y, 0.0f));
            transform().SetPosition(transform().position() + Vec3(0.0f, kResetLift, 0.0f));
            resetTime = 0.0f;
        }
    }
}

// ---------------------------------------------------------------- every physics step

bool DRV_CarControllerV3::hasWheels() const { return !allWheelColliders.empty(); }

// One physics step of the car. Engine comes first because it refreshes speed and the revs that the
// later stages read. Gearbox and Clutch follow, and their gear, clutch and idle values reach the
// revs in the next step. The optional aids then act on the body.
void DRV_CarControllerV3::FixedUpdate()
{
    eng::Rigidbody* body = rigid.Get();
    if (!body) return;   // nothing to drive
    const float dt = world().time().fixedDeltaTime();

    isSleeping = eng::Magnitude(body->velocity()) < 0.01f && std::fabs(_steerInput()) < 0.01f &&
                 std::fabs(_gasInput()) < 0.01f && eng::Magnitude(body->angularVelocity()) < 0.01f;
    // Catches changes of the two values wherever they were made, so a writer need not rebuild the
    // table itself.
    if (orgMaxSpeed != maxspeed || orgGearShiftingThreshold != gearShiftingThreshold) CreateGearCurves();
    if (gears.empty()) {
        eng::log::Error("Gear can not be 0!");
        gears.assign(static_cast<std::size_t>(std::max(totalGears, 0)), Gear{});
        CreateGearCurves();
        // With no gears at all the step must end here, because Engine and Clutch read entries of
        // the table directly.
        if (gears.empty()) return;
    }
    // The gear can be set from outside or outlive a shorter table, and Engine uses it as an index
    // without checking.
    currentGear = Clamp(currentGear, 0, static_cast<std::int32_t>(gears.size()) - 1);
    // The ground contacts are read once, so the anti-roll, drift, stability and torque stages all
    // judge the same moment.
    const Corners corners{ReadCorner(Wheel(FrontLeftWheelCollider)), ReadCorner(Wheel(FrontRightWheelCollider)),
                          ReadCorner(Wheel(RearLeftWheelCollider)), ReadCorner(Wheel(RearRightWheelCollider))};

    Engine(dt);
    // Without control no gear changes are decided, and the clutch and idle values stay where they
    // were.
    if (canControl) {
        Gearbox();
        Clutch(dt);
    }
    AntiRollBars(corners);
    DriftVariables(corners);
    RevLimiter();
    if (useTurbo) Turbo(dt);
    if (useNOS) NOS(dt);
    if (useFuelConsumption) Fuel(dt);
    if (useEngineHeat) EngineHeat(dt);
    if (steeringHelper) SteerHelper(dt);
    if (tractionHelper) TractionHelper();
    if (angularDragHelper) AngularDragHelper();
    if (ESP) ESPCheck(corners);
    ApplyRelativeTorque(corners);
    if (const eng::Object* com = COM.Get()) {
        // The centre of mass is set in the vehicle's own space, so the marker object's world
        // position is converted first.
        const Vec3 local = transform().InverseTransformPoint(com->transform().position());
        if (local != body->centerOfMass()) body->SetCenterOfMass(local);
    }
    // The push grows with speed and follows the car's own down direction, not the world's: 100
    // km/h with a downForce of 25 gives 2500.
    body->AddRelativeForce(eng::Down * (speed * downForce));
}

// Refreshes speed, steering range and revs from the body and the driven wheels. Needs a rigid body
// and a valid currentGear, both ensured by FixedUpdate.
void DRV_CarControllerV3::Engine(float dt)
{
    eng::Rigidbody& body = *rigid.Get();
    speed = eng::Magnitude(body.velocity()) * eng::kKmhPerMs;
    // The faster the car, the smaller the steering range: from 40° at rest towards 10° at 200
    // km/h, a car at 100 km/h gets 25°.
    steerAngle = Lerp(orgSteerAngle, highspeedsteerAngle, speed / highspeedsteerAngleAtspeed);

    // Any drive type other than FWD takes its wheel speed from the rear axle.
    const bool front = wheelTypeChoise == WheelType::FWD;
    const DRV_WheelCollider* left = Wheel(front ? FrontLeftWheelCollider : RearLeftWheelCollider);
    const DRV_WheelCollider* right = Wheel(front ? FrontRightWheelCollider : RearRightWheelCollider);
    const float gearTop = static_cast<float>(gears[static_cast<std::size_t>(currentGear)].maxSpeed);
    float wheelShare = 0.0f;
    if (left && right && gearTop > 0.0f) {
        // The driven wheels' mean speed as a share of the gear's top speed: 30 km/h in a gear that
        // reaches 60 gives 0.5. The direction makes it positive in reverse as well; wheels turning
        // against the gear give a negative share, which is clamped to 0 below.
        wheelShare = (left->wheelRPMToSpeed + right->wheelRPMToSpeed) * static_cast<float>(direction) * 0.5f / gearTop;
    }
    // The clutch blends two sources: closed (0) the revs follow the wheels, open (1) they follow
    // the throttle. With the clutch at 0.5, a share of 0.5, full gas and no idle the target is
    // 0.25 + 0.5 = 0.75. At a maximum of 7000 rpm the limit is 7700, so the revs head for 5775.
    const float target = Clamp01(Clamp01((1.0f - clutchInput) * wheelShare) + _gasInput() * clutchInput + idleInput);
    // The revs may pass the maximum by a tenth; otherwise they could hardly reach the point where
    // RevLimiter cuts the throttle.
    const float limit = 1.1f * maxEngineRPM;
    // The largest change is per physics step and not scaled by dt, so the step length affects how
    // quickly the engine revs up.
    rawEngineRPM = Clamp(eng::MoveTowards(rawEngineRPM, limit * target, 100.0f * engineInertia), 0.0f, limit);
    rawEngineRPM *= _fuelInput();
    // The shown revs follow faster near the top. At a step of 0.02 s they close a tenth of the gap
    // when the raw revs are near 0, and the whole gap when they are at the maximum.
    engineRPM = Lerp(engineRPM, rawEngineRPM, Lerp(5.0f * dt, 50.0f * dt, rawEngineRPM / maxEngineRPM));

    if (autoReverse()) {
        canGoReverseNow = true;
    } else {
        const float forward = transform().InverseTransformDirection(body.velocity()).z;
        const float brake = _brakeInput();
        // Without automatic reversing, the player must let go of the brake while nearly standing
        // before reverse is allowed. Braking from a forward roll withdraws the permission, so
        // holding the brake to a stop does not run on into reverse.
        if (brake < 0.5f && speed < 5.0f) {
            canGoReverseNow = true;
        } else if (brake > 0.0f && forward > 1.0f) {
            canGoReverseNow = false;
        }
    }
}

// Chooses between forward and reverse for the player's car, then shifts automatically. Each
// decision only starts a shift routine; gear and direction change when that routine finishes.
void DRV_CarControllerV3::Gearbox()
{
    const float forward = transform().InverseTransformDirection(rigid->velocity()).z;
    if (!externalController) {
        // This tests the raw pedal, because _brakeInput swaps its meaning with the direction.
        // Reverse needs a firmly pressed brake and almost no forward speed. Once reversing, that
        // pedal is the throttle, so releasing it while barely rolling back returns to first gear.
        if (brakeInput > 0.9f && forward < 1.0f && canGoReverseNow && fullAutomatic() && !changingGear &&
            direction != -1) {
            ChangeGear(-1);
        } else if (brakeInput < 0.1f && forward > -1.0f && direction == -1 && !changingGear && fullAutomatic()) {
            ChangeGear(0);
        }
    }
    if (automaticGear()) {
        const auto count = static_cast<std::int32_t>(gears.size());
        const DRV_WheelCollider* frontLeft = Wheel(FrontLeftWheelCollider);
        const float frontLeftRpm = frontLeft ? frontLeft->rpm() : 0.0f;
        // If first gear's shift speed is 45, the car shifts up from 40.5 km/h and back down only
        // below 31.5. The front left wheel must be turning forwards, so a car without that wheel
        // does not shift up automatically.
        if (currentGear < count - 1 && !changingGear &&
            speed >= kUpshiftShare * static_cast<float>(gears[static_cast<std::size_t>(currentGear)].targetSpeedForNextGear) &&
            frontLeftRpm > 0.0f && (!semiAutomaticGear || direction != -1)) {
            ChangeGear(currentGear + 1);
        }
        if (currentGear >= 1 && !changingGear &&
            speed < kDownshiftShare * static_cast<float>(gears[static_cast<std::size_t>(currentGear - 1)].targetSpeedForNextGear) &&
            direction != -1) {
            ChangeGear(currentGear - 1);
        }
    }
}

// Sets clutchInput, where 0 is closed and 1 is fully open, along with the idle share that Engine
// adds in the next step.
void DRV_CarControllerV3::Clutch(float dt)
{
    // Holds the engine up at low revs: with a minimum of 1000 rpm, an engine at 800 gets 0.2, and
    // at 1000 nothing more.
    idleInput = engineRunning ? Lerp(1.0f, 0.0f, engineRPM / minEngineRPM) : 0.0f;
    if (currentGear != 0) {
        // Above first gear the clutch opens during a shift and closes again afterwards, both
        // gradually.
        clutchInput = Lerp(clutchInput, changingGear ? 1.0f : 0.0f, 5.0f * dt);
    } else if (useClutchMarginAtFirstGear && launched < 0.25f) {
        // At standstill 1 / speed is unbounded and the clutch saturates to fully disengaged.
        const float margin = speed > 0.0f ? 1.0f / speed : eng::kInfinity;
        clutchInput = Lerp(clutchInput, margin, 5.0f * dt);
    } else {
        const DRV_WheelCollider* rearLeft = Wheel(RearLeftWheelCollider);
        const DRV_WheelCollider* rearRight = Wheel(RearRightWheelCollider);
        const float rearSpeed = ((rearLeft ? rearLeft->wheelRPMToSpeed : 0.0f) +
                                 (rearRight ? rearRight->wheelRPMToSpeed : 0.0f)) / 2.0f;
        const float firstShift = static_cast<float>(gears.front().targetSpeedForNextGear);
        // The clutch closes as the rear wheels near first gear's shift speed: with an inertia of
        // 0.25 and half that speed, base is 0.125. Full gas uses base, while no gas opens the
        // clutch completely, so a standing engine is not dragged down. A missing rear wheel counts
        // as standing still.
        const float base = Lerp(clutchInertia, 0.0f, firstShift > 0.0f ? rearSpeed / firstShift : 1.0f);
        const float target = Lerp(1.0f, base, std::fabs(_gasInput()));
        clutchInput = Lerp(clutchInput, target, 5.0f * dt);
    }
    // Comes after the smoothing so that a rev cut, the handbrake or neutral opens the clutch at
    // once instead of over several steps.
    if (cutGas || handbrakeInput >= 0.1f) clutchInput = 1.0f;
    if (NGear) clutchInput = 1.0f;
    clutchInput = Clamp01(clutchInput);
}

DRV_CarControllerV3::Corner DRV_CarControllerV3::ReadCorner(DRV_WheelCollider* wheel)
{
    Corner corner;
    corner.wheel = wheel;
    corner.physics = wheel ? wheel->wheelCollider() : nullptr;
    // grounded implies that both wheel and physics are set, which Travel relies on. In the air, or
    // without a wheel, hit keeps its default values.
    corner.grounded = corner.physics && corner.physics->GetGroundHit(corner.hit);
    return corner;
}

// How far the suspension is extended, from 0 when fully pressed in to 1 when hanging free. A
// contact 0.45 m below the wheel's origin with a radius of 0.35 and a travel of 0.2 gives 0.5. A
// wheel in the air counts as 1, as does one with no travel, which avoids a division by zero.
float DRV_CarControllerV3::Travel(const Corner& corner)
{
    if (!corner.grounded) return 1.0f;
    const float distance = corner.physics->suspensionDistance;
    const float local = -corner.wheel->transform().InverseTransformPoint(corner.hit.point).y - corner.physics->radius;
    return distance > 0.0f ? local / distance : 1.0f;
}

// Resists leaning by comparing the suspension of two wheels and pushing up at the more compressed
// one and down at the other. With 0.3 on the left, 0.7 on the right and a stiffness of 5000, the
// left gets 2000 up and the right 2000 down. A wheel in the air still counts in the comparison but
// receives no force. All four main wheels must exist.
void DRV_CarControllerV3::AntiRollBars(const Corners& corners)
{
    DRV_WheelCollider* fl = corners.frontLeft.wheel;
    DRV_WheelCollider* fr = corners.frontRight.wheel;
    DRV_WheelCollider* rl = corners.rearLeft.wheel;
    DRV_WheelCollider* rr = corners.rearRight.wheel;
    if (!fl || !fr || !rl || !rr) return;
    eng::Rigidbody& body = *rigid.Get();
    const bool gFL = corners.frontLeft.grounded, gFR = corners.frontRight.grounded;
    const bool gRL = corners.rearLeft.grounded, gRR = corners.rearRight.grounded;
    const float tFL = Travel(corners.frontLeft), tFR = Travel(corners.frontRight);
    const float tRL = Travel(corners.rearLeft), tRR = Travel(corners.rearRight);
    const auto push = [&body](const DRV_WheelCollider& w, bool grounded, float force) {
        if (grounded && force != 0.0f) body.AddForceAtPosition(w.transform().up() * force, w.transform().position());
    };
    const float front = (tFL - tFR) * antiRollFrontHorizontal;
    push(*fl, gFL, -front);
    push(*fr, gFR, front);
    const float rear = (tRL - tRR) * antiRollRearHorizontal;
    push(*rl, gRL, -rear);
    push(*rr, gRR, rear);
    // The same principle from front to rear on each side, which resists pitching under braking and
    // acceleration.
    const float leftSide = (tFL - tRL) * antiRollVertical;
    push(*fl, gFL, -leftSide);
    push(*rl, gRL, leftSide);
    const float rightSide = (tFR - tRR) * antiRollVertical;
    push(*fr, gFR, -rightSide);
    push(*rr, gRR, rightSide);
}

// Judges the drift by the rear right wheel alone. The angle is zeroed at low speed, so that slip
// while manoeuvring does not feed into counter-steering.
void DRV_CarControllerV3::DriftVariables(const Corners& corners)
{
    const DRV_WheelCollider::GroundHit& hit = corners.rearRight.hit;
    driftingNow = std::fabs(hit.sidewaysSlip) > kDriftSlip;
    driftAngle = speed > 10.0f ? hit.sidewaysSlip * 0.75f : 0.0f;
}

// The gap between cutting and releasing keeps the throttle from flickering at the limit: with a
// maximum of 7000 rpm, gas is cut at 7000 and comes back below 6650. The release also works with
// the limiter switched off, so a cut cannot get stuck.
void DRV_CarControllerV3::RevLimiter()
{
    if (useRevLimiter && engineRPM >= maxEngineRPM) {
        cutGas = true;
    } else if (engineRPM < maxEngineRPM * 0.95f) {
        cutGas = false;
    }
}

void DRV_CarControllerV3::Turbo(float dt)
{
    // Turbo changes only the boost read-out (and its sound); it adds no torque.
    const float gas = _gasInput();
    // The tenth power keeps the boost low until throttle or revs are nearly full: a throttle of
    // 0.8 adds only about 3.2, full throttle 30. The sum is capped at 30.
    const float target = Clamp(std::pow(gas, 10.0f) * 30.0f + std::pow(engineRPM / maxEngineRPM, 10.0f) * 30.0f,
                               0.0f, 30.0f);
    turboBoost = Lerp(turboBoost, target, 10.0f * dt);
}

void DRV_CarControllerV3::NOS(float dt)
{
    if (boostInput > 0.9f && nosimage > 0.0f) {
        // Drains and refills by a fixed amount per physics step, so a full store lasts about 334
        // steps, or nearly 7 seconds at 0.02 s each.
        nosimage = Clamp01(nosimage - 0.003f);
        // Raises only the speed value, not the body's motion. The later stages of this step see
        // it, including the downforce, and Engine measures speed afresh in the next step.
        speed += 10.0f;
        gasInput = _gasInput() + 0.7f;
        // Takes launched past 0.25 at once, which ends the clutch's start-up margin. Update clamps
        // it back to 1 at most.
        launched += 0.7f;
    } else {
        nosimage = Clamp01(nosimage + 0.003f);
        NoSRegenerateTime += dt;
        maxspeed = defaultMaxSpeed;
    }
}

void DRV_CarControllerV3::Fuel(float dt)
{
    // At 5000 rpm and a rate of 0.1 the tank loses 0.05 per second. When it reaches 0, the next
    // _fuelInput call stops the engine.
    fuelTank = Clamp(fuelTank - (engineRPM / 10000.0f) * fuelConsumptionRate * dt, 0.0f, fuelTankCapacity);
}

void DRV_CarControllerV3::EngineHeat(float dt)
{
    // With a heat rate of 5 and a cool rate of 10, an engine at 5000 rpm gains 2.5 per second. It
    // loses 1 per second at all times and another 10 above the water threshold, so the temperature
    // settles around that threshold.
    engineHeat += (engineRPM / 10000.0f) * engineHeatRate * dt;
    if (engineHeat > engineCoolingWaterThreshold) engineHeat -= engineCoolRate * dt;
    engineHeat -= (engineCoolRate / 10.0f) * dt;
    engineHeat = Clamp(engineHeat, 15.0f, 120.0f);
}

// Compares where the front wheels point with how the car is really turning, and nudges both spin
// and velocity towards the steering. The two directions are kept as rotations of child objects;
// when one is missing this call only creates it, and the help starts with a later step.
void DRV_CarControllerV3::SteerHelper(float dt)
{
    eng::Object* steering = steeringDirection.Get();
    eng::Object* velocityArrow = velocityDirection.Get();
    if (!steering || !velocityArrow) {
        const auto make = [this](std::string_view name, Vec3 position) {
            eng::Object& made = world().CreateObject(name, &object());
            made.transform().SetLocalPosition(position);
            made.transform().SetLocalScale({0.1f, 0.1f, 3.0f});
            return made.handle();
        };
        if (!steering) steeringDirection = eng::Handle<eng::Object>(make(kSteeringDirectionName, {1.0f, 2.0f, 0.0f}));
        if (!velocityArrow) {
            velocityDirection = eng::Handle<eng::Object>(make(kVelocityDirectionName, {-1.0f, 2.0f, 0.0f}));
        }
        return;
    }
    // A vehicle without wheels has nothing to help; one with a wheel in the air waits.
    if (!hasWheels()) return;
    for (const auto& handle : allWheelColliders) {
        DRV_WheelCollider::GroundHit hit;
        const DRV_WheelCollider* w = handle.Get();
        if (!w) continue;
        w->GetGroundHit(hit);
        // A normal still at zero after the query marks a wheel without ground contact.
        if (hit.normal == eng::Zero) return;
    }
    eng::Rigidbody& body = *rigid.Get();
    const float forward = transform().InverseTransformDirection(body.velocity()).z;
    // The yaw rate in degrees per second, faded out below 1 m/s and with its sign turned in
    // reverse, so a car turning on the spot counts as not turning.
    velocityAngle = body.angularVelocity().y * Clamp(forward, -1.0f, 1.0f) * eng::kRad2Deg;

    eng::Transform& arrow = velocityArrow->transform();
    // The arrow eases towards a third of that angle, at most 45° either way: a yaw rate of 60 aims
    // at 20°. The steering object below takes the wheel's angle without any easing.
    arrow.SetLocalRotation(eng::Slerp(arrow.localRotation(),
                                      eng::AngleAxis(Clamp(velocityAngle / 3.0f, -45.0f, 45.0f), eng::Up), 20.0f * dt));
    const DRV_WheelCollider* frontLeft = Wheel(FrontLeftWheelCollider);
    steering->transform().SetLocalRotation(eng::AngleAxis(frontLeft ? frontLeft->steerAngle() : 0.0f, eng::Up));

    const eng::Quat steer = steering->transform().localRotation();
    const eng::Quat drift = arrow.localRotation();
    // Both rotations are about the up axis, so comparing their y parts tells which one is turned
    // further; Angle alone gives no sign.
    const float sign = steer.y > drift.y ? 1.0f : -1.0f;
    const float between = eng::Angle(drift, steer);
    // Steering 10° beyond the arrow, at 10 m/s or more and with a strength of 0.5, adds 10 × 0.01
    // × 0.5 = 0.05 to the yaw rate in this step. The speed term changes sign in reverse.
    body.AddRelativeTorque(eng::Up * (sign * between * (Clamp(forward, -10.0f, 10.0f) / 1000.0f) *
                                      steerHelperAngularVelStrength),
                           eng::ForceMode::VelocityChange);

    const float yaw = eng::EulerYaw(transform().rotation());
    if (std::fabs(oldRotation - yaw) < kSteerHelperMaxYawStep) {
        // Turns the velocity along with part of the body's own turn, so the car slides less: after
        // a yaw of 2° with a strength of 0.5 the velocity turns by 0.5°.
        const float turn = (yaw - oldRotation) * steerHelperLinearVelStrength / 2.0f;
        body.SetVelocity(eng::AngleAxis(turn, eng::Up) * body.velocity());
    }
    // Stored even when the correction was skipped, so a wrap from 359 to 1 costs one step only.
    oldRotation = yaw;
}

void DRV_CarControllerV3::TractionHelper()
{
    const eng::Rigidbody& body = *rigid.Get();
    const Vec3 up = transform().up();
    const Vec3 flat = eng::Normalize(eng::ProjectOnPlane(body.velocity(), up));
    // The signed angle in radians between the direction of travel and the nose. The clamp matters
    // because rounding can push the product just past 1, where asin returns NaN.
    angle = -std::asin(Clamp(eng::Dot(eng::Cross(flat, transform().forward()), up), -1.0f, 1.0f));
    angularVelo = body.angularVelocity().y;
    for (const auto* handle : {&FrontLeftWheelCollider, &FrontRightWheelCollider}) {
        DRV_WheelCollider* wheel = handle->Get();
        if (!wheel) continue;
        // Front grip is reduced only while the slide angle and the wheel angle have opposite
        // signs: a strength of 0.1 at a yaw rate of 2 leaves 0.8. In all other cases it goes back
        // to 1, so the reduction does not build up.
        wheel->tractionHelpedSidewaysStiffness =
            angle * wheel->steerAngle() < 0.0f ? 1.0f - Clamp01(tractionHelperStrength * std::fabs(angularVelo)) : 1.0f;
    }
}

void DRV_CarControllerV3::AngularDragHelper()
{
    // Drag rises with speed to steady a fast car: 200 km/h with a strength of 0.1 gives 0.2.
    rigid->angularDrag = Lerp(0.0f, 10.0f, speed * angularDragHelperStrength / 1000.0f);
}

// Records axle slip and sets the flags; no force is applied here. The slips of an axle are summed
// with their signs, so opposite slips cancel out, and both flags can be set at once.
void DRV_CarControllerV3::ESPCheck(const Corners& corners)
{
    frontSlip = corners.frontLeft.hit.sidewaysSlip + corners.frontRight.hit.sidewaysSlip;
    rearSlip = corners.rearLeft.hit.sidewaysSlip + corners.rearRight.hit.sidewaysSlip;
    underSteering = std::fabs(frontSlip) >= ESPThreshold;
    overSteering = std::fabs(rearSlip) >= ESPThreshold;
    ESPAct = underSteering || overSteering;
}

// Some presets turn the car directly as well as through its tyres. The torque needs throttle and
// ground under the rear left wheel, changes sign in reverse and vanishes in neutral.
void DRV_CarControllerV3::ApplyRelativeTorque(const Corners& corners)
{
    const DRV_Settings::BehaviorType* preset = settings().selectedBehaviorType();
    if (!preset || !preset->applyRelativeTorque) return;
    if (!corners.rearLeft.grounded) return;
    rigid->AddRelativeTorque(eng::Up * (steerInput * _gasInput() * static_cast<float>(direction)),
                             eng::ForceMode::Acceleration);
}

// ---------------------------------------------------------------- fields

// The limits are what real cars have, from a city car to a hypercar or a lorry, with room to
// spare: a file outside them is a typo, and would drive (or hang) the simulation nowhere useful.

void DRV_CarControllerV3::ConfigureVehicleSubsteps::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "speedThreshold", speedThreshold, eng::Limits{0, 1000});
    // At least one step is required in both ranges, since physics cannot advance a wheel in zero
    // steps.
    eng::Field(v, "stepsBelowThreshold", stepsBelowThreshold, eng::Limits{1, 100});
    eng::Field(v, "stepsAboveThreshold", stepsAboveThreshold, eng::Limits{1, 100});
}

// The quoted names are the keys used in vehicle data, so renaming one cuts off data already
// written with it. Where a check compares two fields, both must be visited before it.
void DRV_CarControllerV3::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "FrontLeftWheelTransform", FrontLeftWheelTransform);
    eng::Field(v, "FrontRightWheelTransform", FrontRightWheelTransform);
    eng::Field(v, "RearLeftWheelTransform", RearLeftWheelTransform);
    eng::Field(v, "RearRightWheelTransform", RearRightWheelTransform);
    eng::Field(v, "FrontLeftWheelCollider", FrontLeftWheelCollider);
    eng::Field(v, "FrontRightWheelCollider", FrontRightWheelCollider);
    eng::Field(v, "RearLeftWheelCollider", RearLeftWheelCollider);
    eng::Field(v, "RearRightWheelCollider", RearRightWheelCollider);
    eng::Field(v, "ExtraRearWheelsTransform", ExtraRearWheelsTransform);
    eng::Field(v, "ExtraRearWheelsCollider", ExtraRearWheelsCollider);
    eng::Field(v, "applyEngineTorqueToExtraRearWheelColliders", applyEngineTorqueToExtraRearWheelColliders);
    eng::Field(v, "COM", COM);
    eng::Field(v, "configureVehicleSubsteps", configureVehicleSubsteps);
    eng::Field(v, "SteeringWheel", SteeringWheel);
    eng::Field(v, "steeringWheelRotateAround", steeringWheelRotateAround);
    eng::Field(v, "steeringWheelAngleMultiplier", steeringWheelAngleMultiplier, eng::Limits{0, 100});
    eng::Field(v, "chassis", chassis);
    eng::Field(v, "chassisVerticalLean", chassisVerticalLean, eng::Limits{0, 100});
    eng::Field(v, "chassisHorizontalLean", chassisHorizontalLean, eng::Limits{0, 100});

    eng::Field(v, "canControl", canControl);
    eng::Field(v, "externalController", externalController);
    eng::Field(v, "semiAutomaticGear", semiAutomaticGear);

    eng::Field(v, "wheelTypeChoise", wheelTypeChoise);
    eng::Field(v, "biasedWheelTorque", biasedWheelTorque, eng::Limits{0, 100});
    eng::Field(v, "finalRatio", finalRatio, eng::Limits{0.5, 20});
    eng::Field(v, "engineTorque", engineTorque, eng::Limits{1, 10000});
    eng::Field(v, "brakeTorque", brakeTorque, eng::Limits{0, 100000});
    // The lower limit keeps the minimum above zero, because Clutch divides by it.
    eng::Field(v, "minEngineRPM", minEngineRPM, eng::Limits{100, 10000});
    eng::Field(v, "maxEngineRPM", maxEngineRPM, eng::Limits{500, 25000});
    // Placed after both fields so that it compares the values just read.
    v.Require("maxEngineRPM", maxEngineRPM > minEngineRPM, "above \"minEngineRPM\"");
    eng::Field(v, "engineInertia", engineInertia, eng::Limits{0.01, 100});
    eng::Field(v, "useRevLimiter", useRevLimiter);
    eng::Field(v, "useClutchMarginAtFirstGear", useClutchMarginAtFirstGear);
    eng::Field(v, "useExhaustFlame", useExhaustFlame);

    eng::Field(v, "totalGears", totalGears, eng::Limits{1, 20});
    eng::Field(v, "gearShiftingDelay", gearShiftingDelay, eng::Limits{0, 5});
    // Wider than what the car uses: OnCreate pulls the value into 0.25 to 0.8.
    eng::Field(v, "gearShiftingThreshold", gearShiftingThreshold, eng::Limits{0.05, 1});
    eng::Field(v, "clutchInertia", clutchInertia, eng::Limits{0.01, 10});
    eng::Field(v, "autoGenerateGearCurves", autoGenerateGearCurves);
    // Used only with autoGenerateGearCurves off; otherwise CreateGearCurves replaces the curves.
    // Gears left without keys get a generated one.
    eng::Field(v, "engineTorqueCurve", engineTorqueCurve);

    eng::Field(v, "steerAngle", steerAngle, eng::Limits{0, 90});
    eng::Field(v, "highspeedsteerAngle", highspeedsteerAngle, eng::Limits{0, 90});
    // Must not be 0, because Engine divides the speed by it.
    eng::Field(v, "highspeedsteerAngleAtspeed", highspeedsteerAngleAtspeed, eng::Limits{1, 1000});
    eng::Field(v, "steeringSensitivity", steeringSensitivity, eng::Limits{0, 100});
    eng::Field(v, "applyCounterSteering", applyCounterSteering);
    eng::Field(v, "counterSteeringFactor", counterSteeringFactor, eng::Limits{0, 10});
    eng::Field(v, "antiRollFrontHorizontal", antiRollFrontHorizontal, eng::Limits{0, 1e6});
    eng::Field(v, "antiRollRearHorizontal", antiRollRearHorizontal, eng::Limits{0, 1e6});
    eng::Field(v, "antiRollVertical", antiRollVertical, eng::Limits{0, 1e6});
    eng::Field(v, "downForce", downForce, eng::Limits{0, 10000});
    eng::Field(v, "maxspeed", maxspeed, eng::Limits{1, 600});

    eng::Field(v, "ABS", ABS);
    eng::Field(v, "TCS", TCS);
    eng::Field(v, "ESP", ESP);
    eng::Field(v, "steeringHelper", steeringHelper);
    eng::Field(v, "tractionHelper", tractionHelper);
    eng::Field(v, "angularDragHelper", angularDragHelper);
    eng::Field(v, "ABSThreshold", ABSThreshold, eng::Limits{0, 1});
    eng::Field(v, "TCSStrength", TCSStrength, eng::Limits{0, 1});
    eng::Field(v, "ESPThreshold", ESPThreshold, eng::Limits{0, 10});
    eng::Field(v, "ESPStrength", ESPStrength, eng::Limits{0, 1});
    eng::Field(v, "steerHelperLinearVelStrength", steerHelperLinearVelStrength, eng::Limits{0, 1});
    eng::Field(v, "steerHelperAngularVelStrength", steerHelperAngularVelStrength, eng::Limits{0, 1});
    eng::Field(v, "tractionHelperStrength", tractionHelperStrength, eng::Limits{0, 1});
    eng::Field(v, "angularDragHelperStrength", angularDragHelperStrength, eng::Limits{0, 1});

    eng::Field(v, "useNOS", useNOS);
    eng::Field(v, "NoS", NoS, eng::Limits{0, 10000});
    eng::Field(v, "useTurbo", useTurbo);
    eng::Field(v, "useFuelConsumption", useFuelConsumption);
    eng::Field(v, "fuelTankCapacity", fuelTankCapacity, eng::Limits{0, 10000});
    eng::Field(v, "fuelTank", fuelTank, eng::Limits{0, 10000});
    // The capacity is visited first, so the tank is checked against the new capacity and not an
    // old one.
    v.Require("fuelTank", fuelTank <= fuelTankCapacity, "at most \"fuelTankCapacity\"");
    eng::Field(v, "fuelConsumptionRate", fuelConsumptionRate, eng::Limits{0, 100});
    eng::Field(v, "useEngineHeat", useEngineHeat);
    eng::Field(v, "engineHeat", engineHeat, eng::Limits{-50, 500});
    eng::Field(v, "engineCoolingWaterThreshold", engineCoolingWaterThreshold, eng::Limits{-50, 500});
    eng::Field(v, "engineHeatRate", engineHeatRate, eng::Limits{0, 100});
    eng::Field(v, "engineCoolRate", engineCoolRate, eng::Limits{0, 100});
    eng::Field(v, "minimumCollisionForce", minimumCollisionForce, eng::Limits{0, 10000});
    DRV_CarSoundFields::Describe(v);
    eng::Field(v, "useDamage", useDamage);
    eng::Field(v, "damageFilter", damageFilter);
    eng::Field(v, "damageRadius", damageRadius, eng::Limits{0, 10});
    eng::Field(v, "randomizeVertices", randomizeVertices, eng::Limits{0, 100});
    eng::Field(v, "maximumDamage", maximumDamage, eng::Limits{-1, 10});
    eng::Field(v, "damageMultiplier", damageMultiplier, eng::Limits{0, 100});
    eng::Field(v, "minimumVertDistanceForDamagedMesh", minimumVertDistanceForDamagedMesh, eng::Limits{0, 1});
    eng::Field(v, "maximumContactSparkle", maximumContactSparkle, eng::Limits{0, 100});
}
