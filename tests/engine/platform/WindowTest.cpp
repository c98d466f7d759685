/*
 * Opens real offscreen windows through SDL and checks drawing at the smallest size, the error
 * without OpenGL, pausing on focus changes, and the end of a run after its last screenshot.
 * Window::Open comes first, then the world, then the window services that rendering needs. Each
 * world is destroyed before its window, so whatever it holds can still use the window while
 * shutting down.
 */
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowOptions.h"
#include "engine/platform/WindowedRun.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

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
        // The inner block ends the world's life before the window's.
        World world;
        // The first star unwraps the result, the second the pointer inside it.
        ASSERT_TRUE(AddWindowServices(world, **window, options, RACER_ASSETS_DIR));
        auto& camera = world.CreateObject("Camera").AddComponent<Camera>();
        world.Step(2);
        Image frame;
        ASSERT_TRUE(world.GetSubsystem<Renderer>()->Capture(frame));
        EXPECT_GE(frame.width, 1);
        EXPECT_GE(frame.height, 1);
        // Half a pixel in is the middle of the only pixel. A zero width or height in the
        // projection would show up here as NaN or infinity.
        const Ray ray = camera.ScreenPointToRay({0.5f, 0.5f});
        EXPECT_TRUE(std::isfinite(ray.direction.x) && std::isfinite(ray.direction.y) && std::isfinite(ray.direction.z));
    }
}

TEST(WindowTest, NoOpenGlGivesAClearErrorNotACrash)
{
    // SDL's dummy video driver has no OpenGL at all.
    const char* before = std::getenv("SDL_VIDEODRIVER");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string saved = before ? before : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    WindowOptions options;
    options.offscreen = true;
    auto window = Window::Open(options, "no gl");
    // Restored before the assertions: a failing ASSERT returns at once and would leave the dummy
    // driver set for later tests.
    if (before) setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
    ASSERT_FALSE(window);
    EXPECT_NE(window.error().ToString().find("OpenGL"), std::string::npos) << window.error().ToString();
}

// Records the pause callbacks in order, true for pausing and false for resuming, so a repeated
// call shows up as an extra entry.
class PauseLog : public Component {
public:
    std::vector<bool> calls;

protected:
    void OnApplicationPause(bool paused) override { calls.push_back(paused); }
};

// Window events arrive as SDL delivers them, through SDL's own queue.
bool Send(Window& window, World& world, std::uint8_t what)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative number on
    // error.
    EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    return window.PumpEvents(world);
}

TEST(WindowTest, FocusLossAndMinimisingPauseOnceTheWindowHasHadFocus)
{
    WindowOptions options;
    options.offscreen = true;
    options.size = {32, 18};
    auto window = Window::Open(options, "pause");
    ASSERT_TRUE(window) << window.error().ToString();
    World world;
    auto& log = world.CreateObject("Log").AddComponent<PauseLog>();
    world.Step(1);

    // A window that has not yet had focus can't lose it, so neither event may pause the world, and
    // the restore after them has nothing to resume.
    Send(**window, world, SDL_WINDOWEVENT_FOCUS_LOST);
    Send(**window, world, SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_TRUE(log.calls.empty()) << "never focused: nothing to pause";
    Send(**window, world, SDL_WINDOWEVENT_RESTORED);
    Send(**window, world, SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(log.calls.empty()) << "nothing was paused";

    // Both events mean the user is away, but only the first changes the state: one true, not two.
    Send(**window, world, SDL_WINDOWEVENT_FOCUS_LOST);
    Send(**window, world, SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_EQ(log.calls, std::vector<bool>{true}) << "paused once, however many ways away";
    Send(**window, world, SDL_WINDOWEVENT_RESTORED);
    EXPECT_EQ(log.calls, (std::vector<bool>{true, false}));
    Send(**window, world, SDL_WINDOWEVENT_MINIMIZED);
    // Regaining focus resumes by itself, without a restore event after the minimise.
    Send(**window, world, SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(log.calls, (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(Send(**window, world, SDL_WINDOWEVENT_CLOSE)) << "closing ends the loop";
}

TEST(WindowTest, RunStopsAfterTheLastShot)
{
    WindowOptions options;
    options.offscreen = true;
    options.size = {64, 36};
    const auto file = std::filesystem::temp_directory_path() / "racer_window_test_shot.png";
    // At 1/60 s a frame, 0.25 s is 15 frames. The time check below allows one frame either way.
    options.shots = {{file.string(), 0.25}};
    auto window = Window::Open(options, "shots");
    ASSERT_TRUE(window) << window.error().ToString();
    World world;
    ASSERT_TRUE(AddWindowServices(world, **window, options, RACER_ASSETS_DIR));
    world.CreateObject("Camera").AddComponent<Camera>();
    EXPECT_EQ(RunWindowed(world, **window, options), 0);
    EXPECT_NEAR(world.time().time(), 0.25, 1.0 / 60.0 + 1e-6) << "fixed 1/60 s frames offscreen, stopped at the shot";
    EXPECT_TRUE(std::filesystem::exists(file));
    // Removed so that the next run's existence check can't pass on an old file. The checks above
    // don't abort the test, so this line is reached even when they fail.
    std::filesystem::remove(file);
}

} // namespace
} // namespace eng
