#pragma once
#include "engine/core/Component.h"
#include "game/ai/DRV_AIWaypointsContainer.h"

// The waypoint-following driver of an opponent. The race gives it the route when the opponent is
// spawned; the driving itself is not part of this class yet.
class DRV_AICarController : public eng::Component {
public:
    eng::Handle<DRV_AIWaypointsContainer> waypointsContainer;

    void Describe(eng::FieldVisitor& v) override { eng::Field(v, "waypointsContainer", waypointsContainer); }
};
