/*
 * Synthesises the race and menu cues. The start-light tones come straight from Beep, the chimes
 * mix Notes into a silent buffer, and the flash, click and crowd start from seeded white noise.
 * One-shots have fixed lengths that hold their parts, while the crowd wraps its shouts round the
 * end so it can loop.
 */
#include "RaceCues.h"

#include <cmath>
#include <numbers>

namespace soundgen {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

double Time(std::size_t i) { return static_cast<double>(i) / kRate; }

// A bell-like note: a few partials, each dying away at its own pace.
Signal Note(double hz, double seconds, double decay, double brightness)
{
    Signal s(Samples(seconds));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        double v = std::sin(kTwoPi * hz * t);
        // The envelope below fades the whole note by `decay`; these factors make the overtones die
        // sooner on top of that. With a decay of 0.18 their extra time constants are 0.09 s and
        // 0.054 s.
        v += brightness * 0.5 * std::sin(kTwoPi * hz * 2.0 * t) * std::exp(-t / (decay * 0.5));
        v += brightness * 0.25 * std::sin(kTwoPi * hz * 3.0 * t) * std::exp(-t / (decay * 0.3));
        s[i] = static_cast<float>(v);
    }
    Envelope(s, 0.003, decay);
    const std::size_t tail = std::min(s.size(), Samples(0.02));
    // Runs backwards from the end, so the very last sample is multiplied by zero and the note
    // stops without a click.
    for (std::size_t i = 0; i < tail; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(tail);
    return s;
}

// A beep with a flat top: the classic start-light tone.
Signal Beep(double hz, double seconds)
{
    Signal s(Samples(seconds));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        s[i] = static_cast<float>(std::sin(kTwoPi * hz * t) + 0.2 * std::sin(kTwoPi * hz * 3.0 * t));
    }
    // A sine cut off abruptly would click, so both ends ramp over 6 ms. The beep must last at
    // least that long, since the indices are not clamped.
    const std::size_t edge = Samples(0.006);
    for (std::size_t i = 0; i < edge; ++i) {
        const float w = static_cast<float>(i) / static_cast<float>(edge);
        s[i] *= w;
        s[s.size() - 1 - i] *= w;
    }
    return s;
}

} // namespace

Signal CountdownBeep(std::uint64_t) { return Beep(880.0, 0.22); }

Signal RaceStart(std::uint64_t) { return Beep(1760.0, 0.6); }

Signal Checkpoint(std::uint64_t)
{
    Signal s(Samples(0.7), 0.0f);
    Mix(s, Note(1046.5, 0.5, 0.18, 0.6), 0, 0.8f);
    // Starts 0.11 s in and lasts 0.55 s, ending at 0.66 s within the 0.7 s buffer.
    Mix(s, Note(1568.0, 0.55, 0.22, 0.6), Samples(0.11), 0.8f);
    return s;
}

Signal SpeedTrap(std::uint64_t seed)
{
    Signal s(Samples(0.8), 0.0f);
    Signal flash = WhiteNoise(Samples(0.12), seed);
    Biquad::HighPass(3000.0).Run(flash);
    Envelope(flash, 0.001, 0.025);
    Mix(s, flash, 0, 1.2f);
    Mix(s, Note(2093.0, 0.6, 0.2, 0.8), Samples(0.04), 0.7f);
    Mix(s, Note(2637.0, 0.6, 0.25, 0.5), Samples(0.04), 0.4f);
    return s;
}

Signal ButtonClick(std::uint64_t seed)
{
    Signal s = WhiteNoise(Samples(0.04), seed);
    Biquad::BandPass(2600.0, 2.0).Run(s);
    Envelope(s, 0.0004, 0.004);
    Signal body(Samples(0.04));
    for (std::size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<float>(std::exp(-Time(i) / 0.006) * std::sin(kTwoPi * 1200.0 * Time(i)));
    }
    Mix(s, body, 0, 0.3f);
    return s;
}

Signal AudienceNoise(std::uint64_t seed)
{
    const std::size_t count = Samples(6.0);
    Signal s(count, 0.0f);
    // Many voices at once: noise through the vowels' resonances, each swelling on its own.
    const double formants[] = {500.0, 900.0, 1400.0, 2500.0};
    for (std::size_t f = 0; f < 4; ++f) {
        Signal voices = WhiteNoise(count, seed + f);
        Biquad::BandPass(formants[f], 3.0).RunLooped(voices);
        for (std::size_t i = 0; i < count; ++i) {
            // Band f swells f + 1 whole times per loop, so its level at the end meets the start;
            // the 0.2 offset staggers where each band begins its swell.
            const double swell = 0.75 + 0.25 * std::sin(kTwoPi * ((1.0 + static_cast<double>(f)) *
                                                                  static_cast<double>(i) / static_cast<double>(count) + 0.2 * static_cast<double>(f)));
            s[i] += static_cast<float>(voices[i] * swell * (1.0 - 0.15 * static_cast<double>(f)));
        }
    }
    // Now and then a shout; shouts near the end carry over the loop point.
    Noise noise(seed + 11);
    for (int c = 0; c < 5; ++c) {
        const double hz = 320.0 + 260.0 * noise.Unit();
        Signal shout(Samples(0.5));
        for (std::size_t i = 0; i < shout.size(); ++i) {
            const double t = Time(i);
            const double glide = hz * (1.0 + 0.25 * std::sin(std::numbers::pi * t / 0.5));
            // The half-sine level rises from zero and returns to it, so a shout swells in and out
            // instead of starting with a step.
            shout[i] = static_cast<float>(std::sin(kTwoPi * glide * t) * std::sin(std::numbers::pi * t / 0.5));
        }
        Biquad::BandPass(hz * 2.0, 1.0).Run(shout);
        MixLooped(s, shout, static_cast<std::size_t>(noise.Unit() * static_cast<float>(count)), 0.25f);
    }
    RemoveDc(s);
    return s;
}

} // namespace soundgen
