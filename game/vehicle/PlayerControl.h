#pragma once
#include "engine/core/Component.h"

#include <array>
#include <cstdint>
#include <string_view>

// The racing kit's player input on the player's racer. Its driving values go only to the kit's
// own car controllers, which this game does not use; what the race reads here is the input
// type, the steering method the kit's mobile control manager chose from the stored
// "MobileControlType", and the stored "AutoAcceleration". The race switches it off when the
// player's race ends.
class PlayerControl : public eng::Component {
public:
    // Stored by member name; never renumber.
    enum class InputTypes : std::int32_t { Desktop = 0, Mobile = 1, Automatic = 2 };
    enum class MobileSteerType : std::int32_t { TiltToSteer = 0, TouchSteer = 1 };

    InputTypes inputType = InputTypes::Automatic;
    MobileSteerType mobileSteerType = MobileSteerType::TouchSteer;
    bool autoAcceleration = false;

    void Describe(eng::FieldVisitor& v) override;
};

template <>
struct eng::EnumNames<PlayerControl::InputTypes> {
    static constexpr std::array<std::string_view, 3> names{"Desktop", "Mobile", "Automatic"};
};
template <>
struct eng::EnumNames<PlayerControl::MobileSteerType> {
    static constexpr std::array<std::string_view, 2> names{"TiltToSteer", "TouchSteer"};
};
