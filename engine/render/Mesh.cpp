/*
 * Keeps a mesh's geometry, bounding box and change counter together. Replacing the whole geometry
 * refreshes the box, while the per-array setters only copy their array and bump the counter, so a
 * piecewise rebuild sets positions and indices first, then recalculates normals and bounds.
 */
#include "engine/render/Mesh.h"

#include <atomic>
#include <glm/geometric.hpp>

namespace eng {

namespace {
std::uint64_t NextMeshId()
{
    static std::atomic<std::uint64_t> next{1};
    // Relaxed order is enough: the atomic add alone makes each id distinct, and no other memory
    // depends on it.
    return next.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

Mesh::Mesh() : identity(NextMeshId()) {}

Mesh::Mesh(MeshData data) : geometry(std::move(data)), identity(NextMeshId()) { RecalculateBounds(); }

Mesh::Mesh(const Mesh& other) : geometry(other.geometry), box(other.box), identity(NextMeshId()) {}

// Keeps its own identity, unlike the copy constructor; the raised counter is what tells the two
// contents apart.
Mesh& Mesh::operator=(const Mesh& other)
{
    geometry = other.geometry;
    box = other.box;
    ++changes;
    return *this;
}

void Mesh::SetData(MeshData data)
{
    geometry = std::move(data);
    RecalculateBounds();
    ++changes;
}

void Mesh::Clear()
{
    geometry.positions.clear();
    geometry.normals.clear();
    geometry.uvs.clear();
    geometry.colors.clear();
    geometry.tangents.clear();
    geometry.indices.clear();
    geometry.subMeshes.clear();
    box = {};
    ++changes;
}

void Mesh::SetVertices(std::span<const glm::vec3> positions)
{
    // The box still describes the old positions until RecalculateBounds runs.
    geometry.positions.assign(positions.begin(), positions.end());
    ++changes;
}

void Mesh::SetNormals(std::span<const glm::vec3> normals)
{
    geometry.normals.assign(normals.begin(), normals.end());
    ++changes;
}

void Mesh::SetTangents(std::span<const glm::vec4> tangents)
{
    geometry.tangents.assign(tangents.begin(), tangents.end());
    ++changes;
}

void Mesh::SetUvs(std::span<const glm::vec2> uvs)
{
    geometry.uvs.assign(uvs.begin(), uvs.end());
    ++changes;
}

void Mesh::SetColors(std::span<const glm::vec4> colors)
{
    geometry.colors.assign(colors.begin(), colors.end());
    ++changes;
}

void Mesh::SetTriangles(std::span<const std::uint32_t> indices)
{
    geometry.indices.assign(indices.begin(), indices.end());
    // Old ranges could reach past the end of the new index list.
    geometry.subMeshes.clear();
    ++changes;
}

void Mesh::RecalculateNormals()
{
    const auto& p = geometry.positions;
    auto& n = geometry.normals;
    n.assign(p.size(), glm::vec3(0.0f));
    const auto& idx = geometry.indices;
    // An incomplete triple at the end is ignored.
    for (std::size_t k = 0; k + 2 < idx.size(); k += 3) {
        const std::uint32_t a = idx[k], b = idx[k + 1], c = idx[k + 2];
        if (a >= p.size() || b >= p.size() || c >= p.size()) continue;
        // Clockwise from the front in left-handed axes: (b - a) x (c - a) points out of the front.
        const glm::vec3 face = glm::cross(p[b] - p[a], p[c] - p[a]);
        // The cross product is left unnormalised because its length is twice the triangle's area,
        // which gives the weighting: legs of 2 and 3 at a right angle add a vector of length 6.
        n[a] += face;
        n[b] += face;
        n[c] += face;
    }
    for (glm::vec3& v : n) {
        const float length = glm::length(v);
        // Vertices with no face, or whose faces cancel out, get straight up instead of a division
        // by zero.
        v = length > 1e-12f ? v / length : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    ++changes;
}

void Mesh::RecalculateBounds()
{
    if (geometry.positions.empty()) {
        box = {};
        return;
    }
    // Starting from a real vertex keeps the origin out of the box.
    box.min = box.max = geometry.positions.front();
    for (const glm::vec3& v : geometry.positions) box.Encapsulate(v);
}

MeshData::SubMesh Mesh::subMesh(std::size_t index) const
{
    if (geometry.subMeshes.empty()) return {0, static_cast<std::uint32_t>(geometry.indices.size())};
    return index < geometry.subMeshes.size() ? geometry.subMeshes[index] : MeshData::SubMesh{};
}

} // namespace eng
