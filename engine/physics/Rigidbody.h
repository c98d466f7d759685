#pragma once
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/physics/PhysicsLink.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <string_view>

namespace eng {

class Collider;

// How Add*Force and Add*Torque read their argument. Stored by member name; never renumber.
enum class ForceMode : std::int32_t {
    Force = 0,           // newtons (newton-metres), spread over the next step, divided by mass
    Acceleration = 1,    // metres per second squared, spread over the next step, mass ignored
    Impulse = 2,         // newton-seconds, at once, divided by mass
    VelocityChange = 3,  // metres per second, at once, mass ignored
};

template <>
struct EnumNames<ForceMode> {
    static constexpr std::array<std::string_view, 4> names{"Force", "Acceleration", "Impulse", "VelocityChange"};
};

/// Makes its object a simulated rigid body, shaped by the colliders on it and below it (down to
/// the next Rigidbody). The physics world moves the object's transform each step; setting the
/// transform directly teleports the body at the next step. Velocities are world space, read as
/// of the last step, and what is set or added here is applied at the next step.
class Rigidbody final : public Component {
public:
    float mass = 1.0f;                 // kilograms
    float drag = 0.0f;                 // per second: each step scales velocity by max(0, 1 - drag * dt)
    float angularDrag = 0.05f;         // per second, as drag, for the angular velocity
    float maxAngularVelocity = 7.0f;   // radians per second
    bool isKinematic = false;          // moved only by MovePosition/MoveRotation or the transform;
                                       // forces and set velocities are ignored
    bool useGravity = true;
    bool useInterpolation = false;     // visual smoothing between steps; the simulation ignores it

    glm::vec3 velocity() const { return linear; }
    void SetVelocity(glm::vec3 value);
    glm::vec3 angularVelocity() const { return angular; }
    void SetAngularVelocity(glm::vec3 value);

    /// Centre of mass in the object's frame: computed from the solid colliders (volume-weighted)
    /// until set, then kept.
    glm::vec3 centerOfMass() const { return com; }
    void SetCenterOfMass(glm::vec3 local);
    /// Goes back to the centre of mass computed from the colliders.
    void ResetCenterOfMass();
    glm::vec3 worldCenterOfMass() const;

    /// Moves to this pose during the next step: a kinematic body sweeps there (pushing what is
    /// in the way), a dynamic one is placed there keeping its velocities.
    void MovePosition(glm::vec3 position);
    void MoveRotation(glm::quat rotation);

    void AddForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    /// `force` in the body's local frame.
    void AddRelativeForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    /// A world force applied at a world point: also turns the body about its centre of mass.
    void AddForceAtPosition(glm::vec3 force, glm::vec3 position, ForceMode mode = ForceMode::Force);
    void AddTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);
    /// `torque` about local axes.
    void AddRelativeTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);

    /// Velocity of the body's material at a world point.
    glm::vec3 GetPointVelocity(glm::vec3 worldPoint) const;
    /// Velocity of the body's material at a point given in the object's frame.
    glm::vec3 GetRelativePointVelocity(glm::vec3 localPoint) const;

    /// Puts the body to rest until something touches or pushes it.
    void Sleep();
    void WakeUp();
    bool IsSleeping() const { return sleeping; }

    /// The body a collider belongs to, or nullptr for a static collider.
    static Rigidbody* FromCollider(const Collider& collider);

    void Describe(FieldVisitor& visitor) override;
    ~Rigidbody() override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct physics_detail::Engine;

    // Runtime state: velocities as of the last step (or as set), and what waits for the next.
    glm::vec3 linear{0.0f};
    glm::vec3 angular{0.0f};
    glm::vec3 com{0.0f};
    bool customCenterOfMass = false;
    bool sleeping = false;
    bool velocitySet = false;
    bool wakeRequested = false;
    bool sleepRequested = false;
    bool hasMovePosition = false;
    bool hasMoveRotation = false;
    bool hasForces = false;
    glm::vec3 movePosition{0.0f};
    glm::quat moveRotation{1.0f, 0.0f, 0.0f, 0.0f};
    // Linear and angular terms, each by mode (indexed by ForceMode).
    std::array<glm::vec3, 4> forces{};
    std::array<glm::vec3, 4> torques{};

    physics_detail::Link link;
};

} // namespace eng
