#pragma once
#include "engine/physics/Collider.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace eng {

/// Triangles as a vertex list and three indices per triangle, in the collider object's frame.
/// Shared between colliders by pointer; treat it as immutable once a collider uses it.
struct TriangleMesh {
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;
};

/// A triangle mesh. Static meshes (track geometry) keep every triangle behind a bounding-volume
/// tree. A mesh that belongs to a body collides as its convex hull, as it does when `convex` is
/// set: a body cannot be a hollow triangle soup.
class MeshCollider final : public Collider {
public:
    std::shared_ptr<const TriangleMesh> sharedMesh;
    bool convex = false;

    MeshCollider() : Collider(ColliderShape::Mesh) {}
    /// Replaces the mesh with a copy of these triangles.
    void SetMesh(std::span<const glm::vec3> vertices, std::span<const std::uint32_t> indices);
    Bounds bounds() const override;
    void Describe(FieldVisitor& visitor) override;
};

} // namespace eng
