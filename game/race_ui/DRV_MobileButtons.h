#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/race_ui/DRV_UIController.h"
#include "game/race_ui/DRV_UIJoystick.h"
#include "game/race_ui/DRV_UISteeringWheelController.h"
#include "game/vehicle/DRV_Settings.h"

#include <glm/vec2.hpp>

class DRV_CarControllerV3;

// The race's on-screen driving controls: every frame, while the controller type is Mobile, it
// arranges the controls for the mobile mode (buttons, tilt, steering wheel or joystick),
// gathers their values and feeds gas, brake, steering, handbrake and nitro to the registry's
// player vehicle, as long as that vehicle accepts control and no computer drives it.
//
// The keyboard and the gamepad drive at the same time: their pedals and steering add to the
// touches. Tilt reads the accelerometer; on a device without one, the keyboard's and gamepad's
// left and right stand in for it. With the stored "AutoAcceleration" on, the car accelerates
// by itself and lets off while it brakes. The nitro buttons show the player vehicle's gauge in
// their second child's fill.
class DRV_MobileButtons : public eng::Component {
public:
    eng::Handle<DRV_UIController> gasButton, gradualGasButton, brakeButton, leftButton, rightButton;
    eng::Handle<DRV_UIController> handbrakeButton, NOSButton, NOSButtonSteeringWheel;
    eng::Handle<DRV_UISteeringWheelController> steeringWheel;
    eng::Handle<eng::Object> gearButton;
    eng::Handle<DRV_UIJoystick> joystick;

    float gasInput = 0.0f, brakeInput = 0.0f, leftInput = 0.0f, rightInput = 0.0f;
    float steeringWheelInput = 0.0f, handbrakeInput = 0.0f, NOSInput = 0.0f, gyroInput = 0.0f, joystickInput = 0.0f;
    bool canUseNos = false;
    glm::vec2 orgBrakeButtonPos{0.0f};
    /// Read from the store at start: the car accelerates without input.
    bool autoAcceleration = false;

    /// The control's value, 0 when it is absent.
    static float GetInput(const DRV_UIController* control);
    /// Shows the controls for a Mobile controller with a player vehicle, hides them all for any
    /// other controller type; with no player vehicle nothing changes.
    void CheckController();

    void Describe(eng::FieldVisitor& v) override;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    // After every control's own update, so that the vehicle gets this frame's presses.
    void LateUpdate() override;

private:
    DRV_CarControllerV3* player() const;
    void Arrange(DRV_Settings::MobileController mode);
    void Gather(const DRV_Settings& settings);
    void FeedDRV(const DRV_Settings& settings);
    void ShowNitroGauges();
    float TiltX(const DRV_Settings& settings, bool& standIn) const;
    void MoveBrakeToLeft();
    void RestoreBrake();

    eng::Event<>::Id controllerChanged = 0, vehicleChanged = 0;
    bool subscribed = false;
    glm::vec2 orgBrakeAnchorMin{0.5f}, orgBrakeAnchorMax{0.5f}, orgBrakePivot{0.5f};
};
