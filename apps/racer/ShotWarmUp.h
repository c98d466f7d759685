#pragma once
#include "engine/core/Component.h"

namespace racer {

// Keeps the camera on its object from drawing until `from` seconds of game time: offscreen
// pictures taken late in a race skip drawing the many frames before them, and only the last
// second before the first picture is drawn (shadows, the camera's follow and the overlay settle).
class ShotWarmUp : public eng::Component {
public:
    double from = 0.0;

protected:
    void OnEnable() override;
    void LateUpdate() override;
};

} // namespace racer
