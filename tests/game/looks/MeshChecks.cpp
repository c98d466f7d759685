/*
 * Measures and validates triangle meshes for tests. The well-formedness check returns at its first
 * failure with a message saying what failed, and its order matters: array lengths and index ranges
 * are settled before anything is read through them. The volume function does no such checks, so
 * its indices must already be in range.
 */
#include "MeshChecks.h"

#include <cmath>
#include <limits>

namespace looks_test {

Bounds BoundsOf(const eng::MeshData& mesh)
{
    // Starting inside out lets the first point replace both corners; a mesh with no positions
    // returns these inverted values.
    Bounds b{eng::Vec3{std::numeric_limits<float>::max()}, eng::Vec3{std::numeric_limits<float>::lowest()}};
    for (const eng::Vec3& p : mesh.positions) {
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

::testing::AssertionResult IsWellFormed(const eng::MeshData& mesh, float uvLimit)
{
    const std::size_t n = mesh.positions.size();
    if (n == 0 || mesh.indices.empty()) return ::testing::AssertionFailure() << "no triangles";
    if (mesh.normals.size() != n || mesh.uvs.size() != n) return ::testing::AssertionFailure() << "per-vertex arrays differ in length";
    if (mesh.indices.size() % 3 != 0) return ::testing::AssertionFailure() << "indices not whole triangles";
    std::uint32_t next = 0;
    for (const eng::MeshData::SubMesh& sub : mesh.subMeshes) {
        // Each sub-mesh must begin where the one before it ended: after indices 0 to 5 the next
        // starts at 6, so gaps and overlaps both fail.
        if (sub.firstIndex != next || sub.indexCount % 3 != 0) return ::testing::AssertionFailure() << "sub-meshes out of order";
        next += sub.indexCount;
    }
    if (!mesh.subMeshes.empty() && next != mesh.indices.size()) return ::testing::AssertionFailure() << "sub-meshes miss indices";
    for (std::size_t i = 0; i < n; ++i) {
        if (std::abs(eng::Magnitude(mesh.normals[i]) - 1.0f) > 1e-3f) return ::testing::AssertionFailure() << "normal " << i << " not unit";
        const eng::Vec2 uv = mesh.uvs[i];
        if (!eng::IsFinite(uv) || std::abs(uv.x) > uvLimit || std::abs(uv.y) > uvLimit) {
            return ::testing::AssertionFailure() << "uv " << i << " (" << uv.x << ", " << uv.y << ") out of range";
        }
        if (!eng::IsFinite(mesh.positions[i])) return ::testing::AssertionFailure() << "position " << i << " not finite";
    }
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const std::uint32_t ia = mesh.indices[t];
        const std::uint32_t ib = mesh.indices[t + 1];
        const std::uint32_t ic = mesh.indices[t + 2];
        if (ia >= n || ib >= n || ic >= n) return ::testing::AssertionFailure() << "index out of range";
        const eng::Vec3 a = mesh.positions[ia];
        const eng::Vec3 cross = eng::Cross(mesh.positions[ib] - a, mesh.positions[ic] - a);
        // The cross product's length is twice the triangle's area.
        if (0.5f * eng::Magnitude(cross) < 1e-8f) return ::testing::AssertionFailure() << "triangle " << t / 3 << " degenerate";
        const eng::Vec3 normal = mesh.normals[ia] + mesh.normals[ib] + mesh.normals[ic];
        // Only the sign counts here, so neither vector is normalised.
        if (eng::Dot(cross, normal) <= 0.0f) return ::testing::AssertionFailure() << "triangle " << t / 3 << " wound against its normals";
    }
    return ::testing::AssertionSuccess();
}

float SignedVolume(const eng::MeshData& mesh)
{
    double volume = 0.0;
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const eng::Vec3 a = mesh.positions[mesh.indices[t]];
        const eng::Vec3 b = mesh.positions[mesh.indices[t + 1]];
        const eng::Vec3 c = mesh.positions[mesh.indices[t + 2]];
        // Each triangle and the origin span a signed tetrahedron; corners (1,0,0), (0,1,0),
        // (0,0,1) give 1/6. Over a closed surface the parts outside it cancel.
        volume += eng::Dot(a, eng::Cross(b, c)) / 6.0f;
    }
    return static_cast<float>(volume);
}

} // namespace looks_test
