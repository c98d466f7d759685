#pragma once
#include "engine/core/Component.h"

// The wheel view's point on a vehicle, low beside a wheel: the player camera rig sits here in
// the wheel view.
class DRV_WheelCamera : public eng::Component {};
