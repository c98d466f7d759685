#pragma once
#include "engine/core/Component.h"
#include "engine/render/MeshRenderer.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "game/vehicle/DRV_CarControllerV3.h"

// A lamp of a vehicle: one material slot of a drawn mesh on its object that glows brighter while
// its lamp is on, read from the vehicle's controller: head lights with the low or high beam,
// brake lights while braking, reverse lights in reverse, indicators blinking with the
// controller's indicator timer.
class DRV_Light : public eng::Component {
public:
    // Stored by member name; never renumber.
    enum class LightType : std::int32_t { HeadLight = 0, BrakeLight = 1, ReverseLight = 2, IndicatorLeft = 3, IndicatorRight = 4 };

    static constexpr float kBlinkPeriod = 0.8f;   // seconds of one on-off cycle of the indicators

    LightType lightType = LightType::HeadLight;
    std::int32_t materialSlot = 0;   // the lamp's slot on this object's mesh renderer
    float onBrightness = 4.0f;       // glow while on, times the lamp's own glow

    /// Whether the lamp is lit for this state of the vehicle.
    static bool IsOn(LightType type, const DRV_CarControllerV3& car);

protected:
    void OnCreate() override;
    void Update() override;

private:
    eng::Handle<DRV_CarControllerV3> vehicle;
    eng::Handle<eng::MeshRenderer> lamp;
    glm::vec3 offGlow{0.0f};
    bool lit = false;
    bool glowTaken = false;
};
