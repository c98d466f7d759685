/*
 * Reduces a cutoff and a resonance to gains at two fixed frequencies. Inputs are first forced into
 * a usable range, then the second-order response is evaluated at each reference frequency and
 * capped at 1. Chained filters multiply gain by gain.
 */
#include "engine/audio/FilterGains.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

constexpr float kMinimumCutoffHz = 10.0f;
constexpr float kMaximumCutoffHz = 22000.0f;

// The floors on cutoff and quality keep the divisions in Resonance away from zero.
float SaneCutoff(float hz) { return std::isfinite(hz) ? std::clamp(hz, kMinimumCutoffHz, kMaximumCutoffHz) : kMaximumCutoffHz; }
float SaneQ(float q) { return std::isfinite(q) ? std::clamp(q, 0.5f, 10.0f) : 1.0f; }

// |H(f)| of the second-order low-pass with cutoff fc and quality q.
float Resonance(float f, float fc, float q)
{
    // At the cutoff itself r is 1 and re is 0, so the result is q.
    const float r = f / fc;
    const float re = 1.0f - r * r;
    const float im = r / q;
    return 1.0f / std::sqrt(re * re + im * im);
}

// Clamped to the 0..1 an EFX gain accepts: a resonant peak cannot be boosted, only left alone.
float LowPassMagnitude(float f, float fc, float q) { return std::min(1.0f, Resonance(f, fc, q)); }
float HighPassMagnitude(float f, float fc, float q) { return std::min(1.0f, (f / fc) * (f / fc) * Resonance(f, fc, q)); }

} // namespace

FilterGains FilterGains::LowPass(float cutoffHz, float resonance)
{
    const float fc = SaneCutoff(cutoffHz);
    const float q = SaneQ(resonance);
    // A cutoff of 1000 Hz at resonance 1 gives a low gain of 1 (1.03 before the cap) and a high
    // gain of about 0.04.
    return FilterGains{1.0f, LowPassMagnitude(kLowReferenceHz, fc, q), LowPassMagnitude(kHighReferenceHz, fc, q)};
}

FilterGains FilterGains::HighPass(float cutoffHz, float resonance)
{
    const float fc = SaneCutoff(cutoffHz);
    const float q = SaneQ(resonance);
    return FilterGains{1.0f, HighPassMagnitude(kLowReferenceHz, fc, q), HighPassMagnitude(kHighReferenceHz, fc, q)};
}

FilterGains FilterGains::Then(const FilterGains& next) const
{
    return FilterGains{gain * next.gain, gainLow * next.gainLow, gainHigh * next.gainHigh};
}

} // namespace eng
