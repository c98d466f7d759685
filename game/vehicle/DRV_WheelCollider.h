#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/vehicle/DRV_GroundMaterials.h"
#include "game/vehicle/DRV_Settings.h"
#include "game/vehicle/DRV_SkidmarksManager.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

class DRV_CarControllerV3;

// One wheel of a vehicle. It wraps the physics wheel on the same object (suspension and tyre
// forces are the physics engine's) and, every physics step, decides what the wheel does: the
// ground material under it and the grip that follows, the motor torque, brake torque and steer
// angle it takes from its vehicle, traction control, ABS and ESP braking, and the skid marks.
// Every frame it places and spins the visual wheel model.
//
// Each physics step, in order: ground material, wheel speed, frictions and skid marks (also while
// the vehicle sleeps), then — unless the vehicle is disabled or asleep — motor torque by
// drivetrain, steering, brakes, ESP braking.
class DRV_WheelCollider : public eng::Component {
public:
    // The physics wheel's tyre curve, held by value.
    using FrictionCurve = eng::WheelFrictionCurve;
    // Where the tyre touches the ground, as of the last simulation; all zero when airborne.
    using GroundHit = eng::WheelHit;

    // Designer-set
    eng::Handle<eng::Object> wheelModel;   // the visual wheel; replaced at start by its pivot
    float camber = 0.0f;                   // degrees
    bool canSteer = false;                 // a wheel other than the front pair that also steers
    float steeringMultiplier = 1.0f;
    float minForwardStiffness = 0.75f, maxForwardStiffness = 1.0f;
    float minSidewaysStiffness = 0.75f, maxSidewaysStiffness = 1.0f;
    std::string audioClip;                 // skid sound of the current ground
    float audioVolume = 1.0f;

    // Runtime state
    eng::Handle<eng::Rigidbody> rigid;
    std::vector<eng::Handle<DRV_WheelCollider>> allWheelColliders;
    float wheelRotation = 0.0f;            // accumulated spin of the model, degrees
    float compression = 0.0f;
    float wheelRPMToSpeed = 0.0f;          // wheel surface speed, km/h-like units
    std::int32_t groundIndex = 0;          // row of the ground-material table
    FrictionCurve forwardFrictionCurve, sidewaysFrictionCurve;
    float tractionHelpedSidewaysStiffness = 1.0f;
    // The tyre compound's grip on any ground: the physics wheel's curve stiffness as authored,
    // multiplied into every ground row's stiffness.
    float forwardTyreStiffness = 1.0f;
    float sidewaysTyreStiffness = 1.0f;
    float wheelSlipAmountForward = 0.0f, wheelSlipAmountSideways = 0.0f;
    float totalSlip = 0.0f;
    eng::Handle<DRV_SkidmarksManager> skidmarksManager;
    std::int32_t lastSkidmark = -1;

    /// The vehicle this wheel belongs to (the nearest one up the hierarchy, found at creation).
    DRV_CarControllerV3* carController() const;

    /// The physics wheel on the same object (looked up once, then cached); null when absent.
    eng::WheelCollider* wheelCollider();
    const eng::WheelCollider* wheelCollider() const;

    /// The contact of the last simulation; false (and a zeroed hit) when airborne or without a physics wheel.
    bool GetGroundHit(GroundHit& hit) const;
    /// Physics wheel read-outs; 0 without a physics wheel.
    float rpm() const;
    float radius() const;
    float suspensionDistance() const;
    /// Current steer angle of the physics wheel, degrees, positive to the right.
    float steerAngle() const;
    float brakeTorque() const;
    float motorTorque() const;
    /// Passes the vehicle's sub-stepping configuration to the physics wheel.
    void ConfigureSubsteps(float speedThreshold, int stepsBelowThreshold, int stepsAboveThreshold);

    void ApplyMotorTorque(float torque);
    void ApplyBrakeTorque(float brake);
    void ApplySteering();
    /// The vehicle is faster than its `maxspeed` or its engine is off.
    bool OverTorque() const;
    /// Some wheel of the vehicle slips more than this wheel's ground allows.
    bool isSkidding() const;
    /// The ground-material row under the wheel (0 when airborne or unlisted).
    int GetGroundMaterialIndex() const;
    /// A copy of `curve` with the four shape values replaced.
    static FrictionCurve SetFrictionCurves(FrictionCurve curve, float extremumSlip, float extremumValue,
                                           float asymptoteSlip, float asymptoteValue);
    /// Reloads the friction curves from the physics wheel and the behaviour preset.
    void CheckBehavior();
    /// The rows of the world's ground-material table.
    std::vector<DRV_GroundMaterials::GroundMaterialFrictions>& physicsFrictions() const;

    void Describe(eng::FieldVisitor& v) override;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;

private:
    // Where this wheel sits on its vehicle, read once a step from the vehicle's wheel handles.
    struct Place {
        bool frontLeft = false, frontRight = false, rearLeft = false, rearRight = false;
        bool front() const { return frontLeft || frontRight; }
        bool rear() const { return rearLeft || rearRight; }
    };
    // The parts one physics step of this wheel works with, looked up once at its start. The
    // contact does not change within the step: the physics wheel writes it while it simulates.
    struct StepParts {
        DRV_CarControllerV3& car;
        eng::WheelCollider& wheel;
        const GroundHit& hit;
        Place place;
    };

    DRV_GroundMaterials& groundTable() const;
    const DRV_Settings& settings() const;
    const DRV_GroundMaterials::GroundMaterialFrictions& GroundRow() const;
    Place PlaceOn(const DRV_CarControllerV3& car) const;
    int GroundMaterialIndex(const GroundHit& hit) const;
    void Frictions(const StepParts& step);
    void Drift(const StepParts& step);
    void SkidMarks(const GroundHit& hit, float dt);
    void Drive(const StepParts& step);
    void Brakes(const StepParts& step);
    void MotorTorque(const StepParts& step, float torque);
    void BrakeTorque(const StepParts& step, float brake);
    void AlignModel(DRV_CarControllerV3& car, float deltaTime);
    void MakePivot();
    void FindParts();

    // The vehicle's controller includes this header, so the wheel keeps an untyped handle to it.
    eng::Handle<eng::Component> vehicle;
    eng::Handle<eng::WheelCollider> physicsWheel;
    eng::Event<>::Id behaviorSubscription = 0;
    bool behaviorSubscribed = false;
    // The world's tables, found on first use: wheels read them every physics step.
    mutable DRV_GroundMaterials* groundCache = nullptr;
    mutable const DRV_Settings* settingsCache = nullptr;
    // The model's camber turn and the signed degrees it was made from (NaN: none yet).
    float camberDegrees = std::numeric_limits<float>::quiet_NaN();
    eng::Quat camberTurn = eng::Identity;
};
