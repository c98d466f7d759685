#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowOptions.h"
#include "engine/platform/WindowedRun.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace eng {
namespace {

TEST(WindowTest, ATinyWindowDrawsWithoutDividingByZero)
{
    WindowOptions options;
    options.offscreen = true;
    options.size = {1, 1};
    auto window = Window::Open(options, "tiny");
    ASSERT_TRUE(window) << window.error().ToString();
    {
        World world;
        ASSERT_TRUE(AddWindowServices(world, **window, options, RACER_ASSETS_DIR));
        auto& camera = world.CreateObject("Camera").AddComponent<Camera>();
        world.Step(2);
        Image frame;
        ASSERT_TRUE(world.GetSubsystem<Renderer>()->Capture(frame));
        EXPECT_GE(frame.width, 1);
        EXPECT_GE(frame.height, 1);
        const Ray ray = camera.ScreenPointToRay({0.5f, 0.5f});
        EXPECT_TRUE(std::isfinite(ray.direction.x) && std::isfinite(ray.direction.y) && std::isfinite(ray.direction.z));
    }
}

TEST(WindowTest, NoOpenGlGivesAClearErrorNotACrash)
{
    // SDL's dummy video driver has no OpenGL at all.
    const char* before = std::getenv("SDL_VIDEODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    WindowOptions options;
    options.offscreen = true;
    auto window = Window::Open(options, "no gl");
    if (before) setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
    ASSERT_FALSE(window);
    EXPECT_NE(window.error().ToString().find("OpenGL"), std::string::npos) << window.error().ToString();
}

TEST(WindowTest, RunStopsAfterTheLastShot)
{
    WindowOptions options;
    options.offscreen = true;
    options.size = {64, 36};
    const auto file = std::filesystem::temp_directory_path() / "racer_window_test_shot.png";
    options.shots = {{file.string(), 0.25}};
    auto window = Window::Open(options, "shots");
    ASSERT_TRUE(window) << window.error().ToString();
    World world;
    ASSERT_TRUE(AddWindowServices(world, **window, options, RACER_ASSETS_DIR));
    world.CreateObject("Camera").AddComponent<Camera>();
    EXPECT_EQ(RunWindowed(world, **window, options), 0);
    EXPECT_NEAR(world.time().time(), 0.25, 1.0 / 60.0 + 1e-6) << "fixed 1/60 s frames offscreen, stopped at the shot";
    EXPECT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);
}

} // namespace
} // namespace eng
