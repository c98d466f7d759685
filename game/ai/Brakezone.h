#pragma once
#include "engine/core/Component.h"

// The race kit's brake zone: a trigger volume (its trigger collider on the same object) that caps
// an opponent's speed (OpponentControl) while it is inside.
class Brakezone : public eng::Component {
public:
    float targetSpeed = 50.0f;   // in the unit of the driven controller's speed (km/h for DRV vehicles)

    void Describe(eng::FieldVisitor& v) override { eng::Field(v, "targetSpeed", targetSpeed); }
};
