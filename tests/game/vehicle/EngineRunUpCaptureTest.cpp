// Listening by measurement: a car revs up from standstill through its gears with the mix going
// to OpenAL Soft's wave writer, and the captured sound is measured. It must never clip, must be
// heard throughout, and its pitch (the rate the waveform crosses zero) must rise with the revs.
#include "VehicleFixture.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "game/vehicle/DRV_VehicleSoundService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using vehicle_test::VehicleTest;

// The level is in decibels relative to full scale. A steady tone crosses zero twice a cycle, so
// 100 Hz reads as about 200 crossings a second.
struct Window {
    double rmsDb;
    double crossingsPerSecond;
};

// Level and zero-crossing rate of the left channel between two times (seconds).
Window Measure(const eng::AudioClip& mix, double from, double to)
{
    const auto samples = mix.samples();
    const auto channels = static_cast<std::size_t>(mix.channels());
    const auto begin = static_cast<std::size_t>(from * mix.sampleRate());
    // The end is cut to the frames really captured. A window that starts past them runs no loop
    // and comes out as -120 dB with no crossings, because n falls back to 1.
    const auto end = std::min(samples.size() / channels, static_cast<std::size_t>(to * mix.sampleRate()));
    double sum = 0.0;
    int crossings = 0;
    for (std::size_t i = begin; i < end; ++i) {
        // Samples of the channels are interleaved, so the left one of frame i is at i * channels.
        // Dividing by 32768 brings 16-bit values into -1 to 1.
        const double v = samples[i * channels] / 32768.0;
        sum += v * v;
        // Zero counts as positive, so a run of silence adds no crossings. The first frame is left
        // out because its predecessor lies outside the window.
        if (i > begin && (samples[i * channels] >= 0) != (samples[(i - 1) * channels] >= 0)) ++crossings;
    }
    const double n = static_cast<double>(end > begin ? end - begin : 1);
    // The sum holds squares, so 10 times the logarithm of their mean already gives the RMS level.
    // The 1e-12 floor keeps pure silence away from log10(0).
    return {10.0 * std::log10(std::max(sum / n, 1e-12)), crossings / (n / mix.sampleRate())};
}

class EngineRunUpCaptureTest : public VehicleTest {
protected:
    void SetUp() override
    {
        if (std::getenv("ALSOFT_DRIVERS")) GTEST_SKIP() << "the capture runs on the wave writer, and a driver was chosen from outside";
        // The process id keeps test processes running side by side out of each other's capture.
        dir = std::filesystem::temp_directory_path() / ("racer-runup-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        wav = dir / "mix.wav";
        // The temporary stream is closed at the end of the statement, so the configuration is
        // complete on disk before the variables below point to it. They in turn must be set before
        // the test opens the device.
        std::ofstream(dir / "alsoft.conf") << "[wave]\nfile = " << wav.string() << "\n";
        setenv("ALSOFT_DRIVERS", "wave", 1);
        setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("ALSOFT_DRIVERS");
        unsetenv("ALSOFT_CONF");
        std::error_code ec;
        // The path is still empty when SetUp skipped before choosing a directory. The error code
        // keeps a failed removal from throwing.
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path dir, wav;
};

TEST_F(EngineRunUpCaptureTest, ARunUpNeverClipsIsHeardThroughoutAndRisesInPitchWithTheRevs)
{
    world().AddSubsystem<DRV_VehicleSoundService>();
    eng::Audio& audio = *world().GetSubsystem<eng::Audio>();
    audio.SetAssetsDir(RACER_ASSETS_DIR);
    DRV_CarControllerV3& car = Spawn("SportsCar", eng::Zero, 0.0f);
    // The ears ride with the car, as the chase camera's do.
    eng::Object& ears = world().CreateObject("Ears", &car.object());
    // A fixed offset from the car keeps the distance constant, so changes in the measured level
    // come from the engine and not from the car driving away.
    ears.transform().SetLocalPosition({0.0f, 1.5f, -5.0f});
    ears.AddComponent<eng::AudioListener>();
    audio.SetOutput(eng::AudioOutput::Device);
    if (!audio.hasDevice()) GTEST_SKIP() << "no OpenAL device opens here";

    // Real time: the device mixes as a sound card would, so each 0.02 s step waits for the clock.
    constexpr double kIdle = 0.6, kRunUp = 3.0;
    // The deadline moves on by exactly 20 ms a step, whatever time the step itself took. Sleeping
    // 20 ms after each step would add up the delays and shift the recording against the windows
    // measured below.
    auto due = std::chrono::steady_clock::now();
    float rpmAtSecond = 0.0f, rpmAtEnd = 0.0f;
    const int steps = static_cast<int>((kIdle + kRunUp) / 0.02);
    for (int step = 0; step < steps; ++step) {
        due += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(due);
        car.gasInput = step * 0.02 < kIdle ? 0.0f : 1.0f;
        Step();
        // Taken about 1.2 s into the run, the middle of the early window, which spans 0.9 to 1.5
        // s.
        if (step == static_cast<int>((kIdle + 0.6) / 0.02)) rpmAtSecond = car.engineRPM;
    }
    rpmAtEnd = car.engineRPM;
    audio.SetOutput(eng::AudioOutput::Silent);   // closes the device: the capture is complete

    auto mix = eng::AudioClip::Load(wav, "mix");
    ASSERT_TRUE(mix.ok()) << mix.error().ToString();
    const eng::AudioClip& captured = **mix;
    int peak = 0;
    // Widened to int first, since the magnitude of -32768 does not fit in 16 bits.
    for (const std::int16_t s : captured.samples()) peak = std::max(peak, std::abs(static_cast<int>(s)));
    const double peakDb = 20.0 * std::log10(std::max(peak, 1) / 32768.0);
    // The windows are 0.2 to 0.6 s, 0.9 to 1.5 s and 2.8 to 3.4 s of the 3.6 s run. They leave out
    // the start of the capture, the moment the throttle opens and the last 0.2 s.
    const Window idle = Measure(captured, 0.2, kIdle);
    const Window early = Measure(captured, kIdle + 0.3, kIdle + 0.9);
    const Window late = Measure(captured, kIdle + kRunUp - 0.8, kIdle + kRunUp - 0.2);
    RecordProperty("peak_dbfs", std::to_string(peakDb));
    RecordProperty("idle_rms_db", std::to_string(idle.rmsDb));
    RecordProperty("early_rms_db", std::to_string(early.rmsDb));
    RecordProperty("late_rms_db", std::to_string(late.rmsDb));
    RecordProperty("idle_crossings", std::to_string(idle.crossingsPerSecond));
    RecordProperty("early_crossings", std::to_string(early.crossingsPerSecond));
    RecordProperty("late_crossings", std::to_string(late.crossingsPerSecond));
    std::printf("run-up: peak %.1f dBFS; rms idle %.1f, early %.1f, late %.1f dB; zero crossings/s idle %.0f, "
                "early %.0f (%.0f rpm), late %.0f (%.0f rpm)\n",
                peakDb, idle.rmsDb, early.rmsDb, late.rmsDb, idle.crossingsPerSecond, early.crossingsPerSecond,
                rpmAtSecond, late.crossingsPerSecond, rpmAtEnd);

    // A full-scale sample is 0 dBFS. The limit of -1 corresponds to a peak of about 29,200 out of
    // 32,768.
    EXPECT_LT(peakDb, -1.0) << "the mix clips";
    EXPECT_GT(idle.rmsDb, -45.0) << "the idling engine is heard";
    EXPECT_GT(early.rmsDb, idle.rmsDb) << "on the throttle the engine is louder";
    EXPECT_GT(late.rmsDb, -40.0);
    // The tenth of slack allows for revs that have just dropped with a gear change.
    EXPECT_GT(rpmAtEnd, rpmAtSecond * 0.9f);
    EXPECT_GT(early.crossingsPerSecond, idle.crossingsPerSecond) << "revving raises the pitch";
}

} // namespace
