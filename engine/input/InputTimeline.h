#pragma once
#include "engine/core/Result.h"
#include "engine/input/InputEvent.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// A session's input, frame by frame, with each frame's length: what `--record` writes and
/// `--script` plays. Played with the same seed, it reproduces the session exactly.
///
/// The file is JSON:
///
///   { "format": "racer-input", "version": 1,
///     "frames": [
///       { "dt": 0.016666668, "repeat": 30 },
///       { "dt": 0.016666668, "events": [ { "type": "keyDown", "key": "Space" },
///                                        { "type": "fingerDown", "finger": 1, "x": 200, "y": 150 } ] } ] }
///
/// `dt` is the frame's real length in seconds; `repeat` (default 1) plays the same frame that
/// many times, its events on the first only. Event types and their fields: keyDown, keyUp (key:
/// a key name); mouseMove (x, y); mouseDown, mouseUp (button 0..4, x, y); wheel (value);
/// fingerDown, fingerMove, fingerUp (finger, x, y); padAdded, padRemoved (pad); padDown, padUp
/// (pad, button: a gamepad button name); padAxis (pad, axis: a gamepad axis name, value);
/// accel (x, y, z in g); text (text); screen (x, y: the drawable's size). Positions are pixels
/// from the bottom left, y up.
class InputTimeline {
public:
    struct Frame {
        float dt = 1.0f / 60.0f;
        std::vector<InputEvent> events;
    };

    std::vector<Frame> frames;

    /// Parses a timeline; errors name `fileName`, the line and what was expected.
    static Result<InputTimeline> Parse(std::string_view json, const std::string& fileName);
    static Result<InputTimeline> Load(const std::filesystem::path& path);
    std::string ToJson() const;
    Status Save(const std::filesystem::path& path) const;
};

} // namespace eng
