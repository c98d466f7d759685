// A shipped track scene in a world that shows the race: the registry is there before the first
// frame ends, the player's car is announced to it, the camera rig gets it, and the computer's
// cars are listed.
#include "engine/core/Event.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Contacts.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/SimulationServices.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/store/StoreService.h"
#include "engine/ui/Ui.h"
#include "game/race/RaceManager.h"
#include "game/race_ui/DRV_Camera.h"
#include "game/race_ui/DRV_MobileButtons.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/TrackBuilder.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_SceneManager.h"

#include <gtest/gtest.h>

namespace {

TEST(RaceSceneDrivingTest, ThePlayersCarIsRegisteredFollowedAndReportsItsCrashes)
{
    RegisterGameComponents();
    const eng::Resources assets(RACER_ASSETS_DIR);
    eng::World world(4);
    world.AddSubsystem<eng::ResourceCache>(&assets);
    world.AddSubsystem<eng::StoreService>();
    eng::AddSimulationServices(world);
    world.AddSubsystem<eng::SceneFiles>(world, assets);
    world.AddSubsystem<eng::Input>(world);
    world.AddSubsystem<eng::Ui>(world);
    world.AddScene("Empty", nullptr);
    AddTrackScenes(world, assets);
    ASSERT_TRUE(world.LoadSceneNow("Coastway").ok());
    ASSERT_NE(world.FindObjectOfType<DRV_MobileButtons>(), nullptr);

    world.Step(1);
    const DRV_SceneManager* registry = DRV_SceneManager::Existing(world);
    ASSERT_NE(registry, nullptr);
    DRV_CarControllerV3* player = registry->activePlayerVehicle.Get();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->object().CompareTag("Player"));
    // The scene's own rig announced itself and follows the player's car.
    const eng::Object* rig = registry->activePlayerCamera.Get();
    ASSERT_NE(rig, nullptr);
    const DRV_Camera* camera = rig->GetComponent<DRV_Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->playerCar.Get(), player);
    world.Step(2);
    ASSERT_NE(RaceManager::instance, nullptr);
    EXPECT_EQ(registry->allVehicles.size(), static_cast<std::size_t>(RaceManager::instance->totalRacers));

    // A crate dropped on the waiting car is a hard enough hit.
    int crashes = 0;
    const eng::Event<DRV_CarControllerV3*, const eng::Collision&>::Scoped counting(
        DRV_CarControllerV3::OnDRVPlayerCollision, [&](DRV_CarControllerV3* v, const eng::Collision&) {
            EXPECT_EQ(v, player);
            ++crashes;
        });
    eng::Object& crate = world.CreateObject("Crate");
    crate.transform().SetPosition(player->transform().position() + eng::Vec3(0.0f, 8.0f, 0.0f));
    crate.AddComponent<eng::BoxCollider>().size = {1.0f, 1.0f, 1.0f};
    crate.AddComponent<eng::Rigidbody>().mass = 200.0f;
    world.Step(90);
    EXPECT_GE(crashes, 1);
    EXPECT_TRUE(world.LoadSceneNow("Empty").ok());
}

} // namespace
