/*
 * Translates gamepad buttons and axes to and from text through two tables indexed by enum value.
 * Name lookups scan a table, match case exactly and give nullopt when nothing fits; the reverse
 * checks the range and answers "None".
 */
#include "engine/input/Gamepad.h"

namespace eng {

namespace {

// Entry i must name PadButton i, so both lists change together; a missing trailing name would
// compile and leave an empty view.
constexpr std::array<std::string_view, kPadButtonCount> kButtonNames = {
    "A", "B", "X", "Y", "Back", "Guide", "Start", "LeftStick", "RightStick", "LeftShoulder", "RightShoulder",
    "DPadUp", "DPadDown", "DPadLeft", "DPadRight"};
constexpr std::array<std::string_view, kPadAxisCount> kAxisNames = {
    "LeftX", "LeftY", "RightX", "RightY", "TriggerLeft", "TriggerRight"};

} // namespace

std::optional<PadButton> PadButtonFromName(std::string_view name)
{
    for (int i = 0; i < kPadButtonCount; ++i) {
        if (kButtonNames[i] == name) return static_cast<PadButton>(i);
    }
    return std::nullopt;
}

std::string_view PadButtonName(PadButton button)
{
    const int i = static_cast<int>(button);
    return i >= 0 && i < kPadButtonCount ? kButtonNames[i] : std::string_view("None");
}

std::optional<PadAxis> PadAxisFromName(std::string_view name)
{
    for (int i = 0; i < kPadAxisCount; ++i) {
        if (kAxisNames[i] == name) return static_cast<PadAxis>(i);
    }
    return std::nullopt;
}

std::string_view PadAxisName(PadAxis axis)
{
    const int i = static_cast<int>(axis);
    return i >= 0 && i < kPadAxisCount ? kAxisNames[i] : std::string_view("None");
}

} // namespace eng
