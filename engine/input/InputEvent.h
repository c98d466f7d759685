#pragma once
#include "engine/input/Gamepad.h"
#include "engine/input/Key.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <string>

namespace eng {

/// One thing a device did, in our own terms: what the SDL event pump, the scripted timeline and
/// the recorder all speak. Positions are pixels with the origin at the bottom left and y up.
struct InputEvent {
    enum class Type : std::uint8_t {
        KeyDown, KeyUp,
        MouseMove,        // position
        MouseDown, MouseUp,   // index = button (0 left, 1 right, 2 middle), position
        MouseWheel,       // value = notches, up positive
        FingerDown, FingerMove, FingerUp,   // index = finger id, position
        PadAdded, PadRemoved,               // pad = instance id
        PadButtonDown, PadButtonUp,         // pad, index = PadButton
        PadAxisMotion,                      // pad, index = PadAxis, value
        Acceleration,                       // vector in g
        Text,                               // text typed (UTF-8)
        ScreenSize,                         // position = the drawable's size in pixels
    };

    Type type = Type::KeyDown;
    Key key = Key::None;
    std::int32_t index = 0;
    std::int32_t pad = -1;
    float value = 0.0f;
    glm::vec2 position{0.0f};
    glm::vec3 vector{0.0f};
    std::string text;
};

} // namespace eng
