#pragma once
#include <cmath>
#include <concepts>
#include <limits>

// Scalar helpers shared by the simulation, the cameras and the UI. Each one is defined for every
// input, NaN included, because many callers divide by designer-set values.
namespace eng {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kRad2Deg = 57.29578f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kKmhPerMs = 3.6f;
inline constexpr float kMphPerMs = 2.237f;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// lo when x < lo or x is NaN, else hi when x > hi, else x: the lower bound is tested first,
/// so when lo > hi every x that is not below lo gives hi.
constexpr float Clamp(float x, float lo, float hi)
{
    if (!(x >= lo)) return lo;
    if (x > hi) return hi;
    return x;
}

/// The same order of tests as the float Clamp. A template so that Clamp(x, 0, 1) with a float
/// x is not ambiguous.
template <std::integral T>
constexpr T Clamp(T x, T lo, T hi)
{
    if (x < lo) return lo;
    if (x > hi) return hi;
    return x;
}

/// x limited to [0, 1]; NaN gives 0.
constexpr float Clamp01(float x) { return Clamp(x, 0.0f, 1.0f); }

/// a + (b − a)·t for any t.
constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

/// a + (b − a)·t with t first limited to [0, 1] (NaN t gives a).
constexpr float Lerp(float a, float b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

/// Where v lies between a and b, limited to [0, 1]; 0 when a == b or the ratio is NaN.
constexpr float InverseLerp(float a, float b, float v)
{
    if (a == b) return 0.0f;
    return Clamp01((v - a) / (b - a));
}

/// +1 for x ≥ 0 (zero included), −1 otherwise (NaN included).
constexpr float Sign(float x) { return x >= 0.0f ? 1.0f : -1.0f; }

/// Moves current towards target by at most maxDelta and never past it. A negative maxDelta
/// moves away from target by |maxDelta|; a value already at target stays there.
constexpr float MoveTowards(float current, float target, float maxDelta)
{
    const float gap = target - current;
    if (gap == 0.0f || (gap <= maxDelta && -gap <= maxDelta)) return target;
    if (gap > 0.0f) return current + maxDelta;
    if (gap < 0.0f) return current - maxDelta;
    return current; // NaN gap: no direction to move in
}

/// Floored modulo: x wrapped into [0, length) (negatives wrap from the end); for a negative
/// length the result lies in (length, 0]. Zero length or a non-finite input gives 0.
inline float Repeat(float x, float length)
{
    if (length == 0.0f || !std::isfinite(x) || !std::isfinite(length)) return 0.0f;
    // fmod is exact, so only the final shift can round, and only onto `length` itself.
    float r = std::fmod(x, length);
    if (r != 0.0f && ((r < 0.0f) != (length < 0.0f))) r += length;
    if (r == length || r == 0.0f) return 0.0f;
    return r;
}

/// Floored modulo for indices: x wrapped into [0, length) for length > 0; 0 when length ≤ 0.
template <std::signed_integral T>
constexpr T Repeat(T x, T length)
{
    if (length <= 0) return 0;
    const T r = x % length;
    return r < 0 ? r + length : r;
}

/// Nearest integer value, ties to even, whatever the FP rounding mode; NaN and infinities
/// come back unchanged. The sign of a zero result follows x.
inline float RoundToEven(float x)
{
    // From 2^23 on every float is already an integer.
    const float magnitude = std::fabs(x);
    if (!(magnitude < 8388608.0f)) return x;
    const float lower = std::floor(magnitude);
    const float fraction = magnitude - lower; // exact for non-negative values
    float result = lower;
    if (fraction > 0.5f || (fraction == 0.5f && std::fmod(lower, 2.0f) != 0.0f)) result = lower + 1.0f;
    return std::copysign(result, x);
}

/// x rounded to two decimals: RoundToEven(x · 100) / 100, computed in float.
inline float RoundTo2Decimals(float x) { return RoundToEven(x * 100.0f) / 100.0f; }

namespace detail {
// A float already holding an integer value, as an int saturated at the int range; NaN → 0.
inline int SaturateToInt(float integral)
{
    if (std::isnan(integral)) return 0;
    if (integral >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (integral < -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(integral);
}
} // namespace detail

/// Nearest int with ties to even; saturates at the int range, NaN gives 0.
inline int RoundToInt(float x) { return detail::SaturateToInt(RoundToEven(x)); }
/// x truncated toward zero; saturates at the int range, NaN gives 0.
inline int TruncateToInt(float x) { return detail::SaturateToInt(std::trunc(x)); }
/// Largest int ≤ x; saturates at the int range, NaN gives 0.
inline int FloorToInt(float x) { return detail::SaturateToInt(std::floor(x)); }
/// Smallest int ≥ x; saturates at the int range, NaN gives 0.
inline int CeilToInt(float x) { return detail::SaturateToInt(std::ceil(x)); }

/// True when |a − b| < 1e-6, or within a relative 1e-6 of the larger magnitude for big values.
inline bool Approximately(float a, float b)
{
    const float scale = std::fmax(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) < std::fmax(1e-6f * scale, 1e-6f);
}

/// Neither NaN nor infinite.
inline bool IsFinite(float x) { return std::isfinite(x); }

/// The shortest turn from angle a to angle b, in degrees, in (−180, 180].
inline float DeltaAngle(float a, float b)
{
    const float d = Repeat(b - a, 360.0f);
    return d > 180.0f ? d - 360.0f : d;
}

/// Blend factor 1 − e^(−rate·Δt) for frame-rate independent exponential smoothing.
inline float ExpSmoothing(float rate, float deltaTime) { return 1.0f - std::exp(-rate * deltaTime); }

/// Critically damped approach of current to target taking roughly smoothTime seconds,
/// with its speed limited to maxSpeed; velocity carries the state between calls.
/// It never overshoots: on arrival it returns target exactly and zeroes velocity.
/// A zero deltaTime returns current and leaves velocity unchanged.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);

} // namespace eng
