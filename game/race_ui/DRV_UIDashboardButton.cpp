/*
 * Turns a press on a dashboard button, or a move of the gear scroll bar, into a change on the
 * player's vehicle or the scene. Start subscribes to one of the two sources by type. A click runs
 * OnClicked and then Check, which colours the label from the current state, while the scroll bar
 * feeds ChangeGear. The vehicle is looked up anew on each call, so a change of player vehicle
 * needs no new subscription.
 */
#include "game/race_ui/DRV_UIDashboardButton.h"

#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiStyle.h"
#include "game/vehicle/DRV.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_SceneManager.h"

#include <cmath>

namespace {

using Type = DRV_UIDashboardButton::ButtonType;
using IndicatorsOn = DRV_CarControllerV3::IndicatorsOn;

// Compared exactly with the current time scale, so it relies on the scale being stored as it was
// set.
constexpr float kSlowMotion = 0.2f;

// Pressing the active side turns the indicators off and pressing another replaces it: with Left
// on, Right gives Right, and Right again gives Off.
void ToggleIndicators(DRV_CarControllerV3& v, IndicatorsOn side)
{
    v.indicatorsOn = v.indicatorsOn == side ? IndicatorsOn::Off : side;
}

void SetQuality(eng::World& world, int level)
{
    if (auto* renderer = world.GetSubsystem<eng::Renderer>()) renderer->SetQualityLevel(level);
}

} // namespace

DRV_CarControllerV3* DRV_UIDashboardButton::player() const
{
    const DRV_SceneManager* registry = DRV_SceneManager::Existing(world());
    return registry ? registry->activePlayerVehicle.Get() : nullptr;
}

void DRV_UIDashboardButton::OnEnable() { Check(); }

void DRV_UIDashboardButton::Start()
{
    if (hooked) return;
    hooked = true;
    if (_buttonType == Type::Gear) {
        // The search waits until Start because the scroll bar may be added after this component,
        // as GearSelector in DrivingControls.cpp does.
        if (!gearSlider) gearSlider = object().GetComponentInChildren<eng::Scrollbar>();
        if (eng::Scrollbar* slider = gearSlider.Get()) gearId = slider->onValueChanged.AddListener([this](float v) { ChangeGear(v); });
    } else if (eng::Button* button = GetComponent<eng::Button>()) {
        clickId = button->onClick.AddListener([this] { OnClicked(); });
    }
    Check();
}

void DRV_UIDashboardButton::OnDestroy()
{
    if (!hooked) return;
    if (eng::Scrollbar* slider = gearSlider.Get()) slider->onValueChanged.RemoveListener(gearId);
    if (eng::Button* button = GetComponent<eng::Button>()) button->onClick.RemoveListener(clickId);
}

void DRV_UIDashboardButton::OnClicked()
{
    DRV_CarControllerV3* v = player();
    // Tested before the switch, so without a vehicle even the quality and slow-motion buttons do
    // nothing.
    if (!v) return;
    eng::Time& time = world().time();
    switch (_buttonType) {
    case Type::Start: v->KillOrStartEngine(); break;
    case Type::ABS: v->ABS = !v->ABS; break;
    case Type::ESP: v->ESP = !v->ESP; break;
    case Type::TCS: v->TCS = !v->TCS; break;
    case Type::SH: v->steeringHelper = !v->steeringHelper; break;
    case Type::Headlights:
        // Three presses go round: low beams, then high beams as well, then both off.
        if (!v->lowBeamHeadLightsOn) {
            v->lowBeamHeadLightsOn = true;
        } else if (!v->highBeamHeadLightsOn) {
            v->highBeamHeadLightsOn = true;
        } else {
            v->lowBeamHeadLightsOn = false;
            v->highBeamHeadLightsOn = false;
        }
        break;
    case Type::LeftIndicator: ToggleIndicators(*v, IndicatorsOn::Left); break;
    case Type::RightIndicator: ToggleIndicators(*v, IndicatorsOn::Right); break;
    case Type::HazardLights: ToggleIndicators(*v, IndicatorsOn::All); break;
    case Type::Gear: break;   // the selector drives it
    case Type::Low: SetQuality(world(), 1); break;
    case Type::Med: SetQuality(world(), 3); break;
    case Type::High: SetQuality(world(), 5); break;
    case Type::GearUp: v->GearShiftUp(); break;
    case Type::GearDown: v->GearShiftDown(); break;
    case Type::SlowMo: time.SetTimeScale(time.timeScale() == kSlowMotion ? 1.0f : kSlowMotion); break;
    // The vehicle recorder is not part of this game: recording and replaying do nothing.
    case Type::Record:
    case Type::Replay:
    case Type::Neutral: break;
    case Type::ChangeCamera: DRV::ChangeCamera(world()); break;
    }
    Check();
}

void DRV_UIDashboardButton::ChangeGear(float value)
{
    DRV_CarControllerV3* v = player();
    if (!v) return;
    // The stops 0, 0.5 and 1 give 0, 1 and 2; rounding up makes 0.1 count as neutral and 0.6 as
    // reverse.
    const auto p = static_cast<std::int32_t>(std::ceil(value * 2.0f));
    if (p == gearDirection) return;
    // Recorded only once a vehicle was found, so a move made without one does not block the same
    // position later.
    gearDirection = p;
    v->semiAutomaticGear = true;
    if (p == 0) {
        v->ChangeGear(0);
        v->NGear = false;
    } else if (p == 2) {
        v->ChangeGear(-1);
        v->NGear = false;
    } else {
        // Neutral sets the flag alone and leaves the selected gear as it was.
        v->NGear = true;
    }
}

// This class runs it on enable, on start and after a click, not every frame; code that changes the
// same state elsewhere has to call it to refresh the label.
void DRV_UIDashboardButton::Check()
{
    const DRV_CarControllerV3* v = hasObject() ? player() : nullptr;
    if (!v) return;
    bool on = false;
    switch (_buttonType) {
    case Type::Start: on = v->engineRunning; break;
    case Type::ABS: on = v->ABS; break;
    case Type::ESP: on = v->ESP; break;
    case Type::TCS: on = v->TCS; break;
    case Type::SH: on = v->steeringHelper; break;
    case Type::Headlights: on = v->lowBeamHeadLightsOn; break;
    case Type::LeftIndicator: on = v->indicatorsOn == IndicatorsOn::Left; break;
    case Type::RightIndicator: on = v->indicatorsOn == IndicatorsOn::Right; break;
    case Type::HazardLights: on = v->indicatorsOn == IndicatorsOn::All; break;
    case Type::SlowMo: on = world().time().timeScale() == kSlowMotion; break;
    // The other types have no on state to show, so their label colour is left alone.
    default: return;
    }
    if (auto* label = object().GetComponentInChildren<eng::Text>()) label->color = on ? eng::ui_style::kAccent : eng::ui_style::kText;
}

void DRV_UIDashboardButton::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "_buttonType", _buttonType);
    eng::Field(v, "gearSlider", gearSlider);
    eng::Field(v, "gearDirection", gearDirection, eng::Limits{0, 2});
}
