#pragma once
#include "engine/platform/AppLoop.h"

#include <cstdint>
#include <optional>

namespace eng {

/// Frames of one fixed virtual length, as fast as the CPU allows: headless runs and tests, where
/// the same frames must give the same run on any machine. Ends after `limit` frames, if given.
class FixedFrameSource final : public FrameSource {
public:
    explicit FixedFrameSource(float frameSeconds, std::optional<std::int64_t> frameLimit = std::nullopt)
        : frameTime(frameSeconds), limit(frameLimit)
    {
    }

    std::optional<float> NextFrame() override
    {
        if (limit && given >= *limit) return std::nullopt;
        ++given;
        return frameTime;
    }

private:
    float frameTime;
    std::optional<std::int64_t> limit;
    std::int64_t given = 0;
};

} // namespace eng
