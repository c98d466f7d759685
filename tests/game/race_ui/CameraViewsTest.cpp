// The race seen through every view of the player camera, offscreen through Mesa at a landscape
// 16:9 and a tall phone's 19.5:9: pictures for the eye (saved beside the other test pictures) and
// properties a real fault would break.
#include "engine/core/Image.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/platform/SimulationServices.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowOptions.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageFile.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreService.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiImage.h"
#include "game/common/StoredKeys.h"
#include "game/looks/RenderedModelBounds.h"
#include "game/looks/SceneLooks.h"
#include "game/race/RaceManager.h"
#include "game/race_ui/CameraManager.h"
#include "game/race_ui/DRV_Camera.h"
#include "game/race_ui/RaceCameraRigs.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/RacerTemplates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using Mode = DRV_Camera::CameraMode;

const eng::Resources& Assets()
{
    static const eng::Resources resources(RACER_ASSETS_DIR);
    return resources;
}

struct Screen {
    std::string name;
    glm::ivec2 size;
};

// Coastway racing, the player's car driven by the computer, drawn offscreen at one screen size,
// with a stand-in for the HUD's minimap image in the bottom-right corner.
class CameraViewsTest : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override
    {
        RegisterGameComponents();
        eng::WindowOptions options;
        options.offscreen = true;
        options.size = GetParam().size;
        auto opened = eng::Window::Open(options, "camera views");
        ASSERT_TRUE(opened) << opened.error().ToString();
        window = std::move(*opened);

        store->SetInt(keys::Opponents, 3);
        store->SetInt(keys::Laps, 2);
        world = std::make_unique<eng::World>(4);
        world->AddSubsystem<eng::ResourceCache>(&Assets());
        world->AddSubsystem<eng::StoreService>(*store);
        eng::AddSimulationServices(*world);
        eng::RendererSettings settings;
        settings.shaderDir = std::filesystem::path(RACER_ASSETS_DIR) / "shaders";
        settings.surface = window.get();
        settings.qualityLevel = 2;
        renderer = &world->AddSubsystem<eng::Renderer>(*world, settings);
        ASSERT_FALSE(renderer->headless());
        world->AddSubsystem<eng::Input>(*world).SetScreenSize(GetParam().size.x, GetParam().size.y);
        world->AddSubsystem<eng::Ui>(*world);
        world->AddSubsystem<eng::SceneFiles>(*world, Assets());
        world->AddScene("Empty", nullptr);
        SceneLooks::AddTrackScenes(*world, Assets());
        ASSERT_TRUE(world->LoadSceneNow("Coastway").ok());

        eng::Object& hud = world->CreateObject("HUD");
        hud.AddComponent<eng::RectTransform>();
        hud.AddComponent<eng::Canvas>();
        eng::Object& map = world->CreateObject(RaceCameraRigs::kMinimapImage, &hud);
        map.AddComponent<eng::RectTransform>().Place({1.0f, 0.0f}, {-230.0f, 230.0f}, {360.0f, 360.0f});
        map.AddComponent<eng::UiImage>();

        world->Step(1);
        ASSERT_TRUE(HandPlayerToComputer(*world));
        player = world->FindWithTag("Player");
        rig = world->FindObjectOfType<DRV_Camera>();
        ASSERT_TRUE(player && rig);
        // Through the countdown (the race is in its racing state from its start) and a few
        // seconds down the road.
        Run(60 * 8);
    }
    void TearDown() override
    {
        if (world) (void)world->LoadSceneNow("Empty");
        world.reset();
        window.reset();
    }

    // Frames run undrawn (the software renderer is slow): the cameras draw only the pictures.
    void Run(int frames)
    {
        Draw(false);
        world->Step(frames);
        Draw(true);
    }
    void Draw(bool drawn)
    {
        for (const eng::Handle<eng::Camera>& camera : {rig->thisCam, CameraManager::instance->minimapCamera}) {
            if (camera) camera.Get()->SetEnabled(drawn);
        }
    }
    const eng::Image& Shoot()
    {
        world->Step(1);
        EXPECT_TRUE(renderer->Capture(shot));
        return shot;
    }
    // How many pixels differ clearly between two pictures of the same size.
    static int Differing(const eng::Image& a, const eng::Image& b)
    {
        int n = 0;
        for (std::size_t k = 0; k + 3 < a.rgba.size() && k + 3 < b.rgba.size(); k += 4) {
            const int d = std::abs(a.rgba[k] - b.rgba[k]) + std::abs(a.rgba[k + 1] - b.rgba[k + 1]) + std::abs(a.rgba[k + 2] - b.rgba[k + 2]);
            n += d > 30 ? 1 : 0;
        }
        return n;
    }
    void ShowPlayerCar(bool shown)
    {
        for (eng::MeshRenderer* r : player->GetComponentsInChildren<eng::MeshRenderer>(true)) r->SetEnabled(shown);
    }

    static inline const RenderedModelBounds modelBounds;
    std::unique_ptr<eng::Window> window;
    std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    std::unique_ptr<eng::World> world;
    eng::Renderer* renderer = nullptr;
    eng::Object* player = nullptr;
    DRV_Camera* rig = nullptr;
    eng::Image shot;
};

TEST_P(CameraViewsTest, EveryViewShowsThePlayersCarAndTheMinimapShowsTheTrack)
{
    const glm::ivec2 size = GetParam().size;
    for (const Mode mode : {Mode::TPS, Mode::FPS, Mode::WHEEL, Mode::FIXED, Mode::CINEMATIC, Mode::TOP}) {
        rig->ChangeCamera(mode);
        Run(40);
        const std::string name = eng::EnumNames<Mode>::names[static_cast<std::size_t>(mode)].data();
        const eng::Image with = Shoot();
        (void)eng::WritePng(with, std::filesystem::temp_directory_path() / ("camera_" + name + "_" + GetParam().name + ".png"));
        EXPECT_EQ(rig->cameraMode, mode) << "nothing stood in the way on the straight";

        // The car's own pixels: drawn without it, the picture changes where it was.
        ShowPlayerCar(false);
        const int changed = Differing(with, Shoot());
        ShowPlayerCar(true);
        EXPECT_GT(changed, size.x * size.y / 200) << name << ": the player's car is in the picture";
    }

    // The minimap: its corner is not one flat colour, and the player's orange marker is at its
    // middle.
    const eng::Image& last = Shoot();
    // The image's corner is 230 canvas units in from the screen's, and it is 360 units square.
    const float scale = static_cast<float>(size.y) / 1080.0f;
    const int inset = static_cast<int>((230.0f + 180.0f) * scale);
    const glm::ivec2 centre(size.x - inset, size.y - inset);
    const std::uint8_t* middle = last.pixel(centre.x, centre.y);
    EXPECT_GT(middle[0], middle[2] + 60) << "orange at the map's middle";
    int bright = 0;
    const int half = static_cast<int>(150.0f * scale);
    for (int y = centre.y - half; y < centre.y + half; ++y) {
        for (int x = centre.x - half; x < centre.x + half; ++x) bright += last.pixel(x, y)[1] > 150 ? 1 : 0;
    }
    EXPECT_GT(bright, half * half / 50) << "the track line is drawn";
}

INSTANTIATE_TEST_SUITE_P(Screens, CameraViewsTest,
                         ::testing::Values(Screen{"16x9", {384, 216}}, Screen{"19_5x9", {468, 216}}),
                         [](const auto& test) { return test.param.name; });

} // namespace
