/*
 * Gives keys their text names and finds keys by name, using one table indexed by the Key value.
 * The table is built on first use and then shared by both lookups, so the names they use cannot
 * drift apart.
 */
#include "engine/input/Key.h"

#include <array>
#include <cctype>
#include <string>

namespace eng {

namespace {

std::array<std::string, kKeyCount> BuildNames()
{
    std::array<std::string, kKeyCount> names;
    names[0] = "None";
    // Letters, digits, function keys and joystick buttons are filled by offset, so each group must
    // stay consecutive in Key.
    for (int i = 0; i < 26; ++i) names[static_cast<int>(Key::A) + i] = std::string(1, static_cast<char>('A' + i));
    for (int i = 0; i < 10; ++i) names[static_cast<int>(Key::Alpha0) + i] = std::string(1, static_cast<char>('0' + i));
    const std::pair<Key, const char*> named[] = {
        {Key::Space, "Space"}, {Key::Return, "Return"}, {Key::Escape, "Escape"}, {Key::Backspace, "Backspace"},
        {Key::Tab, "Tab"}, {Key::Delete, "Delete"}, {Key::Insert, "Insert"}, {Key::Home, "Home"}, {Key::End, "End"},
        {Key::PageUp, "Page Up"}, {Key::PageDown, "Page Down"}, {Key::LeftArrow, "Left"}, {Key::RightArrow, "Right"},
        {Key::UpArrow, "Up"}, {Key::DownArrow, "Down"}, {Key::LeftShift, "Left Shift"},
        {Key::RightShift, "Right Shift"}, {Key::LeftControl, "Left Control"}, {Key::RightControl, "Right Control"},
        {Key::LeftAlt, "Left Alt"}, {Key::RightAlt, "Right Alt"}, {Key::Minus, "Minus"}, {Key::Equals, "Equals"},
        {Key::Comma, "Comma"}, {Key::Period, "Period"}, {Key::Slash, "Slash"}, {Key::KeypadEnter, "Keypad Enter"},
    };
    for (const auto& [key, name] : named) names[static_cast<int>(key)] = name;
    for (int i = 0; i < 12; ++i) names[static_cast<int>(Key::F1) + i] = "F" + std::to_string(i + 1);
    for (int i = 0; i < kJoystickButtonCount; ++i) {
        names[static_cast<int>(Key::JoystickButton0) + i] = "Joystick Button " + std::to_string(i);
    }
    return names;
}

const std::array<std::string, kKeyCount>& Names()
{
    // Lives until the program ends, which keeps the views returned by KeyName valid.
    static const auto names = BuildNames();
    return names;
}

// Ignores case, so "left shift" finds "Left Shift"; spaces still have to match.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

} // namespace

std::optional<Key> KeyFromName(std::string_view name)
{
    const auto& names = Names();
    // Starts at 1 so that "None" is not found as a key.
    for (int i = 1; i < kKeyCount; ++i) {
        if (SameName(names[i], name)) return static_cast<Key>(i);
    }
    return std::nullopt;
}

std::string_view KeyName(Key key)
{
    const int index = static_cast<int>(key);
    // Guards the array against values cast from outside the enum's range.
    if (index < 0 || index >= kKeyCount) return "None";
    return Names()[index];
}

} // namespace eng
