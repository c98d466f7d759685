#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

#include <vector>

namespace racer {

// The viewer's camera: it circles the car it follows, looking at it from `distance` metres
// and `pitch` degrees above. Dragging with the left mouse button turns it, the wheel zooms, and
// the number keys 1..9 pick the car to follow. Until the mouse first drags it turns slowly on
// its own, so offscreen pictures show the cars from changing sides.
class OrbitCamera : public eng::Component {
public:
    std::vector<eng::Handle<eng::Object>> targets;   // the cars, in the order the number keys pick them
    int following = 0;
    float distance = 11.0f;
    float pitch = 18.0f;        // degrees above the horizontal
    float yaw = 200.0f;         // degrees about up, 0 = behind the car looking forward
    float orbitSpeed = 12.0f;   // degrees per second of the automatic orbit
    float dragSpeed = 0.3f;     // degrees per pixel dragged

protected:
    void Update() override;
    void LateUpdate() override;

private:
    bool steered = false;   // the mouse has taken over from the automatic orbit
};

} // namespace racer
