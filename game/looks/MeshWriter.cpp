/*
 * Gathers vertices in one set of arrays and triangle indices in a list per slot, then joins the
 * lists into a single index buffer. Quads and boxes all end in Triangle, which adds three vertices
 * of its own; smooth surfaces call Vertex first and pass the returned indices to SmoothTriangle.
 * Slot numbers are not checked, so they must lie below the count given to the constructor.
 */
#include "game/looks/MeshWriter.h"

#include <utility>

// Zero or a negative count becomes one slot; the test comes before the cast, which would turn -1
// into a huge size.
MeshWriter::MeshWriter(int slots) : slotIndices(static_cast<std::size_t>(slots > 0 ? slots : 1)) {}

bool MeshWriter::Triangle(int slot, eng::Vec3 a, eng::Vec3 b, eng::Vec3 c, eng::Vec2 ua, eng::Vec2 ub, eng::Vec2 uc)
{
    const eng::Vec3 cross = eng::Cross(b - a, c - a);
    // The cross product is twice the area long. Legs of 1 mm and 0.1 mm give 5e-8 m² and are
    // dropped, and a zero vector never reaches Normalize.
    if (0.5f * eng::Magnitude(cross) < kMinArea) return false;
    const eng::Vec3 normal = eng::Normalize(cross);
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    mesh.positions.insert(mesh.positions.end(), {a, b, c});
    mesh.normals.insert(mesh.normals.end(), {normal, normal, normal});
    mesh.uvs.insert(mesh.uvs.end(), {ua, ub, uc});
    slotIndices[static_cast<std::size_t>(slot)].insert(slotIndices[static_cast<std::size_t>(slot)].end(),
                                                       {first, first + 1, first + 2});
    return true;
}

void MeshWriter::Quad(int slot, eng::Vec3 a, eng::Vec3 b, eng::Vec3 c, eng::Vec3 d, eng::Vec2 ua, eng::Vec2 ub, eng::Vec2 uc,
                      eng::Vec2 ud)
{
    // Each half is tested by itself, so a quad with two corners in one place still yields one
    // triangle.
    Triangle(slot, a, b, c, ua, ub, uc);
    Triangle(slot, a, c, d, ua, uc, ud);
}

void MeshWriter::Quad(int slot, eng::Vec3 a, eng::Vec3 b, eng::Vec3 c, eng::Vec3 d)
{
    Quad(slot, a, b, c, d, {0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f});
}

void MeshWriter::QuadFacing(int slot, eng::Vec3 a, eng::Vec3 b, eng::Vec3 c, eng::Vec3 d, eng::Vec2 ua, eng::Vec2 ub,
                            eng::Vec2 uc, eng::Vec2 ud, eng::Vec3 facing)
{
    // Summing both halves gives a direction even when one of them has no area.
    const eng::Vec3 normal = eng::Cross(b - a, c - a) + eng::Cross(c - a, d - a);
    if (eng::Dot(normal, facing) >= 0.0f) {
        Quad(slot, a, b, c, d, ua, ub, uc, ud);
    } else {
        // Starting at a again keeps the split along a-c, and each uv travels with its corner.
        Quad(slot, a, d, c, b, ua, ud, uc, ub);
    }
}

void MeshWriter::Box(int slot, eng::Vec3 centre, const eng::Vec3 (&axes)[3], eng::Vec3 halfSize, float repeatMetres)
{
    for (int axis = 0; axis < 3; ++axis) {
        const eng::Vec3 u = axes[(axis + 1) % 3] * halfSize[(axis + 1) % 3];
        const eng::Vec3 v = axes[(axis + 2) % 3] * halfSize[(axis + 2) % 3];
        const float us = 2.0f * halfSize[(axis + 1) % 3] / repeatMetres;
        const float vs = 2.0f * halfSize[(axis + 2) % 3] / repeatMetres;
        for (const float side : {1.0f, -1.0f}) {
            const eng::Vec3 n = axes[axis] * (side * halfSize[axis]);
            const eng::Vec3 f = centre + n;
            // Both sides pass their corners in the same order; n makes QuadFacing rewind the far
            // one.
            QuadFacing(slot, f - u - v, f + u - v, f + u + v, f - u + v, {0.0f, vs}, {us, vs}, {us, 0.0f}, {0.0f, 0.0f}, n);
        }
    }
}

std::uint32_t MeshWriter::Vertex(eng::Vec3 position, eng::Vec3 normal, eng::Vec2 uv)
{
    mesh.positions.push_back(position);
    mesh.normals.push_back(eng::Normalize(normal));
    mesh.uvs.push_back(uv);
    return static_cast<std::uint32_t>(mesh.positions.size() - 1);
}

void MeshWriter::SmoothTriangle(int slot, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    const eng::Vec3 cross = eng::Cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
    // The vertices stay in the mesh even when the triangle is dropped.
    if (0.5f * eng::Magnitude(cross) < kMinArea) return;
    slotIndices[static_cast<std::size_t>(slot)].insert(slotIndices[static_cast<std::size_t>(slot)].end(), {a, b, c});
}

eng::MeshData MeshWriter::Finish()
{
    for (const std::vector<std::uint32_t>& indices : slotIndices) {
        eng::MeshData::SubMesh sub;
        // Slots holding 6, 0 and 3 indices start at 0, 6 and 6.
        sub.firstIndex = static_cast<std::uint32_t>(mesh.indices.size());
        sub.indexCount = static_cast<std::uint32_t>(indices.size());
        mesh.indices.insert(mesh.indices.end(), indices.begin(), indices.end());
        mesh.subMeshes.push_back(sub);
    }
    // Keeps the slot count, so the writer can start another mesh.
    slotIndices.assign(slotIndices.size(), {});
    return std::exchange(mesh, {});
}

void ScaleMesh(eng::MeshData& mesh, eng::Vec3 scale)
{
    for (eng::Vec3& p : mesh.positions) p *= scale;
    // Normals divide by the scale to stay square to a stretched surface, so no component may be
    // zero.
    for (eng::Vec3& n : mesh.normals) n = eng::Normalize(n / scale);
    // Mirroring two axes is a half turn, has a positive product and needs no rewinding.
    if (scale.x * scale.y * scale.z < 0.0f) {
        for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
    }
}

void MoveMesh(eng::MeshData& mesh, eng::Vec3 offset)
{
    for (eng::Vec3& p : mesh.positions) p += offset;
}
