/*
 * Synthesises looping tunes from a few numbers each. RenderTune walks the bars in sixteenths,
 * turns chord degrees into pitches through ScaleNote and Hz, and renders each note as a signal of
 * its own with the small instruments above it. Notes go into five stems through MixLooped, so one
 * that rings past the last bar carries on at the start. The stems are then summed, filtered as a
 * loop and centred. Noise and melody both derive from the tune's seed, so a tune renders the same
 * each time.
 */
#include "Music.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace soundgen {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

double Time(std::size_t i) { return static_cast<double>(i) / kRate; }
double Hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

int ScaleNote(const Tune& tune, int degree)
{
    static const int major[] = {0, 2, 4, 5, 7, 9, 11};
    static const int minor[] = {0, 2, 3, 5, 7, 8, 10};
    // Rounds down for negative degrees, where plain division would leave a negative index: -1
    // becomes octave -1, step 6, two semitones below a minor root.
    const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    const int step = degree - octave * 7;
    return tune.root + octave * 12 + (tune.minor ? minor[step] : major[step]);
}

Signal Kick()
{
    Signal s(Samples(0.3));
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        // The pitch falls from 125 towards 45 Hz, so phase is summed per sample; multiplying the
        // current pitch by t would give the wrong sweep.
        phase += (45.0 + 80.0 * std::exp(-t / 0.03)) / kRate;
        s[i] = static_cast<float>(std::sin(kTwoPi * phase) * std::exp(-t / 0.12));
    }
    return s;
}

Signal Snare(std::uint64_t seed)
{
    Signal s = WhiteNoise(Samples(0.2), seed);
    Biquad::BandPass(1900.0, 0.8).Run(s);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        s[i] = static_cast<float>((2.2 * s[i] + 0.5 * std::sin(kTwoPi * 190.0 * t)) * std::exp(-t / 0.06));
    }
    return s;
}

Signal Hat(std::uint64_t seed)
{
    Signal s = WhiteNoise(Samples(0.05), seed);
    Biquad::HighPass(7000.0).Run(s);
    Envelope(s, 0.0005, 0.012);
    return s;
}

// A few harmonics of a sawtooth, through a low-pass: warm, never harsh.
Signal Saw(double hz, double seconds, double attack, double decay, double cutoff, int harmonics)
{
    Signal s(Samples(seconds));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        double v = 0.0;
        // Stopping at 12 kHz keeps high notes clear of half the sample rate, beyond which
        // harmonics fold back as false tones.
        for (int h = 1; h <= harmonics && hz * h < 12000.0; ++h) v += std::sin(kTwoPi * hz * h * t) / h;
        s[i] = static_cast<float>(v);
    }
    Biquad::LowPass(cutoff, 0.9).Run(s);
    Envelope(s, attack, decay);
    // At 120 bpm a bass note still has a fifth of its level when it ends; this 30 ms ramp to zero
    // keeps the cut from clicking.
    const std::size_t tail = std::min(s.size(), Samples(0.03));
    for (std::size_t i = 0; i < tail; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(tail);
    return s;
}

Signal Pluck(double hz, double seconds)
{
    Signal s(Samples(seconds));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double square = std::sin(kTwoPi * hz * t) + std::sin(kTwoPi * 3.0 * hz * t) / 3.0 + std::sin(kTwoPi * 5.0 * hz * t) / 5.0;
        s[i] = static_cast<float>(square);
    }
    Envelope(s, 0.002, seconds * 0.35);
    const std::size_t tail = std::min(s.size(), Samples(0.01));
    for (std::size_t i = 0; i < tail; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(tail);
    return s;
}

} // namespace

std::vector<Tune> Tunes()
{
    // Chords are scale degrees counted from 0, so 4 is the V. The list repeats bar by bar, must
    // not be empty, and divides the bar count, so the loop ends on its last chord.
    return {
        {"coastline", 120.0, 57, false, {0, 4, 5, 3}, 32, 101},       // A major, I-V-vi-IV: bright
        {"night_circuit", 128.0, 52, true, {0, 5, 2, 6}, 32, 202},    // E minor, i-VI-III-VII: driving
        {"ridge_run", 140.0, 50, true, {0, 3, 5, 4}, 36, 303},        // D minor, i-iv-VI-V: urgent
    };
}

Signal RenderTune(const Tune& tune)
{
    const double beat = 60.0 / tune.bpm;
    const double bar = beat * 4.0;
    const std::size_t count = Samples(bar * tune.bars);
    Signal drums(count, 0.0f);
    Signal bass(count, 0.0f);
    Signal pads(count, 0.0f);
    Signal arps(count, 0.0f);
    Signal lead(count, 0.0f);
    Noise noise(tune.seed);
    const Signal kick = Kick();

    for (int b = 0; b < tune.bars; ++b) {
        // Sections of eight bars: groove, the arpeggio joins, the lead joins, a lighter last eight.
        const int section = (b / 8) % 4;
        const bool lastOfLoop = b == tune.bars - 1;
        const double start = b * bar;
        const int degree = tune.chords[static_cast<std::size_t>(b) % tune.chords.size()];
        const int rootNote = ScaleNote(tune, degree);

        for (int step = 0; step < 16; ++step) {
            // Timed from the tune's start: at 128 bpm a sixteenth is 5167.97 samples, and adding
            // up rounded steps would drift by 16 samples over 32 bars.
            const double at = start + step * beat / 4.0;
            const auto pos = Samples(at);
            // Light bars keep the kick on steps 0 and 8 only. The last bar is exempt and adds
            // snares on steps 13 to 15, a fill that leads back into the loop.
            const bool light = section == 3 && !lastOfLoop;
            if (step % 4 == 0 && !(light && step % 8 != 0)) MixLooped(drums, kick, pos, 0.9f);
            if ((step == 4 || step == 12) || (lastOfLoop && step >= 12)) {
                MixLooped(drums, Snare(tune.seed + static_cast<std::uint64_t>(b * 16 + step)), pos, light ? 0.35f : 0.6f);
            }
            if (step % 2 == 0) {
                MixLooped(drums, Hat(tune.seed + 7 + static_cast<std::uint64_t>(b * 16 + step)), pos, step % 4 == 2 ? 0.35f : 0.2f);
            }
            // Bass on the eighths, octave jumps on the off-beats.
            if (step % 2 == 0) {
                const int note = rootNote - 24 + (step % 4 == 2 ? 12 : 0);
                MixLooped(bass, Saw(Hz(note), beat * 0.48, 0.004, beat * 0.3, 900.0, 8), pos, 0.5f);
            }
            // The arpeggio climbs the chord in sixteenths.
            if (section >= 1) {
                // Scale degrees, not semitones, so ScaleNote makes the third major or minor as the
                // chord needs.
                static const int pattern[] = {0, 2, 4, 7, 4, 2, 0, 2};
                const int note = ScaleNote(tune, degree + pattern[step % 8]) + 12;
                const Signal pluck = Pluck(Hz(note), beat * 0.24);
                MixLooped(arps, pluck, pos, 0.18f);
                MixLooped(arps, pluck, pos + Samples(beat * 0.75), 0.07f);   // an echo three sixteenths later
            }
        }
        // The pad holds the chord for the bar.
        for (int voice : {0, 2, 4}) {
            const int note = ScaleNote(tune, degree + voice);
            // Two copies 0.3% off either way: a 220 Hz note sounds at 219.34 and 220.66 and swells
            // about 1.3 times a second.
            for (double detune : {0.997, 1.003}) {
                MixLooped(pads, Saw(Hz(note) * detune, bar * 1.05, bar * 0.2, bar * 0.9, 1600.0, 6), Samples(start), 0.08f);
            }
        }
        // The lead: a phrase of chord tones, two bars long, picked once per tune.
        if (section == 2) {
            for (int n = 0; n < 4; ++n) {
                // Unit stays below 1, so pick is 0 to 4. Each lead note takes one draw in order;
                // another draw from `noise` in between would change the melody.
                const int pick = static_cast<int>(noise.Unit() * 5.0f);
                static const int tones[] = {0, 2, 4, 5, 7};
                const int note = ScaleNote(tune, degree + tones[pick]) + 12;
                MixLooped(lead, Saw(Hz(note), beat * 0.95, 0.02, beat * 0.8, 2600.0, 10), Samples(start + n * beat), 0.22f);
            }
        }
    }

    Signal mix(count, 0.0f);
    Mix(mix, drums, 0, 1.0f);
    Mix(mix, bass, 0, 0.9f);
    Mix(mix, pads, 0, 1.0f);
    Mix(mix, arps, 0, 1.0f);
    Mix(mix, lead, 0, 1.0f);
    // A plain Run would start from silence and leave a step at the seam.
    Biquad::LowPass(9000.0, 0.707).RunLooped(mix);
    RemoveDc(mix);
    return mix;
}

} // namespace soundgen
