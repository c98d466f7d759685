#pragma once
#include "engine/core/Component.h"

#include <chrono>

namespace racer {

// The viewer's read-out of frames per second (measured on the wall clock), draw calls and the
// quality level, as a line of text at the top of the camera's view.
class ViewOverlay : public eng::Component {
protected:
    void Update() override;

private:
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    int frames = 0;
    float fps = 0.0f;
};

} // namespace racer
