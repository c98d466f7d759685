#pragma once
#include "engine/core/Component.h"

#include <array>
#include <cstdint>
#include <string_view>

// A fixed viewpoint on a vehicle for the race kit's chase camera (PlayerCamera): a child point
// whose pose the camera takes, still or with the player's orbit look.
class ChildCameraPosition : public eng::Component {
public:
    // Stored by member name; never renumber.
    enum class Mode : std::int32_t { Fixed = 0, FirstPerson = 1 };
    Mode mode = Mode::Fixed;

    void Describe(eng::FieldVisitor& v) override { eng::Field(v, "mode", mode); }
};

template <>
struct eng::EnumNames<ChildCameraPosition::Mode> {
    static constexpr std::array<std::string_view, 2> names{"Fixed", "FirstPerson"};
};
