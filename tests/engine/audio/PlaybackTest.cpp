// Playback state is the same whichever output the service chose: each test runs on the silent
// output and, where OpenAL opens a device, on the device in real time.
#include "AudioTestSupport.h"

#include "engine/audio/AudioHighPassFilter.h"
#include "engine/audio/AudioLowPassFilter.h"
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

namespace {

using audio_test::AudioWorld;
using audio_test::Tone;
using eng::AudioOutput;
using eng::AudioSource;

// Runs each test once per output. The checks use bounds and generous waits rather than exact
// times, since a device plays in real time.
class PlaybackTest : public ::testing::TestWithParam<AudioOutput> {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the bodies can take a working
        // output for granted.
        if (GetParam() == AudioOutput::Device && !scene.audio->hasDevice()) GTEST_SKIP() << "no OpenAL device opens here";
    }

    // Gives each source an object of its own in the test's world. The reference is good only as
    // long as that object lives.
    AudioSource& Source(std::string_view name = "Source")
    {
        return scene.world->CreateObject(name).AddComponent<AudioSource>();
    }

    // GoogleTest sets the parameter before it constructs the fixture, so GetParam can be used in
    // this initializer, and the world is ready by the time SetUp runs.
    AudioWorld scene{GetParam()};
};

// Becomes the suffix of the test names, where GoogleTest accepts only letters, digits and
// underscores.
std::string OutputName(const ::testing::TestParamInfo<AudioOutput>& info)
{
    return info.param == AudioOutput::Silent ? "Silent" : "Device";
}

TEST_P(PlaybackTest, AClipPlaysFromPlayUntilItHasPlayedThrough)
{
    AudioSource& source = Source();
    source.SetClip(Tone("beep", 0.3f, 440.0f));
    source.Play();
    // The state changes in Play itself, before any time has been advanced.
    EXPECT_TRUE(source.isPlaying());

    scene.Advance(0.1f);
    ASSERT_TRUE(source.isPlaying());
    EXPECT_GT(source.time(), 0.0f);
    EXPECT_LT(source.time(), 0.3f);

    // 0.6 s in all, twice the clip's length, which leaves slack for a device that starts late.
    scene.Advance(0.5f);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(scene.audio->playingCount(), 0u);
}

TEST_P(PlaybackTest, ALoopingClipPlaysOnPastItsLengthUntilStopped)
{
    AudioSource& source = Source();
    source.SetClip(Tone("hum", 0.2f, 110.0f));
    source.loop = true;
    source.Play();
    // Three times the clip's length. The time must wrap round with each pass, so it stays below
    // 0.2 s instead of growing to 0.6.
    scene.Advance(0.6f);
    ASSERT_TRUE(source.isPlaying());
    EXPECT_LT(source.time(), 0.2f);

    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    scene.Advance(0.05f);
    EXPECT_EQ(scene.audio->playingCount(), 0u);
}

TEST_P(PlaybackTest, OneShotsOverlapEachOtherAndTheClipAndEndOnTheirOwn)
{
    AudioSource& source = Source();
    source.SetClip(Tone("engine", 0.2f, 80.0f));
    source.loop = true;
    source.Play();
    // Both one-shots share this one clip, which shows that a second start does not cut off the
    // first.
    const auto crash = Tone("crash", 0.25f, 300.0f);
    source.PlayOneShot(crash);
    scene.Advance(0.1f);
    source.PlayOneShot(crash, 0.5f);
    // The loop, the first shot at 0.1 of its 0.25 s, and the second shot just begun make three.
    EXPECT_EQ(scene.audio->playingCount(), 3u);

    scene.Advance(0.5f);
    EXPECT_EQ(scene.audio->playingCount(), 1u);
    EXPECT_TRUE(source.isPlaying());
}

TEST_P(PlaybackTest, StopDisableAndDestroyEndEverythingTheSourcePlays)
{
    AudioSource& a = Source("A");
    AudioSource& b = Source("B");
    AudioSource& c = Source("C");
    for (AudioSource* s : {&a, &b, &c}) {
        s->SetClip(Tone("loop", 0.2f, 200.0f));
        s->loop = true;
        s->Play();
        // At 1 s the one-shot far outlasts the test's single short step, so only the calls below
        // can be what ends it.
        s->PlayOneShot(Tone("shot", 1.0f, 500.0f));
    }
    scene.Advance(0.05f);
    // Three sources, each with a loop and a one-shot.
    ASSERT_EQ(scene.audio->playingCount(), 6u);

    a.Stop();
    b.SetEnabled(false);
    // The reference c dangles after this line, so only a and b are asked below; the count of
    // playing sounds covers c. No time is advanced in between, so all three ways of ending must
    // work at once.
    scene.world->DestroyImmediate(c.object());
    EXPECT_FALSE(a.isPlaying());
    EXPECT_FALSE(b.isPlaying());
    EXPECT_EQ(scene.audio->playingCount(), 0u);
}

TEST_P(PlaybackTest, VolumePitchAndMuteReachTheOutput)
{
    AudioSource& source = Source();
    source.SetClip(Tone("tone", 1.0f, 440.0f));
    source.loop = true;
    source.volume = 0.4f;
    source.pitch = 1.5f;
    source.Play();
    source.PlayOneShot(Tone("tick", 1.0f, 880.0f), 0.5f);
    scene.Advance(0.05f);
    // The source's own clip comes first in the list and the one-shot after it; the indices below
    // depend on that order.
    auto sounds = scene.audio->PlayingSounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_FLOAT_EQ(sounds[0].volume, 0.4f);
    EXPECT_FLOAT_EQ(sounds[0].pitch, 1.5f);
    EXPECT_TRUE(sounds[0].loop);
    // A one-shot's own volume is multiplied by the source's: 0.5 * 0.4 = 0.2.
    EXPECT_FLOAT_EQ(sounds[1].volume, 0.2f);
    EXPECT_FALSE(sounds[1].loop);

    // Muting brings the output volume to zero but does not stop the sound, so the source still
    // counts as playing.
    source.mute = true;
    scene.Advance(0.05f);
    sounds = scene.audio->PlayingSounds();
    EXPECT_FLOAT_EQ(sounds[0].volume, 0.0f);
    EXPECT_TRUE(source.isPlaying());
}

TEST_P(PlaybackTest, PitchSetsThePaceAndZeroHoldsTheSoundWhereItIs)
{
    AudioSource& fast = Source("Fast");
    AudioSource& held = Source("Held");
    fast.SetClip(Tone("fast", 0.4f, 440.0f));
    held.SetClip(Tone("held", 0.4f, 440.0f));
    fast.pitch = 2.0f;
    held.pitch = 0.0f;
    fast.Play();
    held.Play();

    // At double pitch 0.35 s covers 0.7 s of sound, more than the 0.4 s clip holds. At pitch zero
    // the other source has not moved, yet it still counts as playing.
    scene.Advance(0.35f);
    EXPECT_FALSE(fast.isPlaying());
    ASSERT_TRUE(held.isPlaying());
    EXPECT_LT(held.time(), 0.05f);

    // The held sound goes on from where it stood: 0.1 s later it is still inside its 0.4 s, and
    // after 0.7 s it is over.
    held.pitch = 1.0f;
    scene.Advance(0.1f);
    EXPECT_TRUE(held.isPlaying());
    scene.Advance(0.6f);
    EXPECT_FALSE(held.isPlaying());
}

TEST_P(PlaybackTest, FiltersOnTheSourcesObjectShapeItsSound)
{
    AudioSource& source = Source();
    source.SetClip(Tone("engine", 0.5f, 100.0f));
    source.loop = true;
    auto& lowPass = source.object().AddComponent<eng::AudioLowPassFilter>();
    // Only the cutoff is set, so the expected LowPass(3000, 1) also pins the default resonance at
    // 1.
    lowPass.cutoffFrequency = 3000.0f;
    source.Play();
    scene.Advance(0.05f);
    auto sounds = scene.audio->PlayingSounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_TRUE(sounds[0].filtered);
    EXPECT_EQ(sounds[0].filter, eng::FilterGains::LowPass(3000.0f, 1.0f));

    auto& highPass = source.object().AddComponent<eng::AudioHighPassFilter>();
    highPass.cutoffFrequency = 10000.0f;
    highPass.highpassResonanceQ = 10.0f;
    // With the low pass off, the high pass must come through alone, not combined with the gains of
    // the disabled filter.
    lowPass.SetEnabled(false);
    scene.Advance(0.05f);
    sounds = scene.audio->PlayingSounds();
    EXPECT_EQ(sounds[0].filter, eng::FilterGains::HighPass(10000.0f, 10.0f));

    // With both filters disabled the sound must be reported as unfiltered, not as filtered with
    // neutral gains.
    highPass.SetEnabled(false);
    scene.Advance(0.05f);
    EXPECT_FALSE(scene.audio->PlayingSounds()[0].filtered);
}

TEST_P(PlaybackTest, SpatialSourcesFollowTheirObjectAndTwoDOnesDoNot)
{
    AudioSource& engine = Source("Car");
    engine.SetClip(Tone("engine", 0.5f, 100.0f));
    engine.loop = true;
    engine.spatialBlend = 1.0f;
    engine.minDistance = 5.0f;
    engine.maxDistance = 50.0f;
    engine.transform().SetPosition({10.0f, 0.0f, 20.0f});
    AudioSource& flat = Source("Flat");
    flat.SetClip(Tone("flat", 0.5f, 100.0f));
    flat.loop = true;
    flat.spatialBlend = 1.0f;
    // Both distances at zero make this source play flat although its spatial blend is 1.
    flat.minDistance = 0.0f;
    flat.maxDistance = 0.0f;
    engine.Play();
    flat.Play();

    scene.Advance(0.05f);
    // Moved after Play, so the new position shows up only if it is read again while the sound is
    // playing.
    engine.transform().SetPosition({12.0f, 0.0f, 20.0f});
    scene.Advance(0.05f);
    const auto sounds = scene.audio->PlayingSounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(sounds[0].spatial);
    EXPECT_EQ(sounds[0].position, glm::vec3(12.0f, 0.0f, 20.0f));
    EXPECT_FLOAT_EQ(sounds[0].minDistance, 5.0f);
    EXPECT_FLOAT_EQ(sounds[0].maxDistance, 50.0f);
    EXPECT_FALSE(sounds[1].spatial);
}

TEST_P(PlaybackTest, ASoundAtAPointPlaysThereOnceOwnedByNoObject)
{
    // No source or object is made here, so the sound has to end by itself; 0.45 s in all is well
    // past its 0.2 s.
    scene.audio->PlayClipAtPoint(Tone("thud", 0.2f, 60.0f), {3.0f, 1.0f, -4.0f}, 0.8f);
    scene.Advance(0.05f);
    auto sounds = scene.audio->PlayingSounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_TRUE(sounds[0].spatial);
    EXPECT_EQ(sounds[0].position, glm::vec3(3.0f, 1.0f, -4.0f));
    EXPECT_FLOAT_EQ(sounds[0].volume, 0.8f);

    scene.Advance(0.4f);
    EXPECT_EQ(scene.audio->playingCount(), 0u);
}

TEST_P(PlaybackTest, PlayOnStartPlaysEachTimeTheSourceIsEnabled)
{
    eng::Object& object = scene.world->CreateObject("Ambience");
    // The object is inactive while the source is added and set up. Otherwise the source could
    // become enabled before it has its clip and its playOnStart flag.
    object.SetActive(false);
    auto& source = object.AddComponent<AudioSource>();
    source.SetClip(Tone("wind", 0.2f, 100.0f));
    source.loop = true;
    source.playOnStart = true;
    EXPECT_FALSE(source.isPlaying());
    // Playing starts inside SetActive, with no step of time in between, and starts again on the
    // second activation.
    object.SetActive(true);
    EXPECT_TRUE(source.isPlaying());
    object.SetActive(false);
    EXPECT_FALSE(source.isPlaying());
    object.SetActive(true);
    EXPECT_TRUE(source.isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Outputs, PlaybackTest, ::testing::Values(AudioOutput::Silent, AudioOutput::Device),
                         OutputName);

} // namespace
