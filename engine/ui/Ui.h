#pragma once
#include "engine/core/World.h"

struct ImDrawData;

namespace eng {

/// The retained UI: canvases of rect-transformed widgets laid out, hit-tested and focused by us,
/// drawn through Dear ImGui draw lists. It never calls a graphics API: the renderer asks it for
/// each frame's draw data and draws that over the 3D view.
class Ui : public Subsystem {
public:
    /// Lays out every canvas for a framebuffer of this pixel size and emits the frame's draw
    /// lists; null when there is nothing to draw. Texture ids in the draw commands are
    /// `const eng::Image*` (the font atlas and sprites), which the renderer uploads and caches.
    const ImDrawData* Draw(int framebufferWidth, int framebufferHeight);
};

} // namespace eng
