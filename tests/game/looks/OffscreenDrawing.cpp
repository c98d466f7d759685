/*
 * Sets up real drawing without a visible window: the window is opened first, then handed to a
 * renderer added to the world. Both steps record a non-fatal failure and return null, so the
 * caller has to test the result before going on.
 */
#include "OffscreenDrawing.h"

#include "engine/platform/WindowOptions.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace looks_test {

std::unique_ptr<eng::Window> OpenOffscreenWindow(glm::ivec2 size, std::string_view title)
{
    eng::WindowOptions options;
    options.offscreen = true;
    options.size = size;
    auto opened = eng::Window::Open(options, title);
    if (!opened) {
        ADD_FAILURE() << opened.error().ToString();
        return nullptr;
    }
    return std::move(*opened);
}

eng::Renderer* AddDrawingRenderer(eng::World& world, eng::Window& window, int quality)
{
    eng::RendererSettings settings;
    settings.shaderDir = std::filesystem::path(RACER_ASSETS_DIR) / "shaders";
    settings.surface = &window;
    settings.qualityLevel = quality;
    eng::Renderer& renderer = world.AddSubsystem<eng::Renderer>(world, settings);
    if (renderer.headless()) {
        ADD_FAILURE() << "the renderer could not draw into the offscreen window";
        return nullptr;
    }
    // The world owns the renderer; this pointer is good only while the world lives.
    return &renderer;
}

} // namespace looks_test
