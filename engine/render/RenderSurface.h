#pragma once
#include <glm/vec2.hpp>

namespace eng {

/// Where the OpenGL renderer draws: a window (or a hidden one offscreen) whose OpenGL 3.3 core
/// context is current on this thread. The platform makes it; the renderer only asks its size
/// and shows each finished frame.
class RenderSurface {
public:
    virtual ~RenderSurface() = default;
    /// The drawable's size in pixels (high-DPI aware); 0x0 while minimised.
    virtual glm::ivec2 drawableSize() const = 0;
    /// Shows the frame just drawn.
    virtual void SwapBuffers() = 0;
};

} // namespace eng
