#pragma once
#include "engine/core/Component.h"
#include "game/race/Statistics.h"

// On the player's vehicle: turns the on-screen arrow (the scene object named "WaypointArrow")
// towards the next route node while the race runs, and hides it otherwise.
class WaypointArrow final : public eng::Component {
public:
    eng::Handle<eng::Object> waypointArrow;
    float rotateSpeed = 2.0f;
    bool show = true;

    void Describe(eng::FieldVisitor& v) override;

protected:
    void Start() override;
    void Update() override;

private:
    eng::Handle<Statistics> _stats;
};
