#pragma once
#include "engine/math/Vector.h"
#include "engine/render/MeshData.h"

#include <cstdint>
#include <vector>

// Builds a MeshData triangle by triangle into material slots, in any order. Faces are wound as
// the renderer expects: Cross(b - a, c - a) points out of the front. Flat faces get their own
// vertices and the face normal (the low-poly look); smooth surfaces share vertices and take the
// normals given. Faces too small to see are left out, so no triangle is degenerate.
class MeshWriter {
public:
    static constexpr float kMinArea = 1e-7f;   // m²

    explicit MeshWriter(int slots = 1);

    /// A flat triangle in `slot`; false when it was too small and left out.
    bool Triangle(int slot, eng::Vec3 a, eng::Vec3 b, eng::Vec3 c, eng::Vec2 ua, eng::Vec2 ub, eng::Vec2 uc);
    /// A flat quad a-b-c-d going round its front face; split along a-c.
    void Quad(int slot, eng::Vec3 a, eng::Vec3 b, eng::Vec3 c, eng::Vec3 d, eng::Vec2 ua, eng::Vec2 ub, eng::Vec2 uc,
              eng::Vec2 ud);
    /// A flat quad mapped to the whole of [0, 1]² (a at (0, 1), b (0, 0), c (1, 0), d (1, 1)).
    void Quad(int slot, eng::Vec3 a, eng::Vec3 b, eng::Vec3 c, eng::Vec3 d);

    /// A flat quad wound so that its front faces along `facing`.
    void QuadFacing(int slot, eng::Vec3 a, eng::Vec3 b, eng::Vec3 c, eng::Vec3 d, eng::Vec2 ua, eng::Vec2 ub, eng::Vec2 uc,
                    eng::Vec2 ud, eng::Vec3 facing);
    /// A box with faces outwards, its edges along `axes` (unit, right-handed as x, y, z), each face
    /// mapped in metres over `repeatMetres`.
    void Box(int slot, eng::Vec3 centre, const eng::Vec3 (&axes)[3], eng::Vec3 halfSize, float repeatMetres);

    /// A shared vertex for smooth surfaces; its index for SmoothTriangle.
    std::uint32_t Vertex(eng::Vec3 position, eng::Vec3 normal, eng::Vec2 uv);
    void SmoothTriangle(int slot, std::uint32_t a, std::uint32_t b, std::uint32_t c);

    /// The mesh, one sub-mesh per slot in slot order (empty slots included, so slot k is
    /// sub-mesh k).
    eng::MeshData Finish();

private:
    eng::MeshData mesh;
    std::vector<std::vector<std::uint32_t>> slotIndices;
};

/// Multiplies every position by `scale` (-1 on x mirrors left for right) and rewinds faces so
/// they stay the right way out when the scale mirrors.
void ScaleMesh(eng::MeshData& mesh, eng::Vec3 scale);
/// Moves every position by `offset`.
void MoveMesh(eng::MeshData& mesh, eng::Vec3 offset);
