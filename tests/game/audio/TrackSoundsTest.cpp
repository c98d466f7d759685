// A shipped track scene, headless, with and without the UI service: where the race is shown
// its manager, its cars and its crowds are heard and the master volume is muted and restored
// around a pause; where it is not, nothing that sounds is built or played.
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/SimulationServices.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/store/StoreService.h"
#include "engine/ui/Ui.h"
#include "game/audio/SoundManager.h"
#include "game/audio/SoundTriggerScript.h"
#include "game/common/StoredKeys.h"
#include "game/race/RaceManager.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/TrackBuilder.h"
#include "game/vehicle/DRV_CarSounds.h"
#include "game/vehicle/DRV_VehicleSoundService.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// One simulation step in seconds. Sixty of these make a second, which is how the frame counts
// below turn into time.
constexpr float kFrame = 1.0f / 60.0f;

// A function-local static is built on the first call and lives until the process ends. Load hands
// its address and references to subsystems, so it has to outlive each test's world.
const eng::Resources& Assets()
{
    static const eng::Resources resources(RACER_ASSETS_DIR);
    return resources;
}

class TrackSoundsTest : public ::testing::Test {
protected:
    // Returns void because ASSERT_TRUE can only be used in a function that returns nothing.
    void Load(bool shown)
    {
        RegisterGameComponents();
        world.AddSubsystem<eng::ResourceCache>(&Assets());
        // The volume is stored before the scene loads, so a later masterVolume() of 0.4 shows that
        // the stored value was picked up.
        world.AddSubsystem<eng::StoreService>().store().SetFloat(keys::MasterVolume, 0.4f);
        eng::AddSimulationServices(world);
        world.GetSubsystem<eng::Audio>()->SetAssetsDir(Assets().AssetsDir());
        // The Ui service is the one difference between the two setups. It is added before the
        // scene loads, so it is already there when the track's components are built.
        if (shown) world.AddSubsystem<eng::Ui>(world);
        world.AddSubsystem<eng::SceneFiles>(world, Assets());
        AddTrackScenes(world, Assets());
        ASSERT_TRUE(world.LoadSceneNow("Coastway").ok());
        world.Step(1, kFrame);
    }

    // Runs until the race has started (the countdown over), noting every clip heard on the way.
    void RunToTheStart()
    {
        // Gives up after 60 * 12 = 720 steps, 12 seconds of race time, so a countdown that never
        // ends fails the assertion below instead of hanging. Sounds are sampled after each step
        // because a short clip may be over long before the race starts.
        for (int f = 0; f < 60 * 12 && !(RaceManager::instance && RaceManager::instance->raceStarted); ++f) {
            world.Step(1, kFrame);
            for (const auto& sound : world.GetSubsystem<eng::Audio>()->PlayingSounds()) heard.insert(sound.clip);
        }
        ASSERT_TRUE(RaceManager::instance && RaceManager::instance->raceStarted);
        // Two more steps let whatever reacts to the start take effect. Clips first heard in these
        // steps are not added to heard.
        world.Step(2, kFrame);
    }

    // The test framework builds a new fixture for each test, so the world is fresh and heard
    // starts empty.
    eng::World world;
    std::set<std::string> heard;
};

TEST_F(TrackSoundsTest, WhereTheRaceIsShownTheCuesCarsCrowdsAndMusicAreHeard)
{
    Load(true);
    SoundManager* manager = SoundManager::instance;
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->heard());
    ASSERT_NE(RaceManager::instance, nullptr);
    // The list is indexed by number, so counting from 3 needs at least four entries, indices 0 to
    // 3. Index 1 is read further down.
    EXPECT_GE(manager->defaultSounds.countdownSound.size(), static_cast<std::size_t>(RaceManager::instance->countdownFrom + 1));
    const auto cars = world.FindObjectsOfType<DRV_CarControllerV3>();
    // A fatal check, since the loop after it would pass without testing anything if no car were
    // found.
    ASSERT_GE(cars.size(), 2u);
    for (const DRV_CarControllerV3* car : cars) EXPECT_NE(car->GetComponent<DRV_CarSounds>(), nullptr) << car->object().name();
    EXPECT_FALSE(world.FindObjectsOfType<SoundTriggerScript>().empty()) << "Coastway has a grandstand";
    // This has to be checked before RunToTheStart, after which the same pointer must be set.
    EXPECT_EQ(manager->bgmAudio.Get(), nullptr) << "the music starts after the countdown";

    RunToTheStart();
    EXPECT_TRUE(heard.count(manager->defaultSounds.countdownSound[1]));
    EXPECT_TRUE(heard.count(manager->defaultSounds.startRaceSound));
    // Any one of the idle clips is enough, so the test does not depend on which models line up on
    // the grid.
    EXPECT_TRUE(heard.count("sounds/engine/sports/idle") || heard.count("sounds/engine/hatchback/idle") ||
                heard.count("sounds/engine/muscle/idle") || heard.count("sounds/engine/rally/idle") ||
                heard.count("sounds/engine/van/idle"));
    ASSERT_NE(manager->bgmAudio.Get(), nullptr);
    EXPECT_TRUE(manager->bgmAudio->isPlaying());
    EXPECT_FLOAT_EQ(world.GetSubsystem<eng::Audio>()->masterVolume(), 0.4f);
}

TEST_F(TrackSoundsTest, APauseMutesEverythingAndResumingRestoresTheStoredVolume)
{
    Load(true);
    RunToTheStart();
    eng::Audio& audio = *world.GetSubsystem<eng::Audio>();
    RaceManager& race = *RaceManager::instance;
    // PauseRace works as a toggle: this call pauses and the second one below resumes.
    race.PauseRace();
    ASSERT_EQ(race._raceState, RaceState::Paused);
    EXPECT_EQ(audio.masterVolume(), 0.0f);
    // Half a second of paused steps, to catch anything that would write the stored volume back
    // while the race stands still.
    world.Step(30, kFrame);
    EXPECT_EQ(audio.masterVolume(), 0.0f);
    EXPECT_TRUE(SoundManager::instance->bgmAudio->isPlaying()) << "paused, the music runs on unheard";
    race.PauseRace();
    EXPECT_NE(race._raceState, RaceState::Paused);
    // The value before the pause was the stored 0.4, so resuming at full volume would fail here.
    EXPECT_FLOAT_EQ(audio.masterVolume(), 0.4f);
}

TEST_F(TrackSoundsTest, WhereTheRaceIsNotShownNothingThatSoundsIsBuiltOrPlayed)
{
    Load(false);
    RunToTheStart();
    ASSERT_NE(SoundManager::instance, nullptr);
    // The manager object is still created with the scene, but it stays disabled.
    EXPECT_FALSE(SoundManager::instance->enabled());
    EXPECT_TRUE(world.FindObjectsOfType<eng::AudioSource>(true).empty());
    EXPECT_TRUE(world.FindObjectsOfType<DRV_CarSounds>(true).empty());
    EXPECT_TRUE(world.FindObjectsOfType<SoundTriggerScript>(true).empty());
    EXPECT_EQ(world.GetSubsystem<DRV_VehicleSoundService>(), nullptr);
    // RunToTheStart sampled the playing sounds after each step of the countdown, so this covers
    // the whole run-up and not just the last frame.
    EXPECT_TRUE(heard.empty());
    // The stored volume is applied even where nothing plays.
    EXPECT_FLOAT_EQ(world.GetSubsystem<eng::Audio>()->masterVolume(), 0.4f);
}

} // namespace
