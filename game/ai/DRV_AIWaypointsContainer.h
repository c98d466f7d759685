#pragma once
#include "engine/core/Component.h"

// The route container of the computer drivers. The race only hands it to each opponent's
// waypoint driver; its waypoint list is not part of this class yet.
class DRV_AIWaypointsContainer : public eng::Component {};
