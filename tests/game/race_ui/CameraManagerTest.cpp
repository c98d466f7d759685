/*
 * Tests the race's camera switchboard inside the loaded Coastway scene: which camera draws, where
 * the one audio listener rides, how the starting grid camera moves and when the minimap camera
 * draws. ShownTrackTest loads the scene and steps it once, so the tests start with CameraManager
 * and RaceManager alive. They then switch cameras or set the race state, step the world and read
 * back transforms and enabled flags. The world runs 60 frames to the second, so Step(60) is one
 * second.
 */
#include "engine/audio/AudioListener.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/SimulationServices.h"
#include "engine/render/Camera.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreService.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiImage.h"
#include "game/common/StoredKeys.h"
#include "game/race/RaceManager.h"
#include "game/race_ui/CameraManager.h"
#include "game/race_ui/DRV_Camera.h"
#include "game/race_ui/GridCameraSweep.h"
#include "game/race_ui/RaceCameraRigs.h"
#include "game/race_ui/RacerName.h"
#include "game/race_ui/RacerPointer.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/TrackBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

const eng::Resources& Assets()
{
    static const eng::Resources resources(RACER_ASSETS_DIR);
    return resources;
}

// Coastway in a world that shows the race (input and the Ui service beside the simulation), one
// frame in: the grid is spawned, the race screen laid out and the countdown begun.
class ShownTrackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterGameComponents();
        // Stored before the scene loads, because the grid is spawned from it. Three opponents and
        // the player make the four racers whose pointers are counted below.
        store->SetInt(keys::Opponents, 3);
        store->SetInt(keys::Laps, 1);
        world.AddSubsystem<eng::ResourceCache>(&Assets());
        world.AddSubsystem<eng::StoreService>(*store);
        eng::AddSimulationServices(world);
        world.AddSubsystem<eng::Input>(world).SetScreenSize(1920, 1080);
        world.AddSubsystem<eng::Ui>(world);
        world.AddSubsystem<eng::SceneFiles>(world, Assets());
        world.AddScene("Empty", nullptr);
        AddTrackScenes(world, Assets());
        const eng::Status loaded = world.LoadSceneNow("Coastway");
        ASSERT_TRUE(loaded.ok()) << loaded.error().ToString();
        world.Step(1);
        for (eng::UiImage* image : world.FindObjectsOfType<eng::UiImage>(true)) {
            if (image->object().name() == RaceCameraRigs::kMinimapImage) minimapImage = image;
        }
        ASSERT_NE(minimapImage, nullptr) << "the race screen lays out its minimap image";
        cameras = CameraManager::instance;
        ASSERT_NE(cameras, nullptr);
        ASSERT_NE(RaceManager::instance, nullptr);
    }
    // Loading the empty scene takes the track down while the world and its services still exist,
    // before the members are destroyed.
    void TearDown() override { (void)world.LoadSceneNow("Empty"); }

    std::vector<eng::AudioListener*> Listeners() const { return world.FindObjectsOfType<eng::AudioListener>(true); }
    // Counts the entries of cameraList that are switched on; an entry whose camera is gone gives
    // null and counts as zero. The && binds tighter than the ?:, so both conditions decide between
    // 1 and 0.
    int EnabledSwitchedCameras() const
    {
        int n = 0;
        for (const auto& c : cameras->cameraList) n += c.Get() && c.Get()->isActiveAndEnabled() ? 1 : 0;
        return n;
    }

    // Declared before world so that it is destroyed after it: the world's StoreService is built on
    // this store.
    std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    eng::World world{7};
    CameraManager* cameras = nullptr;
    eng::UiImage* minimapImage = nullptr;
};

TEST_F(ShownTrackTest, TheRaceGetsEveryCameraAndShowsThePlayerCameraFromTheCountdown)
{
    ASSERT_TRUE(cameras->startingGridCamera && cameras->playerCamera && cameras->cinematicCamera && cameras->minimapCamera);
    EXPECT_EQ(cameras->cameraList.size(), 3u);
    EXPECT_EQ(cameras->ActiveCamera(), cameras->playerCamera.Get());
    EXPECT_EQ(EnabledSwitchedCameras(), 1);

    world.Step(60);
    const DRV_Camera* rig = world.FindObjectOfType<DRV_Camera>();
    ASSERT_NE(rig, nullptr);
    const eng::Object* player = world.FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(rig->playerCar.Get(), nullptr) << "the registry or the rig found the player's car";
    EXPECT_EQ(&rig->playerCar.Get()->object(), player);
    const eng::Vec3 eye = cameras->playerCamera.Get()->transform().position();
    EXPECT_LT(eng::Distance(eye, player->transform().position()), 10.0f);
    // The vector runs from the eye to the car, so a positive part along the car's forward means
    // the eye is behind. With the car at z = 0 facing +z and the eye at z = -6, the product is 6.
    EXPECT_GT(eng::Dot(player->transform().forward(), player->transform().position() - eye), 0.0f) << "from behind the car";
}

TEST_F(ShownTrackTest, OpponentsGetLabelsAndEveryRacerAPointerOnTheMinimapLayer)
{
    const int mapLayer = world.layers().NameToLayer(RaceCameraRigs::kMinimapLayer);
    // A missing layer has to end the test here, since the number is used as a shift count below
    // and a negative shift is undefined.
    ASSERT_GE(mapLayer, 0);
    EXPECT_EQ(world.FindObjectsOfType<RacerName>(true).size(), 3u);
    const std::vector<RacerPointer*> pointers = world.FindObjectsOfType<RacerPointer>(true);
    EXPECT_EQ(pointers.size(), 4u);
    for (const RacerPointer* pointer : pointers) {
        for (const eng::Object* part : pointer->object().Descendants()) EXPECT_EQ(part->layer(), mapLayer) << part->name();
    }
    EXPECT_FALSE(cameras->playerCamera.Get()->Sees(mapLayer)) << "the player never sees the map's markers in the world";
    // Equality, not a bit test: the minimap camera draws this layer and no other.
    EXPECT_EQ(cameras->minimapCamera.Get()->cullingMask, 1u << mapLayer);
}

enum class Switch { StartingGrid, Player, Cinematic };

class CameraSwitchTest : public ShownTrackTest, public ::testing::WithParamInterface<Switch> {};

TEST_P(CameraSwitchTest, LeavesOneListenerRidingOnTheEnabledCamera)
{
    eng::Object& stray = world.CreateObject("Stray listener");
    stray.AddComponent<eng::AudioListener>();
    eng::Camera* chosen = nullptr;
    switch (GetParam()) {
    case Switch::StartingGrid:
        cameras->ActivateStartingGridCamera();
        chosen = cameras->startingGridCamera.Get();
        break;
    case Switch::Player:
        cameras->ActivatePlayerCamera();
        chosen = cameras->playerCamera.Get();
        break;
    case Switch::Cinematic:
        cameras->ActivateCinematicCamera();
        chosen = cameras->cinematicCamera.Get();
        break;
    }
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(EnabledSwitchedCameras(), 1);
    EXPECT_TRUE(chosen->isActiveAndEnabled());

    // A listener a scene brings along is not heard beside the switchboard's own.
    const eng::Vec3 start = chosen->transform().position();
    for (int second = 0; second < 6; ++second) {
        world.Step(60);
        const std::vector<eng::AudioListener*> listeners = Listeners();
        ASSERT_EQ(listeners.size(), 1u) << "after " << second + 1 << " s";
        EXPECT_EQ(listeners.front(), cameras->audioListener.Get());
        // The bound is 0.1 mm, so the listener must move in the same frame as its camera. A camera
        // that covers 1 m in these 360 frames averages about 2.8 mm a frame, and a listener one
        // frame late would show.
        EXPECT_LT(eng::Distance(listeners.front()->transform().position(), chosen->transform().position()), 1e-4f);
    }
    // The distance check also passes when camera and listener both stand still, so the cinematic
    // case must show real travel as well.
    if (GetParam() == Switch::Cinematic) {
        EXPECT_GT(eng::Distance(start, chosen->transform().position()), 1.0f) << "it moved, and the ears with it";
    }
}

// The lambda's string becomes the end of each test's name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cameras, CameraSwitchTest, ::testing::Values(Switch::StartingGrid, Switch::Player, Switch::Cinematic),
                         [](const auto& test) {
                             switch (test.param) {
                             case Switch::StartingGrid: return std::string("StartingGrid");
                             case Switch::Player: return std::string("Player");
                             case Switch::Cinematic: return std::string("Cinematic");
                             }
                             // Each enumerator returns above; this line gives the lambda a value
                             // on the path the compiler still sees after the switch.
                             return std::string();
                         });

TEST_F(ShownTrackTest, AViewersOwnCameraReplacesThePlayerCameraAndTakesTheOnlyListener)
{
    // Created first, so that it records the log through the replacement and all the switches after
    // it.
    const eng::log::Capture log;
    eng::Camera* replaced = cameras->playerCamera.Get();
    ASSERT_EQ(cameras->ActiveCamera(), replaced);
    eng::Object& viewer = world.CreateObject("Viewer");
    viewer.transform().SetPosition({3.0f, 40.0f, -7.0f});
    eng::Camera& own = viewer.AddComponent<eng::Camera>();
    cameras->ReplacePlayerCamera(own);

    // Into the race, where the countdown and the laps switch cameras again.
    for (int second = 0; second < 4; ++second) {
        world.Step(60);
        std::vector<const eng::Camera*> drawing;
        for (const eng::Camera* c : world.FindObjectsOfType<eng::Camera>()) {
            if (c->isActiveAndEnabled() && !c->targetTexture) drawing.push_back(c);   // the minimap draws into the HUD
        }
        ASSERT_EQ(drawing.size(), 1u) << "after " << second + 1 << " s";
        EXPECT_EQ(drawing.front(), &own);
        const std::vector<eng::AudioListener*> listeners = Listeners();
        ASSERT_EQ(listeners.size(), 1u);
        EXPECT_LT(eng::Distance(listeners.front()->transform().position(), viewer.transform().position()), 1e-4f);
    }
    // The old pointer is read after the swap, so the replaced camera has to be switched off and
    // not destroyed.
    EXPECT_FALSE(replaced->isActiveAndEnabled());
    EXPECT_EQ(EnabledSwitchedCameras(), 1);
    // The viewer's camera is already active here, so the test switches away first to make
    // ActivatePlayerCamera choose a camera again.
    cameras->ActivateStartingGridCamera();
    cameras->ActivatePlayerCamera();
    EXPECT_EQ(cameras->ActiveCamera(), &own) << "the replaced camera is not switched back on";
    EXPECT_FALSE(replaced->isActiveAndEnabled());
    EXPECT_FALSE(log.Contains(eng::log::Level::Warning, "listener")) << "no second listener was ever offered";
}

TEST_F(ShownTrackTest, TheStartingGridCameraSweepsSlowlyAcrossTheGridAndBackWhileShown)
{
    eng::Camera* grid = cameras->startingGridCamera.Get();
    ASSERT_NE(grid, nullptr);
    const auto* sweep = grid->GetComponent<GridCameraSweep>();
    ASSERT_NE(sweep, nullptr);
    eng::Transform& eye = grid->transform();
    const eng::Vec3 placed = eye.position();
    world.Step(30);
    EXPECT_EQ(eye.position(), placed) << "it stays put while another camera draws";

    // Across the grid's axis, measured in the pole slot's frame.
    const eng::Object* pole = RaceManager::instance->spawnpointContainer.Get()->Descendants().front();
    const eng::Vec3 right = pole->transform().right(), forward = pole->transform().forward();
    const eng::Vec3 start = placed - sweep->focus;
    // Length in the ground plane only. The sweep also changes height, so the full distance to the
    // focus may vary while this one must stay constant.
    const auto flat = [](eng::Vec3 v) { return glm::length(glm::vec2(v.x, v.z)); };
    // On the axis the sideways part would be near zero, and the mirrored position expected at half
    // time would hold without any sweep.
    ASSERT_GT(std::abs(eng::Dot(start, right)), 1.0f) << "placed off the grid's axis";

    cameras->ActivateStartingGridCamera();
    // One whole period in frames. The cast drops a fraction, so the loop can end just under a
    // frame early, which the tolerance on the final position leaves room for.
    const int frames = static_cast<int>(sweep->period * 60.0f);
    eng::Vec3 last = placed;
    float fastest = 0.0f, firstStep = 0.0f;
    for (int k = 1; k <= frames; ++k) {
        world.Step(1);
        const eng::Vec3 offset = eye.position() - sweep->focus;
        const float step = eng::Distance(eye.position(), last);
        if (k == 1) firstStep = step;
        fastest = std::max(fastest, step);
        last = eye.position();
        ASSERT_NEAR(flat(offset), flat(start), 1e-2f) << "frame " << k << ": round the grid's middle";
        // The negated offset points from the eye to the focus; a product above 0.9999 keeps the
        // view within about 0.8 degrees of it.
        ASSERT_GT(eng::Dot(eye.forward(), eng::Normalize(-offset)), 0.9999f) << "frame " << k << ": looking at it";
        // Half a period in, the camera is at the mirrored spot: the part along right changes sign,
        // the part along forward stays, and the height has grown by rise. A start 6 m to the right
        // and 8 m along forward ends at -6 and 8, both 10 m from the focus on the ground.
        if (k == frames / 2) {
            EXPECT_NEAR(eng::Dot(offset, right), -eng::Dot(start, right), 0.05f) << "over to the other side";
            EXPECT_NEAR(eng::Dot(offset, forward), eng::Dot(start, forward), 0.05f);
            EXPECT_NEAR(offset.y, start.y + sweep->rise, 0.05f);
        }
    }
    EXPECT_LT(firstStep, 0.01f) << "it sets off from rest";
    // Steps are metres per frame, so times 60 gives metres per second: the limit of 3 m/s allows
    // 0.05 m in a frame.
    EXPECT_LT(fastest * 60.0f, 3.0f) << "no faster than a slow walk, m/s";
    EXPECT_LT(eng::Distance(eye.position(), placed), 0.05f) << "and back where it began after a period";
}

TEST_F(ShownTrackTest, TheStartingGridCameraTakesTheSamePathInARaceLoadedAgain)
{
    const auto path = [this] {
        std::vector<eng::Vec3> points;
        // Looked up on each call, because the second call runs after a reload and the fixture's
        // cameras pointer was taken from the first load.
        CameraManager* manager = CameraManager::instance;
        const eng::Camera* grid = manager->startingGridCamera.Get();
        manager->ActivateStartingGridCamera();
        for (int k = 0; k < 120; ++k) {
            world.Step(1);
            points.push_back(grid->transform().position());
        }
        return points;
    };
    const std::vector<eng::Vec3> first = path();
    ASSERT_TRUE(world.LoadSceneNow("Coastway").ok());
    // The same single frame SetUp runs after loading, so both paths are recorded from the same
    // point in the race.
    world.Step(1);
    // The world's random source has moved on, so the race differs; the camera reads none of it.
    EXPECT_EQ(path(), first);
}

TEST_F(ShownTrackTest, TheMinimapDrawsIntoTheHudImageOnlyWhileRacing)
{
    eng::Camera* minimap = cameras->minimapCamera.Get();
    ASSERT_NE(minimap, nullptr);
    ASSERT_NE(minimap->targetTexture, nullptr);
    EXPECT_EQ(minimapImage->sprite, minimap->targetTexture) << "the HUD's image shows the minimap camera's texture";

    RaceManager& race = *RaceManager::instance;
    // The state is written directly, so the test need not drive a race to reach it; the one frame
    // after each write lets the camera react.
    race._raceState = RaceState::StartingGrid;
    world.Step(1);
    EXPECT_FALSE(minimap->enabled());
    race._raceState = RaceState::Racing;
    world.Step(1);
    EXPECT_TRUE(minimap->enabled());
    race._raceState = RaceState::Complete;
    world.Step(1);
    EXPECT_FALSE(minimap->enabled());

    // The last state switched the minimap camera off, so racing is set again before its position
    // over the player is measured.
    race._raceState = RaceState::Racing;
    world.Step(30);
    const eng::Object* player = world.FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    const eng::Vec3 above = minimap->transform().position();
    EXPECT_NEAR(above.x, player->transform().position().x, 1e-3f);
    EXPECT_NEAR(above.z, player->transform().position().z, 1e-3f);
    EXPECT_GT(above.y, player->transform().position().y + 50.0f);
    // Above 0.999 the view is within about 2.6 degrees of vertical.
    EXPECT_GT(eng::Dot(minimap->transform().forward(), eng::Down), 0.999f) << "looking straight down";
}

} // namespace
