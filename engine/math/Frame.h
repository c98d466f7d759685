#pragma once
#include "engine/math/Rotation.h"

// Conversions between a local frame (position, unit rotation, per-axis scale) and its parent's
// frame. The transform hierarchy calls these for every object, so they stay inline.
namespace eng {

/// Local point → parent point: scaled, then rotated, then moved.
inline Vec3 TransformPoint(Vec3 position, Quat rotation, Vec3 scale, Vec3 localPoint)
{
    return position + rotation * (scale * localPoint);
}

/// Local direction → parent direction: rotation only, length kept.
inline Vec3 TransformDirection(Quat rotation, Vec3 localDirection) { return rotation * localDirection; }

/// Local vector → parent vector: scaled and rotated, not moved.
inline Vec3 TransformVector(Quat rotation, Vec3 scale, Vec3 localVector)
{
    return rotation * (scale * localVector);
}

/// Parent direction → local direction; `rotation` must be unit.
inline Vec3 InverseTransformDirection(Quat rotation, Vec3 direction)
{
    return glm::conjugate(rotation) * direction;
}

namespace detail {
// Per-axis 1/scale with a zero axis mapping everything onto 0 instead of infinity.
inline Vec3 InverseScale(Vec3 scale)
{
    return Vec3(scale.x != 0.0f ? 1.0f / scale.x : 0.0f, scale.y != 0.0f ? 1.0f / scale.y : 0.0f,
                scale.z != 0.0f ? 1.0f / scale.z : 0.0f);
}
} // namespace detail

/// Parent vector → local vector; a zero scale axis reads 0.
inline Vec3 InverseTransformVector(Quat rotation, Vec3 scale, Vec3 vector)
{
    return detail::InverseScale(scale) * (glm::conjugate(rotation) * vector);
}

/// Parent point → local point, undoing TransformPoint; a zero scale axis reads 0.
inline Vec3 InverseTransformPoint(Vec3 position, Quat rotation, Vec3 scale, Vec3 point)
{
    return InverseTransformVector(rotation, scale, point - position);
}

} // namespace eng
