/*
 * Builds the car's sounds other than its engine out of filtered noise, sines and short decaying
 * rings. A loop has a fixed length, and what goes into it must join up over that length: noise is
 * filtered with RunLooped, tones and wobbles complete whole cycles, and grains wrap round the end.
 * One-shots are filtered straight through, shaped by decaying envelopes, and all but the indicator
 * finish with EdgeFades. Parts of one sound add small offsets to the seed so that they draw
 * different noise.
 */
#include "VehicleEffects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace soundgen {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

double Time(std::size_t i) { return static_cast<double>(i) / kRate; }

// A slow wobble that runs a whole number of times over a loop of `count` samples.
double LoopWobble(std::size_t i, std::size_t count, int cycles, double offset = 0.0)
{
    // The offset counts in turns, so 0.25 starts at the crest. Whole cycles make index `count`
    // equal to index 0, which is what lets a loop join.
    return std::sin(kTwoPi * (static_cast<double>(cycles) * static_cast<double>(i) / static_cast<double>(count) + offset));
}

Signal BandNoise(std::size_t count, double hz, double q, std::uint64_t seed, bool looped)
{
    Signal s = WhiteNoise(count, seed);
    auto band = Biquad::BandPass(hz, q);
    looped ? band.RunLooped(s) : band.Run(s);
    return s;
}

// Grains scattered over a loop, each a short ring at `hz`; a grain near the end rings on past
// the loop point into the start.
Signal Grains(std::size_t count, double perSecond, double hz, double decay, std::uint64_t seed)
{
    Signal s(count, 0.0f);
    Noise noise(seed);
    const auto grains = static_cast<std::size_t>(perSecond * static_cast<double>(count) / kRate);
    // Six time constants: the ring has fallen to e^-6, about 0.25 % of its level, so cutting it
    // there leaves hardly any step.
    const std::size_t length = Samples(decay * 6.0);
    for (std::size_t g = 0; g < grains; ++g) {
        const auto at = static_cast<std::size_t>(noise.Unit() * static_cast<float>(count));
        const double pitch = hz * (0.6 + 0.8 * noise.Unit());
        const float level = 0.3f + 0.7f * noise.Unit();
        Signal grain(length);
        for (std::size_t i = 0; i < length; ++i) {
            grain[i] = static_cast<float>(std::exp(-Time(i) / decay) * std::sin(kTwoPi * pitch * Time(i)));
        }
        MixLooped(s, grain, at, level);
    }
    return s;
}

// Ramps both ends linearly to exact silence, with times in seconds. The lengths are clamped to the
// signal, and a zero time leaves its end untouched because the loop does not run.
void EdgeFades(Signal& s, double in, double out)
{
    const std::size_t a = std::min(s.size(), Samples(in));
    const std::size_t b = std::min(s.size(), Samples(out));
    for (std::size_t i = 0; i < a; ++i) s[i] *= static_cast<float>(i) / static_cast<float>(a);
    for (std::size_t i = 0; i < b; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(b);
}

} // namespace

// Each surface layers its own noise over the same 2 s loop. A name that matches none of the three
// tested falls through to dirt.
Signal Skid(std::string_view surface, std::uint64_t seed)
{
    const std::size_t count = Samples(2.0);
    Signal s(count, 0.0f);
    if (surface == "asphalt") {
        // Rubber squeal: a wavering tone with its overtone over a rough hiss. The waver is a whole
        // number of wobbles per loop and the tone a whole number of turns, so the phase joins.
        const double loop = static_cast<double>(count) / kRate;
        Signal rough = BandNoise(count, 2200.0, 1.5, seed + 1, true);
        for (std::size_t i = 0; i < count; ++i) {
            const double t = Time(i);
            // Phase in turns, the integral of a frequency of 950 Hz swinging by 45 Hz seven times
            // and by 25 Hz nineteen times per loop, so the pitch stays within 880 to 1020 Hz. Over
            // 2 s the first term makes 1900 whole turns and the cosines return to where they
            // began; another base pitch or length must keep that.
            const double phase = 950.0 * t - 45.0 * loop / (kTwoPi * 7.0) * std::cos(kTwoPi * 7.0 * t / loop) -
                                 25.0 * loop / (kTwoPi * 19.0) * std::cos(kTwoPi * (19.0 * t / loop + 0.3));
            const double level = 0.75 + 0.25 * LoopWobble(i, count, 5, 0.1);
            s[i] = static_cast<float>(level * (std::sin(kTwoPi * phase) + 0.35 * std::sin(kTwoPi * 2.0 * phase)) +
                                      2.5 * rough[i]);
        }
    } else if (surface == "grass") {
        Signal swish = BandNoise(count, 900.0, 0.6, seed, true);
        Signal blades = Grains(count, 180.0, 1800.0, 0.002, seed + 2);
        for (std::size_t i = 0; i < count; ++i) {
            s[i] = static_cast<float>((0.8 + 0.2 * LoopWobble(i, count, 6)) * swish[i] * 3.0 + 0.15 * blades[i]);
        }
        Biquad::LowPass(3000.0).RunLooped(s);
    } else if (surface == "gravel") {
        // At 900 grains a second, each 7.2 ms long, six or seven overlap at a time on average, so
        // the stones merge into a steady crunch.
        Signal stones = Grains(count, 900.0, 2600.0, 0.0012, seed);
        Signal rumble = BandNoise(count, 300.0, 0.8, seed + 3, true);
        for (std::size_t i = 0; i < count; ++i) s[i] = 0.5f * stones[i] + 2.0f * rumble[i];
    } else {   // dirt
        Signal clods = Grains(count, 260.0, 700.0, 0.004, seed);
        Signal hiss = BandNoise(count, 1200.0, 0.7, seed + 4, true);
        for (std::size_t i = 0; i < count; ++i) s[i] = 0.5f * clods[i] + 1.6f * hiss[i];
        Biquad::LowPass(2500.0).RunLooped(s);
    }
    RemoveDc(s);
    return s;
}

Signal Wind(std::uint64_t seed)
{
    const std::size_t count = Samples(4.0);
    Signal low = BandNoise(count, 350.0, 0.5, seed, true);
    Signal whistle = BandNoise(count, 1400.0, 4.0, seed + 1, true);
    Signal s(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The gust stays between 0.4 and 1.0. The whistle also fades between nothing and full
        // twice per loop, so it comes and goes within the gusts.
        const double gust = 0.7 + 0.2 * LoopWobble(i, count, 1) + 0.1 * LoopWobble(i, count, 3, 0.4);
        s[i] = static_cast<float>(gust * (low[i] * 2.0 + whistle[i] * 0.6 * (0.5 + 0.5 * LoopWobble(i, count, 2, 0.2))));
    }
    RemoveDc(s);
    return s;
}

Signal Crash(int weight, std::uint64_t seed)
{
    const double length = 0.45 + 0.45 * weight;
    const std::size_t count = Samples(length);
    Signal s(count, 0.0f);
    // The body's thump: a low sine knocked down fast.
    for (std::size_t i = 0; i < count; ++i) {
        const double t = Time(i);
        // Starts 60 % sharp and settles after a few multiples of 20 ms: weight 0 drops from 144 to
        // 90 Hz, weight 2 from 80 to 50 Hz.
        const double hz = (90.0 - 20.0 * weight) * (1.0 + 0.6 * std::exp(-t / 0.02));
        s[i] = static_cast<float>(std::exp(-t / (0.05 + 0.04 * weight)) * std::sin(kTwoPi * hz * t));
    }
    // Panels crumpling: rough metal noise through a few resonances.
    Signal metal(count, 0.0f);
    const double resonances[] = {420.0, 1130.0, 2350.0, 3900.0};
    for (std::size_t r = 0; r < 4; ++r) {
        Signal band = BandNoise(count, resonances[r] * (1.0 + 0.07 * weight), 6.0, seed + r, false);
        Mix(metal, band, 0, 3.0f);
    }
    Envelope(metal, 0.002, 0.08 + 0.12 * weight);
    Mix(s, metal, 0, 0.9f);
    // Debris: small pieces landing after the hit.
    Noise noise(seed + 9);
    const int pieces = 3 + 6 * weight;
    for (int p = 0; p < pieces; ++p) {
        // Even a draw of 1 starts the 0.05 s piece at length - 0.1, so it is over by length -
        // 0.05, just where the closing fade begins.
        const auto at = Samples(0.05 + noise.Unit() * (length - 0.15));
        Signal piece = BandNoise(Samples(0.05), 2500.0 + 3000.0 * noise.Unit(), 8.0, seed + 20 + p, false);
        Envelope(piece, 0.0005, 0.012);
        Mix(s, piece, at, 1.5f * (0.3f + 0.7f * noise.Unit()));
    }
    EdgeFades(s, 0.001, 0.05);
    return s;
}

Signal GearShift(int variant, std::uint64_t seed)
{
    const std::size_t count = Samples(0.22);
    Signal s(count, 0.0f);
    // Two clicks: the lever leaving the gate and the dog rings meeting.
    const double second = 0.06 + 0.015 * variant;
    for (double at : {0.0, second}) {
        // The start time in milliseconds offsets the seed, giving the two clicks different noise.
        Signal click = BandNoise(Samples(0.08), 1600.0 - 200.0 * variant, 3.0, seed + static_cast<std::uint64_t>(at * 1000), false);
        Envelope(click, 0.0005, 0.008);
        Mix(s, click, Samples(at), at == 0.0 ? 2.0f : 3.5f);
        Signal clunk(Samples(0.08));
        for (std::size_t i = 0; i < clunk.size(); ++i) {
            clunk[i] = static_cast<float>(std::exp(-Time(i) / 0.015) * std::sin(kTwoPi * (140.0 + 25.0 * variant) * Time(i)));
        }
        Mix(s, clunk, Samples(at), 0.5f);
    }
    EdgeFades(s, 0.0005, 0.03);
    return s;
}

Signal Nitro(std::uint64_t seed)
{
    const std::size_t count = Samples(2.0);
    Signal hiss = BandNoise(count, 3500.0, 0.7, seed, true);
    Signal roar = BandNoise(count, 160.0, 0.9, seed + 1, true);
    Signal s(count);
    for (std::size_t i = 0; i < count; ++i) {
        s[i] = static_cast<float>(hiss[i] * (1.0 + 0.1 * LoopWobble(i, count, 9)) + roar[i] * 1.6);
    }
    RemoveDc(s);
    return s;
}

Signal Turbo(std::uint64_t seed)
{
    // Whole cycles of each partial over the loop, so the whistle joins itself.
    const std::size_t count = Samples(1.0);
    Signal air = BandNoise(count, 9000.0, 2.0, seed, true);
    Signal s(count);
    // On a 1 s loop a partial joins itself when its frequency is a whole number of hertz. Each is
    // weaker than the one before: 1, 1/2, 1/3.
    const double partials[] = {6000.0, 9000.0, 12000.0};
    for (std::size_t i = 0; i < count; ++i) {
        double tone = 0.0;
        for (std::size_t p = 0; p < 3; ++p) tone += std::sin(kTwoPi * partials[p] * Time(i)) / static_cast<double>(p + 1);
        s[i] = static_cast<float>(0.5 * tone * (0.9 + 0.1 * LoopWobble(i, count, 4)) + 1.5 * air[i]);
    }
    return s;
}

Signal BlowOff(int variant, std::uint64_t seed)
{
    const double length = 0.55 + 0.15 * variant;
    const std::size_t count = Samples(length);
    Signal s = WhiteNoise(count, seed);
    // A hiss that drops in pitch as the pressure goes.
    Biquad band = Biquad::BandPass(4000.0, 1.2);
    for (std::size_t i = 0; i < count; ++i) {
        // Redesigning the filter every 64 samples takes less work than at each one and still
        // glides: variant 0 moves from 4200 Hz towards 1600 Hz, variant 1 runs 300 Hz higher.
        if (i % 64 == 0) band = Biquad::BandPass(4200.0 - 2600.0 * Time(i) / length + 300.0 * variant, 1.2);
        s[i] = band.Process(s[i]);
    }
    Envelope(s, 0.004, 0.12 + 0.05 * variant);
    // The valve's flutter at the start.
    for (std::size_t i = 0; i < count; ++i) s[i] *= static_cast<float>(1.0 - 0.4 * std::exp(-Time(i) / 0.08) * (0.5 + 0.5 * std::sin(kTwoPi * 38.0 * Time(i))));
    EdgeFades(s, 0.002, 0.05);
    return s;
}

Signal Brake(std::uint64_t seed)
{
    const std::size_t count = Samples(2.0);
    Signal s = BandNoise(count, 1800.0, 0.8, seed, true);
    for (std::size_t i = 0; i < count; ++i) {
        // 2800 Hz makes 5600 whole cycles in 2 s, so the squeal joins; it fades away completely
        // three times per loop.
        const double squeal = std::sin(kTwoPi * 2800.0 * Time(i)) * (0.5 + 0.5 * LoopWobble(i, count, 3));
        s[i] = static_cast<float>(2.0 * s[i] + 0.08 * squeal);
    }
    return s;
}

Signal Reversing(std::uint64_t seed)
{
    const std::size_t count = Samples(1.0);
    Signal s(count);
    Signal grit = BandNoise(count, 1500.0, 1.0, seed, true);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = Time(i);
        s[i] = static_cast<float>(0.6 * std::sin(kTwoPi * 700.0 * t) + 0.3 * std::sin(kTwoPi * 1400.0 * t) +
                                  0.12 * std::sin(kTwoPi * 2100.0 * t) + 0.6 * grit[i]);
    }
    return s;
}

Signal ExhaustPop(int variant, std::uint64_t seed)
{
    const std::size_t count = Samples(0.18);
    Signal s = WhiteNoise(count, seed);
    Biquad::LowPass(900.0 + 400.0 * variant, 1.0).Run(s);
    Envelope(s, 0.0008, 0.018 + 0.008 * variant);
    // The boosted noise is the crack; the 85 Hz sine under it is the thump, all but gone after a
    // tenth of a second.
    for (std::size_t i = 0; i < count; ++i) s[i] = 3.0f * s[i] + static_cast<float>(std::exp(-Time(i) / 0.02) * std::sin(kTwoPi * 85.0 * Time(i)));
    EdgeFades(s, 0.0005, 0.02);
    return s;
}

Signal Indicator(std::uint64_t seed)
{
    // Tick on, tock off, at the relay's pace of 1.5 blinks a second.
    const std::size_t count = Samples(0.66);
    Signal s(count, 0.0f);
    // One on-off pair in 0.66 s, so restarting the sound as it ends keeps the blinks evenly
    // spaced.
    for (int k = 0; k < 2; ++k) {
        Signal click = BandNoise(Samples(0.03), k == 0 ? 3200.0 : 2400.0, 5.0, seed + k, false);
        Envelope(click, 0.0003, 0.004);
        Mix(s, click, Samples(0.33 * k), 4.0f);
    }
    return s;
}

} // namespace soundgen
