#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

#include <vector>

namespace racer {

// The viewer's camera: it circles the car it follows, looking at it from `distance` metres
// and `pitch` degrees above. Until the input service reports the mouse and keys it turns slowly
// on its own, so offscreen pictures show the cars from changing sides.
class OrbitCamera : public eng::Component {
public:
    std::vector<eng::Handle<eng::Object>> targets;   // the cars, in the order the number keys pick them
    int following = 0;
    float distance = 11.0f;
    float pitch = 18.0f;        // degrees above the horizontal
    float yaw = 200.0f;         // degrees about up, 0 = behind the car looking forward
    float orbitSpeed = 12.0f;   // degrees per second of the automatic orbit

protected:
    void LateUpdate() override;
};

} // namespace racer
