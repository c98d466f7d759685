/*
 * Applies the stored steering choice to the panels, the vehicle package's mode and the player's
 * PlayerControl, and connects the on-screen buttons. Work arrives from two sides: Start serves a
 * control that is already set, and the vehicle-changed event one that comes later. Both lead to
 * UpdateControls, which applies the steering and then wires the buttons if that hasn't been done.
 * Wiring waits for an InputManager, because the driving buttons are stored in it.
 */
#include "game/race_ui/MobileControlManager.h"

#include "engine/core/World.h"
#include "game/common/GameStore.h"
#include "game/common/StoredKeys.h"
#include "game/race/RaceManager.h"
#include "game/race_ui/InputManager.h"
#include "game/race_ui/RaceUI.h"
#include "game/race_ui/UIButton.h"
#include "game/vehicle/DRV.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_SceneManager.h"

namespace {

void Show(const eng::Handle<eng::Object>& panel, bool shown)
{
    // An unset panel is passed over, and SetActive is called only when the state really changes.
    if (eng::Object* o = panel.Get(); o && o->activeSelf() != shown) o->SetActive(shown);
}

} // namespace

void MobileControlManager::OnCreate()
{
    instance = this;
    eng::SettingsStore& store = GameStore::Of(world());
    // Written only when the key is missing, so a choice stored earlier is kept.
    if (!store.HasKey(keys::MobileControlType)) store.SetString(keys::MobileControlType, stored::Touch);
}

void MobileControlManager::OnDestroy()
{
    if (instance == this) instance = nullptr;
}

void MobileControlManager::OnEnable()
{
    if (subscribed) return;
    subscribed = true;
    // The callback captures this, so the id is kept for OnDisable to remove it before the
    // component goes away.
    vehicleChanged = DRV_SceneManager::OnVehicleChanged.Subscribe([this] { PlayerVehicleChanged(); });
}

void MobileControlManager::OnDisable()
{
    if (!subscribed) return;
    subscribed = false;
    DRV_SceneManager::OnVehicleChanged.Unsubscribe(vehicleChanged);
}

void MobileControlManager::Start()
{
    if (PlayerControl* control = playerControl.Get()) {
        UpdateControls(*control);
    } else {
        // Panels and mode can be set without a vehicle; the steer type follows through
        // PlayerVehicleChanged once there is a control to receive it.
        ApplyStoredSteering();
        if (InputManager::instance && !wired) WireButtons();
    }
}

void MobileControlManager::PlayerVehicleChanged()
{
    const DRV_SceneManager* registry = DRV_SceneManager::Existing(world());
    // The registry, the player vehicle and its PlayerControl may each be absent, in which case the
    // previous control and settings stay as they were.
    const DRV_CarControllerV3* vehicle = registry ? registry->activePlayerVehicle.Get() : nullptr;
    PlayerControl* control = vehicle ? vehicle->GetComponent<PlayerControl>() : nullptr;
    if (!control) return;
    // Anything but the stored True turns automatic acceleration off for the new vehicle.
    control->autoAcceleration = GameStore::Of(world()).GetString(keys::AutoAcceleration) == stored::True;
    UpdateControls(*control);
}

std::optional<PlayerControl::MobileSteerType> MobileControlManager::ApplyStoredSteering()
{
    const std::string type = GameStore::Of(world()).GetString(keys::MobileControlType);
    const bool touch = type == stored::Touch;
    // Any other value leaves the panels and the mode untouched, and UpdateControls then keeps the
    // control's own steer type.
    if (!touch && type != stored::Tilt) return std::nullopt;
    Show(touchPanel, touch);
    Show(tiltPanel, !touch);
    using Mode = DRV_Settings::MobileController;
    const Mode mode = DRV_Settings::Of(world()).mobileController;
    // Touch keeps the package's own on-screen mode (buttons, wheel or stick), unless that is tilt.
    if (touch && mode == Mode::Gyro) DRV::SetMobileController(world(), Mode::TouchScreen);
    // Comparing first avoids setting a mode already in force, as this runs again for each new
    // player vehicle.
    if (!touch && mode != Mode::Gyro) DRV::SetMobileController(world(), Mode::Gyro);
    return touch ? PlayerControl::MobileSteerType::TouchSteer : PlayerControl::MobileSteerType::TiltToSteer;
}

void MobileControlManager::UpdateControls(PlayerControl& control)
{
    if (const auto steer = ApplyStoredSteering()) control.mobileSteerType = *steer;
    playerControl = &control;
    if (InputManager::instance && !wired) WireButtons();
}

void MobileControlManager::WireButtons()
{
    // A second pass would add the click listeners again, and one press would then act twice;
    // callers therefore test this flag first.
    wired = true;
    using Action = UIButton::ButtonAction;
    InputManager::MobileInput& mobile = InputManager::instance->mobileInput;
    // Passing true takes in inactive children too, which is needed because the panel of the method
    // not chosen may already be hidden.
    for (UIButton* button : object().GetComponentsInChildren<UIButton>(true)) {
        switch (button->buttonAction) {
        // Each driving action has a single slot, so when two buttons share an action the one
        // visited last is kept.
        case Action::Accelerate: mobile.accelerate = button; break;
        case Action::Brake: mobile.brake = button; break;
        case Action::Handbrake: mobile.handBrake = button; break;
        case Action::SteerLeft: mobile.steerLeft = button; break;
        case Action::SteerRight: mobile.steerRight = button; break;
        case Action::Nitro: mobile.nitro = button; break;
        case Action::Respawn: button->onClick.AddListener([this] { Respawn(); }); break;
        case Action::SwitchCamera: button->onClick.AddListener([this] { DRV::ChangeCamera(world()); }); break;
        case Action::Pause: button->onClick.AddListener([this] { Pause(); }); break;
        }
    }
}

void MobileControlManager::Respawn()
{
    if (RaceManager::instance) RaceManager::instance->Respawn();
}

void MobileControlManager::Pause()
{
    if (RaceUI::instance && RaceManager::instance) RaceManager::instance->PauseRace();
}

void MobileControlManager::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "playerControl", playerControl);
    eng::Field(v, "touchPanel", touchPanel);
    eng::Field(v, "tiltPanel", tiltPanel);
}
