/*
 * Stores skid-mark sections in a fixed-size ring and turns them into strip geometry on demand.
 * AddSkidMark writes a section and links it to its predecessor by running index, not by slot, so
 * an index keeps its meaning after the ring wraps. Adding also raises a dirty flag; mesh() sees it
 * and rebuilds the buffers, so several additions between two reads cost one rebuild.
 */
#include "game/vehicle/DRV_Skidmarks.h"

#include "engine/math/Rotation.h"

#include <algorithm>

void DRV_Skidmarks::StripMesh::Clear()
{
    vertices.clear();
    normals.clear();
    tangents.clear();
    colors.clear();
    uv.clear();
    triangles.clear();
    sections.clear();
}

void DRV_Skidmarks::Start()
{
    // Section points go into the mesh exactly as they were passed in, so the object itself must
    // add no offset or turn.
    transform().SetPositionAndRotation(eng::Zero, eng::Identity);
    EnsureRing();
}

void DRV_Skidmarks::EnsureRing()
{
    const auto capacity = static_cast<std::size_t>(std::max(maxMarks, 0));
    // A changed maxMarks discards the stored sections, because the slot of an index depends on the
    // capacity.
    if (skidmarks.size() != capacity) skidmarks.assign(capacity, markSection{});
}

int DRV_Skidmarks::AddSkidMark(eng::Vec3 pos, eng::Vec3 normal, float intensity, int lastIndex)
{
    EnsureRing();
    if (maxMarks <= 0) return -1;
    intensity = std::min(intensity, 1.0f);
    if (intensity < 0.0f) return -1;
    const auto section = [this](int index) -> markSection& {
        return skidmarks[static_cast<std::size_t>(eng::Repeat(index, maxMarks))];
    };
    // The limit is a squared distance: 0.1 means about 0.32 m between sections.
    if (lastIndex > 0 && eng::SqrMagnitude(pos - section(lastIndex).pos) < minDistance) return lastIndex;

    markSection& current = section(numMarks);
    current.pos = pos + normal * groundOffset;
    current.normal = normal;
    current.intensity = intensity;
    current.lastIndex = lastIndex;
    if (lastIndex != -1) {
        markSection& last = section(lastIndex);
        // Travel direction crossed with the ground normal points across the strip; each edge lies
        // half of markWidth away, 0.1375 m for 0.275.
        const eng::Vec3 across = eng::Normalize(eng::Cross(current.pos - last.pos, normal));
        current.posl = current.pos + across * markWidth * 0.5f;
        current.posr = current.pos - across * markWidth * 0.5f;
        current.tangent = eng::Vec4(across, 1.0f);
        // A strip's first section has no direction when it is laid, so it takes the tangent and
        // edges of the second. The quad between those two therefore has no area.
        if (last.lastIndex == -1) {
            last.tangent = current.tangent;
            last.posl = current.posl;
            last.posr = current.posr;
        }
    }
    const int added = numMarks;
    ++numMarks;
    updated = true;
    return added;
}

const DRV_Skidmarks::StripMesh& DRV_Skidmarks::mesh()
{
    if (updated) {
        updated = false;
        RebuildMesh();
    }
    return stripMesh;
}

void DRV_Skidmarks::RebuildMesh()
{
    StripMesh& mesh = stripMesh;
    mesh.Clear();
    if (maxMarks <= 0) return;
    const int slots = std::min(numMarks, maxMarks);
    std::int32_t quad = 0;
    for (int i = 0; i < slots && i < static_cast<int>(skidmarks.size()); ++i) {
        const markSection& current = skidmarks[static_cast<std::size_t>(i)];
        // A section whose predecessor was overwritten by newer marks starts nothing.
        if (current.lastIndex == -1 || current.lastIndex <= numMarks - maxMarks) continue;
        // With 1030 marks in 1024 slots, index 1029 sits in slot 5, and predecessors up to 6 were
        // skipped above.
        const markSection& last = skidmarks[static_cast<std::size_t>(eng::Repeat(current.lastIndex, maxMarks))];
        mesh.vertices.insert(mesh.vertices.end(), {last.posl, last.posr, current.posl, current.posr});
        mesh.normals.insert(mesh.normals.end(), {last.normal, last.normal, current.normal, current.normal});
        mesh.tangents.insert(mesh.tangents.end(), {last.tangent, last.tangent, current.tangent, current.tangent});
        const eng::Vec4 from(0.0f, 0.0f, 0.0f, last.intensity);
        const eng::Vec4 to(0.0f, 0.0f, 0.0f, current.intensity);
        mesh.colors.insert(mesh.colors.end(), {from, from, to, to});
        mesh.uv.insert(mesh.uv.end(), {eng::Vec2(0, 0), eng::Vec2(1, 0), eng::Vec2(0, 1), eng::Vec2(1, 1)});
        const std::int32_t k = 4 * quad;
        // Two triangles share the diagonal k+1, k+2; for quad 1 the indices are 4, 6, 5 and 6, 7,
        // 5.
        mesh.triangles.insert(mesh.triangles.end(), {k, k + 2, k + 1, k + 2, k + 3, k + 1});
        mesh.sections.push_back(i);
        ++quad;
    }
}

void DRV_Skidmarks::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "maxMarks", maxMarks);
    eng::Field(v, "markWidth", markWidth);
    eng::Field(v, "groundOffset", groundOffset);
    eng::Field(v, "minDistance", minDistance);
}
