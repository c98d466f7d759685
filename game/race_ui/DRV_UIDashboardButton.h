#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/UiAction.h"

#include <array>
#include <cstdint>
#include <string_view>

class DRV_CarControllerV3;

// A dashboard switch acting on the player's vehicle (engine, assists, lights, indicators,
// gears, camera) or on the scene (graphics quality, slow motion). It listens to the Button on
// its object; the `Gear` type is the three-position gear selector instead, a scroll bar under
// the button: drive at 0, neutral in the middle, reverse at 1. Nothing happens while no player
// vehicle is registered. A switch that is on shows its label in the accent colour.
class DRV_UIDashboardButton : public eng::Component {
public:
    // Stored by member name; never renumber.
    enum class ButtonType : std::int32_t {
        Start = 0, ABS = 1, ESP = 2, TCS = 3, Headlights = 4, LeftIndicator = 5, RightIndicator = 6,
        Gear = 7, Low = 8, Med = 9, High = 10, SH = 11, GearUp = 12, GearDown = 13, HazardLights = 14,
        SlowMo = 15, Record = 16, Replay = 17, Neutral = 18, ChangeCamera = 19
    };

    ButtonType _buttonType = ButtonType::Start;
    eng::Handle<eng::Scrollbar> gearSlider;
    std::int32_t gearDirection = 0;   // last selector position: 0, 1 or 2

    void OnClicked();
    void ChangeGear(float value);
    /// Shows whether the switch is on for the player's vehicle.
    void Check();

    void Describe(eng::FieldVisitor& v) override;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    DRV_CarControllerV3* player() const;

    eng::UiAction<>::Id clickId = 0;
    eng::UiAction<float>::Id gearId = 0;
    bool hooked = false;
};

template <>
struct eng::EnumNames<DRV_UIDashboardButton::ButtonType> {
    static constexpr std::array<std::string_view, 20> names{
        "Start", "ABS", "ESP", "TCS", "Headlights", "LeftIndicator", "RightIndicator", "Gear", "Low", "Med",
        "High", "SH", "GearUp", "GearDown", "HazardLights", "SlowMo", "Record", "Replay", "Neutral", "ChangeCamera"};
};
