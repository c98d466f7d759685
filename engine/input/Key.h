#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace eng {

/// A key on the keyboard, or one of the twenty joystick buttons the input map can name as keys.
/// Our own codes, so game code never sees SDL's.
enum class Key : std::uint16_t {
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Backspace, Tab, Delete, Insert, Home, End, PageUp, PageDown,
    LeftArrow, RightArrow, UpArrow, DownArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Minus, Equals, Comma, Period, Slash,
    KeypadEnter,
    JoystickButton0, // ... JoystickButton19 follow: the gamepad's buttons in SDL's controller order
    JoystickButton19 = JoystickButton0 + 19,
    Count
};

inline constexpr int kKeyCount = static_cast<int>(Key::Count);
inline constexpr int kJoystickButtonCount = 20;

/// "Space", "Left Shift", "A", "0", "Escape", "Joystick Button 3", ...; case-insensitive.
std::optional<Key> KeyFromName(std::string_view name);
/// The name KeyFromName reads; "None" for Key::None.
std::string_view KeyName(Key key);

} // namespace eng
