#include "engine/core/Transform.h"

#include "engine/core/Object.h"
#include <glm/gtc/quaternion.hpp>
#include <algorithm>
#include <cmath>

namespace eng {
namespace {
// TEMP until engine/math lands.
glm::quat AngleAxis(float degrees, glm::vec3 axis) { return glm::angleAxis(glm::radians(degrees), glm::normalize(axis)); }
glm::quat Euler(glm::vec3 d)
{
    return AngleAxis(d.y, {0, 1, 0}) * AngleAxis(d.x, {1, 0, 0}) * AngleAxis(d.z, {0, 0, 1});
}
float Wrap360(float a)
{
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    return a >= 360.0f ? 0.0f : a;
}
glm::vec3 EulerAngles(glm::quat q)
{
    const glm::vec3 f = q * glm::vec3(0, 0, 1), r = q * glm::vec3(1, 0, 0), u = q * glm::vec3(0, 1, 0);
    const float x = std::asin(std::clamp(-f.y, -1.0f, 1.0f));
    float y, z;
    if (std::abs(f.y) < 0.9999f) {
        y = std::atan2(f.x, f.z);
        z = std::atan2(r.y, u.y);
    } else {
        y = std::atan2(-r.z, r.x);
        z = 0;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}
glm::quat LookRotation(glm::vec3 f, glm::vec3 up)
{
    f = glm::normalize(f);
    glm::vec3 r = glm::cross(up, f);
    if (glm::dot(r, r) < 1e-12f) r = glm::cross(glm::vec3(0, 0, 1), f);
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    return glm::quat_cast(glm::mat3(r, u, f));
}
const Transform* ParentPose(const Object& owner)
{
    return owner.parent() ? &owner.parent()->transform() : nullptr;
}
} // namespace

void Transform::Refresh() const
{
    if (!dirty) return;
    if (const Transform* parent = ParentPose(*owner)) {
        parent->Refresh();
        worldRot = glm::normalize(parent->worldRot * localRot);
        worldScl = parent->worldScl * localScl;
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
    auto safeDivide = [](float v, float s) { return s != 0.0f ? v / s : 0.0f; };
    return {safeDivide(unrotated.x, worldScl.x), safeDivide(unrotated.y, worldScl.y),
            safeDivide(unrotated.z, worldScl.z)};
}

void Transform::RotateAround(glm::vec3 point, glm::vec3 axis, float degrees)
{
    const glm::quat turn = AngleAxis(degrees, axis);
    SetPositionAndRotation(point + turn * (position() - point), turn * rotation());
}

void Transform::Rotate(glm::vec3 localAxis, float degrees)
{
    SetLocalRotation(localRot * AngleAxis(degrees, localAxis));
}

void Transform::LookAt(glm::vec3 target, glm::vec3 worldUp)
{
    const glm::vec3 direction = target - position();
    if (glm::dot(direction, direction) < 1e-12f) return;
    SetRotation(LookRotation(direction, worldUp));
}

} // namespace eng
