#pragma once
#include "engine/core/Fields.h"

#include <string>

// What one finishing place earns. Vehicle and track names are also their stored ownership keys.
struct RaceRewards {
    int currency = 0;            // nothing when below 1
    std::string vehicleUnlock;   // empty for none
    std::string trackUnlock;     // empty for none

    void Describe(eng::FieldVisitor& v)
    {
        eng::Field(v, "currency", currency);
        eng::Field(v, "vehicleUnlock", vehicleUnlock);
        eng::Field(v, "trackUnlock", trackUnlock);
    }
};
