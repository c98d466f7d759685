/*
 * Turns touches, tilt and the ordinary devices into one set of pedals for the player's vehicle.
 * CheckController reacts to controller and vehicle changes with a coarse show or hide, and
 * LateUpdate then refines it for the mobile mode. Each frame runs in a fixed order: Arrange lays
 * out the controls, Gather copies their values into the input fields, FeedDRV sums these with the
 * device pedals, and ShowNitroGauges draws the result. Start must record the brake button's layout
 * before tilt mode first moves it.
 */
#include "game/race_ui/DRV_MobileButtons.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/math/MathUtil.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiImage.h"
#include "game/common/GameStore.h"
#include "game/common/StoredKeys.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_DeviceInput.h"
#include "game/vehicle/DRV_Devices.h"
#include "game/vehicle/DRV_SceneManager.h"

#include <algorithm>

namespace {

using Mode = DRV_Settings::MobileController;

eng::Object* ObjectOf(const eng::Component* c) { return c ? &c->object() : nullptr; }

// Shows or hides when that changes anything; true when a hidden object had to be shown again.
bool SetShown(eng::Object* o, bool shown)
{
    if (!o || o->activeSelf() == shown) return false;
    o->SetActive(shown);
    return shown;
}

// A tilt of half a g turns as far as a full key press; the stand-in reads a key press as that tilt.
constexpr float kStandInTilt = 0.5f;

} // namespace

float DRV_MobileButtons::GetInput(const DRV_UIController* control) { return control ? control->input : 0.0f; }

// Null when the world has no scene manager yet or no active player vehicle, so callers check
// before use.
DRV_CarControllerV3* DRV_MobileButtons::player() const
{
    const DRV_SceneManager* registry = DRV_SceneManager::Existing(world());
    return registry ? registry->activePlayerVehicle.Get() : nullptr;
}

void DRV_MobileButtons::OnEnable()
{
    // Keeps one pair of subscriptions per enable; OnDisable can remove just the ids stored last.
    if (subscribed) return;
    subscribed = true;
    controllerChanged = DRV_SceneManager::OnMainControllerChanged.Subscribe([this] { CheckController(); });
    vehicleChanged = DRV_SceneManager::OnVehicleChanged.Subscribe([this] { CheckController(); });
}

void DRV_MobileButtons::OnDisable()
{
    if (!subscribed) return;
    subscribed = false;
    DRV_SceneManager::OnMainControllerChanged.Unsubscribe(controllerChanged);
    DRV_SceneManager::OnVehicleChanged.Unsubscribe(vehicleChanged);
}

void DRV_MobileButtons::Start()
{
    if (const eng::RectTransform* brake = brakeButton ? brakeButton->GetComponent<eng::RectTransform>() : nullptr) {
        // RestoreBrake returns to these values. Taken after MoveBrakeToLeft they would record the
        // left button's place instead.
        orgBrakeButtonPos = brake->anchoredPosition;
        orgBrakeAnchorMin = brake->anchorMin;
        orgBrakeAnchorMax = brake->anchorMax;
        orgBrakePivot = brake->pivot;
    }
    // Compared with the stored text for true, so a missing or different value leaves automatic gas
    // off.
    autoAcceleration = GameStore::Of(world()).GetString(keys::AutoAcceleration) == stored::True;
    CheckController();
}

void DRV_MobileButtons::CheckController()
{
    const DRV_CarControllerV3* vehicle = player();
    if (!vehicle) return;
    const bool mobile = DRV_Settings::Of(world()).controllerType == DRV_Settings::ControllerType::Mobile;
    for (const auto* control : {gasButton.Get(), leftButton.Get(), rightButton.Get(), brakeButton.Get(), handbrakeButton.Get()}) {
        // Shows the steering controls of every mode at once; Arrange hides those the current mode
        // does not use on the next LateUpdate.
        SetShown(ObjectOf(control), mobile);
    }
    SetShown(ObjectOf(steeringWheel.Get()), mobile);
    SetShown(ObjectOf(joystick.Get()), mobile);
    SetShown(ObjectOf(NOSButton.Get()), mobile && vehicle->useNOS);
    SetShown(ObjectOf(NOSButtonSteeringWheel.Get()), mobile && vehicle->useNOS);
    // For Mobile these two are left as they stand; they are just hidden for other controllers.
    if (!mobile) {
        SetShown(ObjectOf(gradualGasButton.Get()), false);
        SetShown(gearButton.Get(), false);
    }
}

void DRV_MobileButtons::LateUpdate()
{
    const DRV_Settings& settings = DRV_Settings::Of(world());
    // With another controller type this component writes nothing to the vehicle, leaving its
    // inputs to whatever else drives it.
    if (settings.controllerType != DRV_Settings::ControllerType::Mobile) return;
    Arrange(settings.mobileController);
    Gather(settings);
    FeedDRV(settings);
    ShowNitroGauges();
}

void DRV_MobileButtons::Arrange(Mode mode)
{
    eng::Object* wheel = ObjectOf(steeringWheel.Get());
    eng::Object* stick = ObjectOf(joystick.Get());
    eng::Object* left = ObjectOf(leftButton.Get());
    eng::Object* right = ObjectOf(rightButton.Get());
    const bool steeringButtons = mode == Mode::TouchScreen;
    // Gather writes gyroInput in tilt mode alone, so without this reset the last tilt would go on
    // steering after a mode change.
    if (mode != Mode::Gyro) gyroInput = 0.0f;
    const bool wheelShownAgain = SetShown(wheel, mode == Mode::SteeringWheel);
    if (mode == Mode::SteeringWheel) {
        SetShown(ObjectOf(NOSButton.Get()), false);
        // canUseNos comes from FeedDRV, which runs later in the frame, so this follows a change of
        // vehicle one frame behind. It starts false, which keeps the nitro buttons hidden until a
        // vehicle has been seen.
        SetShown(ObjectOf(NOSButtonSteeringWheel.Get()), canUseNos);
    } else {
        SetShown(ObjectOf(NOSButton.Get()), canUseNos);
    }
    const bool stickShownAgain = SetShown(stick, mode == Mode::Joystick);
    const bool leftShownAgain = SetShown(left, steeringButtons);
    SetShown(right, steeringButtons);

    switch (mode) {
    case Mode::TouchScreen:
        // True just on the frame the control comes back, so the brake's layout is written once per
        // switch and not each frame.
        if (leftShownAgain) RestoreBrake();
        break;
    // The left button is hidden in tilt mode, which frees its place for the brake. Repeating this
    // every frame is harmless, as it copies the same values.
    case Mode::Gyro: MoveBrakeToLeft(); break;
    case Mode::SteeringWheel:
        if (wheelShownAgain) RestoreBrake();
        break;
    case Mode::Joystick:
        if (stickShownAgain) RestoreBrake();
        break;
    }
}

void DRV_MobileButtons::MoveBrakeToLeft()
{
    auto* brake = brakeButton ? brakeButton->GetComponent<eng::RectTransform>() : nullptr;
    const auto* left = leftButton ? leftButton->GetComponent<eng::RectTransform>() : nullptr;
    if (!brake || !left) return;
    // anchoredPosition is measured from the anchors and the pivot, so all four are copied
    // together; the position alone would land elsewhere. The brake's size stays its own.
    brake->anchorMin = left->anchorMin;
    brake->anchorMax = left->anchorMax;
    brake->pivot = left->pivot;
    brake->anchoredPosition = left->anchoredPosition;
}

void DRV_MobileButtons::RestoreBrake()
{
    auto* brake = brakeButton ? brakeButton->GetComponent<eng::RectTransform>() : nullptr;
    if (!brake) return;
    brake->anchorMin = orgBrakeAnchorMin;
    brake->anchorMax = orgBrakeAnchorMax;
    brake->pivot = orgBrakePivot;
    brake->anchoredPosition = orgBrakeButtonPos;
}

float DRV_MobileButtons::TiltX(const DRV_Settings& settings, bool& standIn) const
{
    const eng::Input* input = world().GetSubsystem<eng::Input>();
    // Set on both paths, so the caller learns whether the value came from the sensor or from the
    // keys.
    standIn = !input || !input->accelerometerPresent();
    if (!standIn) return input->acceleration().x;
    const DRV_Devices* devices = DRV_Devices::Of(world());
    // A full key press gives steer 1 and so a tilt of 0.5; with a gyroSensitivity of 2 Gather
    // turns that back into 1.
    return devices ? DRV_DeviceInput::ReadPedals(*devices, settings).steer * kStandInTilt : 0.0f;
}

void DRV_MobileButtons::Gather(const DRV_Settings& settings)
{
    // Absent controls count as 0. If neither gas control exists the field keeps its value, and the
    // same holds for the other inputs below.
    if (gasButton || gradualGasButton) gasInput = GetInput(gasButton.Get()) + GetInput(gradualGasButton.Get());
    if (brakeButton) brakeInput = brakeButton->input;
    if (leftButton) leftInput = leftButton->input;
    if (rightButton) rightInput = rightButton->input;
    if (handbrakeButton) handbrakeInput = handbrakeButton->input;
    if (NOSButton || NOSButtonSteeringWheel) {
        // Clamped because both nitro buttons feed one value: 0.7 and 0.6 give 1, not 1.3.
        NOSInput = eng::Clamp01(GetInput(NOSButton.Get()) + GetInput(NOSButtonSteeringWheel.Get()));
    }
    if (steeringWheel) steeringWheelInput = steeringWheel->input;
    if (joystick) joystickInput = joystick->inputHorizontal();
    if (settings.mobileController == Mode::Gyro) {
        bool standIn = false;
        gyroInput = TiltX(settings, standIn) * settings.gyroSensitivity;
    }
}

void DRV_MobileButtons::FeedDRV(const DRV_Settings& settings)
{
    DRV_CarControllerV3* vehicle = player();
    if (!vehicle) return;
    // Updated before the control check, so the nitro button matches the vehicle even while it may
    // not be driven.
    canUseNos = vehicle->useNOS;
    // Returns without zeroing the vehicle's inputs, so an external controller's values are not
    // overwritten.
    if (!vehicle->canControl || vehicle->externalController) return;

    DRV_DeviceInput::Pedals devices;
    if (const DRV_Devices* d = DRV_Devices::Of(world())) devices = DRV_DeviceInput::ReadPedals(*d, settings);
    // In tilt mode without an accelerometer the keys' steering is the tilt itself.
    const bool tiltStandIn = settings.mobileController == Mode::Gyro && !(world().GetSubsystem<eng::Input>() &&
                                                                          world().GetSubsystem<eng::Input>()->accelerometerPresent());
    // TiltX has already put this steering into gyroInput. Added again, a full press at
    // gyroSensitivity 2 would count as 2 instead of 1.
    const float deviceSteer = tiltStandIn ? 0.0f : devices.steer;

    const float brake = brakeInput + devices.brake;
    float gas = gasInput + devices.gas;
    // Replaces the pedals' gas altogether: a brake of 0.2 gives gas 0, and no brake gives gas 1
    // whether or not the pedal is held.
    if (autoAcceleration) gas = brake > 0.0f ? 0.0f : 1.0f;
    vehicle->gasInput = gas;
    vehicle->brakeInput = brake;
    // Left and right pressed together cancel out. The other sources add to that, and the sum is
    // not clamped here.
    vehicle->steerInput = (rightInput - leftInput) + steeringWheelInput + gyroInput + joystickInput + deviceSteer;
    // The stronger of the two handbrakes wins, while nitro from touch and devices is added and
    // then limited to 1.
    vehicle->handbrakeInput = std::max(handbrakeInput, devices.handbrake);
    vehicle->boostInput = eng::Clamp01(NOSInput + devices.boost);
}

void DRV_MobileButtons::ShowNitroGauges()
{
    const DRV_CarControllerV3* vehicle = player();
    if (!vehicle) return;
    for (const DRV_UIController* button : {NOSButton.Get(), NOSButtonSteeringWheel.Get()}) {
        // The gauge is the second child, index 1, so a button with fewer children has none to
        // fill.
        if (!button || button->object().childCount() < 2) continue;
        if (auto* fill = button->object().child(1)->GetComponent<eng::UiImage>()) fill->SetFillAmount(vehicle->nosimage);
    }
}

// The gathered inputs, canUseNos and autoAcceleration are not listed; they are filled in at run
// time.
void DRV_MobileButtons::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "gasButton", gasButton);
    eng::Field(v, "gradualGasButton", gradualGasButton);
    eng::Field(v, "brakeButton", brakeButton);
    eng::Field(v, "leftButton", leftButton);
    eng::Field(v, "rightButton", rightButton);
    eng::Field(v, "handbrakeButton", handbrakeButton);
    eng::Field(v, "NOSButton", NOSButton);
    eng::Field(v, "NOSButtonSteeringWheel", NOSButtonSteeringWheel);
    eng::Field(v, "steeringWheel", steeringWheel);
    eng::Field(v, "gearButton", gearButton);
    eng::Field(v, "joystick", joystick);
}
