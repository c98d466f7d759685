#pragma once
#include "engine/core/Fields.h"
#include "engine/ui/Text.h"

// One row of a racer list on the race screen: the starting grid, the standings, the results.
// Any text may be left unassigned; writes to it are skipped.
struct RacerInfoUI {
    eng::Handle<eng::Text> position;
    eng::Handle<eng::Text> name;
    eng::Handle<eng::Text> vehicleName;
    eng::Handle<eng::Text> bestLapTime;
    eng::Handle<eng::Text> totalTime;

    void Describe(eng::FieldVisitor& v)
    {
        eng::Field(v, "position", position);
        eng::Field(v, "name", name);
        eng::Field(v, "vehicleName", vehicleName);
        eng::Field(v, "bestLapTime", bestLapTime);
        eng::Field(v, "totalTime", totalTime);
    }
};
