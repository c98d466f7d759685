// What a car sounds like, asserted on the sources it plays through the silent output: which
// sources a car gets, how the engine layers follow the revs and the throttle, the tyres on each
// ground, crashes by impact, and the one-shots.
#include "VehicleFixture.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioHighPassFilter.h"
#include "engine/audio/AudioLowPassFilter.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "game/vehicle/DRV_CarSounds.h"
#include "game/vehicle/DRV_GroundMaterials.h"
#include "game/vehicle/DRV_Settings.h"
#include "game/vehicle/DRV_VehicleSoundService.h"
#include "game/race/GhostVehicle.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using vehicle_test::VehicleTest;
using AudioType = DRV_CarSoundFields::AudioType;

// Returns the first source with that name under the object's "All Audio Sources" child. A missing
// container, a missing object or an object without a source all give null, which the tests read as
// "this car has no such sound".
eng::AudioSource* SourceNamed(const eng::Object& at, std::string_view name)
{
    const eng::Object* all = at.Find("All Audio Sources");
    const eng::Object* found = all ? all->Find(name) : nullptr;
    return found ? found->GetComponent<eng::AudioSource>() : nullptr;
}

// Every source object of `car` named `name` (one-shots may overlap).
std::vector<eng::AudioSource*> SourcesNamed(const eng::Object& car, std::string_view name)
{
    // Goes through the direct children of the container and keeps duplicates, so its size can
    // prove that a source was made exactly once.
    std::vector<eng::AudioSource*> found;
    if (const eng::Object* all = car.Find("All Audio Sources")) {
        for (std::size_t i = 0; i < all->childCount(); ++i) {
            if (all->child(i)->name() == name) found.push_back(all->child(i)->GetComponent<eng::AudioSource>());
        }
    }
    return found;
}

// The sounds playing now (as of the last frame) whose clip is one of `clips`.
std::vector<eng::PlayingSound> Playing(const eng::World& world, const std::vector<std::string>& clips)
{
    std::vector<eng::PlayingSound> found;
    for (const eng::PlayingSound& sound : world.GetSubsystem<eng::Audio>()->PlayingSounds()) {
        // Matches by clip and not by source, so two sources that play the same clip give two
        // entries.
        if (std::find(clips.begin(), clips.end(), sound.clip) != clips.end()) found.push_back(sound);
    }
    return found;
}

// A proving ground whose cars are heard.
class CarSoundsTest : public VehicleTest {
protected:
    // Done in the constructor so that the service is in the world before a test body spawns its
    // first car. A car spawned earlier would have to be attached by hand, as LayoutTest does.
    CarSoundsTest()
    {
        world().AddSubsystem<DRV_VehicleSoundService>();
        world().GetSubsystem<eng::Audio>()->SetAssetsDir(RACER_ASSETS_DIR);
    }
};

// Built on VehicleTest and not on CarSoundsTest, so the world has no sound service. That absence
// alone has to keep the car silent.
TEST_F(VehicleTest, ACarInAWorldThatIsNotHeardGetsNoSoundAtAll)
{
    DRV_CarControllerV3& car = Spawn("SportsCar");
    // The result is ignored because the speed does not matter here; the car only has to have been
    // driven for a while.
    AccelerateTo(car, 60.0f, 10.0f);
    EXPECT_EQ(car.GetComponent<DRV_CarSounds>(), nullptr);
    EXPECT_EQ(car.object().Find("All Audio Sources"), nullptr);
    EXPECT_EQ(world().GetSubsystem<eng::Audio>()->playingCount(), 0u);
}

// ---------------------------------------------------------------- the sources a car gets

struct LayoutCase {
    AudioType layout;
    bool autoOff;
    std::vector<std::string_view> layers;
};
// Starts from the silent fixture because the car's sound fields have to be changed between
// spawning it and giving it its sources.
class LayoutTest : public VehicleTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, TheAudioTypeGivesTheEngineLayersAndOffLayersMadeFromTheOnClipsAreMuffled)
{
    const LayoutCase c = GetParam();
    DRV_CarControllerV3& car = Spawn("SportsCar");
    // Both fields must be set before Attach, which builds the sources from the values it finds on
    // the car.
    car.audioType = c.layout;
    car.autoCreateEngineOffSounds = c.autoOff;
    // A car already there when the world starts to be heard gets its sounds as it is now.
    world().AddSubsystem<DRV_VehicleSoundService>();
    world().GetSubsystem<eng::Audio>()->SetAssetsDir(RACER_ASSETS_DIR);
    DRV_CarSounds::Attach(car);
    ASSERT_NE(car.GetComponent<DRV_CarSounds>(), nullptr);

    std::vector<std::string> engine;
    const eng::Object* all = car.object().Find("All Audio Sources");
    ASSERT_NE(all, nullptr);
    for (std::size_t i = 0; i < all->childCount(); ++i) {
        const std::string& name = all->child(i)->name();
        // A search from position 0 backwards can only match at the start, so this is a prefix
        // test. "Engine Start AudioSource" does not pass it and stays out of the engine layers.
        if (name.rfind("Engine Sound", 0) == 0) engine.push_back(name);
    }
    std::vector<std::string> expected(c.layers.begin(), c.layers.end());
    // The idle layer is expected in every layout; with AudioType::Off it is the only engine source
    // left.
    expected.emplace_back("Engine Sound Idle AudioSource");
    // Sorting both lists makes the order of creation irrelevant, while a layer made twice would
    // still show as a difference.
    std::sort(engine.begin(), engine.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(engine, expected);

    for (const std::string& name : engine) {
        const eng::AudioSource* layer = SourceNamed(car.object(), name);
        const bool off = name.find(" Off ") != std::string::npos;
        EXPECT_TRUE(layer->loop) << name;
        EXPECT_TRUE(layer->isPlaying()) << name;
        // The low-pass filter belongs only to an off layer that borrows the on clip. An on layer,
        // or an off layer with a recording of its own, must not have one.
        EXPECT_EQ(layer->GetComponent<eng::AudioLowPassFilter>() != nullptr, off && c.autoOff) << name;
        if (off) {
            // "Engine Sound High Off AudioSource" is cut before " Off " to "Engine Sound High",
            // and the ending is put back to give "Engine Sound High AudioSource", its on partner.
            const std::string onName = name.substr(0, name.find(" Off ")) + " AudioSource";
            EXPECT_EQ(layer->clip == SourceNamed(car.object(), onName)->clip, c.autoOff) << name;
        }
    }
    // Whatever the layout: the sounds every car has, and the nitro pair of a nitro car.
    for (std::string_view name : {"Reverse Sound AudioSource", "Wind Sound AudioSource", "Brake Sound AudioSource",
                                  "NOS Sound AudioSource", "NOS Blow", "Skid Sound AudioSource", "Engine Start AudioSource",
                                  "Gear Shifting AudioSource", "Crash Sound AudioSource"}) {
        EXPECT_NE(SourceNamed(car.object(), name), nullptr) << name;
    }
    // The source exists from the start but stays stopped, since the car is not reversing.
    EXPECT_FALSE(SourceNamed(car.object(), "Reverse Sound AudioSource")->isPlaying());
    EXPECT_EQ(SourceNamed(car.object(), "Turbo Sound AudioSource"), nullptr) << "this car has no turbo";
}
// The two ThreeSource rows expect the same names and differ only in the flag, so they separate
// borrowed off clips from separate ones.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutTest,
    ::testing::Values(LayoutCase{AudioType::OneSource, true, {"Engine Sound High AudioSource", "Engine Sound High Off AudioSource"}},
                      LayoutCase{AudioType::TwoSource, true,
                                 {"Engine Sound High AudioSource", "Engine Sound High Off AudioSource",
                                  "Engine Sound Low AudioSource", "Engine Sound Low Off AudioSource"}},
                      LayoutCase{AudioType::ThreeSource, true,
                                 {"Engine Sound High AudioSource", "Engine Sound High Off AudioSource",
                                  "Engine Sound Medium AudioSource", "Engine Sound Medium Off AudioSource",
                                  "Engine Sound Low AudioSource", "Engine Sound Low Off AudioSource"}},
                      LayoutCase{AudioType::ThreeSource, false,
                                 {"Engine Sound High AudioSource", "Engine Sound High Off AudioSource",
                                  "Engine Sound Medium AudioSource", "Engine Sound Medium Off AudioSource",
                                  "Engine Sound Low AudioSource", "Engine Sound Low Off AudioSource"}},
                      LayoutCase{AudioType::Off, true, {}}));

TEST_F(CarSoundsTest, ATurboCarGetsAWhistleThroughAHighPassAndACopiedCarKeepsItsOwnSourcesOnly)
{
    DRV_CarControllerV3& car = Spawn("RallyCar");
    const eng::AudioSource* turbo = SourceNamed(car.object(), "Turbo Sound AudioSource");
    ASSERT_NE(turbo, nullptr);
    const auto* filter = turbo->GetComponent<eng::AudioHighPassFilter>();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->cutoffFrequency, 10000.0f);
    EXPECT_EQ(filter->highpassResonanceQ, 10.0f);

    // Counted before copying. The copy brings the source objects along, so building a second set
    // for it would show up as a higher number.
    const std::size_t sources = car.object().GetComponentsInChildren<eng::AudioSource>().size();
    const eng::Object& copy = world().Instantiate(car.object());
    EXPECT_EQ(copy.GetComponents<DRV_CarSounds>().size(), 1u);
    EXPECT_EQ(copy.GetComponentsInChildren<eng::AudioSource>().size(), sources);
    EXPECT_EQ(SourcesNamed(copy, "Turbo Sound AudioSource").size(), 1u);
}

// ---------------------------------------------------------------- the engine's layers

struct MixCase {
    // The four layer figures are shares of full volume, which the test multiplies by 0.85. The
    // pitch is compared as it stands.
    float revs;   // share of the maximum rpm
    bool running;
    float low, medium, high, idle, pitch;
};
class EngineMixTest : public ::testing::TestWithParam<MixCase> {};

TEST_P(EngineMixTest, EachLayerOpensOverItsPartOfTheRevRangeAndAllPlayAtOnePitch)
{
    const MixCase c = GetParam();
    const DRV_CarSoundFields sound;   // V 0.85, idle 0.85, pitch 0.75..1.75
    // The share is turned back into rpm: 0.25 becomes 1750 of 7000. For that row the low layer
    // should then be 0.5 * 0.85 = 0.425.
    const DRV_CarSounds::EngineMix mix = DRV_CarSounds::MixFor(sound, c.revs * 7000.0f, 7000.0f, c.running);
    EXPECT_NEAR(mix.low, c.low * 0.85f, 1e-4f);
    EXPECT_NEAR(mix.medium, c.medium * 0.85f, 1e-4f);
    EXPECT_NEAR(mix.high, c.high * 0.85f, 1e-4f);
    EXPECT_NEAR(mix.idle, c.idle * 0.85f, 1e-4f);
    EXPECT_NEAR(mix.pitch, c.pitch, 1e-4f);
}
// With r as the share of revs, the running rows fit these lines. Below half, low is 2r and medium
// is 3r - 0.5, not less than 0; from half up, low is 1 - 0.75r, medium 1 - 0.5r and high 2r - 1.
// Idle is 1 - r and pitch 0.75 + r throughout. At r = 0.75 that gives 0.4375, 0.625, 0.5, 0.25 and
// 1.5.
INSTANTIATE_TEST_SUITE_P(Revs, EngineMixTest,
                         ::testing::Values(MixCase{0.0f, true, 0.0f, 0.0f, 0.0f, 1.0f, 0.75f},
                                           MixCase{0.25f, true, 0.5f, 0.25f, 0.0f, 0.75f, 1.0f},
                                           // Just below half revs low and medium are fully open...
                                           MixCase{0.4999f, true, 0.9998f, 0.9997f, 0.0f, 0.5001f, 1.2499f},
                                           // ...and at half they step down to 0.625 and 0.75.
                                           MixCase{0.5f, true, 0.625f, 0.75f, 0.0f, 0.5f, 1.25f},
                                           MixCase{0.75f, true, 0.4375f, 0.625f, 0.5f, 0.25f, 1.5f},
                                           MixCase{1.0f, true, 0.25f, 0.5f, 1.0f, 0.0f, 1.75f},
                                           // An engine that is off holds every layer at pitch 0.
                                           MixCase{0.0f, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                                           MixCase{0.5f, false, 0.625f, 0.75f, 0.0f, 0.0f, 0.0f}));

TEST_F(CarSoundsTest, OnARunUpTheLayersFollowTheRevsAndTheThrottleSplitsEachBetweenItsOnAndOffLayer)
{
    DRV_CarControllerV3& car = Spawn("SportsCar");
    const eng::Object& body = car.object();
    // Same order as the layers array filled in each step below; the index k pairs a name with its
    // volume, so the two must change together.
    const std::string_view names[] = {"Low", "Medium", "High"};
    float lastPitch = 0.0f;
    float topHigh = 0.0f;
    int checked = 0;
    // Starts as true so that the first step, which has no known step before it, is not checked as
    // a steady one.
    bool wasShifting = true;
    for (int step = 0; step < 400 && car.speed < 150.0f; ++step) {
        car.gasInput = step % 50 < 40 ? 1.0f : 0.3f;   // mostly full, now and then part throttle
        Step();
        // Worked out again from the revs the car has after the step, so the sources have to match
        // the same frame and not the one before.
        const DRV_CarSounds::EngineMix mix = DRV_CarSounds::MixFor(car, car.engineRPM, car.maxEngineRPM, car.engineRunning);
        // The throttle as the step saw it: a shift that ends after the step changes it.
        const bool steady = !wasShifting && !car.changingGear;
        // Updated after steady has been read, so a step counts as steady only if neither it nor
        // the one before it ended in a shift.
        wasShifting = car.changingGear;
        const float g = eng::Clamp01(car._gasInput());
        const float layers[] = {mix.low, mix.medium, mix.high};
        for (int k = 0; k < 3; ++k) {
            const std::string on = fmt::format("Engine Sound {} AudioSource", names[k]);
            const std::string off = fmt::format("Engine Sound {} Off AudioSource", names[k]);
            const eng::AudioSource* onLayer = SourceNamed(body, on);
            const eng::AudioSource* offLayer = SourceNamed(body, off);
            ASSERT_NE(onLayer, nullptr);
            ASSERT_NE(offLayer, nullptr);
            if (steady) {
                EXPECT_NEAR(onLayer->volume, g * layers[k], 1e-5f) << on << " at step " << step;
            }
            // Checked in shifts too, because the split may move but the sum may not: a layer at
            // 0.6 with throttle 0.3 gives 0.18 on and 0.42 off.
            EXPECT_NEAR(onLayer->volume + offLayer->volume, layers[k], 1e-5f) << names[k] << " at step " << step;
            EXPECT_FLOAT_EQ(onLayer->pitch, mix.pitch);
            EXPECT_FLOAT_EQ(offLayer->pitch, mix.pitch);
        }
        EXPECT_FLOAT_EQ(SourceNamed(body, "Engine Sound Idle AudioSource")->pitch, mix.pitch);
        EXPECT_FLOAT_EQ(mix.pitch, eng::Lerp(car.minEngineSoundPitch, car.maxEngineSoundPitch, car.engineRPM / car.maxEngineRPM));
        lastPitch = mix.pitch;
        topHigh = std::max(topHigh, SourceNamed(body, "Engine Sound High AudioSource")->volume);
        ++checked;
    }
    // Guards against a loop that ended early and so checked next to nothing.
    EXPECT_GT(checked, 100);
    // The high layer is silent up to half revs, so without this the run could pass while never
    // opening it.
    EXPECT_GT(topHigh, 0.3f) << "the run-up reaches the high layer";
    EXPECT_GT(lastPitch, car.minEngineSoundPitch);
}

// ---------------------------------------------------------------- the tyres

class SkidSoundTest : public CarSoundsTest, public ::testing::WithParamInterface<std::string> {
protected:
    // A flat tile of `material` under the whole skid, just proud of the proving ground.
    void Ground(std::string_view material)
    {
        eng::Object& tile = world().CreateObject("Tile");
        // The box is 1 m high and centred at -0.49, so its top lies 1 cm above zero. Along z it
        // reaches from -100 to 400, which covers both the run-up and the slide.
        tile.transform().SetPosition({0.0f, -0.49f, 150.0f});
        auto& box = tile.AddComponent<eng::BoxCollider>();
        box.size = {300.0f, 1.0f, 500.0f};
        box.sharedMaterial = DRV_GroundMaterials::Of(world()).PhysicsMaterialNamed(material);
    }
};

TEST_P(SkidSoundTest, ASlidingCarSoundsItsGroundsSkidAtUpToThatGroundsVolumeAndFallsSilentWhenItGrips)
{
    const std::string material = GetParam();
    // Laid before the car is spawned, so the car stands on the tile from its first step.
    Ground(material);
    DRV_CarControllerV3& car = Spawn("SportsCar");
    const auto& rows = DRV_GroundMaterials::Of(world()).frictions;
    // The expected clip and volume limit come from the settings row whose ground has this name, so
    // the test follows the data and repeats none of it.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.groundMaterial->name == material; });
    ASSERT_NE(row, rows.end());
    eng::AudioSource* skid = SourceNamed(car.object(), "Skid Sound AudioSource");
    ASSERT_NE(skid, nullptr) << "the settings share one skid source per car";

    ASSERT_TRUE(AccelerateTo(car, 70.0f, 15.0f));
    float loudest = 0.0f;
    for (int step = 0; step < 100; ++step) {
        car.gasInput = 0.0f;
        car.steerInput = 1.0f;
        car.handbrakeInput = 1.0f;
        Step();
        // Silent steps are skipped because the clip only has to be right while something is heard.
        // The check on the loudest volume after the loop makes sure that some steps were heard.
        if (skid->isPlaying() && skid->volume > 0.0f) {
            EXPECT_EQ(skid->clip, row->groundSound);
            EXPECT_LE(skid->volume, row->volume + 1e-6f);
            // The louder the skid, the deeper it sounds: volume 0 gives pitch 1.0, 0.5 gives 0.9
            // and 1 gives 0.8.
            EXPECT_FLOAT_EQ(skid->pitch, eng::Lerp(1.0f, 0.8f, skid->volume));
            loudest = std::max(loudest, skid->volume);
        }
    }
    // Measured against the ground's own limit, so a quiet surface is not failed by a figure chosen
    // for a loud one.
    EXPECT_GT(loudest, 0.1f * row->volume) << "a handbrake turn at 70 km/h slides";
    // Straight and slow, the tyres grip again and the skid stops.
    for (int step = 0; step < 300; ++step) {
        car.steerInput = 0.0f;
        car.handbrakeInput = 0.0f;
        car.brakeInput = 1.0f;
        Step();
    }
    // Exactly zero and stopped, not merely faint: a source left running at no volume would fail
    // the next line.
    EXPECT_EQ(skid->volume, 0.0f);
    EXPECT_FALSE(skid->isPlaying());
}
// Each name must match both a physics material and a friction row; the test stops at the row
// lookup if it does not.
INSTANTIATE_TEST_SUITE_P(Grounds, SkidSoundTest, ::testing::Values("Asphalt", "Grass", "Gravel", "Dirt"));

TEST_F(CarSoundsTest, WithoutSharedSourcesEachWheelSoundsItsOwnSkidWhereItIs)
{
    // Set before the car is spawned, because the choice between one shared source and one per
    // wheel is made when the sources are built.
    DRV_Settings::Of(world()).useSharedAudioSources = false;
    DRV_CarControllerV3& car = Spawn("SportsCar");
    ASSERT_EQ(car.allWheelColliders.size(), 4u);
    EXPECT_EQ(SourceNamed(car.object(), "Skid Sound AudioSource"), nullptr);
    for (const auto& wheel : car.allWheelColliders) {
        // Here the container hangs under the wheel's object and not under the car's, so the lookup
        // starts from the wheel.
        const eng::AudioSource* skid = SourceNamed(wheel->object(), "Skid Sound AudioSource");
        ASSERT_NE(skid, nullptr);
        EXPECT_LT(eng::Distance(skid->transform().position(), wheel->transform().position()), 1e-4f);
    }
    ASSERT_TRUE(AccelerateTo(car, 70.0f, 15.0f));
    bool rearSounded = false;
    for (int step = 0; step < 60; ++step) {
        car.gasInput = 0.0f;
        car.steerInput = 1.0f;
        car.handbrakeInput = 1.0f;
        Step();
        // A rear wheel is watched because the handbrake turn is meant to make the back slide. Once
        // heard is enough.
        rearSounded = rearSounded || SourceNamed(car.RearLeftWheelCollider->object(), "Skid Sound AudioSource")->volume > 0.0f;
    }
    EXPECT_TRUE(rearSounded);
}

// ---------------------------------------------------------------- crashes

struct CrashCase {
    float speed;   // m/s above the minimum collision force
    int clip;
    float volumeShare;
};
class CrashForTest : public ::testing::TestWithParam<CrashCase> {};

// Calls the pure function with a minimum force of 5, three clips and a top volume of 0.8, so the
// table needs no world and no car.
TEST_P(CrashForTest, HarderImpactsPlayHeavierClipsLouder)
{
    const CrashCase c = GetParam();
    const DRV_CarSounds::CrashSound crash = DRV_CarSounds::CrashFor(5.0f + c.speed, 5.0f, 3, 0.8f);
    EXPECT_EQ(crash.clip, c.clip);
    EXPECT_NEAR(crash.volume, 0.8f * c.volumeShare, 1e-5f);
}
// With s as the speed above the minimum, the rows fit a volume share of 0.3 + 0.035s, up to 1, and
// a clip index of 3s / 20 rounded down, at most 2. For s = 14 that is 0.79 and 2.1, so clip 2.
// Just below the minimum the index is -1, meaning no crash sound.
INSTANTIATE_TEST_SUITE_P(Impacts, CrashForTest,
                         ::testing::Values(CrashCase{-0.01f, -1, 0.0f}, CrashCase{0.0f, 0, 0.3f},
                                           CrashCase{6.0f, 0, 0.51f}, CrashCase{10.0f, 1, 0.65f},
                                           CrashCase{14.0f, 2, 0.79f}, CrashCase{20.0f, 2, 1.0f},
                                           CrashCase{80.0f, 2, 1.0f}));

TEST(CrashForTest, NoClipsNoCrashSound)
{
    // An impact of 40 is far above the minimum of 5, so only the empty clip list can be the reason
    // for -1.
    EXPECT_EQ(DRV_CarSounds::CrashFor(40.0f, 5.0f, 0, 1.0f).clip, -1);
}

class WallCrashTest : public CarSoundsTest, public ::testing::WithParamInterface<float> {};

TEST_P(WallCrashTest, DrivingIntoAWallPlaysTheCrashOfThatImpactOnceAndItGoesWhenItHasPlayed)
{
    eng::Object& wall = world().CreateObject("Wall");
    wall.transform().SetPosition({0.0f, 1.0f, 900.0f});
    // Centred at z = 900 and 1 m thick, so the near face is at 899.5. It stands from the ground to
    // a height of 2 m.
    wall.AddComponent<eng::BoxCollider>().size = {20.0f, 2.0f, 1.0f};
    DRV_CarControllerV3& car = Spawn("SportsCar");
    ASSERT_TRUE(AccelerateTo(car, GetParam(), 30.0f));
    // Leaves almost 50 m to the wall, so the crash cannot have happened during the run-up, where
    // nothing is looking for it.
    ASSERT_LT(car.transform().position().z, 850.0f);

    const auto& clips = DRV_Settings::Of(world()).crashClips;
    std::vector<eng::PlayingSound> crashes;
    float impact = 0.0f;
    for (int step = 0; step < 6000 && crashes.empty(); ++step) {
        // Holds the target speed by switching the throttle on below it and off above it, so the
        // car does not arrive faster than the case asks.
        car.gasInput = car.speed < GetParam() ? 1.0f : 0.0f;
        // Read before the step, because the step that meets the wall also takes the speed away.
        const float before = eng::Magnitude(car.rigid->velocity());
        Step();
        crashes = Playing(world(), clips);
        if (!crashes.empty()) impact = before;
    }
    ASSERT_EQ(crashes.size(), 1u) << "one impact, one crash, however many of the car's colliders touched";
    // The speed is measured in this run and put through CrashFor, so the test checks the link from
    // impact to sound and leaves the curve to CrashForTest.
    const DRV_CarSounds::CrashSound expected =
        DRV_CarSounds::CrashFor(impact, car.minimumCollisionForce, static_cast<int>(clips.size()), 1.0f);
    // The impact speed is the car's just before the wall, near enough the contact's.
    EXPECT_EQ(crashes.front().clip, clips[static_cast<std::size_t>(expected.clip)]);
    EXPECT_NEAR(crashes.front().volume, expected.volume, 0.1f);
    EXPECT_TRUE(crashes.front().spatial);
    EXPECT_EQ(crashes.front().minDistance, 5.0f);
    EXPECT_EQ(crashes.front().maxDistance, 20.0f);
    EXPECT_FALSE(crashes.front().loop);
    // Long enough for the clip to end, so whatever still plays afterwards would be a loop or a
    // second crash.
    Run(3.0f);
    EXPECT_TRUE(Playing(world(), clips).empty()) << "played once";
    // The one source counted is the car's permanent one, which LayoutTest finds on a car that has
    // hit nothing.
    EXPECT_EQ(SourcesNamed(car.object(), "Crash Sound AudioSource").size(), 1u) << "no object made for it";
}
INSTANTIATE_TEST_SUITE_P(Speeds, WallCrashTest, ::testing::Values(30.0f, 60.0f, 110.0f));

// ---------------------------------------------------------------- one-shots, nitro, turbo, reverse

TEST_F(CarSoundsTest, EngineStartAndGearShiftsPlayTheirOneShots)
{
    DRV_CarControllerV3& car = Spawn("SportsCar");
    // Taken before any one-shot has been played, as the figure the count at the end must equal.
    const std::size_t objects = car.object().Descendants().size();
    // Stopped first, so that StartEngine has a real start to make and to sound.
    car.KillEngine();
    car.StartEngine();
    Step();
    const auto starts = Playing(world(), {car.engineStartClip});
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts.front().volume, 1.0f);

    Run(2.5f);
    const auto& clips = car.settings().gearShiftingClips;
    int shifts = 0, heard = 0;
    bool wasShifting = false;
    for (int step = 0; step < 500 && car.currentGear < 3; ++step) {
        car.gasInput = 1.0f;
        Step();
        // True only on the first step of a shift. A shift that lasts several steps is therefore
        // counted once, and its sound must be there on that very step.
        if (car.changingGear && !wasShifting) {
            ++shifts;
            const auto shots = Playing(world(), clips);
            heard += shots.empty() ? 0 : 1;
            for (const auto& shot : shots) EXPECT_FLOAT_EQ(shot.volume, car.settings().maxGearShiftingSoundVolume);
        }
        wasShifting = car.changingGear;
    }
    EXPECT_GE(shifts, 3);
    // heard grows by at most one for each shift, so equality means that no shift was silent.
    EXPECT_EQ(heard, shifts);
    // Covers the start and all the shifts together; an object made for each shot would raise the
    // count even if it had a different name.
    EXPECT_EQ(car.object().Descendants().size(), objects) << "the one-shots make no objects";
}

TEST_F(CarSoundsTest, NitroHissesWhileBoostingAndBlowsOffWhenLetGo)
{
    DRV_CarControllerV3& car = Spawn("SportsCar");
    eng::AudioSource* nitro = SourceNamed(car.object(), "NOS Sound AudioSource");
    eng::AudioSource* blow = SourceNamed(car.object(), "NOS Blow");
    ASSERT_NE(nitro, nullptr);
    ASSERT_NE(blow, nullptr);
    ASSERT_TRUE(AccelerateTo(car, 40.0f, 10.0f));
    // Driving without boost must leave the hiss off, otherwise the check after the boost would
    // prove nothing.
    EXPECT_FALSE(nitro->isPlaying());
    for (int step = 0; step < 30; ++step) {
        car.gasInput = 1.0f;
        car.boostInput = 1.0f;
        Step();
    }
    EXPECT_TRUE(nitro->isPlaying());
    EXPECT_FALSE(blow->isPlaying());
    car.boostInput = 0.0f;
    // One step after the release is enough: the hiss has to stop and the blow-off has to begin in
    // the same frame.
    Step();
    EXPECT_FALSE(nitro->isPlaying());
    EXPECT_TRUE(blow->isPlaying());
    const auto& clips = car.settings().blowoutClip;
    // The clip may be any one from the list, so the test does not depend on which was picked.
    EXPECT_NE(std::find(clips.begin(), clips.end(), blow->clip), clips.end());
}

TEST_F(CarSoundsTest, TheTurboWhistleRisesWithBoostAndBlowsOffAsTheBoostFallsAway)
{
    DRV_CarControllerV3& car = Spawn("RallyCar");
    eng::AudioSource* turbo = SourceNamed(car.object(), "Turbo Sound AudioSource");
    eng::AudioSource* blow = SourceNamed(car.object(), "NOS Blow");
    ASSERT_NE(turbo, nullptr);
    ASSERT_NE(blow, nullptr);
    float loudest = 0.0f;
    float highest = 0.0f;
    bool blewOff = false;
    for (int step = 0; step < 600; ++step) {
        // A cycle of 120 steps on the throttle and 30 off. Over 600 steps the pedal is lifted four
        // times, which gives the boost a chance to fall and blow off.
        car.gasInput = step % 150 < 120 ? 1.0f : 0.0f;
        Step();
        loudest = std::max(loudest, turbo->volume);
        highest = std::max(highest, turbo->pitch);
        if (blow->isPlaying()) {
            blewOff = true;
            const auto& clips = car.settings().blowoutClip;
            // Checked inside the loop, while the sound is playing, because different lifts may use
            // different clips.
            EXPECT_NE(std::find(clips.begin(), clips.end(), blow->clip), clips.end());
        }
    }
    EXPECT_GT(loudest, 0.8f);
    EXPECT_GT(highest, 1.6f);
    EXPECT_TRUE(blewOff);
    // Longer than the 30 steps off in the cycle above, so the boost has time to drain and not
    // merely dip.
    for (int step = 0; step < 100; ++step) {
        car.gasInput = 0.0f;
        Step();
    }
    EXPECT_LT(turbo->volume, 0.2f) << "off the throttle the whistle dies away";
}

TEST_F(CarSoundsTest, ReversingBeepsOnlyInReverseAndRisesWithSpeedWhileWindFollowsSpeed)
{
    DRV_CarControllerV3& car = SpawnPlayer("Hatchback");   // the player's pedals: braking at a standstill reverses
    eng::AudioSource* reverse = SourceNamed(car.object(), "Reverse Sound AudioSource");
    eng::AudioSource* wind = SourceNamed(car.object(), "Wind Sound AudioSource");
    ASSERT_NE(reverse, nullptr);
    ASSERT_NE(wind, nullptr);
    // Ends as soon as reverse is engaged. The limit of 200 steps keeps a car that never reverses
    // from hanging the test; the assertion below then reports it.
    for (int step = 0; step < 200 && car.direction != -1; ++step) {
        car.brakeInput = 1.0f;
        Step();
    }
    ASSERT_EQ(car.direction, -1);
    float lastVolume = 0.0f;
    for (int step = 0; step < 60; ++step) {
        car.brakeInput = 1.0f;
        Step();
        EXPECT_TRUE(reverse->isPlaying());
        // Volume and pitch move as one value, so the beep climbs in both as the car backs up
        // faster.
        EXPECT_FLOAT_EQ(reverse->pitch, reverse->volume);
        lastVolume = reverse->volume;
    }
    EXPECT_GT(lastVolume, 0.1f);
    // The wind grows in proportion to speed and is full at 300 km/h, so at 30 km/h it has a tenth
    // of its maximum volume.
    EXPECT_NEAR(wind->volume, eng::Lerp(0.0f, car.settings().maxWindSoundVolume, car.speed / 300.0f), 1e-5f);
    EXPECT_GE(wind->pitch, 0.9f);
    EXPECT_LE(wind->pitch, 1.0f);
    // The gas pedal brakes a reversing car, and first gear comes back.
    for (int step = 0; step < 300 && car.direction != 1; ++step) {
        car.brakeInput = 0.0f;
        car.gasInput = 1.0f;
        Step();
    }
    ASSERT_EQ(car.direction, 1);
    // One more step after the change of direction, so the sound is judged on a full frame spent in
    // first gear.
    Step();
    EXPECT_FALSE(reverse->isPlaying());
    EXPECT_EQ(reverse->volume, 0.0f);
}

TEST_F(CarSoundsTest, AGhostCopyOfTheCarIsSeenButNeverHeard)
{
    DRV_CarControllerV3& car = Spawn("SportsCar");
    ASSERT_TRUE(AccelerateTo(car, 50.0f, 10.0f));
    // Copied while the car is moving and its engine layers are playing, which is the case where a
    // ghost could be heard.
    eng::Object& ghost = world().Instantiate(car.object());
    ghost.AddComponent<GhostVehicle>().StartGhost();
    const auto* sounds = ghost.GetComponent<DRV_CarSounds>();
    ASSERT_NE(sounds, nullptr);
    // The component stays on the ghost but is switched off, so it no longer drives the copied
    // sources.
    EXPECT_FALSE(sounds->enabled());
    Run(1.0f);
    for (const eng::AudioSource* source : ghost.GetComponentsInChildren<eng::AudioSource>(true)) {
        // Muted and stopped are both asked for, after a second of running, so nothing may have
        // started a source again in the meantime.
        EXPECT_TRUE(source->mute) << source->object().name();
        EXPECT_FALSE(source->isPlaying()) << source->object().name();
    }
    // Shows that silencing the ghost did not reach through to the sources of the car it was copied
    // from.
    EXPECT_TRUE(SourceNamed(car.object(), "Engine Sound High AudioSource")->isPlaying()) << "the car itself plays on";
}

} // namespace
