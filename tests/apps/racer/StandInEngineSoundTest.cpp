// The view's stand-in engine sound: the class's layers play from the car, pitched by rpm and
// crossfaded by the throttle.
#include "StandInEngineSound.h"

#include "engine/audio/Audio.h"
#include "engine/resources/Resources.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/VehicleProvingGround.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The two sounds of one engine: the layer for an open throttle and the one for a closed throttle.
struct Layers {
    eng::PlayingSound on;
    eng::PlayingSound off;
};

// Takes the first playing sound as the on layer and the second as the off layer, so it depends on
// their order; the clip names checked in the test confirm it. Any other count is reported and
// gives empty layers, so nothing is read past the end.
Layers Playing(eng::Audio& audio)
{
    const auto sounds = audio.PlayingSounds();
    EXPECT_EQ(sounds.size(), 2u);
    return sounds.size() == 2 ? Layers{sounds[0], sounds[1]} : Layers{};
}

TEST(StandInEngineSoundTest, TheClassLayersFollowTheEnginesRpmAndThrottle)
{
    const eng::Resources resources(RACER_ASSETS_DIR);
    VehicleProvingGround ground(resources);
    eng::Audio& audio = *ground.world().GetSubsystem<eng::Audio>();
    audio.SetAssetsDir(resources.AssetsDir());
    auto spawned = ground.Spawn("MuscleCar");
    ASSERT_TRUE(spawned) << spawned.error().ToString();
    DRV_CarControllerV3& car = **spawned;
    racer::StandInEngineSound::AddToCars(ground.world(), resources);

    car.gasInput = 0.0f;
    ground.Run(1.0f);
    const Layers idle = Playing(audio);
    EXPECT_EQ(idle.on.clip, "sounds/engine/muscle/mid_on");
    EXPECT_EQ(idle.off.clip, "sounds/engine/muscle/mid_off");
    EXPECT_TRUE(idle.on.spatial);
    EXPECT_TRUE(idle.on.loop);
    EXPECT_GT(idle.off.volume, idle.on.volume);

    // 150 steps of 0.02 s are 3 s at full throttle. The input is set again before each step, so it
    // is full at the start of every one.
    for (int i = 0; i < 150; ++i) {
        car.gasInput = 1.0f;
        ground.Step();
    }
    const Layers revving = Playing(audio);
    EXPECT_GT(revving.on.volume, revving.off.volume);
    EXPECT_GT(revving.on.pitch, idle.on.pitch);
    // The pitch is 1 at 3200 rpm, so 4800 rpm gives 1.5. Below 960 rpm it stays at 0.3 and above
    // 8000 at 2.5; the tolerance of 0.05 is worth 160 rpm.
    EXPECT_NEAR(revving.on.pitch, std::clamp(car.engineRPM / 3200.0f, 0.3f, 2.5f), 0.05f);
}

TEST(StandInEngineSoundTest, EachTemplateSoundsLikeItsClass)
{
    EXPECT_EQ(racer::StandInEngineSound::ClassFolder("MuscleCar"), "muscle");
    EXPECT_EQ(racer::StandInEngineSound::ClassFolder("RallyCar"), "rally");
    EXPECT_EQ(racer::StandInEngineSound::ClassFolder("SportsCar"), "sports");
    EXPECT_EQ(racer::StandInEngineSound::ClassFolder("Van"), "van");
    EXPECT_EQ(racer::StandInEngineSound::ClassFolder("Hatchback"), "hatchback");
}

} // namespace
