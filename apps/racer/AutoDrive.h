#pragma once
#include "engine/core/Component.h"

namespace racer {

// Hands the player's car to the computer once the grid has it (`racer play --autodrive`: demos,
// pictures, tests), then rests.
class AutoDrive : public eng::Component {
protected:
    void Update() override;
};

} // namespace racer
