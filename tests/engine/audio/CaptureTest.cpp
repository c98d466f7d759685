// What the device really plays: the whole mix captured by OpenAL Soft's wave writer, measured.
#include "AudioTestSupport.h"

#include "engine/audio/AudioLowPassFilter.h"
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using audio_test::AudioWorld;
using audio_test::Tone;

// RMS of the captured mix between two times (seconds from the device opening), both channels.
double Rms(const eng::AudioClip& mix, double from, double to)
{
    const auto samples = mix.samples();
    const auto channels = static_cast<std::size_t>(mix.channels());
    // Samples are interleaved, so the time is cut to a whole frame before multiplying by the
    // channels: 0.25 s of 44.1 kHz stereo is frame 11025, index 22050. The other order could start
    // in the middle of a frame.
    const auto begin = static_cast<std::size_t>(from * mix.sampleRate()) * channels;
    // A recording shorter than asked for is measured up to its end; a range with nothing in it
    // gives 0 below instead of a division by zero.
    const auto end = std::min(samples.size(), static_cast<std::size_t>(to * mix.sampleRate()) * channels);
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) / 32768.0 : 0.0;
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test looks for a capture
        // file that has no path.
        if (audio_test::CaptureFile().empty()) GTEST_SKIP() << "the device tests run on a driver chosen from outside";
    }

    // Plays `clip` looping on a 2D source for three phases of 0.4 s: as set, then at half the
    // master volume, then muted; returns the captured mix.
    std::shared_ptr<const eng::AudioClip> CaptureThreePhases(std::shared_ptr<const eng::AudioClip> clip, float cutoffHz)
    {
        {
            // The inner block destroys the world before the file is loaded, so the scene is no
            // longer playing into the capture being read.
            AudioWorld scene(eng::AudioOutput::Device);
            if (!scene.audio->hasDevice()) return nullptr;
            auto& source = scene.world->CreateObject("Source").AddComponent<eng::AudioSource>();
            // A cutoff of 0 means that no filter is added at all.
            if (cutoffHz > 0.0f) source.object().AddComponent<eng::AudioLowPassFilter>().cutoffFrequency = cutoffHz;
            source.SetClip(std::move(clip));
            source.loop = true;
            source.Play();
            scene.Advance(0.4f);
            scene.audio->SetMasterVolume(0.5f);
            scene.Advance(0.4f);
            source.mute = true;
            scene.Advance(0.4f);
        }
        auto mix = eng::AudioClip::Load(audio_test::CaptureFile(), "mix");
        // A null result without a failure means that no device opened; a capture that can't be
        // read is null too but fails the test here.
        if (!mix) ADD_FAILURE() << mix.error().ToString();
        return mix ? *mix : nullptr;
    }
};

// The phases start at 0, 0.4 and 0.8 s. Each is measured from 0.15 s after its start to 0.05 s
// before its end, which leaves room for buffering and for frames that wake late.
TEST_F(CaptureTest, TheMasterVolumeScalesTheMixAndMuteSilencesIt)
{
    const auto mix = CaptureThreePhases(Tone("tone", 0.5f, 441.0f, 0.5f), 0.0f);
    if (!mix) GTEST_SKIP() << "no OpenAL device opens here";
    const double full = Rms(*mix, 0.15, 0.35);
    const double half = Rms(*mix, 0.55, 0.75);
    const double muted = Rms(*mix, 0.95, 1.15);
    RecordProperty("full_rms", std::to_string(full));
    RecordProperty("half_over_full", std::to_string(half / full));
    RecordProperty("muted_rms", std::to_string(muted));
    // A centred mono tone (RMS 0.354) reaches each channel between -6 dB and unchanged.
    EXPECT_GT(full, 0.354 * 0.5);
    EXPECT_LT(full, 0.354 * 1.01);
    // Comparing two parts of one capture cancels whatever gain the output applies to a centred
    // tone.
    EXPECT_NEAR(half / full, 0.5, 0.05);
    EXPECT_LT(muted, 0.001);
}

// Each tone is captured with and without a 3000 Hz filter, and only the ratio counts. The 200 Hz
// tone lies far below the cutoff and must stay within a tenth; the 12 kHz tone lies two octaves
// above it and must lose over 40 percent. In 0.5 s they make 100 and 6000 whole cycles, so looping
// adds no click.
TEST_F(CaptureTest, TheLowPassFilterTakesTheHighsOffAndLeavesTheLows)
{
    const auto lowUnfiltered = CaptureThreePhases(Tone("low", 0.5f, 200.0f, 0.5f), 0.0f);
    if (!lowUnfiltered) GTEST_SKIP() << "no OpenAL device opens here";
    const double low = Rms(*lowUnfiltered, 0.15, 0.35);
    const double lowFiltered = Rms(*CaptureThreePhases(Tone("low", 0.5f, 200.0f, 0.5f), 3000.0f), 0.15, 0.35);
    const double high = Rms(*CaptureThreePhases(Tone("high", 0.5f, 12000.0f, 0.5f), 0.0f), 0.15, 0.35);
    const double highFiltered = Rms(*CaptureThreePhases(Tone("high", 0.5f, 12000.0f, 0.5f), 3000.0f), 0.15, 0.35);
    RecordProperty("low_tone_kept", std::to_string(lowFiltered / low));
    RecordProperty("high_tone_kept", std::to_string(highFiltered / high));
    EXPECT_NEAR(lowFiltered / low, 1.0, 0.1);
    EXPECT_LT(highFiltered / high, 0.6);
}

} // namespace
