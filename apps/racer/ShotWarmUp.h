#pragma once
#include "engine/core/Component.h"

namespace racer {

// Keeps the camera on its object from drawing until `from` seconds of game time: offscreen
// pictures taken late in a race skip drawing the many frames before them, and only the last
// moments before the first picture are drawn.
class ShotWarmUp : public eng::Component {
public:
    static constexpr double kWarmUpSeconds = 0.25;
    double from = 0.0;

protected:
    void OnEnable() override;
    void LateUpdate() override;
};

} // namespace racer
