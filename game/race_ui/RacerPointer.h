#pragma once
#include "engine/core/Component.h"
#include "game/race/RacerMarker.h"

// The marker the minimap camera sees for a racer: it floats `height` above where the racer
// started, over the racer wherever it drives (hills do not lift or drop it), and turns only
// with the racer's heading.
class RacerPointer : public eng::Component, public RacerMarker {
public:
    eng::Handle<eng::Object> target;   // the racer the marker follows
    float height = 25.0f;              // metres above the racer's starting height
    float wantedHeight = 0.0f;         // the fixed height it keeps

    void Follow(eng::Object& racer) override { target = &racer; }

    void Describe(eng::FieldVisitor& v) override;

protected:
    void Start() override;
    void LateUpdate() override;
};
