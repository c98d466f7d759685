// The sound-source factory every vehicle sound is made with: where the sources go, how they
// are set up, when one-shots go away, and the filters.
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioHighPassFilter.h"
#include "engine/audio/AudioLowPassFilter.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/math/Rotation.h"
#include "game/vehicle/DRV_CreateAudioSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The one-shot test steps the world by this length and divides the clip length by the same value
// to count frames, so both have to keep using it.
constexpr float kFrame = 1.0f / 60.0f;
constexpr std::string_view kClip = "sounds/vehicle/gear_shift_1";

class CreateAudioSourceTest : public ::testing::Test {
protected:
    CreateAudioSourceTest() : audio(world.AddSubsystem<eng::Audio>(world))
    {
        audio.SetAssetsDir(RACER_ASSETS_DIR);
        // The car stands off the origin and is turned, so a source left at the world origin or
        // without the car's rotation fails the placement checks.
        car.transform().SetPosition({3.0f, 1.0f, -7.0f});
        car.transform().SetRotation(eng::Euler(0.0f, 90.0f, 0.0f));
    }

    // Members are built in declaration order: the world, then the audio subsystem that belongs to
    // it, then the car. The constructor body runs after all three, so it can already move the car;
    // putting the world last would have the others use it before it exists.
    eng::World world;
    eng::Audio& audio;
    eng::Object& car = world.CreateObject("Car");
};

// One row of settings for NewAudioSource, with the spatial blend that its distances should lead
// to.
struct SourceCase {
    float minDistance, maxDistance;
    bool loop, playNow;
    float expectedBlend;
};
class NewAudioSourceTest : public CreateAudioSourceTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(NewAudioSourceTest, MakesTheSourceUnderAllAudioSourcesAtTheCarWithTheSettingsGiven)
{
    const SourceCase c = GetParam();
    eng::AudioSource& first = DRV_CreateAudioSource::NewAudioSource(car, "First", c.minDistance, c.maxDistance, 0.4f,
                                                                    kClip, c.loop, c.playNow, false);
    // The second source has the same car and settings as the first, so the only new thing it can
    // show is whether the holder object is reused. A second holder would make the car's child
    // count 2.
    eng::AudioSource& second = DRV_CreateAudioSource::NewAudioSource(car, "Second", c.minDistance, c.maxDistance, 0.4f,
                                                                     kClip, c.loop, c.playNow, false);
    eng::Object* all = car.Find("All Audio Sources");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(car.childCount(), 1u) << "one holder, reused by the second source";
    EXPECT_EQ(&first.object(), all->Find("First"));
    EXPECT_EQ(&second.object(), all->Find("Second"));
    // The holder has to sit exactly on the car, since an offset there would shift each source
    // below it. The world position and rotation are compared with a tolerance because they are
    // worked out through the parents in floats.
    EXPECT_EQ(all->transform().localPosition(), glm::vec3(0.0f));
    EXPECT_LT(eng::Distance(first.transform().position(), car.transform().position()), 1e-5f);
    EXPECT_LT(eng::Angle(first.transform().rotation(), car.transform().rotation()), 1e-3f);

    EXPECT_EQ(first.minDistance, c.minDistance);
    EXPECT_EQ(first.maxDistance, c.maxDistance);
    EXPECT_EQ(first.volume, 0.4f);
    EXPECT_EQ(first.clip, kClip);
    EXPECT_EQ(first.loop, c.loop);
    EXPECT_EQ(first.dopplerLevel, 0.5f);
    EXPECT_EQ(first.spatialBlend, c.expectedBlend);
    EXPECT_EQ(first.isSpatial(), c.expectedBlend > 0.0f);
    EXPECT_EQ(first.playOnStart, c.playNow);
    EXPECT_EQ(first.isPlaying(), c.playNow);

    // Played on creation means played again each time it comes back.
    first.object().SetActive(false);
    // Switching the object off and on covers both cases: with playNow set the source plays again,
    // and without it the source has to stay silent.
    first.object().SetActive(true);
    EXPECT_EQ(first.isPlaying(), c.playNow);
}
// Only the row with both distances at zero expects a blend of 0, a flat sound that is not spatial.
// The row from 0.1 to 0.5 still expects 1, so a range that is merely short must not count as flat.
INSTANTIATE_TEST_SUITE_P(Settings, NewAudioSourceTest,
                         ::testing::Values(SourceCase{5.0f, 50.0f, true, true, 1.0f},
                                           SourceCase{1.0f, 10.0f, false, false, 1.0f},
                                           SourceCase{0.1f, 0.5f, true, false, 1.0f},
                                           SourceCase{0.0f, 0.0f, false, true, 0.0f}));

TEST_F(CreateAudioSourceTest, AOneShotGoesOnceItsClipHasPlayedAndOneWithoutAClipGoesAtOnce)
{
    const float length = audio.Clip(kClip)->length();
    // The frame count below takes 2 off the clip's frames. At 60 frames a second 0.05 s is about 3
    // frames, so a longer clip leaves at least about one frame to step.
    ASSERT_GT(length, 0.05f);
    // Handles are held instead of references because the objects are expected to be destroyed
    // while the test runs, and a handle can still be asked whether its object exists.
    eng::Handle<eng::Object> shot = &DRV_CreateAudioSource::NewAudioSource(car, "Shot", 1.0f, 5.0f, 1.0f, kClip, false,
                                                                           true, true).object();
    eng::Handle<eng::Object> silent = &DRV_CreateAudioSource::NewAudioSource(car, "Silent", 1.0f, 5.0f, 1.0f, "", false,
                                                                             true, true).object();
    // Same clip and playback as the first shot, with only the last flag off. It shows that the
    // flag, not the end of the clip, removes the object.
    eng::Handle<eng::Object> kept = &DRV_CreateAudioSource::NewAudioSource(car, "Kept", 1.0f, 5.0f, 1.0f, kClip, false,
                                                                           true, false).object();
    world.Step(1, kFrame);
    EXPECT_FALSE(silent.Get());
    // Stops just short of the clip's end. A clip of 0.51 s is 30.6 frames, so 28 are stepped here;
    // with the one before that makes 29, or 0.48 s, and the shot must still exist. Four more reach
    // 33 frames, 0.55 s, when it must be gone.
    const int framesBefore = static_cast<int>(std::floor(length / kFrame)) - 2;
    world.Step(framesBefore, kFrame);
    ASSERT_TRUE(shot.Get()) << "gone before its clip played through";
    world.Step(4, kFrame);
    EXPECT_FALSE(shot.Get());
    EXPECT_TRUE(kept.Get());
}

TEST_F(CreateAudioSourceTest, FiltersGoOnTheSourcesObjectAndShapeWhatItPlays)
{
    eng::AudioSource& muffled = DRV_CreateAudioSource::NewAudioSource(car, "Muffled", 5.0f, 50.0f, 1.0f, kClip, true,
                                                                      true, false);
    eng::AudioSource& thin = DRV_CreateAudioSource::NewAudioSource(car, "Thin", 0.1f, 0.5f, 1.0f, kClip, true, true,
                                                                   false);
    DRV_CreateAudioSource::NewLowPassFilter(&muffled, 3000.0f);
    DRV_CreateAudioSource::NewHighPassFilter(&thin, 10000.0f, 10);
    // A null source has to be accepted and ignored by both filter calls.
    DRV_CreateAudioSource::NewLowPassFilter(nullptr, 3000.0f);
    DRV_CreateAudioSource::NewHighPassFilter(nullptr, 10000.0f, 10);

    // Looked up through the source itself, so a filter put on the car or on the shared holder
    // would not be found.
    const auto* low = muffled.GetComponent<eng::AudioLowPassFilter>();
    const auto* high = thin.GetComponent<eng::AudioHighPassFilter>();
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(low->cutoffFrequency, 3000.0f);
    EXPECT_EQ(high->cutoffFrequency, 10000.0f);
    EXPECT_EQ(high->highpassResonanceQ, 10.0f);
    EXPECT_EQ(thin.GetComponent<eng::AudioLowPassFilter>(), nullptr);

    world.Step(1, kFrame);
    const auto playing = audio.PlayingSounds();
    ASSERT_EQ(playing.size(), 2u);
    EXPECT_TRUE(playing[0].filtered);
    // The low-pass call gives only a cutoff, so the 1.0 is what the filter must hold when nobody
    // sets it, while the high-pass one carries the 10 it was given. The indexes rely on sounds
    // being listed in the order they were made.
    EXPECT_EQ(playing[0].filter, eng::FilterGains::LowPass(3000.0f, 1.0f));
    EXPECT_TRUE(playing[1].filtered);
    EXPECT_EQ(playing[1].filter, eng::FilterGains::HighPass(10000.0f, 10.0f));
}

} // namespace
