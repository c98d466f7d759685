/*
 * Finds a capsule's world bounds by boxing the two ends of its centre segment and growing that box
 * by the radius.
 */
#include "engine/physics/CapsuleCollider.h"

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>

namespace eng {

Bounds CapsuleCollider::bounds() const
{
    const Transform& t = transform();
    const glm::vec3 scale = glm::abs(t.lossyScale());
    // The clamp keeps an out-of-range enum value from indexing past the vector.
    const int axis = std::clamp(static_cast<int>(direction), 0, 2);
    float across = 0.0f;
    for (int i = 0; i < 3; ++i) {
        if (i != axis) across = std::max(across, scale[i]);
    }
    const float r = std::fabs(radius) * across;
    // Half the distance between the cap centres: height 2 and radius 0.5 at scale 1 give 1 - 0.5 =
    // 0.5. A height below the diameter gives 0, which leaves a sphere.
    const float half = std::max(0.5f * std::fabs(height) * scale[axis] - r, 0.0f);
    glm::vec3 along(0.0f);
    along[axis] = 1.0f;
    const glm::vec3 centre = t.TransformPoint(center);
    const glm::vec3 tip = t.rotation() * along * half;
    Bounds box{centre - tip, centre - tip};
    box.Encapsulate(centre + tip);
    box.min -= glm::vec3(r);
    box.max += glm::vec3(r);
    return box;
}

void CapsuleCollider::Describe(FieldVisitor& visitor)
{
    Collider::Describe(visitor);
    Field(visitor, "center", center, Limits{-1e5, 1e5});
    Field(visitor, "radius", radius, Limits{0.001, 1e5});
    Field(visitor, "height", height, Limits{0, 1e5});
    Field(visitor, "direction", direction);
}

} // namespace eng
