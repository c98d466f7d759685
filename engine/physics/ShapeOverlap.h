#pragma once
// Exact overlap tests between the simple solids triggers are made of. Plain maths, no Bullet.
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

namespace eng::physics_detail {

/// A box in world space: its centre, its axes (the matrix's columns, unit length) and half its
/// size along each.
struct OrientedBox {
    glm::vec3 center{0.0f};
    glm::mat3 axes{1.0f};
    glm::vec3 half{0.0f};
};

struct Ball {
    glm::vec3 center{0.0f};
    float radius = 0.0f;
};

/// True when the two solids share a point; touching counts.
bool Overlaps(const OrientedBox& a, const OrientedBox& b);
bool Overlaps(const OrientedBox& box, const Ball& ball);
bool Overlaps(const Ball& a, const Ball& b);

} // namespace eng::physics_detail
