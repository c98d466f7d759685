#pragma once
#include "engine/core/Component.h"

// The marker shown above a racer. Its look is not part of this class yet.
class RacerPointer : public eng::Component {
public:
    eng::Handle<eng::Object> target;   // the racer the marker follows

    void Describe(eng::FieldVisitor& v) override { eng::Field(v, "target", target); }
};
