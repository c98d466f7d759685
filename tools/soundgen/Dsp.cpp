/*
 * Makes seeded noise, filters it and shapes its level, mostly in place on whole signals. The three
 * filter designs share the terms worked out in Rbj and return coefficients already divided by a0;
 * Process then needs only the last two inputs and outputs. That memory outlives a Run, so a Biquad
 * reused on a second sound starts with the first one's tail.
 */
#include "Dsp.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace soundgen {

std::size_t Samples(double seconds) { return static_cast<std::size_t>(std::lround(seconds * kRate)); }

float Noise::Unit()
{
    // xorshift64*: fast and good enough for sound.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    // The product's top 24 bits fit a float exactly, so the result can be 0 but stops short of 1,
    // at 16777215 / 16777216.
    return static_cast<float>((state * 0x2545F4914F6CDD1Dull) >> 40) / static_cast<float>(1 << 24);
}

float Noise::White() { return Unit() * 2.0f - 1.0f; }

Signal WhiteNoise(std::size_t count, std::uint64_t seed)
{
    Noise noise(seed);
    Signal s(count);
    for (float& v : s) v = noise.White();
    return s;
}

namespace {

struct Rbj {
    double w;
    double alpha;
    Rbj(double hz, double q)
    {
        // Above half the sample rate sin(w) turns negative and the filter's output would grow
        // without end; the clamp stops at 19845 Hz.
        w = 2.0 * std::numbers::pi * std::clamp(hz, 10.0, kRate * 0.45) / kRate;
        alpha = std::sin(w) / (2.0 * q);
    }
};

} // namespace

Biquad Biquad::LowPass(double hz, double q)
{
    const Rbj r(hz, q);
    const double c = std::cos(r.w);
    const double a0 = 1.0 + r.alpha;
    Biquad f;
    f.b0 = (1.0 - c) / 2.0 / a0;
    f.b1 = (1.0 - c) / a0;
    f.b2 = f.b0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - r.alpha) / a0;
    return f;
}

Biquad Biquad::HighPass(double hz, double q)
{
    const Rbj r(hz, q);
    const double c = std::cos(r.w);
    const double a0 = 1.0 + r.alpha;
    Biquad f;
    f.b0 = (1.0 + c) / 2.0 / a0;
    f.b1 = -(1.0 + c) / a0;
    f.b2 = f.b0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - r.alpha) / a0;
    return f;
}

Biquad Biquad::BandPass(double hz, double q)
{
    const Rbj r(hz, q);
    const double c = std::cos(r.w);
    const double a0 = 1.0 + r.alpha;
    Biquad f;
    f.b0 = r.alpha / a0;
    f.b1 = 0.0;
    f.b2 = -r.alpha / a0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - r.alpha) / a0;
    return f;
}

float Biquad::Process(float x)
{
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return static_cast<float>(y);
}

void Biquad::Run(Signal& signal)
{
    for (float& v : signal) v = Process(v);
}

void Biquad::RunLooped(Signal& signal)
{
    for (float v : signal) Process(v);
    Run(signal);
}

void Mix(Signal& target, const Signal& source, std::size_t at, float gain)
{
    for (std::size_t i = 0; i < source.size() && at + i < target.size(); ++i) target[at + i] += gain * source[i];
}

void MixLooped(Signal& target, const Signal& source, std::size_t at, float gain)
{
    // Guards the modulo below. In a target of 10 samples, a source of 4 placed at 8 lands on 8, 9,
    // 0 and 1.
    if (target.empty()) return;
    for (std::size_t i = 0; i < source.size(); ++i) target[(at + i) % target.size()] += gain * source[i];
}

void Fade(Signal& signal, float from, float to)
{
    // The last index, so the final sample gets exactly `to`; at least 1, so a single sample
    // doesn't divide by zero.
    const double n = static_cast<double>(std::max<std::size_t>(signal.size(), 2) - 1);
    for (std::size_t i = 0; i < signal.size(); ++i) signal[i] *= static_cast<float>(from + (to - from) * (i / n));
}

void Envelope(Signal& signal, double attack, double decay)
{
    const double attackSamples = std::max(1.0, attack * kRate);
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const double t = static_cast<double>(i);
        const double rise = std::min(1.0, t / attackSamples);
        // The decay starts where the rise reaches 1, so the two meet without a step. `decay` must
        // be above zero.
        const double fall = t < attackSamples ? 1.0 : std::exp(-(t - attackSamples) / (decay * kRate));
        signal[i] *= static_cast<float>(rise * fall);
    }
}

void SoftClip(Signal& signal, float ceiling)
{
    // A sample at the ceiling comes out at 0.76 of it, one at a tenth of it almost unchanged.
    for (float& v : signal) v = ceiling * std::tanh(v / ceiling);
}

void RemoveDc(Signal& signal)
{
    if (signal.empty()) return;
    const double mean = std::accumulate(signal.begin(), signal.end(), 0.0) / static_cast<double>(signal.size());
    for (float& v : signal) v -= static_cast<float>(mean);
}

} // namespace soundgen
