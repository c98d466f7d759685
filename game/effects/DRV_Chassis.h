#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "engine/physics/Rigidbody.h"

#include "game/vehicle/DRV_CarControllerV3.h"

// Leans the drawn body of a vehicle (the object it sits on) with the vehicle's motion: it rolls
// out of corners and pitches back under acceleration and forward under braking. It turns only
// what is drawn: the vehicle's body and colliders, and so the race, never change.
//
// With the settings' `dontUseChassisJoint` the lean follows the body's turn rates, eased in;
// otherwise the body hangs on a damped spring driven by the vehicle's acceleration, so it
// settles with a little overshoot as a sprung body does.
class DRV_Chassis : public eng::Component {
public:
    static constexpr float kMaxLean = 5.0f;          // degrees either way
    static constexpr float kLeanPerAcceleration = 0.075f;   // degrees per m/s², per unit of lean
    static constexpr float kSpringRate = 15.0f;      // rad/s: the sprung body's own frequency
    static constexpr float kSpringDamping = 0.35f;   // of critical damping

    eng::Handle<DRV_CarControllerV3> carController;
    eng::Handle<eng::Rigidbody> rigid;
    float chassisVerticalLean = 4.0f;     // copied from the vehicle every frame
    float chassisHorizontalLean = 4.0f;
    float verticalLean = 0.0f;            // degrees, nose down positive
    float horizontalLean = 0.0f;          // degrees, rolling left (out of a right turn) positive

protected:
    void Start() override;
    void Update() override;
    void FixedUpdate() override;

private:
    void FollowTurnRates(const eng::Rigidbody& body, float dt);
    void Spring(const eng::Rigidbody& body, float dt);
    void Apply();

    eng::Vec3 lastVelocity{0.0f};   // the body's, vehicle frame
    bool hasLastVelocity = false;
    float verticalRate = 0.0f;      // degrees per second
    float horizontalRate = 0.0f;
};
