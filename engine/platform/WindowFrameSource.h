#pragma once
#include "engine/platform/AppLoop.h"

#include <chrono>
#include <optional>

namespace eng {

class Input;
class Window;
class World;

/// Frames of a window: before each one the window's events are handled (and handed to the
/// Input service), and the frame lasts as long as the last one took on the wall clock, or a
/// fixed 1/60 s offscreen, so offscreen runs repeat exactly. A playing input script sets the
/// frame times it recorded. Ends when the window closes.
class WindowFrameSource final : public FrameSource {
public:
    WindowFrameSource(Window& window, World& world, bool fixedFrames);
    std::optional<float> NextFrame() override;

private:
    Window& window;
    World& world;
    bool fixed;
    std::chrono::steady_clock::time_point last;
};

} // namespace eng
