#pragma once
#include "engine/core/Component.h"
#include "game/race/RacerMarker.h"

// The marker shown above a racer. Its look is not part of this class yet.
class RacerPointer : public eng::Component, public RacerMarker {
public:
    void Follow(eng::Object& racer) override
    {
        target = &racer;
    }

    eng::Handle<eng::Object> target;   // the racer the marker follows

    void Describe(eng::FieldVisitor& v) override { eng::Field(v, "target", target); }
};
