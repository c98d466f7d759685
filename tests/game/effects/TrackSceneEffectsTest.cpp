// A track scene carries the race's effects only where the race is shown: with the Ui service
// every racer is fitted once the grid is filled; a race that is only run has none of it.
#include "engine/platform/SimulationServices.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/ui/Ui.h"
#include "game/effects/DRV_ContactSparkles.h"
#include "game/effects/DRV_Damage.h"
#include "game/effects/RaceEffects.h"
#include "game/effects/VehicleEffects.h"
#include "game/race/Statistics.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/TrackBuilder.h"

#include <gtest/gtest.h>

namespace {

class TrackSceneEffectsTest : public ::testing::TestWithParam<bool> {
protected:
    // Runs once, before either case loads a scene.
    static void SetUpTestSuite() { RegisterGameComponents(); }
};

TEST_P(TrackSceneEffectsTest, RacersAreFittedOnlyWhereTheRaceIsShown)
{
    const bool shown = GetParam();
    // Static, so both cases share one set of resources and it outlives the worlds that are handed
    // a reference or pointer to it.
    static const eng::Resources assets(RACER_ASSETS_DIR);
    eng::World world(2);
    // Goes in before the scene is loaded, because its presence decides whether the effects are
    // fitted.
    if (shown) world.AddSubsystem<eng::Ui>(world);
    world.AddSubsystem<eng::ResourceCache>(&assets);
    eng::AddSimulationServices(world);
    world.AddSubsystem<eng::SceneFiles>(world, assets);
    AddTrackScenes(world, assets);
    ASSERT_TRUE(world.LoadSceneNow("Coastway").ok());
    world.Step(3);

    EXPECT_EQ(world.Find(RaceEffects::kObjectName) != nullptr, shown);
    const std::vector<Statistics*> racers = world.FindObjectsOfType<Statistics>();
    // With no racers the loop below would pass without checking anything.
    ASSERT_GT(racers.size(), 1u);
    for (const Statistics* racer : racers) {
        const eng::Object& car = racer->object();
        // Comparing with `shown` tests both directions: the part must be there in a shown race and
        // must be missing in one that is only run.
        EXPECT_EQ(car.GetComponent<VehicleEffects>() != nullptr, shown) << car.name();
        EXPECT_EQ(car.GetComponent<DRV_Damage>() != nullptr, shown) << car.name();
        const auto* sparkles = car.GetComponent<DRV_ContactSparkles>();
        EXPECT_EQ(sparkles != nullptr, shown) << car.name();
        // In the race that is only run the pointer is rightly null, so the size of the list is
        // looked at just where there is one.
        if (sparkles) {
            EXPECT_EQ(sparkles->contactSparkeList.size(), 10u) << car.name();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Worlds, TrackSceneEffectsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Shown" : "OnlyRun"; });

} // namespace
