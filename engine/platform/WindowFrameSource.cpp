/*
 * Turns window events and the clock into frame lengths for the application loop.
 */
#include "engine/platform/WindowFrameSource.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"

namespace eng {

namespace {
constexpr float kFixedFrame = 1.0f / 60.0f;
}

// The clock starts here, so the first measured frame covers the time since construction.
WindowFrameSource::WindowFrameSource(Window& target, World& home, bool fixedFrames)
    : window(target), world(home), fixed(fixedFrames), last(std::chrono::steady_clock::now())
{
}

std::optional<float> WindowFrameSource::NextFrame()
{
    // Events come first, so closing the window ends the run without another frame.
    if (!window.PumpEvents(world)) return std::nullopt;
    const auto now = std::chrono::steady_clock::now();
    const float measured = fixed ? kFixedFrame : std::chrono::duration<float>(now - last).count();
    last = now;
    Input* input = world.GetSubsystem<Input>();
    if (!input) return measured;
    const glm::ivec2 size = window.drawableSize();
    // A minimised window reports 0 by 0; Input then keeps its last size.
    if (size.x > 0 && size.y > 0) input->SetScreenSize(size.x, size.y);
    return input->NextFrameTime(measured);
}

} // namespace eng
