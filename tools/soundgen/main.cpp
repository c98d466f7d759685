// racer_soundgen: synthesises every sound the game plays and writes them as OGG Vorbis, then
// decodes what it wrote and checks the levels: no peak at or above -1 dBFS, each sound within
// 1 dB of the loudness its kind is mixed at, every loop joining itself without a click.
#include "EngineSounds.h"
#include "Levels.h"
#include "Music.h"
#include "OggFile.h"
#include "RaceCues.h"
#include "VehicleEffects.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace soundgen;

// What each kind of sound is mixed at (loudness, dBFS): the car in front, music underneath,
// menu clicks short and soft.
struct Kind {
    const char* name;
    double loudnessDb;
};
constexpr Kind kEngineOn{"engine on", -16.0};
constexpr Kind kEngineOff{"engine off", -20.0};
constexpr Kind kEngineIdle{"engine idle", -19.0};
constexpr Kind kImpact{"impact", -14.0};
constexpr Kind kEffect{"effect", -18.0};
constexpr Kind kMechanical{"mechanical", -21.0};
constexpr Kind kCue{"race cue", -18.0};
constexpr Kind kClick{"ui click", -26.0};
constexpr Kind kAmbience{"ambience", -22.0};
constexpr Kind kMusic{"music", -23.0};

constexpr double kCeilingDb = -3.0;    // before encoding; the check allows up to -1 dBFS after
// Compared with >=, so a peak of exactly -1.0 fails. The ceiling before encoding lies 2 dB lower,
// since lossy encoding can push peaks up.
constexpr double kLimitDb = -1.0;
constexpr double kLoudnessTolerance = 1.0;
// Highest SeamRatio a loop may have; above it the jump at the loop point is larger than the steps
// inside the sound.
constexpr double kSeamLimit = 1.0;

struct Sound {
    std::string path;     // under the output folder, without ".ogg"
    Kind kind;
    bool loop;
    // Called only when the sound is to be written, so listing the catalogue or checking files
    // synthesises nothing.
    std::function<Signal()> make;
};

// Lists each sound with its path, kind and generator. Everything up to the exhaust pops takes its
// seed from one running counter, so inserting an entry there changes the noise of those after it;
// from the wind on, seeds are fixed numbers or belong to the tune.
std::vector<Sound> Catalogue()
{
    std::vector<Sound> sounds;
    std::uint64_t seed = 1;
    for (const EngineVoice& v : EngineVoices()) {
        const std::string dir = "engine/" + v.name + "/";
        const std::pair<const char*, float> layers[] = {{"low", v.lowRpm}, {"mid", v.midRpm}, {"high", v.highRpm}};
        for (const auto& [layer, rpm] : layers) {
            // The lambdas run after this loop has ended, so voice, rpm and seed are captured by
            // value. `rpm = rpm` makes an ordinary copy of the structured binding.
            sounds.push_back({dir + layer + "_on", kEngineOn, true, [v, rpm = rpm, seed] { return EngineLoop(v, rpm, true, seed); }});
            sounds.push_back({dir + layer + "_off", kEngineOff, true, [v, rpm = rpm, seed] { return EngineLoop(v, rpm, false, seed + 1); }});
            // On and off used seed and seed + 1. The first voice's layers take 1 to 6, its idle
            // and start share 7, and the next voice begins at 9.
            seed += 2;
        }
        sounds.push_back({dir + "idle", kEngineIdle, true, [v, seed] { return EngineLoop(v, v.idleRpm, false, seed); }});
        sounds.push_back({dir + "start", kEngineOn, false, [v, seed] { return EngineStart(v, seed); }});
        seed += 2;
    }
    for (const char* surface : {"asphalt", "grass", "gravel", "dirt"}) {
        sounds.push_back({std::string("skid/") + surface, kEffect, true, [surface, seed] { return Skid(surface, seed); }});
        ++seed;
    }
    const char* crashes[] = {"light", "medium", "heavy"};
    for (int w = 0; w < 3; ++w) {
        // `w` is both the index of the name and Crash's weight, so the names must stay ordered
        // from light to heavy.
        sounds.push_back({std::string("vehicle/crash_") + crashes[w], kImpact, false, [w, seed] { return Crash(w, seed); }});
        ++seed;
    }
    for (int g = 0; g < 3; ++g) {
        sounds.push_back({fmt::format("vehicle/gear_shift_{}", g + 1), kMechanical, false, [g, seed] { return GearShift(g, seed); }});
        ++seed;
    }
    for (int b = 0; b < 2; ++b) {
        sounds.push_back({fmt::format("vehicle/blowoff_{}", b + 1), kEffect, false, [b, seed] { return BlowOff(b, seed); }});
        sounds.push_back({fmt::format("vehicle/exhaust_pop_{}", b + 1), kEffect, false, [b, seed] { return ExhaustPop(b, seed); }});
        ++seed;
    }
    sounds.push_back({"vehicle/wind", kEffect, true, [] { return Wind(71); }});
    sounds.push_back({"vehicle/nitro", kEffect, true, [] { return Nitro(72); }});
    sounds.push_back({"vehicle/turbo", kEffect, true, [] { return Turbo(73); }});
    sounds.push_back({"vehicle/brake", kEffect, true, [] { return Brake(74); }});
    sounds.push_back({"vehicle/reversing", kEffect, true, [] { return Reversing(75); }});
    sounds.push_back({"vehicle/indicator", kClick, false, [] { return Indicator(76); }});
    sounds.push_back({"race/countdown", kCue, false, [] { return CountdownBeep(81); }});
    sounds.push_back({"race/start", kCue, false, [] { return RaceStart(82); }});
    sounds.push_back({"race/checkpoint", kCue, false, [] { return Checkpoint(83); }});
    sounds.push_back({"race/speed_trap", kCue, false, [] { return SpeedTrap(84); }});
    sounds.push_back({"race/audience", kAmbience, true, [] { return AudienceNoise(85); }});
    sounds.push_back({"ui/button", kClick, false, [] { return ButtonClick(91); }});
    for (const Tune& tune : Tunes()) {
        // Captures a copy, as the vector from Tunes() is gone once this loop ends.
        sounds.push_back({"music/" + tune.name, kMusic, true, [tune] { return RenderTune(tune); }});
    }
    return sounds;
}

struct Check {
    bool ok = true;
    std::string line;
};

// Judges one decoded sound by peak, loudness and, for loops, the seam. Each failed test adds a
// phrase to `problems`, and an empty string means a pass, so one line can report several problems.
Check Measure(const Sound& sound, const Signal& decoded)
{
    Check c;
    const double peak = PeakDb(decoded);
    const double loudness = LoudnessDb(decoded);
    const double seconds = static_cast<double>(decoded.size()) / kRate;
    std::string problems;
    if (peak >= kLimitDb) problems += fmt::format(" peak {:.2f} dBFS at or above {:.1f};", peak, kLimitDb);
    // The tolerance runs both ways: a sound mixed at -18 passes from -19 to -17.
    if (std::abs(loudness - sound.kind.loudnessDb) > kLoudnessTolerance) {
        problems += fmt::format(" loudness {:.1f} dBFS, {} sounds are mixed at {:.1f};", loudness, sound.kind.name, sound.kind.loudnessDb);
    }
    std::string seam = "-";
    if (sound.loop) {
        const double ratio = SeamRatio(decoded);
        seam = fmt::format("{:.2f}", ratio);
        if (ratio > kSeamLimit) problems += fmt::format(" loop point steps {:.2f} times its largest steps (a click);", ratio);
    }
    c.ok = problems.empty();
    c.line = fmt::format("{:<28} {:<12} {:>6.2f} s  peak {:>6.2f} dBFS  loudness {:>6.1f} dBFS  seam {:>5}{}", sound.path,
                         sound.kind.name, seconds, peak, loudness, seam, c.ok ? "" : "  FAIL:" + problems);
    return c;
}

// Beside each class's layers: the rpm each was recorded at, so the game can pitch a layer by
// the engine's rpm over the rpm it was made at.
bool WriteLayerRpms(const std::filesystem::path& out)
{
    for (const EngineVoice& v : EngineVoices()) {
        const std::filesystem::path file = out / "engine" / v.name / "layers.json";
        std::filesystem::create_directories(file.parent_path());
        std::FILE* f = std::fopen(file.c_str(), "w");
        if (!f) {
            fmt::print(stderr, "{}: cannot write\n", file.string());
            // Stops at the first failure; main counts it once and still goes on to the sounds.
            return false;
        }
        // Doubled braces print as single ones, and {:g} drops trailing zeros, so 900.0 comes out
        // as 900.
        fmt::print(f, "{{\"idle\": {:g}, \"low\": {:g}, \"mid\": {:g}, \"high\": {:g}}}\n", v.idleRpm, v.lowRpm,
                   v.midRpm, v.highRpm);
        std::fclose(f);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Synthesises the game's sounds as OGG Vorbis and checks their levels"};
    std::string out;
    double quality = 0.3;
    bool checkOnly = false;
    std::string only;
    app.add_option("--out", out, "folder the sounds are written to (assets/sounds)")->required();
    app.add_option("--quality", quality, "Vorbis quality, 0..1")->check(CLI::Range(0.0, 1.0));
    app.add_flag("--check-only", checkOnly, "only decode and check the sounds already written");
    app.add_option("--only", only, "only sounds whose path contains this");
    // On --help or a bad option the macro returns from main with CLI11's own exit code.
    CLI11_PARSE(app, argc, argv);

    int failures = 0;
    // Comes before the path filter, so the rpm files are rewritten for the engine classes even
    // with --only.
    if (!checkOnly && !WriteLayerRpms(out)) ++failures;
    for (const Sound& sound : Catalogue()) {
        // Plain substring match: race/c takes in both race/countdown and race/checkpoint.
        if (!only.empty() && sound.path.find(only) == std::string::npos) continue;
        const std::filesystem::path file = std::filesystem::path(out) / (sound.path + ".ogg");
        if (!checkOnly) {
            Signal signal = sound.make();
            // Levels must be set before encoding, as the file is not adjusted afterwards.
            Normalise(signal, sound.kind.loudnessDb, kCeilingDb);
            if (auto error = WriteOgg(file, signal, quality)) {
                fmt::print(stderr, "{}: cannot write: {}\n", file.string(), *error);
                ++failures;
                // Moves on without decoding, since an older or half-written file could otherwise
                // be measured as if it were this one.
                continue;
            }
        }
        // Measures the decoded file rather than `signal`, because Vorbis is lossy and can shift
        // the levels.
        auto decoded = ReadSound(file);
        if (!decoded) {
            fmt::print(stderr, "{}: cannot be decoded\n", file.string());
            ++failures;
            continue;
        }
        const Check c = Measure(sound, *decoded);
        fmt::print("{}\n", c.line);
        if (!c.ok) ++failures;
    }
    if (failures > 0) fmt::print(stderr, "{} sound(s) failed the level check\n", failures);
    // Failures also count files that could not be written or decoded; the non-zero exit lets a
    // calling script stop on them.
    return failures > 0 ? 1 : 0;
}
