#include "engine/physics/WheelCollider.h"

#include "engine/core/Log.h"
#include "engine/math/MathUtil.h"
#include "engine/math/Rotation.h"
#include "engine/math/Vector.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Wheels.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace eng {

namespace {

constexpr float kMinRadius = 1e-3f;
constexpr float kRadPerSecondToRpm = 60.0f / (2.0f * kPi);
// Ground steeper than this under the suspension axis (about 84°) is a wall, not something to
// stand on: a sphere probe brushing a barrier must not push the car sideways.
constexpr float kMinGroundCosine = 0.1f;
// Past full compression the end stop removes the closing speed in one step and this fraction of
// the overlap: stiff enough that nothing sinks through the road, soft enough not to bounce.
constexpr float kEndStopRecovery = 0.2f;
constexpr float kRelaxationPerRadius = 0.3f;

float NonNegative(float x) { return x > 0.0f ? x : 0.0f; }

} // namespace

void SuspensionSpring::Describe(FieldVisitor& visitor)
{
    Field(visitor, "spring", spring, Limits{0, 1e7});
    Field(visitor, "damper", damper, Limits{0, 1e6});
    Field(visitor, "targetPosition", targetPosition, Limits{0, 1});
}

WheelCollider::~WheelCollider()
{
    if (registration.service) registration.service->Remove(*this);
}

float WheelCollider::rpm() const { return tyre.angularVelocity * kRadPerSecondToRpm; }

bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    hit = grounded ? contact : WheelHit{};
    return grounded;
}

float WheelCollider::Scale() const
{
    const float s = std::fabs(transform().lossyScale().y);
    return std::isfinite(s) && s > 1e-6f ? s : 1.0f;
}

void WheelCollider::GetWorldPose(glm::vec3& position, glm::quat& rotation) const
{
    const Rigidbody* rigidbody = body.Get();
    const Vec3 up = rigidbody ? rigidbody->transform().up() : transform().up();
    const float travel = NonNegative(suspensionDistance) * Scale();
    const float hang = extension >= 0.0f ? extension : travel;
    position = transform().TransformPoint(center) - up * hang;
    rotation = transform().rotation() * AngleAxis(steerAngle, Up) * AngleAxis(spinDegrees, Right);
}

void WheelCollider::ConfigureVehicleSubsteps(float speedThreshold, int stepsBelowThreshold, int stepsAboveThreshold)
{
    substeps.speedThreshold = std::isfinite(speedThreshold) ? NonNegative(speedThreshold) : 0.0f;
    substeps.stepsBelowThreshold = std::clamp(stepsBelowThreshold, 1, kMaxWheelSubsteps);
    substeps.stepsAboveThreshold = std::clamp(stepsAboveThreshold, 1, kMaxWheelSubsteps);
    if (Wheels* service = registration.service ? registration.service : world().GetSubsystem<Wheels>()) {
        service->Configure(*this);
    } else {
        hasVehicleSubsteps = true;
    }
}

void WheelCollider::Describe(FieldVisitor& visitor)
{
    Field(visitor, "radius", radius, Limits{0.05, 3});
    Field(visitor, "mass", mass, Limits{0.1, 1000});
    Field(visitor, "wheelDampingRate", wheelDampingRate, Limits{0, 1000});
    Field(visitor, "suspensionDistance", suspensionDistance, Limits{0, 3});
    Field(visitor, "forceAppPointDistance", forceAppPointDistance, Limits{-3, 3});
    Field(visitor, "center", center, Limits{-100, 100});
    Field(visitor, "suspensionSpring", suspensionSpring);
    Field(visitor, "forwardFriction", forwardFriction);
    Field(visitor, "sidewaysFriction", sidewaysFriction);
    auto layers = std::bit_cast<std::int32_t>(groundLayers);
    Field(visitor, "groundLayers", layers);
    groundLayers = std::bit_cast<std::uint32_t>(layers);
    Field(visitor, "probe", probe);
}

void WheelCollider::OnEnable()
{
    if (registration.service) return;
    if (Wheels* service = world().GetSubsystem<Wheels>()) {
        service->Add(*this);
    } else {
        log::Warning("\"{}\": wheel enabled in a world without a Wheels service; it will not touch the ground",
                     object().name());
    }
}

void WheelCollider::OnDisable()
{
    if (registration.service) registration.service->Remove(*this);
}

TyreParameters WheelCollider::Tyre(float scaledRadius, float supportedMass) const
{
    TyreParameters wheel;
    wheel.forward = forwardFriction;
    wheel.sideways = sidewaysFriction;
    wheel.radius = scaledRadius;
    wheel.inertia = 0.5f * NonNegative(mass) * scaledRadius * scaledRadius;
    wheel.dampingRate = wheelDampingRate;
    wheel.motorTorque = motorTorque;
    wheel.brakeTorque = brakeTorque;
    // A third of the radius: settled within a step above walking pace, and a parked car's
    // tyres flex by about a centimetre under braking loads.
    wheel.relaxationLength = kRelaxationPerRadius * scaledRadius;
    wheel.supportedMass = supportedMass;
    return wheel;
}

void WheelCollider::Lift(float dt, int parts, float travel)
{
    grounded = false;
    contact = WheelHit{};
    extension = travel;
    const float r = std::max(NonNegative(radius) * Scale(), kMinRadius);
    AdvanceFreeWheel(tyre, Tyre(r, 1.0f), dt, parts);
    spinDegrees = Repeat(spinDegrees + tyre.angularVelocity * dt * kRad2Deg, 360.0f);
}

void WheelCollider::Step(float dt, PhysicsWorld& physics, Rigidbody& rigidbody)
{
    // A body at rest that nobody drives keeps its last contact: nothing under it has changed.
    if (rigidbody.IsSleeping() && motorTorque == 0.0f) return;

    const float scale = Scale();
    const float r = std::max(NonNegative(radius) * scale, kMinRadius);
    const float travel = NonNegative(suspensionDistance) * scale;
    const glm::quat bodyRotation = rigidbody.transform().rotation();
    const Vec3 up = bodyRotation * Up;
    const Vec3 down = -up;
    const Vec3 mount = transform().TransformPoint(center);
    const float speed = Magnitude(rigidbody.velocity());
    const int parts = speed < substeps.speedThreshold ? substeps.stepsBelowThreshold : substeps.stepsAboveThreshold;

    // The probe starts one radius above the mount, so a wheel pushed past full compression (a
    // hard landing, a kerb at speed) still finds the road and the end stop pushes it back out.
    const float margin = r;
    const Vec3 origin = mount + up * margin;
    // A tyre stands only on what its car may touch: never on a body its layer passes through
    // (a ghost, or a racer put back on the road or knocked out, passing through the others).
    const std::uint32_t layers = groundLayers & world().layers().CollidesWith(object().layer());
    std::optional<RaycastHit> found;
    float hang = 0.0f;   // wheel centre below the mount; negative past full compression
    if (probe == WheelProbe::Sphere) {
        found = physics.SphereCast(origin, r, down, travel + margin, layers, QueryTriggers::Ignore, &rigidbody);
        if (found) hang = found->distance - margin;
    } else {
        found = physics.Raycast(origin, down, travel + margin + r, layers, QueryTriggers::Ignore, &rigidbody);
        if (found) hang = found->distance - margin - r;
    }
    if (!found || !(Dot(found->normal, up) > kMinGroundCosine)) {
        Lift(dt, parts, travel);
        return;
    }

    const Vec3 point = found->point;
    const Vec3 normal = found->normal;
    Rigidbody* ground = found->rigidbody.Get();
    const Vec3 groundVelocity = ground ? ground->GetPointVelocity(point) : Zero;
    const Vec3 relative = rigidbody.GetPointVelocity(point) - groundVelocity;
    const float share = NonNegative(rigidbody.mass) / static_cast<float>(std::max(wheelsOnBody, 1));

    // Suspension: spring from its unloaded point, damper on the rate the travel closes, and past
    // full compression an end stop that acts like a contact. The rate comes from the travel of the
    // last step while the wheel stays on the ground (the body's own motion plus the road's shape,
    // smooth across mesh facets and immune to noisy edge normals); on touching down or after a
    // teleport it is the approach speed along the normal.
    const float unloaded = travel * (1.0f - Clamp01(suspensionSpring.targetPosition));
    const bool following = grounded && !rigidbody.transform().hasChanged();
    const float closing = following ? (lastHang - hang) / dt : -Dot(relative, normal);
    float load = suspensionSpring.spring * (unloaded - hang) + suspensionSpring.damper * closing;
    if (hang < 0.0f) load += share * (std::max(closing, 0.0f) + kEndStopRecovery * -hang / dt) / dt;
    load = std::isfinite(load) ? NonNegative(load) : 0.0f;

    // Rolling and sideways directions in the ground plane.
    const float steer = steerAngle * kDeg2Rad;
    const Vec3 heading = bodyRotation * Vec3(std::sin(steer), 0.0f, std::cos(steer));
    const Vec3 forward = Normalize(ProjectOnPlane(heading, normal));
    const Vec3 sideways = Cross(normal, forward);

    const TyreContact tyreContact{Dot(relative, forward), Dot(relative, sideways), load};
    const TyreForce tyreForce = AdvanceTyre(tyre, Tyre(r, share), tyreContact, dt, parts);

    const Vec3 support = normal * load;
    const Vec3 traction = forward * tyreForce.forward + sideways * tyreForce.sideways;
    const float lift = forceAppPointDistance * scale;
    if (lift == 0.0f) {
        rigidbody.AddForceAtPosition(support + traction, point);
    } else {
        rigidbody.AddForceAtPosition(support, point);
        rigidbody.AddForceAtPosition(traction, point + up * lift);
    }
    if (ground && ground != &rigidbody && !ground->isKinematic) {
        ground->AddForceAtPosition(-(support + traction), point);   // what the car stands on is pushed back
    }

    grounded = true;
    lastHang = hang;
    extension = std::clamp(hang, 0.0f, travel);
    contact.point = point;
    contact.normal = normal;
    contact.forwardDir = forward;
    contact.sidewaysDir = sideways;
    contact.force = load;
    contact.forwardSlip = tyre.forwardSlip;
    contact.sidewaysSlip = tyre.sidewaysSlip;
    contact.collider = found->collider;
    spinDegrees = Repeat(spinDegrees + tyre.angularVelocity * dt * kRad2Deg, 360.0f);
}

} // namespace eng
