#include "game/effects/BodyDents.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace BodyDents {

eng::Vec3 SafeDirection(eng::Vec3 v) { return eng::Normalize(v); }

int Dent(std::span<eng::Vec3> vertices, std::span<const eng::Vec3> undamaged, eng::Vec3 contact, eng::Vec3 dent,
         float strength, eng::Quat rot, const Limits& limits)
{
    if (!(limits.damageRadius > 0.0f) || vertices.size() != undamaged.size()) return 0;
    const float jitterLength = limits.randomizeVertices / 500.0f;
    int moved = 0;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        eng::Vec3& v = vertices[i];
        const float d = eng::Distance(contact, v);
        if (!(d < limits.damageRadius)) continue;
        const eng::Vec3 push = dent * ((limits.damageRadius - d) / limits.damageRadius) * strength;
        // The jitter comes from where the vertex is, so vertices that share a place (the corners
        // of flat faces) move alike and the surface never tears.
        const eng::Vec3 jitter =
            SafeDirection({std::sin(1000.0f * v.y), std::sin(1000.0f * v.z), std::sin(100.0f * v.x)}) * jitterLength;
        v += rot * (push + jitter);
        const eng::Vec3 offset = v - undamaged[i];
        if (limits.maximumDamage > 0.0f && eng::Magnitude(offset) > limits.maximumDamage) {
            v = undamaged[i] + SafeDirection(offset) * limits.maximumDamage;
        }
        ++moved;
    }
    return moved;
}

bool Repair(std::span<eng::Vec3> vertices, std::span<const eng::Vec3> undamaged, float fraction, float doneWithin)
{
    const std::size_t n = std::min(vertices.size(), undamaged.size());
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    bool done = true;
    for (std::size_t i = 0; i < n; ++i) {
        vertices[i] += (undamaged[i] - vertices[i]) * fraction;
        if (eng::Distance(vertices[i], undamaged[i]) >= doneWithin) done = false;
    }
    return done;
}

namespace {

// Appends the mean of vertices a and b in every per-vertex array; returns its index.
std::uint32_t Midpoint(eng::MeshData& m, std::uint32_t a, std::uint32_t b)
{
    const auto mean = [a, b](auto& array) {
        if (array.size() > std::max(a, b)) array.push_back(0.5f * (array[a] + array[b]));
    };
    mean(m.positions);
    mean(m.normals);
    mean(m.uvs);
    mean(m.colors);
    mean(m.tangents);
    return static_cast<std::uint32_t>(m.positions.size() - 1);
}

// Splits triangle (a, b, c) at the middle of its longest edge until every edge fits, writing the
// resulting triangles to `out`.
void Split(eng::MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, float maxEdgeSquared,
           std::vector<std::uint32_t>& out, int depth)
{
    const float ab = eng::SqrMagnitude(m.positions[b] - m.positions[a]);
    const float bc = eng::SqrMagnitude(m.positions[c] - m.positions[b]);
    const float ca = eng::SqrMagnitude(m.positions[a] - m.positions[c]);
    const float longest = std::max({ab, bc, ca});
    // A depth limit stands guard against positions that never shrink (not finite).
    if (!(longest > maxEdgeSquared) || depth > 24) {
        out.insert(out.end(), {a, b, c});
        return;
    }
    // Turn the triangle so that its longest edge is a-b; the winding stays as it was.
    if (bc == longest) {
        std::swap(a, b);
        std::swap(b, c);   // (b, c, a)
    } else if (ca == longest) {
        std::swap(a, c);
        std::swap(b, c);   // (c, a, b)
    }
    const std::uint32_t mid = Midpoint(m, a, b);
    Split(m, a, mid, c, maxEdgeSquared, out, depth + 1);
    Split(m, mid, b, c, maxEdgeSquared, out, depth + 1);
}

} // namespace

eng::MeshData Refine(const eng::MeshData& mesh, float maxEdge)
{
    eng::MeshData refined = mesh;
    if (!(maxEdge > 0.0f)) return refined;
    refined.indices.clear();
    refined.subMeshes.clear();
    std::vector<eng::MeshData::SubMesh> ranges = mesh.subMeshes;
    if (ranges.empty()) ranges.push_back({0, static_cast<std::uint32_t>(mesh.indices.size())});
    const auto vertexCount = static_cast<std::uint32_t>(mesh.positions.size());
    std::vector<std::uint32_t> triangles;
    for (const eng::MeshData::SubMesh& range : ranges) {
        eng::MeshData::SubMesh out{static_cast<std::uint32_t>(refined.indices.size()), 0};
        const std::size_t end = std::min<std::size_t>(mesh.indices.size(), std::size_t{range.firstIndex} + range.indexCount);
        for (std::size_t k = range.firstIndex; k + 2 < end; k += 3) {
            const std::uint32_t a = mesh.indices[k], b = mesh.indices[k + 1], c = mesh.indices[k + 2];
            if (a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
            triangles.clear();
            Split(refined, a, b, c, maxEdge * maxEdge, triangles, 0);
            refined.indices.insert(refined.indices.end(), triangles.begin(), triangles.end());
        }
        out.indexCount = static_cast<std::uint32_t>(refined.indices.size()) - out.firstIndex;
        refined.subMeshes.push_back(out);
    }
    if (mesh.subMeshes.empty()) refined.subMeshes.clear();
    return refined;
}

} // namespace BodyDents
