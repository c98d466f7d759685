#pragma once
#include <cstdint>
#include <vector>

// The building blocks every recipe is made of. A Signal is mono, -1..1, at kRate.
namespace soundgen {

inline constexpr int kRate = 44100;
using Signal = std::vector<float>;

/// Sample count of `seconds`.
std::size_t Samples(double seconds);

/// A small, seeded noise source: the same seed gives the same sound on every machine.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    /// Uniform in -1..1.
    float White();
    /// Uniform in 0..1.
    float Unit();

private:
    std::uint64_t state;
};

/// White noise of `count` samples.
Signal WhiteNoise(std::size_t count, std::uint64_t seed);

/// A second-order filter (RBJ biquad). Run it once for one-shots; RunLooped for loops.
class Biquad {
public:
    static Biquad LowPass(double hz, double q = 0.707);
    static Biquad HighPass(double hz, double q = 0.707);
    static Biquad BandPass(double hz, double q);
    float Process(float x);
    void Run(Signal& signal);
    /// Filters a loop as if it had always been playing: a first pass warms the state up on
    /// the loop's own end, so the filtered loop joins itself without a seam.
    void RunLooped(Signal& signal);

private:
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

/// Adds `source` times `gain` into `target` from sample `at` on (clipped to the target's end).
void Mix(Signal& target, const Signal& source, std::size_t at = 0, float gain = 1.0f);
/// The same, wrapping past the end back to the start: for tails that must carry over a loop point.
void MixLooped(Signal& target, const Signal& source, std::size_t at, float gain = 1.0f);
/// Multiplies by a linear fade from `from` to `to` over the whole signal.
void Fade(Signal& signal, float from, float to);
/// Attack-then-exponential-decay envelope applied in place (seconds; decay is the 1/e time).
void Envelope(Signal& signal, double attack, double decay);
/// A soft limiter: leaves quiet samples alone and bends peaks towards `ceiling`.
void SoftClip(Signal& signal, float ceiling);
/// Removes any DC offset (a loop's mean, so its seam stays flat).
void RemoveDc(Signal& signal);

} // namespace soundgen
