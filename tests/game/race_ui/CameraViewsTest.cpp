// The race seen through every view of the player camera, offscreen through Mesa on a landscape
// 16:9 screen and an upright phone: pictures for the eye (camera_<view>_<screen>.png in the
// temporary folder) and properties a real fault would break. Tiny screens at the lowest quality,
// and only the frames that are looked at are drawn, so the software rasteriser stays cheap.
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

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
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

// Coastway racing, the player's car driven by the computer, drawn offscreen at one screen size
// with the race screen over it.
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
        settings.qualityLevel = 0;
        renderer = &world->AddSubsystem<eng::Renderer>(*world, settings);
        ASSERT_FALSE(renderer->headless());
        world->AddSubsystem<eng::Input>(*world).SetScreenSize(GetParam().size.x, GetParam().size.y);
        world->AddSubsystem<eng::Ui>(*world);
        world->AddSubsystem<eng::SceneFiles>(*world, Assets());
        world->AddScene("Empty", nullptr);
        SceneLooks::AddTrackScenes(*world, Assets());
        ASSERT_TRUE(world->LoadSceneNow("Coastway").ok());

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

    // Frames run undrawn (the software renderer is slow): only the pictures are drawn.
    void Run(int frames)
    {
        renderer->DrawFrom(std::numeric_limits<double>::infinity());
        world->Step(frames);
    }
    const eng::Image& Shoot()
    {
        renderer->DrawFrom(0.0);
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
        // A trackside camera sees the car coming from up to 45 m: a few hundred pixels of a small picture.
        EXPECT_GT(changed, size.x * size.y / 600) << name << ": the player's car is in the picture";
    }

    // The minimap: not one flat colour, and the player's orange marker at its middle.
    const eng::Image& last = Shoot();
    const eng::RectTransform* map = nullptr;
    for (eng::UiImage* image : world->FindObjectsOfType<eng::UiImage>()) {
        if (image->object().name() == RaceCameraRigs::kMinimapImage) map = image->GetComponent<eng::RectTransform>();
    }
    ASSERT_NE(map, nullptr);
    const glm::vec2 middle = map->LocalToScreen(0.5f * (map->localMin() + map->localMax()));
    const glm::ivec2 centre(static_cast<int>(middle.x), size.y - 1 - static_cast<int>(middle.y));
    // The arrow is a few pixels of a small map: orange within a tenth of the map of its middle.
    const int mapPixels = static_cast<int>(map->width() * map->screenScale());
    const int near = std::max(1, mapPixels / 10);
    int orange = 0;
    for (int y = centre.y - near; y <= centre.y + near; ++y) {
        for (int x = centre.x - near; x <= centre.x + near; ++x) {
            const std::uint8_t* p = last.pixel(x, y);
            orange += p[0] > p[2] + 60 && p[0] > p[1] + 30 ? 1 : 0;
        }
    }
    EXPECT_GT(orange, 0) << "orange at the map's middle";
    int bright = 0;
    const int half = static_cast<int>(0.4f * static_cast<float>(mapPixels));
    for (int y = centre.y - half; y < centre.y + half; ++y) {
        for (int x = centre.x - half; x < centre.x + half; ++x) bright += last.pixel(x, y)[1] > 150 ? 1 : 0;
    }
    EXPECT_GT(bright, half * half / 50) << "the track line is drawn";
}

INSTANTIATE_TEST_SUITE_P(Screens, CameraViewsTest,
                         ::testing::Values(Screen{"16x9", {256, 144}}, Screen{"upright_9x19_5", {144, 312}}),
                         [](const auto& test) { return test.param.name; });

} // namespace
