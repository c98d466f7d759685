/*
 * Works out a sphere's world-space bounds and describes its fields after the base collider's.
 */
#include "engine/physics/SphereCollider.h"

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>

namespace eng {

Bounds SphereCollider::bounds() const
{
    const Transform& t = transform();
    const glm::vec3 scale = glm::abs(t.lossyScale());
    // Absolute values keep the box's minimum below its maximum under mirroring: scale (1, -3, 2)
    // with radius 0.5 gives 1.5.
    const float r = std::fabs(radius) * std::max({scale.x, scale.y, scale.z});
    const glm::vec3 centre = t.TransformPoint(center);
    return {centre - glm::vec3(r), centre + glm::vec3(r)};
}

void SphereCollider::Describe(FieldVisitor& visitor)
{
    Collider::Describe(visitor);
    Field(visitor, "center", center, Limits{-1e5, 1e5});
    Field(visitor, "radius", radius, Limits{0.001, 1e5});
}

} // namespace eng
