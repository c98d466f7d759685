// A machine with no sound device runs the game silent: one line on the log says so, and the
// playback state goes on exactly as on the silent output.
#include "AudioTestSupport.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace {

TEST(NoDeviceTest, FallsBackToTheSilentOutputAndSaysSoOnce)
{
    // The capture has to start before the world is built, because the fallback is logged while the
    // audio service is being set up.
    eng::log::Capture log;
    audio_test::AudioWorld scene(eng::AudioOutput::Device);
    if (scene.audio->hasDevice()) GTEST_SKIP() << "a device opened; the no-device run sets ALSOFT_DRIVERS to a driver that does not exist";
    EXPECT_STREQ(scene.audio->outputName(), "Silent");
    EXPECT_EQ(log.Count("no audio device"), 1u);

    auto& source = scene.world->CreateObject("Car").AddComponent<eng::AudioSource>();
    source.SetClip(audio_test::Tone("beep", 0.2f, 440.0f));
    source.Play();
    // The clip lasts 0.2 s, so it is half played here and over after the next step, at 0.3 s.
    scene.Advance(0.1f);
    EXPECT_TRUE(source.isPlaying());
    scene.Advance(0.2f);
    EXPECT_FALSE(source.isPlaying());
    // Counted again after playback, so a line repeated for each sound or each step would fail the
    // test.
    EXPECT_EQ(log.Count("no audio device"), 1u);
}

} // namespace

namespace {

TEST(OutputSwitchTest, SoundsPlayingWhenTheDeviceOpensGoOnThere)
{
    audio_test::AudioWorld scene(eng::AudioOutput::Silent);
    auto& source = scene.world->CreateObject("Car").AddComponent<eng::AudioSource>();
    source.SetClip(audio_test::Tone("engine", 0.2f, 110.0f));
    source.loop = true;
    source.Play();
    source.PlayOneShot(audio_test::Tone("crash", 0.3f, 300.0f));
    // Both sounds are still going at 0.1 s, the looping one and the 0.3 s one-shot, so there are
    // two to carry over.
    scene.Advance(0.1f);

    scene.audio->SetOutput(eng::AudioOutput::Device);
    if (!scene.audio->hasDevice()) GTEST_SKIP() << "no OpenAL device opens here";
    // The test world keeps an output setting of its own beside the service's, so it has to be
    // changed by hand after the switch.
    scene.output = eng::AudioOutput::Device;
    scene.Advance(0.05f);
    EXPECT_EQ(scene.audio->playingCount(), 2u);
    // This brings the total to 0.55 s, past the one-shot's 0.3 s, which leaves the loop alone.
    scene.Advance(0.4f);
    EXPECT_EQ(scene.audio->playingCount(), 1u);
    EXPECT_TRUE(source.isPlaying());
}

} // namespace
