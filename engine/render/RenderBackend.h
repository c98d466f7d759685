#pragma once
#include "engine/core/Image.h"
#include "engine/render/Renderer.h"

#include <glm/vec2.hpp>
#include <memory>

namespace eng {

/// The renderer's back-end: the null one headless, OpenGL in a window. Internal to the render
/// module; the components and the game only ever see Renderer.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual glm::ivec2 screenSize() const = 0;
    virtual void Render(Renderer& renderer, RenderStats& stats) = 0;
    virtual void Present() = 0;
    virtual bool Capture(Image& out) = 0;
};

/// The OpenGL 3.3 back-end on `surface`'s current context; null (after logging why) when the
/// context is too old or the shaders cannot be built.
std::unique_ptr<RenderBackend> MakeGlBackend(RenderSurface& surface, const RendererSettings& settings);

} // namespace eng
