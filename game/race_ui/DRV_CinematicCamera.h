#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

// A slow, long-lens view that circles the player's car: the rig follows the car, turns about it
// and keeps `pivot` (where a camera hangs: the replay camera, or the player camera rig in the
// cinematic view) at `distance` and `height`, looking at the car.
class DRV_CinematicCamera : public eng::Component {
public:
    eng::Handle<eng::Object> pivot;
    float targetFOV = 32.0f;       // degrees
    float distance = 12.0f;        // metres from the car
    float height = 2.4f;           // metres above it
    float turnSpeed = 9.0f;        // degrees per second about the car
    float followSharpness = 4.0f;  // how fast the rig catches up with the car, per second

    void Describe(eng::FieldVisitor& v) override;

protected:
    void LateUpdate() override;

private:
    float heading = 0.0f;
    bool placed = false;
};
