#include "engine/physics/BoxCollider.h"

#include <glm/common.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

namespace eng {

Bounds BoxCollider::bounds() const
{
    const Transform& t = transform();
    const glm::vec3 centre = t.TransformPoint(center);
    const glm::vec3 half = 0.5f * glm::abs(size * t.lossyScale());
    const glm::mat3 axes = glm::mat3_cast(t.rotation());
    // Each world axis sees the absolute projections of the three rotated half extents.
    const glm::vec3 reach = glm::abs(axes[0]) * half.x + glm::abs(axes[1]) * half.y + glm::abs(axes[2]) * half.z;
    return {centre - reach, centre + reach};
}

void BoxCollider::Describe(FieldVisitor& visitor)
{
    Collider::Describe(visitor);
    Field(visitor, "center", center, Limits{-1e5, 1e5});
    Field(visitor, "size", size, Limits{0.001, 1e5});
}

} // namespace eng
