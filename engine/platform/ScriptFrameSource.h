#pragma once
#include "engine/input/Input.h"
#include "engine/platform/AppLoop.h"

#include <optional>

namespace eng {

/// Headless frames from a playing input timeline: each frame as long as it was recorded, and the
/// run over when the timeline is, so `--record` then `--script` gives the same frames without a
/// window. (In a window, WindowFrameSource asks the same Input service.)
class ScriptFrameSource final : public FrameSource {
public:
    explicit ScriptFrameSource(const Input& scripted) : input(scripted) {}

    std::optional<float> NextFrame() override
    {
        if (!input.scriptPlaying()) return std::nullopt;
        return input.NextFrameTime(0.0f);
    }

private:
    const Input& input;
};

} // namespace eng
