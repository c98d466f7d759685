#pragma once
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

#include <glm/vec2.hpp>

#include <memory>
#include <string_view>

namespace looks_test {

/// A hidden window of `size` pixels; fails the calling test (null) when Mesa cannot open one.
std::unique_ptr<eng::Window> OpenOffscreenWindow(glm::ivec2 size, std::string_view title);

/// Adds to `world` the Renderer drawing into `window` at quality level `quality`, with the
/// game's shaders; fails the calling test (null) when it would only draw headless.
eng::Renderer* AddDrawingRenderer(eng::World& world, eng::Window& window, int quality);

} // namespace looks_test
