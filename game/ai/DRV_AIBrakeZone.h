#pragma once
#include "engine/core/Component.h"

// A trigger volume (its trigger collider on the same object) inside which a waypoint driver
// (DRV_AICarController) aims for `targetSpeed`.
class DRV_AIBrakeZone final : public eng::Component {
public:
    float targetSpeed = 50.0f;   // km/h, the unit of the vehicle controller's speed; above 0

    void Describe(eng::FieldVisitor& v) override { eng::Field(v, "targetSpeed", targetSpeed); }
};
