#include "engine/physics/ShapeOverlap.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <cmath>

namespace eng::physics_detail {

namespace {

// Added to the axes' absolute dot products: two nearly parallel edges give a cross product
// close to zero, along which rounding alone could read as a gap.
constexpr float kParallel = 1e-6f;

} // namespace

bool Overlaps(const OrientedBox& a, const OrientedBox& b)
{
    // Separating axes: the three faces of each box, then the nine edge pairs, all worked out in
    // a's frame. r[i][j] is a's axis i against b's axis j.
    float r[3][3];
    float absR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.axes[i], b.axes[j]);
            absR[i][j] = std::fabs(r[i][j]) + kParallel;
        }
    }
    const glm::vec3 offset = b.center - a.center;
    const float t[3] = {glm::dot(offset, a.axes[0]), glm::dot(offset, a.axes[1]), glm::dot(offset, a.axes[2])};
    const glm::vec3& ha = a.half;
    const glm::vec3& hb = b.half;

    // A box held between the other's three pairs of faces lies inside it: a car well within a
    // brake zone or a checkpoint needs no edge axes.
    bool bInsideA = true;
    for (int i = 0; i < 3; ++i) {
        const float rb = hb.x * absR[i][0] + hb.y * absR[i][1] + hb.z * absR[i][2];
        const float gap = std::fabs(t[i]);
        if (gap > ha[i] + rb) return false;
        bInsideA = bInsideA && gap + rb <= ha[i];
    }
    if (bInsideA) return true;
    bool aInsideB = true;
    for (int j = 0; j < 3; ++j) {
        const float ra = ha.x * absR[0][j] + ha.y * absR[1][j] + ha.z * absR[2][j];
        const float gap = std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]);
        if (gap > ra + hb[j]) return false;
        aInsideB = aInsideB && gap + ra <= hb[j];
    }
    if (aInsideB) return true;
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            // The axis a_i x b_j.
            const float ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
            const float rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
            const float along = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::fabs(along) > ra + rb) return false;
        }
    }
    return true;
}

bool Overlaps(const OrientedBox& box, const Ball& ball)
{
    const glm::vec3 offset = ball.center - box.center;
    const glm::vec3 local(glm::dot(offset, box.axes[0]), glm::dot(offset, box.axes[1]), glm::dot(offset, box.axes[2]));
    const glm::vec3 outside = local - glm::clamp(local, -box.half, box.half);
    return glm::dot(outside, outside) <= ball.radius * ball.radius;
}

bool Overlaps(const Ball& a, const Ball& b)
{
    const glm::vec3 offset = b.center - a.center;
    const float reach = a.radius + b.radius;
    return glm::dot(offset, offset) <= reach * reach;
}

} // namespace eng::physics_detail
