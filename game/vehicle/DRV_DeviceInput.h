#pragma once

class DRV_CarControllerV3;
class DRV_Devices;
class DRV_Settings;

// The player's keyboard and gamepad as driving input, by the settings' names. Both devices
// count at once: whichever the player touches drives, and a gamepad unplugged mid-race simply
// reads zero from then on.
class DRV_DeviceInput {
public:
    struct Pedals {
        float gas = 0.0f;         // 0..1
        float brake = 0.0f;       // 0..1
        float steer = 0.0f;       // −1..1, positive to the right
        float handbrake = 0.0f;   // 0 or 1
        float boost = 0.0f;       // 0 or 1
    };

    /// Gas, brake, steering, handbrake and nitro of the keyboard and the gamepad together: the
    /// larger of the two for each.
    static Pedals ReadPedals(const DRV_Devices& devices, const DRV_Settings& settings);

    /// The keys and buttons that act on the vehicle rather than drive it: lights, engine,
    /// trailer, indicators, neutral and, with a manual gearbox, the gear shifts. The gamepad's
    /// indicator axes set the indicators only for the controller type XBox360One, where they
    /// are the only indicator controls.
    static void ApplyActions(DRV_CarControllerV3& vehicle, const DRV_Devices& devices, const DRV_Settings& settings);

    /// What the controller reads itself each frame for the controller types Keyboard and
    /// XBox360One: the pedals into its inputs, then the actions. For Mobile the on-screen
    /// controls add the pedals to the touches, and the actions still apply here.
    static void Read(DRV_CarControllerV3& vehicle, const DRV_Devices& devices, const DRV_Settings& settings);
};
