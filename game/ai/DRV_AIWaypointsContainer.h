#pragma once
#include "engine/core/Component.h"

#include <vector>

// The route of the waypoint drivers: scene points in driving order, driven lap after lap. The
// race hands it to each opponent's DRV_AICarController when the opponent is spawned.
class DRV_AIWaypointsContainer : public eng::Component {
public:
    std::vector<eng::Handle<eng::Object>> waypoints;

    void Describe(eng::FieldVisitor& v) override { eng::Field(v, "waypoints", waypoints); }
};
