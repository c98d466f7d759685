/*
 * Records what is asked of a body between physics steps: setters and Add calls change only this
 * object's fields and raise a flag beside them. Relative and at-position forces reduce to AddForce
 * and AddTorque, which sum into one slot per mode, while point velocities are read from the stored
 * linear and angular values. Enabling hands the body to the world's physics engine; disabling or
 * destroying it takes it out again while it is still linked.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

#include <glm/geometric.hpp>

namespace eng {

namespace {
std::size_t Index(ForceMode mode)
{
    const auto i = static_cast<std::size_t>(mode);
    // A negative mode turns into a huge unsigned number, so this one comparison catches both ends;
    // anything out of range counts as Force.
    return i < 4 ? i : 0;
}
} // namespace

Rigidbody::~Rigidbody()
{
    if (link.engine) link.engine->RemoveBody(*this);
}

void Rigidbody::SetVelocity(glm::vec3 value)
{
    linear = value;
    velocitySet = true;
}

void Rigidbody::SetAngularVelocity(glm::vec3 value)
{
    angular = value;
    velocitySet = true;
}

void Rigidbody::SetCenterOfMass(glm::vec3 local)
{
    com = local;
    customCenterOfMass = true;
}

void Rigidbody::ResetCenterOfMass()
{
    // Only the flag drops here: com keeps its old value until it is computed again.
    customCenterOfMass = false;
}

glm::vec3 Rigidbody::worldCenterOfMass() const
{
    // The object's scale is not applied to com.
    return transform().position() + transform().rotation() * com;
}

void Rigidbody::MovePosition(glm::vec3 position)
{
    movePosition = position;
    hasMovePosition = true;
}

void Rigidbody::MoveRotation(glm::quat rotation)
{
    moveRotation = rotation;
    hasMoveRotation = true;
}

void Rigidbody::AddForce(glm::vec3 force, ForceMode mode)
{
    forces[Index(mode)] += force;
    hasForces = true;
}

void Rigidbody::AddRelativeForce(glm::vec3 force, ForceMode mode)
{
    AddForce(transform().rotation() * force, mode);
}

void Rigidbody::AddForceAtPosition(glm::vec3 force, glm::vec3 position, ForceMode mode)
{
    AddForce(force, mode);
    // The lever arm uses the centre of mass at the time of the call. A force (0, 0, 10) applied 2
    // along x from it adds a torque of (0, -20, 0).
    AddTorque(glm::cross(position - worldCenterOfMass(), force), mode);
}

void Rigidbody::AddTorque(glm::vec3 torque, ForceMode mode)
{
    torques[Index(mode)] += torque;
    hasForces = true;
}

void Rigidbody::AddRelativeTorque(glm::vec3 torque, ForceMode mode)
{
    AddTorque(transform().rotation() * torque, mode);
}

glm::vec3 Rigidbody::GetPointVelocity(glm::vec3 worldPoint) const
{
    return linear + glm::cross(angular, worldPoint - worldCenterOfMass());
}

glm::vec3 Rigidbody::GetRelativePointVelocity(glm::vec3 localPoint) const
{
    return GetPointVelocity(transform().TransformPoint(localPoint));
}

void Rigidbody::Sleep()
{
    // Each request cancels the other, so the last call wins; IsSleeping does not change here.
    sleepRequested = true;
    wakeRequested = false;
}

void Rigidbody::WakeUp()
{
    wakeRequested = true;
    sleepRequested = false;
}

Rigidbody* Rigidbody::FromCollider(const Collider& collider)
{
    return collider.attachedRigidbody();
}

void Rigidbody::Describe(FieldVisitor& visitor)
{
    Field(visitor, "mass", mass, Limits{0.001, 1e6});
    Field(visitor, "drag", drag, Limits{0, 100});
    Field(visitor, "angularDrag", angularDrag, Limits{0, 100});
    Field(visitor, "maxAngularVelocity", maxAngularVelocity, Limits{0, 1000});
    Field(visitor, "isKinematic", isKinematic);
    Field(visitor, "useGravity", useGravity);
    Field(visitor, "useInterpolation", useInterpolation);
}

void Rigidbody::OnEnable()
{
    if (link.engine) return;
    if (PhysicsWorld* physics = world().GetSubsystem<PhysicsWorld>()) {
        physics->engine->AddBody(*this);
    } else {
        log::Warning("\"{}\": rigid body enabled in a world without a PhysicsWorld; it will not move", object().name());
    }
}

void Rigidbody::OnDisable()
{
    if (link.engine) link.engine->RemoveBody(*this);
}

} // namespace eng
