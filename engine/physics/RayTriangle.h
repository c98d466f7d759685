#pragma once
// Shared by the physics module's sources only.
#include <glm/vec3.hpp>

#include <cmath>
#include <cstdint>

namespace eng::physics_detail {

struct ColliderRecord;

/// A static mesh triangle as a ray meets it, in world space, with its plane worked out from its
/// corners the same way each time.
///
/// `Meets` gives Bullet's own triangle ray test's answer bit for bit (the one its mesh shapes
/// use, with back faces hit and their normals turned to face the ray): the same operations in
/// the same order, in single precision. Rays through a static mesh hit the same point as
/// Bullet's mesh shapes would, and a race through our trees is the race Bullet's would give.
struct RayTriangle {
    glm::vec3 a{0.0f};
    glm::vec3 b{0.0f};
    glm::vec3 c{0.0f};
    glm::vec3 normal{0.0f};      // (b - a) x (c - a), not normalised
    float offset = 0.0f;         // of the triangle's plane along `normal`: a · normal
    std::uint32_t index = 0;     // the triangle's number in its mesh
    ColliderRecord* record = nullptr;

    static RayTriangle Make(glm::vec3 a, glm::vec3 b, glm::vec3 c, ColliderRecord* record, std::uint32_t index)
    {
        RayTriangle t;
        t.a = a;
        t.b = b;
        t.c = c;
        t.normal = Cross(b - a, c - a);
        t.offset = Dot(a, t.normal);
        t.record = record;
        t.index = index;
        return t;
    }

    /// Whether the segment from `from` to `to` crosses the triangle at a fraction below `bound`;
    /// if so, that fraction and the unit normal on the side the segment comes from.
    bool Meets(glm::vec3 from, glm::vec3 to, float bound, float& fraction, glm::vec3& unitNormal) const
    {
        const float fromSide = Dot(normal, from) - offset;
        const float toSide = Dot(normal, to) - offset;
        if (fromSide * toSide >= 0.0f) return false;   // both ends on one side (or NaN)
        const float t = fromSide / (fromSide - toSide);
        if (!(t < bound)) return false;
        // How far outside an edge still counts, in the edge tests' units.
        const float edgeTolerance = Dot(normal, normal) * static_cast<float>(-0.0001);
        const float s = 1.0f - t;
        const glm::vec3 point{s * from.x + t * to.x, s * from.y + t * to.y, s * from.z + t * to.z};
        const glm::vec3 toA = a - point;
        const glm::vec3 toB = b - point;
        if (!(Dot(Cross(toA, toB), normal) >= edgeTolerance)) return false;
        const glm::vec3 toC = c - point;
        if (!(Dot(Cross(toB, toC), normal) >= edgeTolerance)) return false;
        if (!(Dot(Cross(toC, toA), normal) >= edgeTolerance)) return false;
        const float inverseLength = 1.0f / std::sqrt(Dot(normal, normal));
        const glm::vec3 unit{normal.x * inverseLength, normal.y * inverseLength, normal.z * inverseLength};
        fraction = t;
        unitNormal = fromSide <= 0.0f ? -unit : unit;
        return true;
    }

    // Spelt out so that the order of every operation is fixed here, whatever a vector library does.
    static float Dot(glm::vec3 u, glm::vec3 v) { return u.x * v.x + u.y * v.y + u.z * v.z; }
    static glm::vec3 Cross(glm::vec3 u, glm::vec3 v)
    {
        return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    }
};

} // namespace eng::physics_detail
