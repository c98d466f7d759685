#pragma once

namespace eng {

/// What a cutoff filter does to a sound, as the gains an EFX filter takes: the broadband gain,
/// the gain of the low shelf (at 250 Hz) and of the high shelf (at 5000 Hz). EFX filters are
/// shelves at fixed frequencies, so a cutoff is mapped to the response a second-order filter
/// with that cutoff and resonance has at each shelf's reference frequency.
struct FilterGains {
    static constexpr float kLowReferenceHz = 250.0f;
    static constexpr float kHighReferenceHz = 5000.0f;

    float gain = 1.0f;
    float gainLow = 1.0f;
    float gainHigh = 1.0f;

    /// A low-pass at `cutoffHz` with quality `resonance` (1 = no peak to speak of).
    static FilterGains LowPass(float cutoffHz, float resonance);
    /// A high-pass at `cutoffHz` with quality `resonance`.
    static FilterGains HighPass(float cutoffHz, float resonance);
    /// Both in series: what a low-pass and a high-pass on one source leave.
    FilterGains Then(const FilterGains& next) const;

    bool operator==(const FilterGains&) const = default;
};

} // namespace eng
