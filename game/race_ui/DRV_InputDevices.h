#pragma once
#include "engine/core/Event.h"
#include "game/vehicle/DRV_Devices.h"

namespace eng {
class Input;
struct Collision;
} // namespace eng
class DRV_CarControllerV3;

// The vehicle layer's view of the world's input service (keys by name, the input map's axes
// and buttons), and the gamepads' rumble when the player's vehicle crashes: the harder the
// hit, the stronger and longer. Added by the race screen in a world that shows the race.
class DRV_InputDevices final : public DRV_Devices {
public:
    /// Relative speed (m/s) of a hit that rumbles at full strength.
    float fullRumbleSpeed = 20.0f;

    float GetAxis(std::string_view axis) const override;
    bool GetButton(std::string_view button) const override;
    bool GetButtonDown(std::string_view button) const override;
    bool GetKey(std::string_view key) const override;
    bool GetKeyDown(std::string_view key) const override;
    bool GetKeyUp(std::string_view key) const override;
    void SetCursorLocked(bool locked) override;

    /// Rumbles every connected gamepad for a hit at `relativeSpeed` m/s.
    void RumbleForHit(float relativeSpeed);

    void Describe(eng::FieldVisitor& v) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    eng::Input* input() const;
    void PlayerCollision(DRV_CarControllerV3* vehicle, const eng::Collision& collision);

    eng::Event<DRV_CarControllerV3*, const eng::Collision&>::Id collisionSubscription = 0;
    bool subscribed = false;
};
