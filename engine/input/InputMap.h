#pragma once
#include "engine/core/Result.h"
#include "engine/input/Gamepad.h"
#include "engine/input/Key.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// Named axes and buttons: which keys, mouse movements, gamepad sticks and buttons feed each
/// name the game asks for ("Horizontal", "Fire1", "Xbox_A", ...). Read from a JSON file in the
/// assets (input/InputMap.json); the same file is compiled in as the default map.
///
///   { "axes": { "Horizontal": { "positive": ["Right", "D"], "negative": ["Left", "A"],
///                               "padAxes": [{ "axis": "LeftX", "scale": 1 }],
///                               "padPositive": ["DPadRight"], "padNegative": ["DPadLeft"],
///                               "sensitivity": 3, "gravity": 3, "snap": true, "deadZone": 0.19 },
///               "Mouse X": { "mouse": "X", "scale": 0.1 } },
///     "buttons": { "Fire1": { "keys": ["Left Control"], "mouse": [0], "touch": true, "pad": ["A"] } } }
///
/// Key axes move towards their target at `sensitivity` per second and fall back at `gravity`
/// per second (0 = at once); `snap` jumps to 0 when the direction reverses. Mouse axes are this
/// frame's movement in pixels times `scale`. Of an axis's sources, the largest magnitude wins.
struct InputMap {
    struct PadAxisSource {
        PadAxis axis = PadAxis::LeftX;
        float scale = 1.0f;
    };
    enum class MouseAxis { None, X, Y, Wheel };

    struct Axis {
        std::string name;
        std::vector<Key> positive, negative;
        std::vector<PadAxisSource> padAxes;
        std::vector<PadButton> padPositive, padNegative;
        MouseAxis mouse = MouseAxis::None;
        float scale = 1.0f;
        float sensitivity = 0.0f;   // 0 = at once
        float gravity = 0.0f;
        bool snap = false;
        float deadZone = 0.0f;
    };
    struct Button {
        std::string name;
        std::vector<Key> keys;
        std::vector<int> mouseButtons;
        std::vector<PadButton> padButtons;
        bool touch = false;   // the first touch counts as this button
    };

    std::vector<Axis> axes;        // sorted by name
    std::vector<Button> buttons;   // sorted by name

    const Axis* FindAxis(std::string_view name) const;
    const Button* FindButton(std::string_view name) const;
    int AxisIndex(std::string_view name) const;     // -1 when unknown
    int ButtonIndex(std::string_view name) const;

    /// Parses the map; errors name `fileName`, the line and the value at fault.
    static Result<InputMap> Parse(std::string_view json, const std::string& fileName);
    /// The map compiled into the game (the shipped input/InputMap.json).
    static const InputMap& Default();
    /// Reads `path`; a missing or damaged file logs a line naming it and gives the default map.
    static InputMap LoadOrDefault(const std::filesystem::path& path);
};

} // namespace eng
