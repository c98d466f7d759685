#include "AudioTestSupport.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace audio_test {

namespace {

// Device tests play through OpenAL Soft's wave writer, which mixes in real time as a sound
// card would and leaves the whole mix in a file the capture tests measure. A driver chosen
// from outside (ALSOFT_DRIVERS=null) wins. OpenAL reads its configuration when it is first
// used, so this runs before the first device opens.
class WaveDriver {
public:
    WaveDriver()
    {
        if (std::getenv("ALSOFT_DRIVERS")) return;
        dir = std::filesystem::temp_directory_path() / ("racer-audio-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        wav = dir / "mix.wav";
        const std::filesystem::path conf = dir / "alsoft.conf";
        std::ofstream(conf) << "[wave]\nfile = " << wav.string() << "\n";
        setenv("ALSOFT_DRIVERS", "wave", 1);
        setenv("ALSOFT_CONF", conf.c_str(), 1);
    }
    ~WaveDriver()
    {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path dir;
    std::filesystem::path wav;
};

const WaveDriver& Driver()
{
    static const WaveDriver driver;
    return driver;
}

constexpr float kFrame = 1.0f / 60.0f;

} // namespace

std::filesystem::path CaptureFile() { return Driver().wav; }

std::shared_ptr<const eng::AudioClip> Tone(std::string_view name, float seconds, float hz, float amplitude)
{
    constexpr int kRate = 44100;
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<std::int16_t> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate;
        samples[i] = static_cast<std::int16_t>(std::lround(32767.0 * amplitude * std::sin(phase)));
    }
    return eng::AudioClip::FromSamples(name, kRate, 1, std::move(samples));
}

AudioWorld::AudioWorld(eng::AudioOutput chosen) : output(chosen), world(std::make_unique<eng::World>(1))
{
    if (chosen == eng::AudioOutput::Device) Driver();
    audio = &world->AddSubsystem<eng::Audio>(*world, chosen);
}

void AudioWorld::Advance(float seconds)
{
    const int frames = static_cast<int>(std::lround(seconds / kFrame));
    if (output == eng::AudioOutput::Silent) {
        world->Step(frames, kFrame);
        return;
    }
    auto due = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        due += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(due);
        world->Frame(kFrame);
    }
}

} // namespace audio_test
