#include "engine/platform/WindowedRun.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Screenshots.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowOptions.h"
#include "engine/render/Renderer.h"

#include <chrono>

namespace eng {

Status AddWindowServices(World& world, Window& window, const WindowOptions& options, const std::filesystem::path& assetsDir)
{
    RendererSettings settings;
    settings.shaderDir = assetsDir / "shaders";
    settings.surface = &window;
    settings.qualityLevel = options.QualityLevel(kDefaultQualityLevel);
    Renderer& renderer = world.AddSubsystem<Renderer>(world, settings);
    if (renderer.headless()) {
        return Error{Error::Kind::Invalid, "", 0, "the OpenGL 3.3 renderer could not start (see the lines above)"};
    }
    world.AddSubsystem<Screenshots>(world, options.shots);
    return {};
}

int RunWindowed(World& world, Window& window, const WindowOptions& options)
{
    constexpr float kFixedFrame = 1.0f / 60.0f;
    Screenshots* shots = world.GetSubsystem<Screenshots>();
    const bool untilShots = shots && !options.shots.empty();
    auto last = std::chrono::steady_clock::now();
    while (window.PumpEvents(world)) {
        float frame = kFixedFrame;
        if (!options.offscreen) {
            const auto now = std::chrono::steady_clock::now();
            frame = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        world.Frame(frame);
        if (untilShots && shots->done()) break;
    }
    world.SendApplicationQuit();
    return shots && shots->failures() > 0 ? 1 : 0;
}

} // namespace eng
