#pragma once
#include <glm/common.hpp>
#include <glm/vec3.hpp>

namespace eng {

/// An axis-aligned box in world space, as corners.
struct Bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};

    glm::vec3 center() const { return 0.5f * (min + max); }
    glm::vec3 size() const { return max - min; }
    glm::vec3 extents() const { return 0.5f * (max - min); }
    /// Grows the box to hold `point`.
    void Encapsulate(glm::vec3 point)
    {
        min = glm::min(min, point);
        max = glm::max(max, point);
    }
    /// Grows the box to hold `other`.
    void Encapsulate(const Bounds& other)
    {
        min = glm::min(min, other.min);
        max = glm::max(max, other.max);
    }
    bool Contains(glm::vec3 point) const
    {
        return point.x >= min.x && point.y >= min.y && point.z >= min.z && point.x <= max.x && point.y <= max.y &&
               point.z <= max.z;
    }
    bool Intersects(const Bounds& other) const
    {
        return min.x <= other.max.x && max.x >= other.min.x && min.y <= other.max.y && max.y >= other.min.y &&
               min.z <= other.max.z && max.z >= other.min.z;
    }
};

/// A half-line: from `origin` along `direction` (unit length).
struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};

    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

} // namespace eng
