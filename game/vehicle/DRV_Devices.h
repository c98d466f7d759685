#pragma once
#include "engine/core/Component.h"

#include <string_view>

// The player's keyboard and gamepads as the vehicle layer reads them, by the names the settings
// give: keys by their names ("Space", "Left Shift") and the input map's axes and buttons
// ("Vertical", "Xbox_TriggerRight", "Xbox_B"). The simulation never includes the input module: a
// world whose race is shown adds the implementation over its devices (race_ui's
// DRV_InputDevices), and where there is none (headless races) nothing reads devices at all.
class DRV_Devices : public eng::Component {
public:
    /// The devices of `world` while their component is enabled; null otherwise.
    static DRV_Devices* Of(const eng::World& world);

    virtual float GetAxis(std::string_view axis) const = 0;
    virtual bool GetButton(std::string_view button) const = 0;
    virtual bool GetButtonDown(std::string_view button) const = 0;
    virtual bool GetKey(std::string_view key) const = 0;
    virtual bool GetKeyDown(std::string_view key) const = 0;
    virtual bool GetKeyUp(std::string_view key) const = 0;
    virtual void SetCursorLocked(bool locked) = 0;

protected:
    void OnEnable() override;
    void OnDisable() override;
};
