#pragma once
#include "engine/math/MathUtil.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cmath>

// Vectors are glm's. World axes: x right, y up, z forward (a left-handed visual frame; the
// formulas are the standard ones, so Cross(Up, Forward) == Right).
namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;

inline constexpr Vec3 Zero{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 One{1.0f, 1.0f, 1.0f};
inline constexpr Vec3 Right{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 Left{-1.0f, 0.0f, 0.0f};
inline constexpr Vec3 Up{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 Down{0.0f, -1.0f, 0.0f};
inline constexpr Vec3 Forward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 Back{0.0f, 0.0f, -1.0f};

template <glm::length_t L>
using VecN = glm::vec<L, float, glm::defaultp>;

/// Below this length a vector has no usable direction: Normalize gives zero.
inline constexpr float kNormalizeEpsilon = 1e-5f;

/// Sum of the component products.
template <glm::length_t L>
float Dot(VecN<L> a, VecN<L> b) { return glm::dot(a, b); }

/// The standard cross product: Cross(Up, Forward) == Right.
inline Vec3 Cross(Vec3 a, Vec3 b) { return glm::cross(a, b); }

/// Squared length, cheaper than Magnitude for comparisons.
template <glm::length_t L>
float SqrMagnitude(VecN<L> v) { return glm::dot(v, v); }

/// Length.
template <glm::length_t L>
float Magnitude(VecN<L> v) { return std::sqrt(glm::dot(v, v)); }

/// Distance between two points.
template <glm::length_t L>
float Distance(VecN<L> a, VecN<L> b) { return Magnitude(b - a); }

/// Every component finite.
template <glm::length_t L>
bool IsFinite(VecN<L> v)
{
    for (glm::length_t i = 0; i < L; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

/// v scaled to length 1; the zero vector when v is shorter than kNormalizeEpsilon or not finite.
template <glm::length_t L>
VecN<L> Normalize(VecN<L> v)
{
    if (!IsFinite(v)) return VecN<L>(0.0f);
    float length = Magnitude(v);
    if (std::isinf(length)) {
        // The squared length overflowed: shrink first, the direction is all that matters.
        float largest = 0.0f;
        for (glm::length_t i = 0; i < L; ++i) largest = std::fmax(largest, std::fabs(v[i]));
        v /= largest;
        length = Magnitude(v);
    }
    if (!(length > kNormalizeEpsilon)) return VecN<L>(0.0f);
    return v / length;
}

/// a + (b − a)·t with t first limited to [0, 1].
template <glm::length_t L>
constexpr VecN<L> Lerp(VecN<L> a, VecN<L> b, float t) { return a + (b - a) * Clamp01(t); }

/// a + (b − a)·t for any t.
template <glm::length_t L>
constexpr VecN<L> LerpUnclamped(VecN<L> a, VecN<L> b, float t) { return a + (b - a) * t; }

/// Moves current straight towards target by at most maxDelta, never past it; a negative
/// maxDelta moves away, and a point already at target stays there.
template <glm::length_t L>
VecN<L> MoveTowards(VecN<L> current, VecN<L> target, float maxDelta)
{
    const VecN<L> gap = target - current;
    const float distance = Magnitude(gap);
    if (distance == 0.0f || distance <= maxDelta) return target;
    if (!std::isfinite(distance)) return current;
    return current + gap * (maxDelta / distance);
}

/// v with its length limited to maxLength (a negative limit counts as 0).
template <glm::length_t L>
VecN<L> ClampMagnitude(VecN<L> v, float maxLength)
{
    if (!(maxLength > 0.0f)) return VecN<L>(0.0f);
    const float squared = SqrMagnitude(v);
    if (squared <= maxLength * maxLength) return v;
    return v * (maxLength / std::sqrt(squared));
}

/// The part of v along onto; zero when onto has no direction.
inline Vec3 Project(Vec3 v, Vec3 onto)
{
    const float squared = SqrMagnitude(onto);
    if (!(squared > kNormalizeEpsilon * kNormalizeEpsilon)) return Zero;
    return onto * (Dot(v, onto) / squared);
}

/// v with its component along normal removed (normal need not be unit); v itself when the
/// normal has no direction.
inline Vec3 ProjectOnPlane(Vec3 v, Vec3 normal)
{
    const float squared = SqrMagnitude(normal);
    if (!(squared > kNormalizeEpsilon * kNormalizeEpsilon)) return v;
    return v - normal * (Dot(v, normal) / squared);
}

/// Unsigned angle between two directions in degrees, 0..180; 0 when the product of the lengths
/// is below 1e-15. Accurate for nearly parallel vectors too.
float Angle(Vec3 from, Vec3 to);

/// Angle from `from` to `to` in degrees, in [−180, 180]: positive when Cross(from, to) points
/// along `axis` (so about Up, turning Forward towards Right is positive) or is zero.
float SignedAngle(Vec3 from, Vec3 to, Vec3 axis);

/// Uniform Catmull–Rom segment between p1 (t = 0) and p2 (t = 1).
constexpr Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

/// SmoothDamp for points: the gap shrinks along a critically damped spring, the speed is
/// limited to maxSpeed, and the result never passes target.
Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed,
                float deltaTime);

} // namespace eng
