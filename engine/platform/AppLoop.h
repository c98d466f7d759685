#pragma once
#include <cstdint>
#include <functional>
#include <optional>

namespace eng {

class World;

/// Where a run's frames come from: fixed virtual frames headless, the window's real frame times
/// when the game is on screen.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    /// The unscaled length in seconds of the next frame, or nothing once the run is over (the
    /// frame budget spent, the window closed). Called once before every frame.
    virtual std::optional<float> NextFrame() = 0;
};

/// Checked after every frame; true ends the run.
using StopCondition = std::function<bool()>;

/// The application loop, the one every run goes through: frames from `frames` until the source
/// ends or `stop` holds. Returns the number of frames run.
std::int64_t RunLoop(World& world, FrameSource& frames, const StopCondition& stop = {});

} // namespace eng
