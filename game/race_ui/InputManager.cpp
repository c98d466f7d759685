/*
 * Works out each frame whether the player is using the keyboard or a gamepad, and answers the
 * respawn control. Update deals with respawning first and then, if detection is on, polls the
 * gamepad through ControllerUsed and keeps the outcome in inputDevice. OnCreate and OnDestroy see
 * to it that the shared instance pointer stays with the manager that registered first, while the
 * Describe methods present the settings to a visitor by name.
 */
#include "game/race_ui/InputManager.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/race/RaceManager.h"

void InputManager::KeyboardInput::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "verticalAxis", verticalAxis);
    eng::Field(v, "horizontalAxis", horizontalAxis);
    eng::Field(v, "handbrakeAxis", handbrakeAxis);
    eng::Field(v, "nitroKey", nitroKey);
    eng::Field(v, "respawnKey", respawnKey);
    eng::Field(v, "pauseKey", pauseKey);
    eng::Field(v, "switchCamera", switchCamera);
    eng::Field(v, "cameraLookLEFT", cameraLookLEFT);
    eng::Field(v, "cameraLookRIGHT", cameraLookRIGHT);
    eng::Field(v, "cameraLookBACK", cameraLookBACK);
    eng::Field(v, "orbitYaxis", orbitYaxis);
    eng::Field(v, "orbitXaxis", orbitXaxis);
}

void InputManager::XboxControllerInput::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "verticalAxis", verticalAxis);
    eng::Field(v, "negativeVerticalAxis", negativeVerticalAxis);
    eng::Field(v, "horizontalAxis", horizontalAxis);
    eng::Field(v, "handbrakeButton", handbrakeButton);
    eng::Field(v, "nitroButton", nitroButton);
    eng::Field(v, "respawnButton", respawnButton);
    eng::Field(v, "pauseButton", pauseButton);
    eng::Field(v, "switchCamera", switchCamera);
    eng::Field(v, "cameraLookLEFT", cameraLookLEFT);
    eng::Field(v, "cameraLookRIGHT", cameraLookRIGHT);
    eng::Field(v, "cameraLookBACK", cameraLookBACK);
    eng::Field(v, "orbitYaxis", orbitYaxis);
    eng::Field(v, "orbitXaxis", orbitXaxis);
}

void InputManager::OnCreate()
{
    // Checking hasObject as well lets this manager take over when the registered one no longer has
    // an object.
    if (instance && instance != this && instance->hasObject()) {
        world().Destroy(object());   // the one already running stays
        return;
    }
    instance = this;
    if (dontDestroyOnLoad) world().DontDestroyOnLoad(object());
}

void InputManager::OnDestroy()
{
    // Only the registered manager clears the pointer, so removing a duplicate leaves the one that
    // stayed reachable.
    if (instance == this) instance = nullptr;
}

bool InputManager::ControllerUsed() const
{
    const eng::Input* input = world().GetSubsystem<eng::Input>();
    if (!input) return false;
    for (int i = 0; i < eng::kJoystickButtonCount; ++i) {
        // The buttons are reached by counting up from JoystickButton0, so their key values must
        // stay in one unbroken run.
        if (input->GetKey(static_cast<eng::Key>(static_cast<int>(eng::Key::JoystickButton0) + i))) return true;
    }
    for (std::string_view axis : {"LeftAnalogHorizontal", "LeftAnalogVertical", "Triggers", "RightAnalogHorizontal", "RightAnalogVertical"}) {
        // Any reading other than exactly 0 counts as use; no threshold is applied here.
        if (input->GetAxis(axis) != 0.0f) return true;
    }
    return false;
}

void InputManager::Update()
{
    // Comes before the early return, so respawning works with detection switched off too.
    RespawnOnRequest();
    if (!autoDetectInputDevice) return;
    if (inputDevice == InputDevice::Keyboard) {
        if (ControllerUsed()) {
            inputDevice = InputDevice::XboxController;
            eng::log::Info("Switched to Controller input");
        }
    } else if (!ControllerUsed()) {
        const eng::Input* input = world().GetSubsystem<eng::Input>();
        // Going back takes both a gamepad at rest and a fresh key press. Letting go of the sticks
        // alone leaves the controller selected.
        if (input && input->anyKeyDown()) {
            inputDevice = InputDevice::Keyboard;
            eng::log::Info("Switched to Keyboard input");
        }
    }
}

// The respawn key or button puts the player's car back on the road at its last route node, while
// the race runs (the same key confirms on the race's screens).
void InputManager::RespawnOnRequest()
{
    const eng::Input* input = world().GetSubsystem<eng::Input>();
    RaceManager* race = RaceManager::instance;
    if (!input || !race || race->_raceState != RaceState::Racing) return;
    // The name is looked up on each call, so a changed binding takes effect at once. A name that
    // matches no key leaves just the gamepad button, which is asked whatever inputDevice says.
    const std::optional<eng::Key> key = eng::KeyFromName(keyboardInput.respawnKey);
    if ((key && input->GetKeyDown(*key)) || input->GetButtonDown(xboxControllerInput.respawnButton)) race->Respawn();
}

// mobileInput is left out: its handles are filled in at run time by
// MobileControlManager::WireButtons.
void InputManager::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "inputDevice", inputDevice);
    eng::Field(v, "autoDetectInputDevice", autoDetectInputDevice);
    eng::Field(v, "keyboardInput", keyboardInput);
    eng::Field(v, "xboxControllerInput", xboxControllerInput);
    eng::Field(v, "dontDestroyOnLoad", dontDestroyOnLoad);
}
