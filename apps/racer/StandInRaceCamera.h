#pragma once
#include "engine/core/Component.h"

namespace racer {

// A chase camera behind the player's car for a race scene that brought no camera of its own, so
// the race is seen at all; it looks once the grid has the player's car, then rests.
class StandInRaceCamera : public eng::Component {
protected:
    void Update() override;
};

} // namespace racer
