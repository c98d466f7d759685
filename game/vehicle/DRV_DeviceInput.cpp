/*
 * Turns keyboard and gamepad state into a vehicle's inputs and actions. Read is the per-frame
 * entry: depending on the controller type it overwrites the pedal inputs with what ReadPedals
 * merges from both devices, then lets ApplyActions flip lights, start the engine, detach a
 * trailer, set indicators and shift gears. Nothing is remembered here between frames; what lasts
 * is kept in the vehicle.
 */
#include "game/vehicle/DRV_DeviceInput.h"

#include "engine/math/MathUtil.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_Devices.h"
#include "game/vehicle/DRV_Settings.h"

#include <algorithm>
#include <cmath>

namespace {

using IndicatorsOn = DRV_CarControllerV3::IndicatorsOn;

// Compares by size but returns the signed value, so -0.8 beats 0.3 and steers left. On a tie the
// first argument wins.
float Larger(float a, float b) { return std::fabs(a) >= std::fabs(b) ? a : b; }

// Choosing the side already lit switches it off; choosing another replaces it directly, without
// passing through Off.
void Toggle(IndicatorsOn& indicators, IndicatorsOn side) { indicators = indicators == side ? IndicatorsOn::Off : side; }

} // namespace

DRV_DeviceInput::Pedals DRV_DeviceInput::ReadPedals(const DRV_Devices& devices, const DRV_Settings& s)
{
    const float vertical = devices.GetAxis(s.verticalInput);
    Pedals p;
    // One signed axis serves both pedals: -0.4 gives no gas and 0.4 brake. With the left trigger
    // at 0.7 the brake becomes 0.7, since the larger value wins and the two are not added.
    p.gas = std::max(eng::Clamp01(vertical), eng::Clamp01(devices.GetAxis(s.Xbox_triggerRightInput)));
    p.brake = std::max(eng::Clamp01(-vertical), eng::Clamp01(devices.GetAxis(s.Xbox_triggerLeftInput)));
    p.steer = eng::Clamp(Larger(devices.GetAxis(s.horizontalInput), devices.GetAxis(s.Xbox_horizontalInput)), -1.0f, 1.0f);
    p.handbrake = devices.GetKey(s.handbrakeKB) || devices.GetButton(s.Xbox_handbrakeKB) ? 1.0f : 0.0f;
    p.boost = devices.GetKey(s.boostKB) || devices.GetButton(s.Xbox_boostKB) ? 1.0f : 0.0f;
    return p;
}

void DRV_DeviceInput::ApplyActions(DRV_CarControllerV3& vehicle, const DRV_Devices& devices, const DRV_Settings& s)
{
    if (devices.GetKeyDown(s.lowBeamHeadlightsKB) || devices.GetButtonDown(s.Xbox_lowBeamHeadlightsKB)) {
        vehicle.lowBeamHeadLightsOn = !vehicle.lowBeamHeadLightsOn;
    }
    // High beams follow the held key and are rewritten on each call, unlike the low beams above,
    // which flip once per press.
    vehicle.highBeamHeadLightsOn = devices.GetKey(s.highBeamHeadlightsKB) || devices.GetButton(s.Xbox_highBeamHeadlightsKB);
    if (devices.GetKeyDown(s.startEngineKB) || devices.GetButtonDown(s.Xbox_startEngineKB)) vehicle.KillOrStartEngine();
    if (devices.GetKeyDown(s.trailerAttachDetach) || devices.GetButtonDown(s.Xbox_trailerAttachDetach)) vehicle.DetachTrailer();

    if (devices.GetKeyDown(s.rightIndicatorKB)) Toggle(vehicle.indicatorsOn, IndicatorsOn::Right);
    if (devices.GetKeyDown(s.leftIndicatorKB)) Toggle(vehicle.indicatorsOn, IndicatorsOn::Left);
    if (devices.GetKeyDown(s.hazardIndicatorKB)) Toggle(vehicle.indicatorsOn, IndicatorsOn::All);
    // These axes act as levels, not presses: a side stays lit while its axis is held past 0.5, and
    // centred axes write Off. Hazard is tested first, so it wins over a side held at the same
    // time. This block runs after the indicator keys and so has the last word for this controller
    // type.
    if (s.controllerType == DRV_Settings::ControllerType::XBox360One) {
        const float indicator = devices.GetAxis(s.Xbox_indicatorKB);
        if (devices.GetAxis(s.Xbox_hazardIndicatorKB) >= 0.5f) {
            vehicle.indicatorsOn = IndicatorsOn::All;
        } else if (indicator >= 0.5f) {
            vehicle.indicatorsOn = IndicatorsOn::Right;
        } else if (indicator <= -0.5f) {
            vehicle.indicatorsOn = IndicatorsOn::Left;
        } else {
            vehicle.indicatorsOn = IndicatorsOn::Off;
        }
    }

    // Neutral follows the key's edges rather than its level, so that the dashboard's gear
    // selector, which also sets neutral, is not undone every frame.
    if (devices.GetKeyDown(s.NGear)) vehicle.NGear = true;
    if (devices.GetKeyUp(s.NGear)) vehicle.NGear = false;

    if (!vehicle.automaticGear()) {
        if (devices.GetKeyDown(s.shiftGearUp) || devices.GetButtonDown(s.Xbox_shiftGearUp)) vehicle.GearShiftUp();
        if (devices.GetKeyDown(s.shiftGearDown) || devices.GetButtonDown(s.Xbox_shiftGearDown)) vehicle.GearShiftDown();
    }
}

void DRV_DeviceInput::Read(DRV_CarControllerV3& vehicle, const DRV_Devices& devices, const DRV_Settings& s)
{
    using Type = DRV_Settings::ControllerType;
    // For the other types the inputs are left untouched, so values written by someone else survive
    // this call.
    if (s.controllerType == Type::Keyboard || s.controllerType == Type::XBox360One) {
        const Pedals p = ReadPedals(devices, s);
        vehicle.gasInput = p.gas;
        vehicle.brakeInput = p.brake;
        vehicle.steerInput = p.steer;
        vehicle.handbrakeInput = p.handbrake;
        vehicle.boostInput = p.boost;
    }
    if (s.controllerType != Type::Custom) ApplyActions(vehicle, devices, s);
}
