/*
 * Finds how far a scaled, turned box reaches in world space, as an axis-aligned box or along one
 * direction.
 */
#include "engine/physics/BoxCollider.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

namespace eng {

Bounds BoxCollider::bounds() const
{
    const Transform& t = transform();
    const glm::vec3 centre = t.TransformPoint(center);
    // The absolute value keeps the half extents positive when a scale is negative, as on a
    // mirrored object.
    const glm::vec3 half = 0.5f * glm::abs(size * t.lossyScale());
    const glm::mat3 axes = glm::mat3_cast(t.rotation());
    // Each world axis sees the absolute projections of the three rotated half extents.
    const glm::vec3 reach = glm::abs(axes[0]) * half.x + glm::abs(axes[1]) * half.y + glm::abs(axes[2]) * half.z;
    // A 2 by 2 by 2 box turned 45 degrees about Z reaches 0.707 + 0.707 = 1.414 along world X.
    return {centre - reach, centre + reach};
}

float BoxCollider::Support(glm::vec3 direction) const
{
    const Transform& t = transform();
    const glm::vec3 half = 0.5f * glm::abs(size * t.lossyScale());
    const glm::mat3 axes = glm::mat3_cast(t.rotation());
    // Each half extent counts towards the direction whichever way its axis points, which picks the
    // furthest corner.
    return glm::dot(t.TransformPoint(center), direction) + half.x * std::fabs(glm::dot(axes[0], direction)) +
           half.y * std::fabs(glm::dot(axes[1], direction)) + half.z * std::fabs(glm::dot(axes[2], direction));
}

void BoxCollider::Describe(FieldVisitor& visitor)
{
    Collider::Describe(visitor);
    Field(visitor, "center", center, Limits{-1e5, 1e5});
    Field(visitor, "size", size, Limits{0.001, 1e5});
}

} // namespace eng
