#include "game/effects/DRV_Light.h"

#include "engine/math/MathUtil.h"
#include "game/vehicle/DRV_CarControllerV3.h"

#include <cmath>

bool DRV_Light::IsOn(LightType type, const DRV_CarControllerV3& car)
{
    using Indicators = DRV_CarControllerV3::IndicatorsOn;
    const bool blink = std::fmod(std::fabs(car.indicatorTimer), kBlinkPeriod) < 0.5f * kBlinkPeriod;
    switch (type) {
    case LightType::HeadLight: return car.lowBeamHeadLightsOn || car.highBeamHeadLightsOn;
    case LightType::BrakeLight: return car.brakeInput > 0.05f && car.direction == 1;
    case LightType::ReverseLight: return car.direction == -1;
    case LightType::IndicatorLeft:
        return blink && (car.indicatorsOn == Indicators::Left || car.indicatorsOn == Indicators::All);
    case LightType::IndicatorRight:
        return blink && (car.indicatorsOn == Indicators::Right || car.indicatorsOn == Indicators::All);
    }
    return false;
}

void DRV_Light::OnCreate()
{
    vehicle = object().GetComponentInParent<DRV_CarControllerV3>();
    lamp = GetComponent<eng::MeshRenderer>();
    lit = false;
    glowTaken = false;
}

void DRV_Light::Update()
{
    const DRV_CarControllerV3* car = vehicle.Get();
    eng::MeshRenderer* renderer = lamp.Get();
    const auto index = static_cast<std::size_t>(std::max(materialSlot, 0));
    if (!car || !renderer || index >= renderer->materialCount()) return;
    // The lamp's own glow is taken when it is first lit or not, not at creation: a lamp is made
    // first and told its slot after.
    if (!glowTaken) {
        glowTaken = true;
        if (const auto& shared = renderer->sharedMaterials()[index]) offGlow = shared->emission;
    }
    const bool on = IsOn(lightType, *car);
    if (on == lit) return;
    lit = on;
    // The lamp's own copy of its material, made on first use: the other cars' lamps stay as they are.
    renderer->material(index).emission = on ? offGlow * onBrightness : offGlow;
}
