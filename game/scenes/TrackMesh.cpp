#include "game/scenes/TrackMesh.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using eng::Vec3;

constexpr float kMinTriangleArea = 1e-4f;   // m²; slivers where a band tapers to nothing are left out
constexpr float kBarrierFooting = 0.5f;     // walls reach this far below the ground, closing any seam

// How far back a new vertex looks for one it can share: far enough to reach the previous
// section's edge of every strip a mesh takes per section (the three barrier faces, the road and
// both kerbs of the drivable mesh), and the edges a barrier's faces share with each other.
constexpr std::size_t kShareWindow = 24;

using Bits = std::array<std::uint32_t, 3>;

// The vertices of one mesh as it is built: a new vertex shares the latest of the mesh's last
// kShareWindow equal to it bit for bit, or is added. Neighbouring quads share their edges, and a
// track holds about a third of the vertices it would with three a triangle. Bit for bit, so every
// triangle keeps exactly the corners it was given. A small table follows the window: for each
// hash of a vertex's bits, how many of the window have it and the latest vertex that does. Most
// look-ups end there; only when two of the window share the hash is the window walked.
class SharedVertices {
public:
    std::uint32_t Vertex(eng::TriangleMesh& mesh, Vec3 v)
    {
        const Bits bits = std::bit_cast<Bits>(v);
        const std::size_t hash = HashOf(bits);
        // With any of the window holding the hash, the latest vertex that does is in the window,
        // and if its bits are these it is the latest with them.
        if (inWindow[hash] > 0) {
            const std::uint32_t latest = latestWith[hash];
            if (std::bit_cast<Bits>(mesh.vertices[latest]) == bits) return latest;
            if (inWindow[hash] > 1) {
                const std::size_t count = mesh.vertices.size();
                for (std::size_t k = count; k > count - std::min(count, kShareWindow); --k) {
                    if (std::bit_cast<Bits>(mesh.vertices[k - 1]) == bits) return static_cast<std::uint32_t>(k - 1);
                }
            }
        }
        const std::size_t added = mesh.vertices.size();
        mesh.vertices.push_back(v);
        latestWith[hash] = static_cast<std::uint32_t>(added);
        ++inWindow[hash];
        if (added >= kShareWindow) --inWindow[HashOf(std::bit_cast<Bits>(mesh.vertices[added - kShareWindow]))];
        return static_cast<std::uint32_t>(added);
    }

private:
    static constexpr std::size_t kHashes = 256;   // ten times the window: a shared hash is rare

    static std::size_t HashOf(const Bits& bits)
    {
        std::uint64_t h = bits[0] * 0x9E3779B97F4A7C15ull ^ bits[1] * 0xC2B2AE3D27D4EB4Full ^ bits[2] * 0x165667B19E3779F9ull;
        h ^= h >> 29;
        h *= 0xFF51AFD7ED558CCDull;
        return static_cast<std::size_t>(h >> 56);
    }

    std::array<std::uint32_t, kHashes> latestWith{};
    std::array<std::uint8_t, kHashes> inWindow{};   // at most kShareWindow
};

void Triangle(eng::TriangleMesh& mesh, SharedVertices& shared, Vec3 a, Vec3 b, Vec3 c)
{
    if (0.5f * eng::Magnitude(eng::Cross(b - a, c - a)) < kMinTriangleArea) return;
    const std::uint32_t first = shared.Vertex(mesh, a);
    const std::uint32_t second = shared.Vertex(mesh, b);
    const std::uint32_t third = shared.Vertex(mesh, c);
    mesh.indices.insert(mesh.indices.end(), {first, second, third});
}

// Built by appending; the colliders keep it for the whole race, without the room left from growing.
void Trim(eng::TriangleMesh& mesh)
{
    mesh.vertices.shrink_to_fit();
    mesh.indices.shrink_to_fit();
}

// A quad between two cross-sections: a0 left of a1 on this section, b0 left of b1 on the next.
// Wound so that the normal of (v0, v1, v2) by Cross(v1 - v0, v2 - v0) points up.
void Quad(eng::TriangleMesh& mesh, SharedVertices& shared, Vec3 a0, Vec3 a1, Vec3 b0, Vec3 b1)
{
    Triangle(mesh, shared, a0, b0, a1);
    Triangle(mesh, shared, a1, b0, b1);
}

class MeshBuilder {
public:
    MeshBuilder(const TrackDescription& description, const TrackLayout& trackLayout)
        : track(description), layout(trackLayout)
    {
    }

    TrackMeshes Build()
    {
        const std::size_t n = layout.sections.size();
        for (std::size_t i = 0; i < n; ++i) {
            const TrackSection& a = layout.sections[i];
            const TrackSection& b = layout.sections[(i + 1) % n];
            const TrackPoint& point = track.points[static_cast<std::size_t>(a.point)];
            Band(a, b, "Road", point.surface, -a.halfWidth, a.halfWidth, -b.halfWidth, b.halfWidth, true);
            for (const TrackSide side : {TrackSide::Left, TrackSide::Right}) {
                const auto k = static_cast<std::size_t>(side);
                const float sign = side == TrackSide::Right ? 1.0f : -1.0f;
                const TrackStrip& runoff = side == TrackSide::Right ? point.runoffRight : point.runoffLeft;
                Side(a, b, sign, "Kerbs", track.scenery.kerbSurface, a.halfWidth, a.kerbEdge[k], b.halfWidth, b.kerbEdge[k], true);
                Side(a, b, sign, "Verges", track.scenery.verge.surface, a.kerbEdge[k], a.vergeEdge[k], b.kerbEdge[k],
                     b.vergeEdge[k], false);
                Side(a, b, sign, "Run-off", runoff.surface, a.vergeEdge[k], a.runoffEdge[k], b.vergeEdge[k], b.runoffEdge[k], false);
                if (track.scenery.barriers) Barrier(a, b, sign, a.runoffEdge[k], b.runoffEdge[k]);
            }
        }
        for (TrackGroundPart& part : meshes.ground) Trim(part.mesh);
        Trim(meshes.barriers);
        return std::move(meshes);
    }

private:
    // A band from `inner` to `outer` metres out on one side of both sections.
    void Side(const TrackSection& a, const TrackSection& b, float sign, std::string_view band, const std::string& surface,
              float aInner, float aOuter, float bInner, float bOuter, bool drivable)
    {
        if (sign > 0.0f) {
            Band(a, b, band, surface, aInner, aOuter, bInner, bOuter, drivable);
        } else {
            Band(a, b, band, surface, -aOuter, -aInner, -bOuter, -bInner, drivable);
        }
    }

    // A band between offsets given left to right on both sections.
    void Band(const TrackSection& a, const TrackSection& b, std::string_view band, const std::string& surface,
              float aLeft, float aRight, float bLeft, float bRight, bool drivable)
    {
        if (aRight - aLeft <= 0.0f && bRight - bLeft <= 0.0f) return;
        const Vec3 a0 = a.At(aLeft);
        const Vec3 a1 = a.At(aRight);
        const Vec3 b0 = b.At(bLeft);
        const Vec3 b1 = b.At(bRight);
        const std::size_t part = Part(band, surface);
        Quad(meshes.ground[part].mesh, groundShared[part], a0, a1, b0, b1);
        if (drivable) Quad(meshes.drivable, drivableShared, a0, a1, b0, b1);
    }

    // An upright wall with its inner face on the run-off edge, thick outwards.
    void Barrier(const TrackSection& a, const TrackSection& b, float sign, float aEdge, float bEdge)
    {
        const float height = track.scenery.barrierHeight;
        const auto corners = [&](const TrackSection& s, float edge) {
            const Vec3 foot = s.At(sign * edge);
            const Vec3 out = s.right * (sign * TrackLayout::kBarrierThickness);
            return std::array<Vec3, 4>{foot - eng::Up * kBarrierFooting, foot + eng::Up * height,
                                       foot + out + eng::Up * height, foot + out - eng::Up * kBarrierFooting};
        };
        const std::array<Vec3, 4> p = corners(a, aEdge);
        const std::array<Vec3, 4> q = corners(b, bEdge);
        // Inner face, top, outer face.
        for (std::size_t face = 0; face < 3; ++face) Quad(meshes.barriers, barrierShared, p[face], p[face + 1], q[face], q[face + 1]);
    }

    std::size_t Part(std::string_view band, const std::string& surface)
    {
        for (std::size_t k = 0; k < meshes.ground.size(); ++k) {
            if (meshes.ground[k].band == band && meshes.ground[k].surface == surface) return k;
        }
        meshes.ground.push_back({std::string(band), surface, {}});
        groundShared.emplace_back();
        return meshes.ground.size() - 1;
    }

    const TrackDescription& track;
    const TrackLayout& layout;
    TrackMeshes meshes;
    std::vector<SharedVertices> groundShared;   // one for each of meshes.ground
    SharedVertices drivableShared;
    SharedVertices barrierShared;
};

} // namespace

TrackMeshes BuildTrackMeshes(const TrackDescription& track, const TrackLayout& layout)
{
    return MeshBuilder(track, layout).Build();
}
