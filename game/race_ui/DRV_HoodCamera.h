#pragma once
#include "engine/core/Component.h"
#include "engine/math/Rotation.h"
#include "engine/math/Vector.h"

// The hood view's point on a vehicle: the player camera rig sits here in the hood view. The point
// keeps the pose it was authored with; FixShake puts it back there, so nothing a crash did to
// the point's pose shakes the view for the rest of the race.
class DRV_HoodCamera : public eng::Component {
public:
    void FixShake();

protected:
    void OnCreate() override;

private:
    eng::Vec3 authoredPosition{0.0f};
    eng::Quat authoredRotation{1.0f, 0.0f, 0.0f, 0.0f};
};
