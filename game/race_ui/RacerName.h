#pragma once
#include "engine/core/Component.h"
#include "game/race/RacerMarker.h"

// The floating name label of an opponent. Its look is not part of this class yet.
class RacerName : public eng::Component, public RacerMarker {
public:
    void Follow(eng::Object& racer) override
    {
        target = &racer;
        Initialize();
    }

    eng::Handle<eng::Object> target;   // the racer the label follows

    void Initialize() {}

    void Describe(eng::FieldVisitor& v) override { eng::Field(v, "target", target); }
};
