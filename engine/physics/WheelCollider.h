#pragma once
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Handle.h"
#include "engine/core/Layers.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelFriction.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <string_view>

namespace eng {

class PhysicsWorld;
class Wheels;

// How a wheel looks for the ground. Stored by member name; never renumber.
enum class WheelProbe : std::int32_t {
    Ray = 0,      // one ray down the suspension: cheapest
    Sphere = 1,   // the tyre swept as a ball: meets kerbs and steps before the axle is over them
};

template <>
struct EnumNames<WheelProbe> {
    static constexpr std::array<std::string_view, 2> names{"Ray", "Sphere"};
};

/// A wheel's suspension spring and damper.
struct SuspensionSpring {
    float spring = 35000.0f;       // N/m
    float damper = 4500.0f;        // N·s/m
    // Where the unloaded spring holds the wheel, as a fraction of the travel from fully extended
    // (0) to fully compressed (1). The car's weight compresses it further by load / spring; a
    // wheel hanging lower than that point carries nothing.
    float targetPosition = 0.5f;

    void Describe(FieldVisitor& visitor);
};

/// A grounded wheel's contact as of the last physics step. Without contact every field is zero
/// and the collider empty: game code tests "point is the origin" and "normal is zero".
struct WheelHit {
    glm::vec3 point{0.0f};         // where the tyre touches the ground, world space
    glm::vec3 normal{0.0f};        // unit ground normal
    glm::vec3 forwardDir{0.0f};    // the rolling direction in the ground plane (steer included)
    glm::vec3 sidewaysDir{0.0f};   // to the right of forwardDir in the ground plane
    float force = 0.0f;            // suspension load, N
    float forwardSlip = 0.0f;      // dimensionless, see WheelFriction.h: −1 locked, +1 spinning
    float sidewaysSlip = 0.0f;     // dimensionless: sine of the slip angle, + sliding to the right
    Handle<Collider> collider;
};

/// Wheel sub-stepping of one vehicle: below `speedThreshold` (m/s) the tyres take
/// `stepsBelowThreshold` parts per physics step, above it `stepsAboveThreshold`.
struct WheelSubsteps {
    float speedThreshold = 10.0f;
    std::int32_t stepsBelowThreshold = 5;
    std::int32_t stepsAboveThreshold = 5;
};

/// A suspended, driven, braked and steered wheel of the Rigidbody above it. The wheel object is
/// the suspension mount; the wheel hangs from it along the body's down axis and rolls along the
/// body's forward axis turned by `steerAngle`. Every physics step, before the body moves (the
/// world's `Wheels` service runs it), it probes the ground, pushes the body up with its spring
/// and damper, and drives it with the tyre forces of its friction curves at the contact.
/// Radius, travel, `center` and `forceAppPointDistance` scale with the wheel object's world
/// scale along up. The body is found when the wheel is enabled.
class WheelCollider final : public Component {
public:
    // Designer-set.
    float radius = 0.35f;                 // m
    float mass = 20.0f;                   // kg; the spin inertia is that of a disc
    float wheelDampingRate = 0.25f;       // N·m per rad/s of spin, always against it
    float suspensionDistance = 0.3f;      // m of travel below the mount
    // Tyre forces act this far above the contact, along the body's up (towards the wheel
    // centre and beyond): less body roll in corners. 0 applies them at the contact.
    float forceAppPointDistance = 0.0f;   // m
    glm::vec3 center{0.0f};               // suspension mount in the wheel object's frame
    SuspensionSpring suspensionSpring;
    WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    std::uint32_t groundLayers = Layers::kAll;   // what the wheel can stand on
    WheelProbe probe = WheelProbe::Ray;

    // Inputs, kept until changed.
    float motorTorque = 0.0f;   // N·m, positive drives forwards
    float brakeTorque = 0.0f;   // N·m, >= 0
    float steerAngle = 0.0f;    // degrees about the body's up, positive to the right

    ~WheelCollider() override;

    /// Spin in revolutions per minute, positive rolling forwards.
    float rpm() const;
    /// Whether the last physics step found ground within reach of the tyre.
    bool isGrounded() const { return grounded; }
    /// Fills `hit` with the last step's contact and returns true, or zeroes it and returns false.
    bool GetGroundHit(WheelHit& hit) const;
    /// Where to draw the wheel: its centre, and the mount's rotation turned by the steer angle
    /// about up and then by the accumulated spin about the axle (x).
    void GetWorldPose(glm::vec3& position, glm::quat& rotation) const;
    /// Sets the tyre sub-stepping of every wheel of this wheel's body, now and joining later.
    void ConfigureVehicleSubsteps(float speedThreshold, int stepsBelowThreshold, int stepsAboveThreshold);

    void Describe(FieldVisitor& visitor) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Wheels;

    // The service a wheel is registered with; a copy starts unregistered.
    struct Registration {
        Wheels* service = nullptr;
        Registration() = default;
        Registration(const Registration&) {}
        Registration& operator=(const Registration&) { return *this; }
    };

    /// One physics step: probe, suspension, tyre; forces are added to the body for this step.
    void Step(float dt, PhysicsWorld& physics, Rigidbody& body);
    // No ground under the wheel this step: it spins free and hangs at full travel.
    void Lift(float dt, int parts, float travel);
    TyreParameters Tyre(float scaledRadius, float supportedMass) const;
    float Scale() const;

    // Runtime state.
    TyreState tyre;
    WheelHit contact;
    bool grounded = false;
    float extension = -1.0f;      // wheel centre below the mount, m; negative: not stepped yet
    float lastHang = 0.0f;        // the same as probed, past full compression too, while grounded
    float spinDegrees = 0.0f;     // accumulated spin for drawing, [0, 360)
    WheelSubsteps substeps;
    bool hasVehicleSubsteps = false;   // set by ConfigureVehicleSubsteps, for the service to spread
    Handle<Rigidbody> body;
    int wheelsOnBody = 1;
    Registration registration;
};

} // namespace eng
