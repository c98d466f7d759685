#pragma once
#include "engine/core/Component.h"
#include "game/race_ui/UIButton.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The racing kit's device selection and the names of its keys, axes and buttons. With
// `autoDetectInputDevice` it follows the device the player last used: a gamepad button or stick
// switches to the controller, a key while the gamepad rests switches back. The respawn key
// (Return, or the gamepad's Y) puts the player back on the road during the race. One per scene (or
// kept across scenes with `dontDestroyOnLoad`); a second one removes itself.
class InputManager : public eng::Component {
public:
    // Stored by member name; never renumber.
    enum class InputDevice : std::int32_t { Keyboard = 0, XboxController = 1 };

    struct KeyboardInput {
        std::string verticalAxis = "Vertical", horizontalAxis = "Horizontal", handbrakeAxis = "Jump";
        std::string nitroKey = "Left Shift", respawnKey = "Return", pauseKey = "Escape", switchCamera = "V";
        std::string cameraLookLEFT = "Q", cameraLookRIGHT = "E", cameraLookBACK = "C";
        std::string orbitYaxis = "Mouse Y", orbitXaxis = "Mouse X";
        void Describe(eng::FieldVisitor& v);
    };
    struct XboxControllerInput {
        std::string verticalAxis = "RT", negativeVerticalAxis = "LT", horizontalAxis = "LeftAnalogHorizontal";
        std::string handbrakeButton = "B", nitroButton = "A", respawnButton = "Y", pauseButton = "Start";
        std::string switchCamera = "Back", cameraLookLEFT = "LB", cameraLookRIGHT = "RB";
        std::string cameraLookBACK = "RightAnalogueClick";
        std::string orbitYaxis = "RightAnalogVertical", orbitXaxis = "RightAnalogHorizontal";
        void Describe(eng::FieldVisitor& v);
    };
    struct MobileInput {
        eng::Handle<UIButton> accelerate, brake, handBrake, nitro, steerRight, steerLeft;
    };

    static inline thread_local InputManager* instance = nullptr;

    InputDevice inputDevice = InputDevice::Keyboard;
    bool autoDetectInputDevice = true;
    KeyboardInput keyboardInput;
    XboxControllerInput xboxControllerInput;
    MobileInput mobileInput;
    bool dontDestroyOnLoad = false;

    /// Whether a gamepad button is held or one of its sticks or triggers is off centre.
    bool ControllerUsed() const;

    void Describe(eng::FieldVisitor& v) override;

protected:
    void OnCreate() override;
    void OnDestroy() override;
    void Update() override;

private:
    void RespawnOnRequest();
};

template <>
struct eng::EnumNames<InputManager::InputDevice> {
    static constexpr std::array<std::string_view, 2> names{"Keyboard", "XboxController"};
};
