#pragma once
#include "engine/core/Component.h"

#include <glm/vec3.hpp>

namespace eng {

class Renderer;

enum class LightType { Directional, Point, Spot };

/// A light on its object: a directional sun shining along the object's forward (+z), or a point
/// or spot light (head and brake lights) at the object's position, a spot shining forward. The
/// first active directional light is the sun; only it casts shadows.
class Light : public Component {
public:
    Light() = default;
    Light(const Light& other);
    ~Light() override;

    LightType type = LightType::Point;
    glm::vec3 color{1.0f};
    float intensity = 1.0f;
    float range = 10.0f;        // metres: point and spot light reach nothing beyond
    float spotAngle = 30.0f;    // full cone angle in degrees (spot)
    bool shadows = true;        // the sun's shadows

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Renderer;
    Renderer* registeredWith = nullptr;
    std::size_t registryIndex = 0;
};

} // namespace eng
