/*
 * Tilts the drawn body in each physics step from the motion of the vehicle's rigid body. Start
 * looks up the hierarchy for the controller and takes its rigid body, Update refreshes the two
 * lean strengths, and FixedUpdate picks one of two models by the vehicle's settings. Both models
 * carry verticalLean and horizontalLean over from step to step and hand them to Apply, which turns
 * the transform.
 */
#include "game/effects/DRV_Chassis.h"

#include "engine/core/World.h"
#include "engine/math/MathUtil.h"
#include "engine/math/Rotation.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_Settings.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kMaxAcceleration = 30.0f;   // m/s²: harder knocks (crashes, kerbs) push no further

} // namespace

void DRV_Chassis::Start()
{
    carController = object().GetComponentInParent<DRV_CarControllerV3>();
    if (const DRV_CarControllerV3* car = carController.Get()) rigid = car->rigid;
}

void DRV_Chassis::Update()
{
    if (const DRV_CarControllerV3* car = carController.Get()) {
        chassisVerticalLean = car->chassisVerticalLean;
        chassisHorizontalLean = car->chassisHorizontalLean;
    }
}

void DRV_Chassis::FixedUpdate()
{
    const DRV_CarControllerV3* car = carController.Get();
    const eng::Rigidbody* body = rigid.Get();
    if (!car || !body) return;
    const float dt = world().time().fixedDeltaTime();
    if (car->settings().dontUseChassisJoint) {
        FollowTurnRates(*body, dt);
    } else {
        Spring(*body, dt);
    }
}

void DRV_Chassis::FollowTurnRates(const eng::Rigidbody& body, float dt)
{
    const eng::Vec3 turn = body.angularVelocity();
    const float yawRate = eng::Dot(turn, body.transform().up());
    // With a step of 0.02 s the blend is 5 × 0.02 = 0.1, so a tenth of the gap to the target
    // closes in each step.
    verticalLean = eng::Clamp(eng::Lerp(verticalLean, turn.x * chassisVerticalLean, 5.0f * dt), -kMaxLean, kMaxLean);
    horizontalLean = eng::Clamp(eng::Lerp(horizontalLean, yawRate * chassisHorizontalLean, 5.0f * dt), -kMaxLean, kMaxLean);
    if (!std::isfinite(verticalLean) || !std::isfinite(horizontalLean) ||
        (std::fabs(verticalLean) < 1e-6f && std::fabs(horizontalLean) < 1e-6f)) {
        return;
    }
    Apply();
}

void DRV_Chassis::Spring(const eng::Rigidbody& body, float dt)
{
    const eng::Vec3 velocity = body.transform().InverseTransformDirection(body.velocity());
    eng::Vec3 acceleration{0.0f};
    // The first step has no earlier velocity to compare with. Without the flag, a car first seen
    // at 20 m/s would read as 20 / 0.02 = 1000 m/s² and jolt the body.
    if (hasLastVelocity && dt > 0.0f) acceleration = (velocity - lastVelocity) / dt;
    lastVelocity = velocity;
    hasLastVelocity = true;
    acceleration = glm::clamp(acceleration, eng::Vec3(-kMaxAcceleration), eng::Vec3(kMaxAcceleration));

    // Speeding up lifts the nose (negative pitch); a pull to the right rolls the body left.
    const float pitchTarget = -acceleration.z * kLeanPerAcceleration * chassisVerticalLean;
    // With a lean strength of 4, 10 m/s² to the right asks for 10 × 0.075 × 4 = 3 degrees. The 30
    // m/s² cap asks for 9, which the clamp to kMaxLean below cuts to 5.
    const float rollTarget = acceleration.x * kLeanPerAcceleration * chassisHorizontalLean;
    const float stiffness = kSpringRate * kSpringRate;
    const float damping = 2.0f * kSpringDamping * kSpringRate;
    // The rates are stepped first and the leans then move by the new rates; this order keeps a
    // stiff spring steadier than moving by the old ones.
    verticalRate += (stiffness * (pitchTarget - verticalLean) - damping * verticalRate) * dt;
    horizontalRate += (stiffness * (rollTarget - horizontalLean) - damping * horizontalRate) * dt;
    verticalLean = eng::Clamp(verticalLean + verticalRate * dt, -kMaxLean, kMaxLean);
    horizontalLean = eng::Clamp(horizontalLean + horizontalRate * dt, -kMaxLean, kMaxLean);
    // The leans and rates feed the next step, so a single NaN would spoil every later one;
    // resetting all four lets the spring start again from rest.
    if (!std::isfinite(verticalLean) || !std::isfinite(horizontalLean) || !std::isfinite(verticalRate) ||
        !std::isfinite(horizontalRate)) {
        verticalLean = horizontalLean = verticalRate = horizontalRate = 0.0f;
    }
    Apply();
}

void DRV_Chassis::Apply()
{
    // Only the yaw is read back and kept. Pitch and roll are set outright, so the lean does not
    // add up from step to step.
    const float yaw = transform().localEulerAngles().y;
    transform().SetLocalRotation(eng::Euler(verticalLean, yaw, horizontalLean));
}
