#pragma once
#include "engine/core/Component.h"

// Fits a vehicle with everything a shown race draws on it, once it is alive: dents and their
// repair (DRV_Damage), crash sparkles (DRV_ContactSparkles), the steering-wheel model, the tyres'
// smoke, dust and spray (DRV_WheelParticles), and on its drawn body the chassis lean
// (DRV_Chassis), the lamps (DRV_Light) unless its look fitted them, and an exhaust at its tail. Put on a vehicle template it fits every vehicle made from it; a copy of a fitted vehicle
// (a ghost) arrives fitted.
class VehicleEffects : public eng::Component {
public:
    /// The name our generated looks give a vehicle's drawn body.
    static constexpr std::string_view kDrawnBody = "Body Look";
    static constexpr std::string_view kExhaust = "Exhaust";

    /// Puts this on `vehicle` (a live vehicle or a template) unless it is there already.
    static void Equip(eng::Object& vehicle);

protected:
    void OnCreate() override;

private:
    void FitDrawnBody(eng::Object& body);
};
