#pragma once
#include "engine/core/Component.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiAction.h"

#include <array>
#include <cstdint>
#include <string_view>

// The racing kit's on-screen button: `inputValue` rises while it is held and falls when let
// go, both at `inputSensitivity` per second, and a press released on it is a click (respawn,
// camera, pause). The kit's mobile control manager wires it by its action.
class UIButton : public eng::Component, public eng::PointerHandler {
public:
    // Stored by member name; never renumber.
    enum class ButtonAction : std::int32_t {
        Accelerate = 0, Brake = 1, Handbrake = 2, SteerLeft = 3, SteerRight = 4, Nitro = 5,
        SwitchCamera = 6, Respawn = 7, Pause = 8
    };

    ButtonAction buttonAction = ButtonAction::Accelerate;
    float inputValue = 0.0f;          // 0..1
    float inputSensitivity = 1.5f;    // per second
    bool buttonPressed = false;
    eng::UiAction<> onClick;

    eng::PointerEvents pointerEvents() const override { return eng::PointerEvents::Press; }
    void OnPointerDown(const eng::PointerEvent&) override { buttonPressed = true; }
    void OnPointerUp(const eng::PointerEvent&) override { buttonPressed = false; }
    void OnPointerClick(const eng::PointerEvent&) override { onClick.Invoke(); }

    void Describe(eng::FieldVisitor& v) override;

protected:
    void Update() override;
    void OnDisable() override;
};

template <>
struct eng::EnumNames<UIButton::ButtonAction> {
    static constexpr std::array<std::string_view, 9> names{"Accelerate", "Brake", "Handbrake", "SteerLeft", "SteerRight",
                                                           "Nitro", "SwitchCamera", "Respawn", "Pause"};
};
