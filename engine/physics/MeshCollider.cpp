/*
 * Gives a collider its own copy of a triangle list and boxes the posed vertices for its world
 * bounds.
 */
#include "engine/physics/MeshCollider.h"

namespace eng {

void MeshCollider::SetMesh(std::span<const glm::vec3> vertices, std::span<const std::uint32_t> indices)
{
    auto mesh = std::make_shared<TriangleMesh>();
    mesh->vertices.assign(vertices.begin(), vertices.end());
    mesh->indices.assign(indices.begin(), indices.end());
    // Only the pointer changes, so other colliders that share the old mesh keep it.
    sharedMesh = std::move(mesh);
}

Bounds MeshCollider::bounds() const
{
    const Transform& t = transform();
    if (!sharedMesh || sharedMesh->vertices.empty()) {
        const glm::vec3 p = t.position();
        return {p, p};
    }
    const glm::vec3 first = t.TransformPoint(sharedMesh->vertices.front());
    // Starting at a real vertex keeps the world origin out of the box.
    Bounds box{first, first};
    for (const glm::vec3& v : sharedMesh->vertices) box.Encapsulate(t.TransformPoint(v));
    return box;
}

void MeshCollider::Describe(FieldVisitor& visitor)
{
    Collider::Describe(visitor);
    Field(visitor, "convex", convex);
}

} // namespace eng
