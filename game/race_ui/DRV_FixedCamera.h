#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

class DRV_CarControllerV3;

// A trackside camera for the fixed view: it stands beside the road ahead of the player, turns to
// follow the car while `canTrackNow`, and moves to a new spot ahead when tracking starts, once the
// car has passed it or gone out of reach (ChangePosition). The player camera rig hangs under it in the fixed view.
class DRV_FixedCamera : public eng::Component {
public:
    bool canTrackNow = false;
    float maxDistance = 45.0f;    // metres from the car beyond which the camera moves on
    float aheadDistance = 22.0f;  // metres ahead of the car the next spot is chosen
    float sideOffset = 6.0f;      // metres beside the car's line
    float standHeight = 1.8f;     // metres above the ground

    /// Moves the camera to a new spot ahead of the player's car, beside its line, on the ground
    /// and clear of walls; nothing without a player car.
    void ChangePosition();

    void Describe(eng::FieldVisitor& v) override;

protected:
    void LateUpdate() override;

private:
    DRV_CarControllerV3* PlayerCar() const;

    float side = 1.0f;   // the side of the road the next spot is on; alternates
    bool tracking = false;   // canTrackNow as last seen: a fresh start of tracking picks a fresh spot
};
