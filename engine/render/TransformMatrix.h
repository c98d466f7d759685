#pragma once
#include "engine/core/Transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

namespace eng {

/// The matrix that carries an object's local points to world points (scale, then rotation, then
/// position).
inline glm::mat4 LocalToWorld(const Transform& t)
{
    glm::mat4 m = glm::mat4_cast(t.rotation());
    const glm::vec3 s = t.lossyScale();
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = glm::vec4(t.position(), 1.0f);
    return m;
}

} // namespace eng
