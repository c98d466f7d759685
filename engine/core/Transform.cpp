/*
 * Keeps the local pose as the source and derives the world pose lazily. Setters write local values
 * and mark the node and its subtree dirty; the next world read recomputes what is dirty, going up
 * through the parents. Setters that take world values first convert them into the parent's space,
 * which refreshes the parent on the way.
 */
#include "engine/core/Transform.h"

#include "engine/core/Object.h"
#include "engine/math/Rotation.h"

namespace eng {
namespace {
const Transform* ParentPose(const Object& owner)
{
    return owner.parent() ? &owner.parent()->transform() : nullptr;
}
} // namespace

void Transform::Refresh() const
{
    if (!dirty) return;
    if (const Transform* parent = ParentPose(*owner)) {
        // The recursion climbs until it meets a clean ancestor or the root, so the parent values
        // used below are current.
        parent->Refresh();
        worldRot = glm::normalize(parent->worldRot * localRot);
        worldScl = parent->worldScl * localScl;
        // The local offset is scaled, then rotated, then moved: under an unrotated parent at (10,
        // 0, 0) with scale 2, local (1, 0, 0) lands at (12, 0, 0).
        worldPos = parent->worldPos + parent->worldRot * (parent->worldScl * localPos);
    } else {
        worldRot = localRot;
        worldScl = localScl;
        worldPos = localPos;
    }
    dirty = false;
}

void Transform::MarkDirty()
{
    // A clean node has clean ancestors, so a dirty node's subtree is already dirty.
    if (dirty && changed) return;
    // A dirty node whose changed flag was cleared gets past the check above, so hasChanged reports
    // the new move as well.
    dirty = true;
    changed = true;
    for (std::size_t i = 0; i < owner->childCount(); ++i) owner->child(i)->transform().MarkDirty();
}

void Transform::SetLocalPosition(glm::vec3 value)
{
    localPos = value;
    MarkDirty();
}

void Transform::SetLocalRotation(glm::quat value)
{
    // Normalized so that repeated products, as in Rotate, do not drift away from unit length.
    localRot = glm::normalize(value);
    MarkDirty();
}

void Transform::SetLocalScale(glm::vec3 value)
{
    localScl = value;
    MarkDirty();
}

void Transform::ResetLocalPose()
{
    localPos = glm::vec3(0.0f);
    localRot = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    MarkDirty();
}

void Transform::SetPosition(glm::vec3 value)
{
    const Transform* parent = ParentPose(*owner);
    localPos = parent ? parent->InverseTransformPoint(value) : value;
    MarkDirty();
}

void Transform::SetRotation(glm::quat value)
{
    const Transform* parent = ParentPose(*owner);
    // World rotation is parent times local, so the inverse of the parent on the left leaves the
    // local part.
    localRot = glm::normalize(parent ? glm::inverse(parent->rotation()) * value : value);
    MarkDirty();
}

void Transform::SetPositionAndRotation(glm::vec3 position, glm::quat rotation)
{
    const Transform* parent = ParentPose(*owner);
    if (parent) {
        localPos = parent->InverseTransformPoint(position);
        localRot = glm::normalize(glm::inverse(parent->rotation()) * rotation);
    } else {
        localPos = position;
        localRot = glm::normalize(rotation);
    }
    MarkDirty();
}

void Transform::SetWorldPose(glm::vec3 position, glm::quat rotation, glm::vec3 newLocalScale)
{
    // Needs no MarkDirty of its own, because the call below marks the node once all three values
    // are written.
    localScl = newLocalScale;
    SetPositionAndRotation(position, rotation);
}

glm::vec3 Transform::eulerAngles() const { return EulerAngles(rotation()); }
glm::vec3 Transform::localEulerAngles() const { return EulerAngles(localRot); }
void Transform::SetEulerAngles(glm::vec3 degrees) { SetRotation(Euler(degrees)); }
void Transform::SetLocalEulerAngles(glm::vec3 degrees) { SetLocalRotation(Euler(degrees)); }

glm::vec3 Transform::TransformPoint(glm::vec3 local) const
{
    Refresh();
    return worldPos + worldRot * (worldScl * local);
}

glm::vec3 Transform::InverseTransformPoint(glm::vec3 world) const
{
    Refresh();
    const glm::vec3 unrotated = glm::inverse(worldRot) * (world - worldPos);
    // An axis scaled to 0 cannot be undone, so it yields 0 instead of infinity: an offset of (6,
    // 5, 3) under scale (2, 0, 1) gives (3, 0, 3).
    auto safeDivide = [](float v, float s) { return s != 0.0f ? v / s : 0.0f; };
    return {safeDivide(unrotated.x, worldScl.x), safeDivide(unrotated.y, worldScl.y),
            safeDivide(unrotated.z, worldScl.z)};
}

void Transform::RotateAround(glm::vec3 point, glm::vec3 axis, float degrees)
{
    const glm::quat turn = AngleAxis(degrees, axis);
    // The offset from the point is turned and added back. The turn stands on the left because the
    // axis is in world space; Rotate puts it on the right for a local one.
    SetPositionAndRotation(point + turn * (position() - point), turn * rotation());
}

void Transform::Rotate(glm::vec3 localAxis, float degrees)
{
    SetLocalRotation(localRot * AngleAxis(degrees, localAxis));
}

void Transform::LookAt(glm::vec3 target, glm::vec3 worldUp)
{
    const glm::vec3 direction = target - position();
    // Closer than 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (glm::dot(direction, direction) < 1e-12f) return;
    SetRotation(LookRotation(direction, worldUp));
}

} // namespace eng
