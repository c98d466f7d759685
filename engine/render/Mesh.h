#pragma once
#include "engine/math/Bounds.h"
#include "engine/render/MeshData.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace eng {

/// A mesh the renderer draws: geometry with its bounds, shared between renderers by
/// `std::shared_ptr`. Editing bumps `version`, and the renderer uploads it again before it next
/// draws it, so a procedural mesh rebuilt every frame (skid strips) costs one upload a frame.
class Mesh {
public:
    Mesh();
    explicit Mesh(MeshData data);
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);

    const MeshData& data() const { return geometry; }
    /// Replaces the geometry and recomputes the bounds.
    void SetData(MeshData data);
    /// Empties the mesh, keeping its arrays' memory for the next rebuild.
    void Clear();

    // Vertex arrays, read and written whole; a write keeps the other arrays as they are.
    std::span<const glm::vec3> vertices() const { return geometry.positions; }
    void SetVertices(std::span<const glm::vec3> positions);
    void SetNormals(std::span<const glm::vec3> normals);
    void SetTangents(std::span<const glm::vec4> tangents);
    void SetUvs(std::span<const glm::vec2> uvs);
    void SetColors(std::span<const glm::vec4> colors);
    /// Triangles as index triples; one sub-mesh over all of them.
    void SetTriangles(std::span<const std::uint32_t> indices);

    /// Smooth normals: each vertex the area-weighted mean of the faces that use it.
    void RecalculateNormals();
    /// Bounds of the vertices in the mesh's own space (empty box at the origin for no vertices).
    void RecalculateBounds();
    const Bounds& bounds() const { return box; }

    std::size_t subMeshCount() const { return geometry.subMeshes.empty() ? 1 : geometry.subMeshes.size(); }
    /// The triangle range of one sub-mesh (the whole index list when there are none).
    MeshData::SubMesh subMesh(std::size_t index) const;

    /// Unique to this mesh for the life of the process: what the renderer keys its upload on.
    std::uint64_t id() const { return identity; }
    /// Goes up with every change: the renderer's cue to upload again.
    std::uint32_t version() const { return changes; }
    /// A change made through data() by hand (after a direct edit of `MutableData`).
    MeshData& MutableData() { ++changes; return geometry; }

private:
    MeshData geometry;
    Bounds box;
    std::uint32_t changes = 1;
    std::uint64_t identity;
};

} // namespace eng
