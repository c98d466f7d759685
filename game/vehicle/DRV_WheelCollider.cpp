/*
 * Runs one wheel of a car on top of the engine's physics wheel. A physics step reads the contact,
 * looks up its ground row, writes grip and damping, lays skid marks, then sets motor torque,
 * steering and brake torque from the car's inputs; a frame update poses the visible model from the
 * same physics wheel. groundIndex ties the parts together: it is set early in the step, and
 * friction, the slip limit and traction control read the row it selects. Start has to come before
 * the steps, because it records the tyre stiffness that the ground factors multiply.
 */
#include "game/vehicle/DRV_WheelCollider.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/math/MathUtil.h"
#include "engine/resources/SceneFiles.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_SceneManager.h"
#include "game/vehicle/DRV_Settings.h"
#include "game/vehicle/ModelBounds.h"

#include <algorithm>
#include <cmath>

using eng::Clamp;
using eng::Lerp;

namespace {

bool Is(const eng::Handle<DRV_WheelCollider>& role, const DRV_WheelCollider* wheel) { return role.Get() == wheel; }

} // namespace

// ---------------------------------------------------------------- lookups

DRV_CarControllerV3* DRV_WheelCollider::carController() const
{
    // The unchecked cast relies on FindParts, which stores nothing but a DRV_CarControllerV3 in
    // this handle.
    return static_cast<DRV_CarControllerV3*>(vehicle.Get());
}

eng::WheelCollider* DRV_WheelCollider::wheelCollider()
{
    // Looked up again whenever the handle is empty, so callers work before FindParts has run.
    if (!physicsWheel) physicsWheel = GetComponent<eng::WheelCollider>();
    return physicsWheel.Get();
}

const eng::WheelCollider* DRV_WheelCollider::wheelCollider() const
{
    // A const call cannot fill the cache, so without a cached wheel it searches on each call.
    if (const eng::WheelCollider* cached = physicsWheel.Get()) return cached;
    return GetComponent<eng::WheelCollider>();
}

bool DRV_WheelCollider::GetGroundHit(GroundHit& hit) const
{
    if (const eng::WheelCollider* wheel = wheelCollider()) return wheel->GetGroundHit(hit);
    // Without a physics wheel the caller still gets a cleared hit, not stale values from an
    // earlier query.
    hit = GroundHit{};
    return false;
}

float DRV_WheelCollider::rpm() const
{
    const eng::WheelCollider* wheel = wheelCollider();
    return wheel ? wheel->rpm() : 0.0f;
}

float DRV_WheelCollider::radius() const
{
    const eng::WheelCollider* wheel = wheelCollider();
    return wheel ? wheel->radius : 0.0f;
}

float DRV_WheelCollider::suspensionDistance() const
{
    const eng::WheelCollider* wheel = wheelCollider();
    return wheel ? wheel->suspensionDistance : 0.0f;
}

float DRV_WheelCollider::steerAngle() const
{
    const eng::WheelCollider* wheel = wheelCollider();
    return wheel ? wheel->steerAngle : 0.0f;
}

float DRV_WheelCollider::brakeTorque() const
{
    const eng::WheelCollider* wheel = wheelCollider();
    return wheel ? wheel->brakeTorque : 0.0f;
}

float DRV_WheelCollider::motorTorque() const
{
    const eng::WheelCollider* wheel = wheelCollider();
    return wheel ? wheel->motorTorque : 0.0f;
}

void DRV_WheelCollider::ConfigureSubsteps(float speedThreshold, int stepsBelowThreshold, int stepsAboveThreshold)
{
    if (eng::WheelCollider* wheel = wheelCollider()) {
        wheel->ConfigureVehicleSubsteps(speedThreshold, stepsBelowThreshold, stepsAboveThreshold);
    }
}

std::vector<DRV_GroundMaterials::GroundMaterialFrictions>& DRV_WheelCollider::physicsFrictions() const
{
    return groundTable().frictions;
}

DRV_GroundMaterials& DRV_WheelCollider::groundTable() const
{
    // The pointer is kept until OnCreate clears it, which matters for a copied wheel that may live
    // in another world.
    if (!groundCache) groundCache = &DRV_GroundMaterials::Of(world());
    return *groundCache;
}

const DRV_Settings& DRV_WheelCollider::settings() const
{
    if (!settingsCache) settingsCache = &DRV_Settings::Of(world());
    return *settingsCache;
}

const DRV_GroundMaterials::GroundMaterialFrictions& DRV_WheelCollider::GroundRow() const
{
    const auto& rows = physicsFrictions();   // never empty: row 0 always exists
    // A negative groundIndex becomes a very large unsigned number and so falls back to row 0 like
    // one past the end.
    const auto index = static_cast<std::size_t>(groundIndex);
    return index < rows.size() ? rows[index] : rows.front();
}

// ---------------------------------------------------------------- lifecycle

void DRV_WheelCollider::FindParts()
{
    // Rebuilds the links from the object's place in the hierarchy. Both OnCreate and Start call
    // it, so it must give a correct result when repeated; that is why the wheel list is emptied
    // before it is filled.
    vehicle = eng::Handle<eng::Component>(object().GetComponentInParent<DRV_CarControllerV3>());
    physicsWheel = GetComponent<eng::WheelCollider>();
    const DRV_CarControllerV3* car = carController();
    rigid = car ? car->GetComponent<eng::Rigidbody>() : nullptr;
    allWheelColliders.clear();
    if (car) {
        for (DRV_WheelCollider* wheel : car->object().GetComponentsInChildren<DRV_WheelCollider>()) {
            allWheelColliders.emplace_back(wheel);
        }
    }
}

void DRV_WheelCollider::OnCreate()
{
    // A copied wheel still names the original's vehicle and parts: find our own.
    groundCache = nullptr;
    settingsCache = nullptr;
    // A copy carries the original's flag but has no subscription of its own. Clearing it lets
    // OnEnable subscribe the copy, and resetting lastSkidmark keeps the copy from continuing the
    // original's strip.
    behaviorSubscribed = false;
    skidmarksManager = nullptr;
    lastSkidmark = -1;
    FindParts();
}

void DRV_WheelCollider::OnEnable()
{
    // The flag pairs one Subscribe with one Unsubscribe. The callback captures this, so it has to
    // be removed in OnDisable before the wheel goes away.
    if (!behaviorSubscribed) {
        behaviorSubscribed = true;
        behaviorSubscription = DRV_SceneManager::OnBehaviorChanged.Subscribe([this] { CheckBehavior(); });
    }
}

void DRV_WheelCollider::OnDisable()
{
    if (behaviorSubscribed) {
        behaviorSubscribed = false;
        DRV_SceneManager::OnBehaviorChanged.Unsubscribe(behaviorSubscription);
    }
}

void DRV_WheelCollider::Start()
{
    // Repeated here to pick up a car or sibling wheels that were attached after OnCreate.
    FindParts();
    const DRV_Settings& shared = settings();
    // The tyre's own stiffness is its compound, the grip it brings to every ground; read it
    // before the ground rows start writing the curves.
    if (const eng::WheelCollider* wheel = wheelCollider()) {
        forwardTyreStiffness = wheel->forwardFriction.stiffness;
        sidewaysTyreStiffness = wheel->sidewaysFriction.stiffness;
    }
    CheckBehavior();
    if (!shared.dontUseSkidmarks) {
        // The manager is shared by the whole world: the first wheel to start makes it, and later
        // wheels find that one.
        skidmarksManager = world().FindObjectOfType<DRV_SkidmarksManager>();
        if (!skidmarksManager) {
            eng::Object* made = nullptr;
            if (eng::SceneFiles* files = world().GetSubsystem<eng::SceneFiles>(); files && !shared.skidmarksManager.empty()) {
                if (eng::Result<eng::Object*> found = files->Template(shared.skidmarksManager)) {
                    made = &world().Instantiate(**found, eng::Zero, eng::Identity);
                } else {
                    eng::log::Warning("Skid-mark manager \"{}\" could not be made ({})", shared.skidmarksManager,
                                      found.error().ToString());
                }
            }
            if (!made) made = &world().CreateObject("DRV_SkidmarksManager");
            auto* manager = made->GetComponent<DRV_SkidmarksManager>();
            // Whether it came from a template or is a bare object, the manager component is added
            // when it is not there yet.
            skidmarksManager = manager ? manager : &made->AddComponent<DRV_SkidmarksManager>();
        }
    }
    if (shared.useFixedWheelColliders) {
        eng::WheelCollider* wheel = wheelCollider();
        const eng::Rigidbody* body = rigid.Get();
        // Ties wheel mass to body mass: a 1500 kg body gives 75 kg per wheel.
        if (wheel && body) wheel->mass = body->mass / 20.0f;
    }
    MakePivot();
}

// Inserts a pivot between the model and its parent, at the centre of the model's bounds and with
// the wheel's rotation. From then on wheelModel names the pivot, so AlignModel moves the pivot and
// the model follows with its own offset kept. Without bounds the model's own position serves as
// the centre. A second call would wrap the pivot in another pivot, so it belongs in Start alone.
void DRV_WheelCollider::MakePivot()
{
    eng::Object* model = wheelModel.Get();
    if (!model) return;
    eng::Object& pivot = world().CreateObject("Pivot_" + model->name(), model->parent());
    // The model spins and steers about the centre of its geometry, wherever its own origin is.
    const std::optional<eng::Bounds> box = ModelBounds::current ? ModelBounds::current->Of(*model) : std::nullopt;
    const eng::Vec3 centre = box ? box->center() : model->transform().position();
    pivot.transform().SetPositionAndRotation(centre, transform().rotation());
    model->SetParent(&pivot, true);
    wheelModel = pivot.handle();
}

void DRV_WheelCollider::CheckBehavior()
{
    eng::WheelCollider* wheel = wheelCollider();
    if (!wheel) return;
    // Starts from the curves now on the physics wheel, so without a preset they go back unchanged.
    // The stiffness read here may already include a ground factor; that does no harm, because
    // Frictions recomputes it from the recorded tyre stiffness.
    forwardFrictionCurve = wheel->forwardFriction;
    sidewaysFrictionCurve = wheel->sidewaysFriction;
    if (const DRV_Settings::BehaviorType* preset = settings().selectedBehaviorType()) {
        forwardFrictionCurve = SetFrictionCurves(forwardFrictionCurve, preset->forwardExtremumSlip,
                                                 preset->forwardExtremumValue, preset->forwardAsymptoteSlip,
                                                 preset->forwardAsymptoteValue);
        sidewaysFrictionCurve = SetFrictionCurves(sidewaysFrictionCurve, preset->sidewaysExtremumSlip,
                                                  preset->sidewaysExtremumValue, preset->sidewaysAsymptoteSlip,
                                                  preset->sidewaysAsymptoteValue);
    }
    wheel->forwardFriction = forwardFrictionCurve;
    wheel->sidewaysFriction = sidewaysFrictionCurve;
}

// Replaces the four curve points and leaves the stiffness as it was, since the curve is passed by
// value and returned.
DRV_WheelCollider::FrictionCurve DRV_WheelCollider::SetFrictionCurves(FrictionCurve curve, float extremumSlip,
                                                                      float extremumValue, float asymptoteSlip,
                                                                      float asymptoteValue)
{
    curve.extremumSlip = extremumSlip;
    curve.extremumValue = extremumValue;
    curve.asymptoteSlip = asymptoteSlip;
    curve.asymptoteValue = asymptoteValue;
    return curve;
}

// ---------------------------------------------------------------- every physics step

void DRV_WheelCollider::FixedUpdate()
{
    // The order matters. The ground index comes first because friction, marks and traction control
    // use its row, and wheelRPMToSpeed precedes Drive because MotorTorque feeds it to the gear's
    // torque curve.
    DRV_CarControllerV3* car = carController();
    eng::WheelCollider* wheel = wheelCollider();
    if (!car || !wheel) return;
    const float dt = world().time().fixedDeltaTime();

    GroundHit hit;
    wheel->GetGroundHit(hit);
    const StepParts step{*car, *wheel, hit, PlaceOn(*car)};
    groundIndex = GroundMaterialIndex(hit);
    // At 580 rpm, radius 0.35 and scale 1 this gives 203 / 2.9 = 70.
    wheelRPMToSpeed = (wheel->rpm() * wheel->radius) / 2.9f * car->transform().lossyScale().y;
    Frictions(step);
    SkidMarks(hit, dt);

    // Grip, slip and marks are kept up to date even for a sleeping or disabled car; torque,
    // steering and brakes then hold their last values.
    if (!car->isActiveAndEnabled() || car->isSleeping) return;
    Drive(step);
    if (step.place.front() || canSteer) ApplySteering();
    Brakes(step);
}

DRV_WheelCollider::Place DRV_WheelCollider::PlaceOn(const DRV_CarControllerV3& car) const
{
    // A wheel the car lists in none of its four roles gets false for all of them. Such extra
    // wheels are braked like the rear pair in normal braking, but handbrake and stability control
    // pass them by.
    return Place{Is(car.FrontLeftWheelCollider, this), Is(car.FrontRightWheelCollider, this),
                 Is(car.RearLeftWheelCollider, this), Is(car.RearRightWheelCollider, this)};
}

void DRV_WheelCollider::Drive(const StepParts& step)
{
    const DRV_CarControllerV3& car = step.car;
    const bool front = step.place.front();
    const bool rear = step.place.rear();
    // Wheels outside the driven set are not written at all. In BIASED, biasedWheelTorque is the
    // rear share in percent: 60 sends 40% of the engine torque to the front calls and 60% to the
    // rear ones.
    switch (car.wheelTypeChoise) {
    case DRV_CarControllerV3::WheelType::FWD:
        if (front) MotorTorque(step, car.engineTorque);
        break;
    case DRV_CarControllerV3::WheelType::RWD:
        if (rear) MotorTorque(step, car.engineTorque);
        break;
    case DRV_CarControllerV3::WheelType::AWD:
        MotorTorque(step, car.engineTorque);
        break;
    case DRV_CarControllerV3::WheelType::BIASED:
        if (front) MotorTorque(step, car.engineTorque * (100.0f - car.biasedWheelTorque) / 100.0f);
        if (rear) MotorTorque(step, car.engineTorque * car.biasedWheelTorque / 100.0f);
        break;
    }
    // MotorTorque assigns instead of adding, so an extra wheel already driven through AWD does not
    // get double torque here.
    if (car.applyEngineTorqueToExtraRearWheelColliders &&
        std::any_of(car.ExtraRearWheelsCollider.begin(), car.ExtraRearWheelsCollider.end(),
                    [this](const auto& extra) { return extra.Get() == this; })) {
        MotorTorque(step, car.engineTorque);
    }
}

void DRV_WheelCollider::Brakes(const StepParts& step)
{
    DRV_CarControllerV3& car = step.car;
    const Place& place = step.place;
    if (car.handbrakeInput > 0.5f) {
        // Only the rear pair; every other wheel keeps the brake torque it had.
        if (place.rear()) BrakeTorque(step, car.brakeTorque * car.handbrakeInput);
    } else {
        const float pedal = Clamp(car._brakeInput(), 0.0f, 1.0f);
        // With a brake torque of 2000 and half pedal, a front wheel gets 1000 and any other wheel
        // 200.
        BrakeTorque(step, place.front() ? car.brakeTorque * pedal : car.brakeTorque * pedal / 5.0f);
    }
    // Must come after the pedal braking: BrakeTorque assigns, so a correction replaces the value
    // set above. The sign of the slip picks the side. With strength 1000 and rearSlip −0.2 while
    // understeering, the front left gets 200 and the front right 0.
    if (car.ESP && car.handbrakeInput < 0.5f) {
        const float strength = car.brakeTorque * car.ESPStrength;
        if (car.underSteering) {
            if (place.frontLeft) BrakeTorque(step, strength * std::max(0.0f, -car.rearSlip));
            if (place.frontRight) BrakeTorque(step, strength * std::max(0.0f, car.rearSlip));
        }
        if (car.overSteering) {
            if (place.rearLeft) BrakeTorque(step, strength * std::max(0.0f, -car.frontSlip));
            if (place.rearRight) BrakeTorque(step, strength * std::max(0.0f, car.frontSlip));
        }
    }
}

// Entry point for callers outside the step. It queries the contact afresh, while the slip limit
// still comes from the ground row found in the last physics step.
void DRV_WheelCollider::ApplyMotorTorque(float torque)
{
    DRV_CarControllerV3* car = carController();
    eng::WheelCollider* wheel = wheelCollider();
    if (!car || !wheel) return;
    GroundHit hit;
    wheel->GetGroundHit(hit);
    MotorTorque(StepParts{*car, *wheel, hit, PlaceOn(*car)}, torque);
}

void DRV_WheelCollider::MotorTorque(const StepParts& step, float torque)
{
    DRV_CarControllerV3& car = step.car;
    eng::WheelCollider& wheel = step.wheel;
    if (car.TCS) {
        // Below 100 rpm traction control stays out, so it does not cut torque while pulling away.
        if (std::fabs(wheel.rpm()) < 100.0f) {
            car.TCSAct = false;
        } else {
            const float slip = step.hit.forwardSlip;
            // Slip 0.5, torque 300 and strength 0.5 give a cut of 75, leaving 225. The clamp
            // limits the cut to the engine torque. In the branch below the limit, a slip from 0
            // upward gives a cut that clamps to 0 for positive torque, so only negative slip
            // reduces it there.
            const float cut = slip * torque * car.TCSStrength;
            if (slip > GroundRow().slip) {
                car.TCSAct = true;
                torque -= Clamp(cut, 0.0f, car.engineTorque);
            } else {
                car.TCSAct = false;
                torque += Clamp(cut, -car.engineTorque, 0.0f);
            }
        }
    }
    // Comes after traction control so that a stopped engine or a car over its top speed gets zero
    // whatever was worked out above.
    if (OverTorque()) torque = 0.0f;
    const auto& gears = car.gears;
    const float direction = static_cast<float>(car.direction);
    // Stays 0 without gears or without a curve for the gear, and the product below then gives no
    // torque.
    float curve = 0.0f;
    if (!gears.empty()) {
        const std::int32_t gear = Clamp(car.currentGear, 0, static_cast<std::int32_t>(gears.size()) - 1);
        // Multiplying by the direction makes reversing read the curve at positive speed: −30 with
        // direction −1 is looked up at 30. The direction factor in the product then turns the
        // torque backwards.
        if (const AnimationCurve* gearCurve = car.TorqueCurve(gear)) curve = gearCurve->Evaluate(wheelRPMToSpeed * direction);
    }
    // The factors multiply, so a fully pressed clutch or a released throttle gives zero, and a
    // boost input of 1 doubles the torque.
    wheel.motorTorque = car.finalRatio * torque * (1.0f - car.clutchInput) * car._gasInput() *
                        (1.0f + car._boostInput()) * curve * direction;
}

void DRV_WheelCollider::ApplyBrakeTorque(float brake)
{
    DRV_CarControllerV3* car = carController();
    eng::WheelCollider* wheel = wheelCollider();
    if (!car || !wheel) return;
    GroundHit hit;
    wheel->GetGroundHit(hit);
    BrakeTorque(StepParts{*car, *wheel, hit, PlaceOn(*car)}, brake);
}

void DRV_WheelCollider::BrakeTorque(const StepParts& step, float brake)
{
    DRV_CarControllerV3& car = step.car;
    // Brake torque is clamped to 0..1, so from 1 upward the test compares the slip alone with the
    // threshold: slip 0.4 against 0.35 releases the brake for this step. With the handbrake above
    // 0.1 the block is skipped and ABSAct keeps its last value.
    if (car.ABS && car.handbrakeInput <= 0.1f) {
        if (std::fabs(step.hit.forwardSlip) * eng::Clamp01(brake) >= car.ABSThreshold) {
            car.ABSAct = true;
            brake = 0.0f;
        } else {
            car.ABSAct = false;
        }
    }
    step.wheel.brakeTorque = brake;
}

void DRV_WheelCollider::ApplySteering()
{
    DRV_CarControllerV3* car = carController();
    eng::WheelCollider* wheel = wheelCollider();
    if (!car || !wheel) return;
    const float limit = car->steerAngle;
    // The multiplier is applied after the clamp, so a value above 1 can pass the car's limit and a
    // negative one steers the wheel the opposite way. Limit 40, input 0.5 and multiplier −1 give
    // −20.
    const float target = Clamp(limit * car->_steerInput(), -limit, limit) * steeringMultiplier;
    // Closes part of the gap per step: sensitivity 5 at a 0.02 s step moves a tenth of the way to
    // the target.
    wheel->steerAngle = Lerp(wheel->steerAngle, target, car->steeringSensitivity * world().time().fixedDeltaTime());
}

bool DRV_WheelCollider::OverTorque() const
{
    const DRV_CarControllerV3* car = carController();
    // A wheel without a car counts as over the limit, so it gets no drive.
    return !car || car->speed > car->maxspeed || !car->engineRunning;
}

bool DRV_WheelCollider::isSkidding() const
{
    // One limit, from the ground under this wheel, is applied to the smoothed slip of every wheel
    // of the car, so the answer can differ between wheels standing on different ground.
    const float limit = GroundRow().slip;
    return std::any_of(allWheelColliders.begin(), allWheelColliders.end(), [limit](const auto& handle) {
        const DRV_WheelCollider* wheel = handle.Get();
        return wheel && wheel->totalSlip > limit;
    });
}

int DRV_WheelCollider::GetGroundMaterialIndex() const
{
    GroundHit hit;
    GetGroundHit(hit);
    return GroundMaterialIndex(hit);
}

int DRV_WheelCollider::GroundMaterialIndex(const GroundHit& hit) const
{
    // A contact point at exactly the origin stands for no contact, and row 0 is the default
    // ground.
    if (hit.point == eng::Zero) return 0;
    const eng::Collider* ground = hit.collider.Get();
    if (!ground) return 0;
    const eng::PhysicsMaterial* material = ground->material().get();
    const DRV_GroundMaterials& table = groundTable();
    int result = 0;
    bool matched = false;
    for (std::size_t i = 0; i < table.frictions.size(); ++i) {
        // The loop does not stop at a match, so when rows share a material the last one wins.
        if (table.frictions[i].groundMaterial.get() == material) {
            result = static_cast<int>(i);
            matched = true;
        }
    }
    // Direct rows take precedence; the terrain table is consulted only when none matched.
    if (matched) return result;
    // Terrains have no texture-weight map in this engine, so a terrain row reads its first
    // layer; a layer or row index outside the tables is ignored.
    for (const auto& terrain : table.terrainFrictions) {
        if (terrain.groundMaterial.get() != material || terrain.splatmapIndexes.empty()) continue;
        const int index = terrain.splatmapIndexes.front().index;
        if (index >= 0 && static_cast<std::size_t>(index) < table.frictions.size()) result = index;
    }
    return result;
}

void DRV_WheelCollider::Frictions(const StepParts& step)
{
    const auto& row = GroundRow();
    const float handbrakeGrip = step.place.rear() && step.car.handbrakeInput > 0.75f ? 0.75f : 1.0f;
    // Computed from the tyre's recorded stiffness rather than the current curve, so ground factors
    // do not pile up from step to step. Tyre 1.2 on a row of 0.9 gives 1.08.
    forwardFrictionCurve.stiffness = forwardTyreStiffness * row.forwardStiffness;
    sidewaysFrictionCurve.stiffness =
        handbrakeGrip * sidewaysTyreStiffness * row.sidewaysStiffness * tractionHelpedSidewaysStiffness;
    // Drift reshapes the curve points and leaves the stiffness alone, so it has to run before both
    // curves are copied to the physics wheel below.
    if (const auto* preset = settings().selectedBehaviorType(); preset && preset->applyExternalWheelFrictions) {
        Drift(step);
    }
    eng::WheelCollider& wheel = step.wheel;
    wheel.forwardFriction = forwardFrictionCurve;
    wheel.sidewaysFriction = sidewaysFrictionCurve;
    wheel.wheelDampingRate = row.damp;
    if (audioClip != row.groundSound) audioClip = row.groundSound;
    audioVolume = row.volume;
}

void DRV_WheelCollider::Drift(const StepParts& step)
{
    const eng::Rigidbody* body = rigid.Get();
    if (!body) return;
    // Velocity in the wheel's own frame; x is its sideways part.
    const float x = transform().InverseTransformDirection(body->velocity()).x;
    const float s = step.hit.forwardSlip;
    // Grows with sideways speed and forward slip, and lowers the curve values. For x = 2 and s =
    // 0.2 it is 0.4 + 0.02 = 0.42, so a front extremum starts at 0.58 and an asymptote at 0.54
    // before clamping.
    const float q = x * x / 10.0f + 0.5f * s * s;
    // The lower bound is tested first, so it wins whenever it exceeds the upper one.
    if (step.place.front()) {
        forwardFrictionCurve.extremumValue = Clamp(1.0f - q, 0.1f, maxForwardStiffness);
        forwardFrictionCurve.asymptoteValue = Clamp(0.75f - q / 2.0f, 0.1f, minForwardStiffness);
        sidewaysFrictionCurve.extremumValue = Clamp(1.0f - q, 0.5f, maxSidewaysStiffness);
        sidewaysFrictionCurve.asymptoteValue = Clamp(0.75f - q / 2.0f, 0.5f, minSidewaysStiffness);
    } else {
        // For the other wheels the forward curve hardly moves: 1 − q is below its bound of 1 for
        // any q above zero, and 0.75 − q / 2 cannot reach 1.2, so these give 1 and 1.2. The drift
        // shows in the sideways values.
        forwardFrictionCurve.extremumValue = Clamp(1.0f - q, 1.0f, maxForwardStiffness);
        forwardFrictionCurve.asymptoteValue = Clamp(0.75f - q / 2.0f, 1.2f, minForwardStiffness);
        sidewaysFrictionCurve.extremumValue = Clamp(1.0f - q, 0.45f, maxSidewaysStiffness);
        sidewaysFrictionCurve.asymptoteValue = Clamp(0.75f - q / 2.0f, 0.45f, minSidewaysStiffness);
    }
}

void DRV_WheelCollider::SkidMarks(const GroundHit& hit, float dt)
{
    wheelSlipAmountForward = std::fabs(hit.forwardSlip);
    wheelSlipAmountSideways = std::fabs(hit.sidewaysSlip);
    // Smoothed before the skid-mark switch is tested, because isSkidding needs it either way. At a
    // 0.02 s step a tenth of the gap closes: slips 0.6 and 0.2 average 0.4, so a total of 0
    // becomes 0.04.
    totalSlip = Lerp(totalSlip, (wheelSlipAmountSideways + wheelSlipAmountForward) * 0.5f, 5.0f * dt);
    if (settings().dontUseSkidmarks) return;
    const float limit = GroundRow().slip;
    const eng::Rigidbody* body = rigid.Get();
    DRV_SkidmarksManager* manager = skidmarksManager.Get();
    // An airborne wheel has no contact to mark, however much its slip still has to decay.
    const bool grounded = hit.normal != eng::Zero;
    if (manager && body && grounded && totalSlip > limit && eng::Magnitude(body->velocity()) > 1.0f) {
        // The point is moved ahead by two steps of travel, 0.8 m at 20 m/s and 0.02 s. The
        // intensity is the slip above the limit, which is positive here, so the strip does not
        // reject it as negative.
        lastSkidmark = manager->AddSkidMark(hit.point + 2.0f * body->velocity() * dt, hit.normal, totalSlip - limit,
                                            lastSkidmark, groundIndex);
    } else {
        // Ends the strip, so the next mark starts a new one instead of bridging the gap.
        lastSkidmark = -1;
    }
}

// ---------------------------------------------------------------- every frame

void DRV_WheelCollider::Update()
{
    DRV_CarControllerV3* car = carController();
    if (!car || !car->isActiveAndEnabled() || car->isSleeping) return;
    AlignModel(*car, world().time().deltaTime());
}

namespace {
// Searches the node and its whole subtree, stopping at the first component found.
bool CarriesParts(const eng::Object& node)
{
    if (node.componentCount() > 0) return true;
    for (std::size_t k = 0; k < node.childCount(); ++k) {
        if (CarriesParts(*node.child(k))) return true;
    }
    return false;
}
} // namespace

void DRV_WheelCollider::AlignModel(DRV_CarControllerV3& car, float deltaTime)
{
    eng::Object* model = wheelModel.Get();
    if (!model) {
        eng::log::Error("{} wheel of the {} is missing wheel model. This wheel is disabled", object().name(),
                        car.object().name());
        // Disabling the wheel keeps the error from being logged again on each frame.
        SetEnabled(false);
        return;
    }
    const eng::WheelCollider* wheel = wheelCollider();
    if (!wheel) return;
    eng::Transform& mount = transform();
    const eng::Vec3 up = mount.up();
    const float travel = wheel->suspensionDistance;
    GroundHit hit;
    float target = travel;
    // The travel test also guards the division below.
    if (GetGroundHit(hit) && travel > 0.0f) {
        // 0 is a fully extended suspension and 1 a fully compressed one. Mount 0.45 above the
        // contact, radius 0.35 and travel 0.2 give 1 − 0.1 / 0.2 = 0.5.
        target = 1.0f - (eng::Dot(mount.position() - hit.point, up) - wheel->radius * mount.lossyScale().y) / travel;
    }
    compression = Lerp(compression, target, 50.0f * deltaTime);
    // One rpm is 6 degrees per second, so 600 rpm over 0.01 s turns the wheel 36 degrees. Wrapping
    // at 360 keeps the angle small and precise.
    wheelRotation = eng::Repeat(wheelRotation + wheel->rpm() * 6.0f * deltaTime, 360.0f);
    // A bare model, nothing on it or below it (the race headless builds no looks), has nothing its
    // pose would show or move: it keeps the figures above and is posed once something hangs on it.
    if (CarriesParts(*model)) {
        // Compression 0.5 with travel 0.2 puts the model 0.1 below the mount; at 1 it sits at the
        // mount itself.
        model->transform().SetPositionAndRotation(mount.position() + up * (compression - 1.0f) * travel,
                                                  mount.rotation() * eng::Euler(wheelRotation, wheel->steerAngle, 0.0f));
    }
    // The turn is remade only when the camber or the side changes: the same degrees give the same
    // turn. The sign of a zero counts too, as it does in the turn.
    const float degrees = mount.localPosition().x > 0.0f ? camber : -camber;
    // Written as a negated equality so that a NaN on either side also remakes the turn.
    if (!(degrees == camberDegrees) || std::signbit(degrees) != std::signbit(camberDegrees)) {
        camberDegrees = degrees;
        camberTurn = eng::AngleAxis(degrees, eng::Forward);
    }
    // Replaces the mount's whole local rotation with the camber turn, and writes only on a
    // difference. It follows the posing above, so a new camber reaches the model on the next
    // frame.
    if (mount.localRotation() != camberTurn) mount.SetLocalRotation(camberTurn);
}

void DRV_WheelCollider::Describe(eng::FieldVisitor& v)
{
    // Lists the settings and references; figures worked out at run time, such as groundIndex and
    // totalSlip, are left out.
    eng::Field(v, "wheelModel", wheelModel);
    eng::Field(v, "camber", camber, eng::Limits{-30, 30});
    eng::Field(v, "canSteer", canSteer);
    eng::Field(v, "steeringMultiplier", steeringMultiplier, eng::Limits{-2, 2});
    eng::Field(v, "minForwardStiffness", minForwardStiffness, eng::Limits{0, 10});
    eng::Field(v, "maxForwardStiffness", maxForwardStiffness, eng::Limits{0, 10});
    eng::Field(v, "minSidewaysStiffness", minSidewaysStiffness, eng::Limits{0, 10});
    eng::Field(v, "maxSidewaysStiffness", maxSidewaysStiffness, eng::Limits{0, 10});
    eng::Field(v, "audioClip", audioClip);
}
