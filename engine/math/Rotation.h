#pragma once
#include "engine/math/Vector.h"

#include <glm/gtc/quaternion.hpp>

// Rotations are glm quaternions with the standard product: A * B applies B first, in A's frame.
// Angles are degrees at every interface. Positive turns follow the axis by the usual formulas,
// which in our x right, y up, z forward frame means: positive yaw (about Up) turns Forward
// towards Right, positive pitch (about Right) turns Forward towards Down, positive roll (about
// Forward) turns Right towards Up.
namespace eng {

using Quat = glm::quat;

inline constexpr Quat Identity{1.0f, 0.0f, 0.0f, 0.0f}; // w, x, y, z

/// Four-component dot product; its magnitude is the cosine of half the turn between unit a and b.
inline float Dot(Quat a, Quat b) { return glm::dot(a, b); }

/// q scaled to unit length; Identity when q is (nearly) zero or not finite.
inline Quat Normalize(Quat q)
{
    const float length = std::sqrt(glm::dot(q, q));
    if (!(length > 1e-6f) || !std::isfinite(length)) return Identity;
    return q / length;
}

/// The rotation that undoes q (for any non-zero q).
inline Quat Inverse(Quat q) { return glm::inverse(q); }

/// v turned by q.
inline Vec3 Rotate(Quat q, Vec3 v) { return q * v; }

/// Every component finite.
inline bool IsFinite(Quat q)
{
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

/// A turn of `degrees` about `axis` (any length); Identity when the axis has no direction.
inline Quat AngleAxis(float degrees, Vec3 axis)
{
    const Vec3 unit = Normalize(axis);
    if (unit == Zero) return Identity;
    return glm::angleAxis(degrees * kDeg2Rad, unit);
}

/// Ry(y) · Rx(x) · Rz(z) in degrees: roll about Forward first, then pitch about Right, then
/// yaw about Up.
Quat Euler(float x, float y, float z);
/// Euler with (x, y, z) packed in a vector.
inline Quat Euler(Vec3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }

/// The (pitch, yaw, roll) that Euler turns back into q, each in [0, 360). Pitch is limited to
/// [−90°, 90°] (read as 0..90 or 270..360), so a car on its roof reads roll 180. At pitch ±90
/// roll reads 0 and yaw carries the whole turn. Never NaN: a zero or non-finite q reads (0, 0, 0).
Vec3 EulerAngles(Quat q);
/// EulerAngles(q).y alone, without the work of the other two.
float EulerYaw(Quat q);
/// (EulerAngles(q).y, EulerAngles(q).z) alone, without the pitch.
Vec2 EulerYawRoll(Quat q);

/// The rotation whose forward is the direction of `forward` and whose up is as close to `up`
/// as possible. A zero forward gives Identity; a forward parallel to up gives the shortest turn
/// from Forward onto it.
Quat LookRotation(Vec3 forward, Vec3 up = Up);

/// The shortest rotation taking the direction of `from` onto the direction of `to`; Identity if
/// either is zero. Opposite directions turn half-way about the axis closest to Up.
Quat FromToRotation(Vec3 from, Vec3 to);

/// The angle in degrees of the turn from a to b, 2·acos(min(|a·b|, 1)) for unit inputs;
/// exactly 0 when a == b or a == −b, and accurate for small angles.
float Angle(Quat a, Quat b);

/// Normalised linear blend from a (t = 0) to b (t = 1) along the shorter way, t limited to [0, 1].
Quat Nlerp(Quat a, Quat b, float t);

/// Spherical blend from a (t = 0) to b (t = 1) along the shorter way, t limited to [0, 1].
Quat Slerp(Quat a, Quat b, float t);

/// Turns from towards to by at most maxDegrees, reaching to exactly; a negative maxDegrees turns
/// away from to.
Quat RotateTowards(Quat from, Quat to, float maxDegrees);

} // namespace eng
