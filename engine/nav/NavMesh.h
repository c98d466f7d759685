#pragma once
#include "engine/core/Result.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// Detour's types stay opaque here; only the sources of engine/nav see them.
class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace eng {

class BakeCache;
struct BuiltNavMesh;   // Detour's tiles as built, before they make a mesh; NavMesh.cpp's own

/// How a navigation mesh is voxelised and simplified. Lengths in metres, slope in degrees.
/// The defaults suit race tracks: roads 10-20 m wide and kilometres long, cars as agents.
struct NavMeshSettings {
    float cellSize = 0.5f;              // horizontal voxel; a road edge is placed to within this
    float cellHeight = 0.2f;            // vertical voxel
    float agentRadius = 1.0f;           // the walkable area keeps this far from every edge
    float agentHeight = 2.0f;           // clearance needed under bridges and gantries
    float agentMaxClimb = 0.5f;         // kerbs and seams up to this height stay connected
    float agentMaxSlope = 45.0f;        // banked corners stay walkable
    float regionMinSize = 4.0f;         // side of the smallest island kept (m)
    float regionMergeSize = 10.0f;      // regions smaller than this square merge with neighbours
    float edgeMaxLength = 24.0f;        // long border edges are split so paths hug curves
    float edgeMaxError = 0.6f;          // how far a simplified border may stray from the voxels
    float detailSampleDistance = 3.0f;  // spacing of height samples on each polygon
    float detailSampleMaxError = 0.2f;  // how far the height detail may stray from the voxels
    int tileSize = 64;                  // cells per tile side: 32 m tiles at the default cell size
};

/// A navigation mesh built with Recast from walkable triangles, with nearest-point and path
/// queries. The mesh is tiled, so the build only touches the ground the geometry covers.
/// Queries reuse one search buffer: like the scene, a mesh is used from one thread.
class NavMesh {
public:
    /// Builds a mesh from triangles (three indices into `vertices` each, world space, either
    /// winding). Triangles steeper than the slope limit are obstacles; degenerate ones are
    /// skipped. Empty, non-finite or out-of-range input, bad settings, or geometry that leaves
    /// no walkable area give an error instead of a mesh.
    static Result<NavMesh> Build(std::span<const glm::vec3> vertices, std::span<const std::uint32_t> indices,
                                 const NavMeshSettings& settings = {});
    /// The same mesh, bit for bit, through `cache` (none: built as above): read back when this
    /// very build of the game baked it from the same triangles and settings before, else built
    /// and baked for the next time.
    static Result<NavMesh> Build(std::span<const glm::vec3> vertices, std::span<const std::uint32_t> indices,
                                 const NavMeshSettings& settings, const BakeCache* cache);

    NavMesh(NavMesh&&) noexcept;
    NavMesh& operator=(NavMesh&&) noexcept;
    ~NavMesh();

    /// The point of the mesh nearest `point` within the box `point ± halfExtents`; nothing
    /// when that box holds no part of the mesh.
    std::optional<glm::vec3> NearestPoint(glm::vec3 point, glm::vec3 halfExtents) const;
    /// The corners of the shortest path between the mesh points nearest `from` and `to` (each
    /// searched within `halfExtents`), both ends included; nothing when an end is off the mesh
    /// or the two ends are not connected.
    std::optional<std::vector<glm::vec3>> FindPath(glm::vec3 from, glm::vec3 to,
                                                   glm::vec3 halfExtents = glm::vec3(2.0f)) const;

    /// The settings it was built with.
    const NavMeshSettings& settings() const;
    /// Polygons over all tiles.
    int polygonCount() const;
    /// Tiles that hold walkable polygons.
    int tileCount() const;

private:
    friend class Navigation;
    struct Impl;
    explicit NavMesh(std::unique_ptr<Impl> built);
    static Result<NavMesh> Assemble(BuiltNavMesh built, const NavMeshSettings& settings);

    dtNavMesh* detourMesh() const;
    dtNavMeshQuery* detourQuery() const;
    const dtQueryFilter* detourFilter() const;
    /// Detour's findPath between two polygons (references and status as Detour's 32-bit ones).
    std::uint32_t FindPolygonPath(std::uint32_t startRef, std::uint32_t endRef, const float* start, const float* end,
                                  const dtQueryFilter* filter, std::uint32_t* path, int* count, int maxPath) const;

    std::unique_ptr<Impl> impl;
};

} // namespace eng
