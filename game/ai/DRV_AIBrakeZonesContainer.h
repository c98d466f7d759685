#pragma once
#include "engine/core/Component.h"

#include <vector>

// Groups a track's brake zones for editing; it has no run-time behaviour.
class DRV_AIBrakeZonesContainer : public eng::Component {
public:
    std::vector<eng::Handle<eng::Object>> brakeZones;

    void Describe(eng::FieldVisitor& v) override { eng::Field(v, "brakeZones", brakeZones); }
};
