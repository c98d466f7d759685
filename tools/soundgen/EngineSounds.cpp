#include "EngineSounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace soundgen {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

std::vector<float> Even(int cylinders)
{
    std::vector<float> f;
    for (int i = 0; i < cylinders; ++i) f.push_back(static_cast<float>(i) / static_cast<float>(cylinders));
    return f;
}

struct Throttle {
    float pulse;        // firing strength
    float decayScale;   // off throttle the exhaust rings shorter
    float brightness;   // times the voice's brightness
    float noise;        // times the voice's roughness
};

Throttle For(bool onThrottle)
{
    return onThrottle ? Throttle{1.0f, 1.0f, 1.0f, 1.0f} : Throttle{0.38f, 0.7f, 0.45f, 0.5f};
}

// One exhaust firing heard `tau` seconds after it happened, `interval` seconds before the next
// one: a pressure pulse (what gives the note its pitch, the firing rate) and the exhaust's ring
// (its colour), which dies away within the interval so the firings stay distinct.
double Pulse(const EngineVoice& v, double tau, double interval, float decayScale)
{
    const double width = 0.55 * interval;
    const double pressure = tau < width ? std::sin(std::numbers::pi * tau / width) : 0.0;
    const double decay = std::min(static_cast<double>(v.decaySeconds), 0.3 * interval) * decayScale;
    const double ring = std::sin(kTwoPi * v.resonanceHz * tau) + 0.45 * std::sin(kTwoPi * v.resonanceHz * 2.7 * tau);
    return 1.1 * pressure + std::exp(-tau / decay) * ring;
}

// Renders the voice sample by sample from a cycle phase (engine cycles, two crank turns each)
// and the cycle rate at each sample. The ring of each firing is heard for two cycles at most,
// so a loop whose phase runs a whole number of cycles joins itself.
template <typename PhaseAt, typename RateAt>
Signal Render(const EngineVoice& v, std::size_t count, PhaseAt phaseAt, RateAt rateAt, const Throttle& t, std::uint64_t seed)
{
    Signal out(count);
    Noise noise(seed);
    const std::size_t cylinders = v.firing.size();
    for (std::size_t i = 0; i < count; ++i) {
        const double phase = phaseAt(i);
        const double rate = std::max(1.0, rateAt(i));
        const double interval = 1.0 / (rate * static_cast<double>(cylinders));
        double firing = 0.0;
        double knock = 0.0;
        for (std::size_t c = 0; c < cylinders; ++c) {
            double since = phase - v.firing[c];
            since -= std::floor(since);
            for (int back = 0; back < 2; ++back) {
                const double tau = (since + back) / rate;
                firing += v.cylinderLevel[c] * Pulse(v, tau, interval, t.decayScale);
                if (back == 0) knock += std::exp(-tau / 0.0012) * std::sin(kTwoPi * 3100.0 * tau);
            }
        }
        const double crank = phase * 2.0;   // crank turns
        const double whine = std::sin(kTwoPi * crank * 11.0) + 0.5 * std::sin(kTwoPi * crank * 23.0);
        const double envelope = 0.5 + 0.5 * std::abs(firing) / (1.0 + std::abs(firing));
        const double combustion = noise.White() * envelope;
        out[i] = static_cast<float>(t.pulse * firing * 0.35 + v.roughness * t.noise * combustion * 0.5 +
                                    v.clatter * t.pulse * knock * 0.4 + v.whine * 0.04 * whine);
    }
    return out;
}

void Shape(const EngineVoice& v, Signal& s, const Throttle& t, bool looped)
{
    auto low = Biquad::LowPass(v.brightnessHz * t.brightness, 0.8);
    auto floor = Biquad::HighPass(28.0, 0.707);
    if (looped) {
        low.RunLooped(s);
        floor.RunLooped(s);
        RemoveDc(s);
    } else {
        low.Run(s);
        floor.Run(s);
    }
}

} // namespace

std::vector<EngineVoice> EngineVoices()
{
    return {
        // A small four: thin and buzzy, revs high.
        {"hatchback", Even(4), {1.0f, 0.95f, 1.05f, 0.97f}, 430.0f, 0.006f, 3800.0f, 0.28f, 0.0f, 0.25f,
         850.0f, 1600.0f, 3800.0f, 6500.0f},
        // A cross-plane V8: uneven firing per bank gives the burble; deep and slow.
        {"muscle", {0.0f, 0.105f, 0.25f, 0.395f, 0.5f, 0.615f, 0.75f, 0.87f},
         {1.15f, 0.8f, 1.05f, 0.75f, 1.2f, 0.85f, 1.0f, 0.8f}, 170.0f, 0.011f, 2200.0f, 0.3f, 0.0f, 0.1f,
         700.0f, 1300.0f, 3200.0f, 5800.0f},
        // A turbo four built for stages: raspy and hard-edged.
        {"rally", Even(4), {1.0f, 0.9f, 1.1f, 0.95f}, 640.0f, 0.004f, 5200.0f, 0.55f, 0.0f, 0.45f,
         1000.0f, 2200.0f, 4800.0f, 7600.0f},
        // A flat six: smooth, a howl at the top.
        {"sports", Even(6), {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, 540.0f, 0.005f, 6500.0f, 0.14f, 0.0f, 0.3f,
         950.0f, 2200.0f, 5200.0f, 8200.0f},
        // A diesel four: low revs, knock on every firing.
        {"van", Even(4), {1.0f, 1.1f, 0.9f, 1.0f}, 240.0f, 0.008f, 2000.0f, 0.22f, 0.7f, 0.15f,
         750.0f, 1200.0f, 2500.0f, 4000.0f},
    };
}

Signal EngineLoop(const EngineVoice& voice, float rpm, bool onThrottle, std::uint64_t seed)
{
    const double cycleRate = rpm / 120.0;   // a four-stroke cycle is two crank turns
    const double cycles = std::max(8.0, std::round(cycleRate * 1.0));
    const std::size_t count = static_cast<std::size_t>(std::lround(cycles * kRate / cycleRate));
    const double exactRate = cycles * kRate / static_cast<double>(count);
    const Throttle t = For(onThrottle);
    Signal s = Render(voice, count, [&](std::size_t i) { return static_cast<double>(i) * exactRate / kRate; },
                      [&](std::size_t) { return exactRate; }, t, seed);
    Shape(voice, s, t, true);
    return s;
}

Signal EngineStart(const EngineVoice& voice, std::uint64_t seed)
{
    constexpr double kCrank = 0.7;    // seconds of starter before the engine catches
    constexpr double kLength = 2.2;
    const std::size_t count = Samples(kLength);
    std::vector<double> phase(count);
    std::vector<double> rate(count);
    double p = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double time = static_cast<double>(i) / kRate;
        double rpm;
        if (time < kCrank) {
            rpm = 220.0;
        } else {
            const double since = time - kCrank;
            const double flare = voice.idleRpm * 1.8 * (1.0 - std::exp(-since / 0.12));
            rpm = voice.idleRpm + (flare - voice.idleRpm * 0.8) * std::exp(-since / 0.45);
            rpm = std::max(rpm, 220.0);
        }
        rate[i] = rpm / 120.0;
        phase[i] = p;
        p += rate[i] / kRate;
    }
    Signal s = Render(voice, count, [&](std::size_t i) { return phase[i]; }, [&](std::size_t i) { return rate[i]; },
                      For(true), seed);

    // Before it catches the cylinders only compress: a weak thud each, under the starter's whine.
    Noise noise(seed + 7);
    const std::size_t catchAt = Samples(kCrank);
    double starterPhase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double time = static_cast<double>(i) / kRate;
        const double starter = time < kCrank + 0.15 ? std::exp(-std::max(0.0, time - kCrank) / 0.05) : 0.0;
        starterPhase += (520.0 + 60.0 * std::sin(kTwoPi * phase[i] * 2.0)) / kRate;
        const double motor = starter * (0.12 * std::sin(kTwoPi * starterPhase) + 0.05 * noise.White());
        const float running = i < catchAt ? 0.25f : 1.0f;
        s[i] = static_cast<float>(s[i] * running + motor);
    }
    Shape(voice, s, For(true), false);
    Signal fadeIn(Samples(0.01), 1.0f);
    for (std::size_t i = 0; i < fadeIn.size() && i < s.size(); ++i) s[i] *= static_cast<float>(i) / fadeIn.size();
    const std::size_t tail = Samples(0.3);
    for (std::size_t i = 0; i < tail; ++i) s[count - tail + i] *= 1.0f - static_cast<float>(i) / tail;
    return s;
}

} // namespace soundgen
