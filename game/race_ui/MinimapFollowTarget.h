#pragma once
#include "engine/core/Component.h"

// Keeps the minimap camera above the player: over its horizontal position at `height`, and with
// `followRotation` turned with its heading, so the map turns as the car does.
class MinimapFollowTarget : public eng::Component {
public:
    eng::Handle<eng::Object> target;
    float height = 100.0f;   // metres, world
    bool followPosition = true;
    bool followRotation = false;

    void Describe(eng::FieldVisitor& v) override;

protected:
    void Update() override;
    void LateUpdate() override;
};
