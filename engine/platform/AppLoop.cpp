/*
 * Runs the world one frame at a time, pulling each length from the source and counting the frames.
 */
#include "engine/platform/AppLoop.h"

#include "engine/core/World.h"

namespace eng {

std::int64_t RunLoop(World& world, FrameSource& frames, const StopCondition& stop)
{
    std::int64_t run = 0;
    // Tests presence, not value: a frame of 0 seconds still runs.
    while (const std::optional<float> frame = frames.NextFrame()) {
        world.Frame(*frame);
        ++run;
        if (stop && stop()) break;
    }
    return run;
}

} // namespace eng
