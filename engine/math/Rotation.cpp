#include "engine/math/Rotation.h"

#include <glm/mat3x3.hpp>

namespace eng {
namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr double kDegPerRad = 180.0 / kPiD;

// Degrees wrapped into [0, 360) as a float: a value just below 360 that rounds up to it reads 0,
// and so does −0.
float WrapDegrees(double degrees)
{
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0.0) wrapped += 360.0;
    const float result = static_cast<float>(wrapped);
    return result >= 360.0f || result == 0.0f ? 0.0f : result;
}

} // namespace

Quat Euler(float x, float y, float z)
{
    const double halfRadians = 0.5 * kPiD / 180.0;
    const double sx = std::sin(x * halfRadians), cx = std::cos(x * halfRadians);
    const double sy = std::sin(y * halfRadians), cy = std::cos(y * halfRadians);
    const double sz = std::sin(z * halfRadians), cz = std::cos(z * halfRadians);
    // Ry · Rx · Rz multiplied out.
    return Quat(static_cast<float>(cx * cy * cz + sx * sy * sz), static_cast<float>(sx * cy * cz + cx * sy * sz),
                static_cast<float>(cx * sy * cz - sx * cy * sz), static_cast<float>(cx * cy * sz - sx * sy * cz));
}

namespace {

// For q = Ry(yaw)·Rx(pitch)·Rz(roll), with half angles:
//   w + x = cos((yaw − roll)/2)·p,  y − z = sin((yaw − roll)/2)·p,  p = √2·sin(pitch/2 + 45°)
//   w − x = cos((yaw + roll)/2)·m,  y + z = sin((yaw + roll)/2)·m,  m = √2·cos(pitch/2 + 45°)
// Reading the angles from these pairs stays accurate right up to pitch ±90, where one of p, m
// vanishes and only the sum or the difference of yaw and roll is defined.
struct EulerPairs {
    double p = 0.0, m = 0.0;
    double halfSum = 0.0, halfDifference = 0.0;   // (yaw ± roll) / 2, radians
};

// False for a zero or non-finite q, which reads (0, 0, 0).
bool ReadEulerPairs(Quat q, EulerPairs& pairs)
{
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    const double p = std::hypot(w + x, y - z);
    const double m = std::hypot(w - x, y + z);
    if (!std::isfinite(p) || !std::isfinite(m) || !(p + m > 1e-30)) return false;
    // Below this share the pair is rounding noise; roll is then read as 0.
    const double locked = 1e-7 * (p + m);
    double halfDifference = std::atan2(y - z, w + x);
    double halfSum = std::atan2(y + z, w - x);
    if (p <= locked) halfDifference = halfSum;
    if (m <= locked) halfSum = halfDifference;
    pairs = EulerPairs{p, m, halfSum, halfDifference};
    return true;
}

float YawOf(const EulerPairs& pairs) { return WrapDegrees((pairs.halfSum + pairs.halfDifference) * kDegPerRad); }
float RollOf(const EulerPairs& pairs) { return WrapDegrees((pairs.halfSum - pairs.halfDifference) * kDegPerRad); }

} // namespace

Vec3 EulerAngles(Quat q)
{
    EulerPairs pairs;
    if (!ReadEulerPairs(q, pairs)) return Zero;
    const double pitch = 2.0 * std::atan2(pairs.p, pairs.m) - 0.5 * kPiD;
    return Vec3(WrapDegrees(pitch * kDegPerRad), YawOf(pairs), RollOf(pairs));
}

float EulerYaw(Quat q)
{
    EulerPairs pairs;
    return ReadEulerPairs(q, pairs) ? YawOf(pairs) : 0.0f;
}

Vec2 EulerYawRoll(Quat q)
{
    EulerPairs pairs;
    return ReadEulerPairs(q, pairs) ? Vec2(YawOf(pairs), RollOf(pairs)) : Vec2(0.0f);
}

Quat LookRotation(Vec3 forward, Vec3 up)
{
    const Vec3 f = Normalize(forward);
    if (f == Zero) return Identity;
    const Vec3 side = Cross(up, f);
    const float sideLength = Magnitude(side);
    if (!(sideLength > 1e-6f * Magnitude(up))) return FromToRotation(Forward, f);
    const Vec3 r = side / sideLength;
    const Vec3 u = Cross(f, r);
    return Normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

Quat FromToRotation(Vec3 from, Vec3 to)
{
    const glm::dvec3 a(Normalize(from));
    const glm::dvec3 b(Normalize(to));
    if (a == glm::dvec3(0.0) || b == glm::dvec3(0.0)) return Identity;
    const glm::dvec3 axis = glm::cross(a, b);
    const double s = glm::length(axis);
    const double c = glm::dot(a, b);
    if (s < 1e-7) {
        if (c > 0.0) return Identity;
        // Opposite: any perpendicular axis works; the one nearest Up makes a car turn round flat.
        glm::dvec3 half = glm::dvec3(Up) - a * a.y;
        if (glm::length(half) < 1e-3) half = glm::dvec3(Right) - a * a.x;
        half = glm::normalize(half);
        return Quat(0.0f, static_cast<float>(half.x), static_cast<float>(half.y), static_cast<float>(half.z));
    }
    const double halfAngle = 0.5 * std::atan2(s, c);
    const glm::dvec3 v = axis * (std::sin(halfAngle) / s);
    return Quat(static_cast<float>(std::cos(halfAngle)), static_cast<float>(v.x), static_cast<float>(v.y),
                static_cast<float>(v.z));
}

float Angle(Quat a, Quat b)
{
    // The relative turn conj(a)·b has w = a·b; measuring it with atan2 of its vector part keeps
    // small angles exact, and equal inputs give a vector part of exactly zero.
    const glm::dquat da(a);
    const glm::dquat db(b);
    const glm::dquat relative = glm::conjugate(da) * db;
    const double vectorPart = std::sqrt(relative.x * relative.x + relative.y * relative.y + relative.z * relative.z);
    if (!(vectorPart > 0.0) || !std::isfinite(vectorPart)) return 0.0f;
    return static_cast<float>(2.0 * std::atan2(vectorPart, std::fabs(relative.w)) * kDegPerRad);
}

Quat Nlerp(Quat a, Quat b, float t)
{
    t = Clamp01(t);
    if (Dot(a, b) < 0.0f) b = -b;
    return Normalize(a * (1.0f - t) + b * t);
}

namespace {
Quat SlerpUnclamped(Quat a, Quat b, float t)
{
    return Normalize(glm::slerp(Normalize(a), Normalize(b), t));
}
} // namespace

Quat Slerp(Quat a, Quat b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }

Quat RotateTowards(Quat from, Quat to, float maxDegrees)
{
    if (std::isnan(maxDegrees)) return from;
    const float angle = Angle(from, to);
    if (angle == 0.0f || maxDegrees >= angle) return to;
    return SlerpUnclamped(from, to, maxDegrees / angle);
}

} // namespace eng
