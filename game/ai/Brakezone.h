#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

// The race kit's brake zone: a trigger volume (its trigger collider on the same object) that caps
// an opponent's speed (OpponentControl) while it is inside.
class Brakezone final : public eng::Component {
public:
    float targetSpeed = 50.0f;   // in the unit of the driven controller's speed (km/h for DRV vehicles)
    // The tyre friction `targetSpeed` was worked out for: a car that grips more or less takes the
    // corner at targetSpeed × sqrt(its grip / this). 0 holds every car to `targetSpeed`.
    float grip = 0.0f;
    // Where the speed is due, when not on entry: a car that can brake later may, at the
    // deceleration its own grip allows. Zero: due on entry.
    eng::Vec3 dueAt{0.0f};

    void Describe(eng::FieldVisitor& v) override
    {
        eng::Field(v, "targetSpeed", targetSpeed);
        eng::Field(v, "grip", grip);
        eng::Field(v, "dueAt", dueAt);
    }
};
