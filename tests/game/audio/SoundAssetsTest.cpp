// Every clip the game's data names is shipped and plays: a wrong path would only show as a
// silent car and one log line.
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "game/vehicle/DRV_GroundMaterials.h"
#include "game/vehicle/DRV_Settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects clip paths from the vehicle settings and the ground table, then loads each one through
// the audio service. A data file that fails to load is reported and adds nothing, so the other
// still contributes its paths. The second test needs no data: it builds the engine layer paths
// itself and asks for each.
std::vector<std::string> ClipsTheDataNames(const eng::Resources& resources)
{
    std::vector<std::string> clips;
    auto settings = DRV_Settings::Load(resources);
    // The text after << is evaluated only when the check fails, so error() is not asked of a
    // successful load.
    EXPECT_TRUE(settings) << settings.error().ToString();
    if (settings) {
        for (const auto* list : {&settings->gearShiftingClips, &settings->crashClips, &settings->blowoutClip,
                                 &settings->exhaustFlameClips}) {
            EXPECT_FALSE(list->empty());
            clips.insert(clips.end(), list->begin(), list->end());
        }
        for (const std::string* clip : {&settings->reversingClip, &settings->windClip, &settings->brakeClip,
                                        &settings->indicatorClip, &settings->NOSClip, &settings->turboClip}) {
            clips.push_back(*clip);
        }
    }
    auto grounds = DRV_GroundMaterials::Load(resources);
    EXPECT_TRUE(grounds) << grounds.error().ToString();
    if (grounds) {
        for (const auto& row : grounds->frictions) clips.push_back(row.groundSound);
    }
    return clips;
}

TEST(SoundAssetsTest, EveryClipTheVehicleSettingsAndGroundTableNameLoads)
{
    const eng::Resources resources(RACER_ASSETS_DIR);
    eng::World world;
    eng::Audio audio(world);
    audio.SetAssetsDir(resources.AssetsDir());
    // The capture starts before the data is read, so a line logged while reading it or while
    // loading a clip breaks the final check.
    eng::log::Capture log;
    const std::vector<std::string> clips = ClipsTheDataNames(resources);
    // Keeps the loop below from passing on a nearly empty list.
    ASSERT_GE(clips.size(), 20u);
    for (const std::string& path : clips) {
        const auto clip = audio.Clip(path);
        ASSERT_TRUE(clip) << path;
        EXPECT_GT(clip->length(), 0.02f) << path;
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST(SoundAssetsTest, EachVehicleClassHasItsEngineLayers)
{
    eng::World world;
    eng::Audio audio(world);
    audio.SetAssetsDir(RACER_ASSETS_DIR);
    for (const char* vehicleClass : {"hatchback", "muscle", "rally", "sports", "van"}) {
        // Five classes by eight layers make 40 paths, such as sounds/engine/hatchback/low_on; no
        // extension is given.
        for (const char* layer : {"low_on", "low_off", "mid_on", "mid_off", "high_on", "high_off", "idle", "start"}) {
            const std::string path = std::string("sounds/engine/") + vehicleClass + "/" + layer;
            EXPECT_TRUE(audio.Clip(path)) << path;
        }
    }
}

} // namespace
