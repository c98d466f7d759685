#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace eng {

/// Gamepad buttons in SDL's game-controller order (A is the bottom face button), so button i
/// is also "Joystick Button i".
// GCC's -Wshadow takes `Back` for a shadow of eng::Back (engine/math/Vector.h) when that comes
// first; a scoped enumerator is only ever named through its enum, so it shadows nothing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class PadButton : std::uint8_t {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DPadUp, DPadDown, DPadLeft, DPadRight, Count
};
#pragma GCC diagnostic pop
inline constexpr int kPadButtonCount = static_cast<int>(PadButton::Count);

/// Sticks read -1..1 with y up (pushed forward is positive); triggers read 0..1.
enum class PadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };
inline constexpr int kPadAxisCount = static_cast<int>(PadAxis::Count);

inline constexpr int kMaxPads = 4;

/// One connected gamepad as the input service sees it this frame.
struct Pad {
    bool connected = false;
    std::int32_t id = -1;   // the device's instance id (scripted pads choose their own)
    std::array<bool, kPadButtonCount> held{};
    std::array<bool, kPadButtonCount> down{};   // went down this frame
    std::array<bool, kPadButtonCount> up{};     // went up this frame
    std::array<float, kPadAxisCount> axes{};
};

/// A rumble the game asked a pad for; kept so headless runs and tests can see it.
struct RumbleRequest {
    std::int32_t pad = -1;
    float low = 0.0f;    // 0..1, the heavy motor
    float high = 0.0f;   // 0..1, the light motor
    float seconds = 0.0f;
};

std::optional<PadButton> PadButtonFromName(std::string_view name);
std::string_view PadButtonName(PadButton button);
std::optional<PadAxis> PadAxisFromName(std::string_view name);
std::string_view PadAxisName(PadAxis axis);

} // namespace eng
