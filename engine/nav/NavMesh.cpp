/*
 * Turns a list of triangles into a tiled Detour navigation mesh and answers nearest-point and path
 * queries on it. BuildTiles checks the input and sorts the triangles into square tiles,
 * BuildEveryTile runs Recast over them on a few threads, and the packed results travel with their
 * layout in a BuiltNavMesh. Assemble loads that into Detour, in the same way whether the tiles
 * were just built or read back from a bake. Tile order is kept from the sorted map through the
 * bake into Detour, because polygon references depend on it. Searches share node pools and a path
 * buffer even though they are const, so those on one NavMesh must run one at a time.
 */
#include "engine/nav/NavMesh.h"

#include "engine/core/BakeCache.h"
#include "engine/core/BakeReader.h"
#include "engine/core/BakeWriter.h"
#include "engine/core/Log.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <fmt/format.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace eng {

namespace {

constexpr float kMaxCoordinate = 1.0e6f;      // 1000 km: beyond this float metres lose the cell size
constexpr int kMaxVertsPerPolygon = 6;        // DT_VERTS_PER_POLYGON
// A search's nodes: the small pool holds every search a race makes (Detour's pool clears its
// whole hash before each one, so its size is paid per search), and is the pool Detour's crowd
// gives the short searches that straighten a corridor's start; a path search that outgrows it
// runs again on Detour's largest, which holds a path along any track.
constexpr int kQueryNodes = 512;
// Detour keeps 16-bit node indices with the top value reserved for "none", so a query refuses to
// start with a larger pool.
constexpr int kWideQueryNodes = 65535;
// A corridor with more polygons than this is cut short by Detour, and FindPath then reports no
// path because the last polygon is not the goal's.
constexpr int kMaxPathPolygons = 8192;
// 32-bit polygon references: tile and polygon bits must leave Detour at least 10 salt bits.
constexpr unsigned kReferenceBits = 22;
constexpr unsigned short kWalkableFlag = 1;   // Detour's default filter passes any non-zero flag
constexpr std::size_t kMostBuildThreads = 4;   // a cold start's tiles; --jobs workers run side by side

// Recast and Detour objects come from the libraries' own allocators and must go back through the
// matching free functions. Holding them in unique_ptr with these deleters lets BuildTile return
// early at any step without leaking.
struct FreeHeightfield { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct FreeCompact { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct FreeContours { void operator()(rcContourSet* p) const { rcFreeContourSet(p); } };
struct FreePolyMesh { void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); } };
struct FreeDetail { void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); } };
struct FreeTileData { void operator()(unsigned char* p) const { dtFree(p); } };
struct FreeMesh { void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); } };
struct FreeQuery { void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); } };

using TileData = std::unique_ptr<unsigned char, FreeTileData>;

// Keeps the first error Recast reports so the build error can say what went wrong.
class BuildLog final : public rcContext {
public:
    std::string firstError;

protected:
    // Only the first error is kept, as later ones are often just consequences of it. Warnings and
    // progress messages are dropped.
    void doLog(const rcLogCategory category, const char* message, const int length) override
    {
        if (category == RC_LOG_ERROR && firstError.empty() && message && length > 0) {
            firstError.assign(message, static_cast<std::size_t>(length));
        }
    }
};

Error Malformed(std::string what)
{
    return Error{Error::Kind::Malformed, {}, 0, "navigation mesh: " + std::move(what)};
}

Error Invalid(std::string what)
{
    return Error{Error::Kind::Invalid, {}, 0, "navigation mesh: " + std::move(what)};
}

// Returns the first setting out of range, or nothing when they all fit. It has to run before
// BaseConfig, which divides by the cell sizes and converts the results to int. The limits keep
// those conversions in range: the largest regionMinSize, 1000 m, over the smallest cell, 0.05 m,
// is 20000 cells, whose square of 400 million still fits an int.
std::optional<Error> CheckSettings(const NavMeshSettings& s)
{
    struct Range { const char* name; float value; float low; float high; };
    const Range ranges[] = {
        {"cellSize", s.cellSize, 0.05f, 10.0f},
        {"cellHeight", s.cellHeight, 0.01f, 5.0f},
        {"agentRadius", s.agentRadius, 0.0f, 50.0f},
        {"agentHeight", s.agentHeight, 0.01f, 100.0f},
        {"agentMaxClimb", s.agentMaxClimb, 0.0f, 100.0f},
        {"agentMaxSlope", s.agentMaxSlope, 0.0f, 89.9f},
        {"regionMinSize", s.regionMinSize, 0.0f, 1000.0f},
        {"regionMergeSize", s.regionMergeSize, 0.0f, 1000.0f},
        {"edgeMaxLength", s.edgeMaxLength, 0.0f, 10000.0f},
        {"edgeMaxError", s.edgeMaxError, 0.0f, 100.0f},
        {"detailSampleDistance", s.detailSampleDistance, 0.0f, 1000.0f},
        {"detailSampleMaxError", s.detailSampleMaxError, 0.0f, 100.0f},
    };
    for (const Range& r : ranges) {
        if (!(r.value >= r.low && r.value <= r.high)) {   // also rejects NaN
            return Invalid(fmt::format("setting {} must lie in [{}, {}], got {}", r.name, r.low, r.high, r.value));
        }
    }
    if (s.tileSize < 16 || s.tileSize > 1024) {
        return Invalid(fmt::format("setting tileSize must lie in [16, 1024] cells, got {}", s.tileSize));
    }
    return std::nullopt;
}

// Recast's own configuration for one tile, shared by every tile but for its bounds.
rcConfig BaseConfig(const NavMeshSettings& s)
{
    rcConfig cfg;
    // The bounds stay zero here; BuildTile fills them in on its own copy.
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Rounding leans towards caution: height and radius round up, climb rounds down, so the mesh
    // never promises more room than the agent needs. With 0.4 m cell height, a 1.5 m agent needs
    // ceil(3.75) = 4 cells and a 0.9 m climb allows floor(2.25) = 2. Recast does not accept a
    // walkable height under 3 cells, hence the lower bound.
    cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / s.cellHeight)));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
    cfg.maxSimplificationError = s.edgeMaxError / s.cellSize;   // Recast measures it in cells
    // The settings give the side of a square in metres, while Recast wants an area in cells: 8 m
    // with 0.5 m cells is 16 cells a side, so 256 cells.
    const float minCells = s.regionMinSize / s.cellSize;
    const float mergeCells = s.regionMergeSize / s.cellSize;
    cfg.minRegionArea = static_cast<int>(minCells * minCells);
    cfg.mergeRegionArea = static_cast<int>(mergeCells * mergeCells);
    cfg.maxVertsPerPoly = kMaxVertsPerPolygon;
    cfg.tileSize = s.tileSize;
    cfg.borderSize = cfg.walkableRadius + 3;   // tiles see past their edges so seams match
    // The raster covers the tile plus the border on both sides: a radius of 2 cells gives a border
    // of 5, so a 64-cell tile rasterises 74 x 74 cells.
    cfg.width = cfg.tileSize + 2 * cfg.borderSize;
    cfg.height = cfg.width;
    // Below ~one cell the detail pass only costs time.
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f * s.cellSize ? 0.0f : s.detailSampleDistance;
    cfg.detailSampleMaxError = s.detailSampleMaxError;
    return cfg;
}

// Sorts row by row along z, then by x, so (1, 0) comes before (0, 1). This order carries through
// to the order in which Detour receives the tiles.
struct TileKey {
    int x;
    int z;
    bool operator<(const TileKey& o) const { return z != o.z ? z < o.z : x < o.x; }
};

// The triangles reaching one tile, with the height range they span. Triangles holds three vertex
// indices for each entry in areas, and BuildTile takes the triangle count from areas, so the two
// must grow together.
struct TileInput {
    std::vector<int> triangles;   // indices, three per triangle
    std::vector<unsigned char> areas;
    // The range starts inside out, so the first triangle added sets both ends.
    float minY = std::numeric_limits<float>::max();
    float maxY = std::numeric_limits<float>::lowest();
};

// One tile packed for Detour, its size in bytes. Null data means the tile was built without error
// but has nothing to walk on; BuildTiles drops such tiles.
struct BuiltTile {
    TileData data;
    int size = 0;
    int polygons = 0;
};

} // namespace

// What passes between building, baking and assembling. Both BuildTiles and Unbake hand it on only
// with at least one tile, each with data, and with params.maxTiles no smaller than the number of
// tiles.
struct BuiltNavMesh {
    dtNavMeshParams params;
    int polygons = 0;
    std::vector<BuiltTile> tiles;
};

namespace {

using BuiltMesh = BuiltNavMesh;

// Recast's pipeline for one tile: rasterise, filter, erode, partition (watershed: the best
// polygons for long roads), trace contours, polygonise, add height detail, pack for Detour.
Result<BuiltTile> BuildTile(const rcConfig& base, TileKey key, const glm::vec3& origin, const std::vector<float>& vertices,
                            const TileInput& input)
{
    // Each call has its own log, so threads building other tiles cannot mix their errors into this
    // one.
    BuildLog log;
    rcConfig cfg = base;
    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    // With 64 cells of 0.5 m a tile is 32 m wide, and a border of 5 cells adds 2.5 m. Tile x = 1
    // with the origin at 0 then spans 29.5 to 66.5 m, which is 37 m or the 74 cells of cfg.width.
    cfg.bmin[0] = origin.x + static_cast<float>(key.x) * tileWorld - border;
    cfg.bmin[1] = input.minY;
    cfg.bmin[2] = origin.z + static_cast<float>(key.z) * tileWorld - border;
    cfg.bmax[0] = origin.x + static_cast<float>(key.x + 1) * tileWorld + border;
    // The extra cell of height keeps the box from being empty when the tile's geometry is
    // perfectly flat.
    cfg.bmax[1] = input.maxY + cfg.ch;
    cfg.bmax[2] = origin.z + static_cast<float>(key.z + 1) * tileWorld + border;

    auto fail = [&](const char* step) -> Error {
        return Invalid(fmt::format("tile ({}, {}): {} failed{}{}", key.x, key.z, step, log.firstError.empty() ? "" : ": ",
                                   log.firstError));
    };

    std::unique_ptr<rcHeightfield, FreeHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&log, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        return fail("creating the heightfield");
    }
    // Every tile gets the whole vertex array, three floats per vertex; the tile's own indices pick
    // out what it uses.
    const int vertexCount = static_cast<int>(vertices.size() / 3);
    const int triangleCount = static_cast<int>(input.areas.size());
    if (!rcRasterizeTriangles(&log, vertices.data(), vertexCount, input.triangles.data(), input.areas.data(),
                              triangleCount, *solid, cfg.walkableClimb)) {
        return fail("rasterising");
    }
    // Makes low obstacles such as kerbs walkable when they stand within the climb height of
    // walkable ground. It would override what the ledge filter decides, so it has to run first.
    rcFilterLowHangingWalkableObstacles(&log, cfg.walkableClimb, *solid);
    // Takes walkability away from spans beside a drop higher than the agent can climb, and the
    // next filter does so where the space above is too low to stand in.
    rcFilterLedgeSpans(&log, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&log, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, FreeCompact> compact(rcAllocCompactHeightfield());
    if (!compact || !rcBuildCompactHeightfield(&log, cfg.walkableHeight, cfg.walkableClimb, *solid, *compact)) {
        return fail("compacting the heightfield");
    }
    // The compact form holds what the later steps need, so the solid field's memory goes back
    // before they allocate theirs.
    solid.reset();
    // A tile without walkable spans is a normal result, not an error: walls or steep slopes alone
    // can fill one. The same goes for the empty contour and polygon sets below.
    if (compact->spanCount == 0) return BuiltTile{};
    // Pulls the walkable area back from walls and drops by the agent's radius, so the agent's
    // centre may go right up to the edge of the mesh without its body crossing it.
    if (!rcErodeWalkableArea(&log, cfg.walkableRadius, *compact)) return fail("eroding by the agent radius");
    // The watershed partition grows its regions from this field, so it must be built first.
    if (!rcBuildDistanceField(&log, *compact)) return fail("building the distance field");
    // Passing the border size keeps the border cells out of the tile's own regions; they only
    // serve to shape what lies next to them.
    if (!rcBuildRegions(&log, *compact, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
        return fail("partitioning into regions");
    }

    std::unique_ptr<rcContourSet, FreeContours> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&log, *compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
        return fail("tracing contours");
    }
    if (contours->nconts == 0) return BuiltTile{};

    std::unique_ptr<rcPolyMesh, FreePolyMesh> polys(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&log, *contours, cfg.maxVertsPerPoly, *polys)) return fail("building polygons");
    if (polys->npolys == 0) return BuiltTile{};
    // Detour indexes a tile's vertices with 16 bits and would refuse this tile too; checking here
    // gives an error that says what to change.
    if (polys->nverts >= 0xffff) return fail("packing (too many vertices for one tile; lower tileSize)");

    std::unique_ptr<rcPolyMeshDetail, FreeDetail> detail(rcAllocPolyMeshDetail());
    if (!detail || !rcBuildPolyMeshDetail(&log, *polys, *compact, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail)) {
        return fail("adding height detail");
    }
    // Recast leaves the flags at zero, and Detour's default filter passes over polygons without a
    // flag, so no search would find them.
    for (int i = 0; i < polys->npolys; ++i) polys->flags[i] = kWalkableFlag;

    dtNavMeshCreateParams params;
    // Zero also means no off-mesh connections and no user id, which this mesh does not use.
    std::memset(&params, 0, sizeof(params));
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    // Turned back from whole cells into metres, so Detour gets the rounded values the mesh was
    // really built with: a 1.5 m agent with 0.4 m cell height becomes 1.6 m.
    params.walkableHeight = static_cast<float>(cfg.walkableHeight) * cfg.ch;
    params.walkableRadius = static_cast<float>(cfg.walkableRadius) * cfg.cs;
    params.walkableClimb = static_cast<float>(cfg.walkableClimb) * cfg.ch;
    params.tileX = key.x;
    // Detour's tile grid is flat, and its second axis is world z.
    params.tileY = key.z;
    params.tileLayer = 0;
    // Recast has already taken the border off these bounds when tracing contours, so they cover
    // the tile alone and neighbours meet edge to edge.
    std::copy(polys->bmin, polys->bmin + 3, params.bmin);
    std::copy(polys->bmax, polys->bmax + 3, params.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // The bounding volume tree lets nearest-polygon queries skip most of a tile's polygons.
    params.buildBvTree = true;

    unsigned char* raw = nullptr;
    int size = 0;
    // Detour allocates the block itself, and it goes into tile.data at once so that dtFree
    // releases it.
    if (!dtCreateNavMeshData(&params, &raw, &size)) return fail("packing the tile for Detour");
    BuiltTile tile;
    tile.data.reset(raw);
    tile.size = size;
    tile.polygons = polys->npolys;
    return tile;
}

// Every tile's build, in tile order. Tiles are independent, so a few threads share them; each
// tile comes out the same whichever thread built it, and the first error in tile order is the
// one a build tile by tile would meet.
std::vector<std::optional<Result<BuiltTile>>> BuildEveryTile(const rcConfig& base, const glm::vec3& origin,
                                                             const std::vector<float>& vertices,
                                                             const std::map<TileKey, TileInput>& tiles)
{
    // A flat list lets threads claim tiles by index. The pointers stay valid because the map is
    // not changed while the threads run.
    std::vector<std::pair<TileKey, const TileInput*>> work;
    work.reserve(tiles.size());
    for (const auto& [key, input] : tiles) work.emplace_back(key, &input);
    // All slots exist before the threads start and each is written by a single thread, so the
    // vector needs no lock.
    std::vector<std::optional<Result<BuiltTile>>> results(work.size());
    std::atomic<std::size_t> next{0};
    const auto builder = [&] {
        // fetch_add returns the value before the increment, so no two threads get the same tile. A
        // thread stops when its number lies past the end.
        for (std::size_t k = next.fetch_add(1); k < work.size(); k = next.fetch_add(1)) {
            // An exception leaving a thread's function would end the program, and one leaving this
            // function's own call to builder would do the same by destroying unjoined threads. It
            // is stored as the tile's error instead.
            try {
                results[k].emplace(BuildTile(base, work[k].first, origin, vertices, *work[k].second));
            } catch (const std::exception& failure) {   // out of memory, most likely: this tile fails
                results[k].emplace(Invalid(fmt::format("tile ({}, {}): {}", work[k].first.x, work[k].first.z, failure.what())));
            }
        }
    };
    // Helpers come on top of the calling thread, one for every four tiles at most: 10 tiles on 8
    // hardware threads give min(3, 7, 2) = 2 helpers, so three threads build. hardware_concurrency
    // may return 0, and raising it to 1 first keeps the unsigned subtraction from wrapping round.
    const std::size_t helpers =
        std::min<std::size_t>({kMostBuildThreads - 1, std::max(1u, std::thread::hardware_concurrency()) - 1, work.size() / 4});
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < helpers; ++k) {
        try {
            threads.emplace_back(builder);
        } catch (const std::system_error&) {
            break;   // no more threads to be had: the ones there share the work
        }
    }
    // The calling thread builds too, so the work gets done even when no helper could be started.
    builder();
    // The threads use this function's locals by reference, so they must finish before it returns.
    for (std::thread& thread : threads) thread.join();
    return results;
}

// The fewest bits that can number count things: 1 needs 0, 5 needs 3, 8 needs 3 and 9 needs 4.
unsigned BitsFor(unsigned count)
{
    unsigned bits = 0;
    while ((1u << bits) < count) ++bits;
    return bits;
}

// Bumped whenever the baked layout below, or what the build makes of the same input, changes.
constexpr std::uint32_t kBakeFormat = 1;

// The geometry and every setting BaseConfig reads go into the key. A new setting that shapes the
// mesh must be added here as well, or a bake made with another value would be taken for a match.
BakeKey BakeKeyFor(std::span<const glm::vec3> vertices, std::span<const std::uint32_t> indices, const NavMeshSettings& s)
{
    BakeKey key("navmesh", kBakeFormat);
    key.Add(vertices).Add(indices);
    for (const float value : {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope,
                              s.regionMinSize, s.regionMergeSize, s.edgeMaxLength, s.edgeMaxError, s.detailSampleDistance,
                              s.detailSampleMaxError}) {
        key.Add(value);
    }
    key.Add(s.tileSize);
    key.AddProgramBuild().AddLibraryBuilds("libRecast").AddLibraryBuilds("libDetour");
    return key;
}

// The layout, the polygon count, then every tile's size and Detour's bytes for it, in build order.
std::vector<std::byte> Bake(const BuiltMesh& mesh)
{
    // Unbake takes these fields in the same order and widths, so the two functions must change
    // together, along with kBakeFormat.
    BakeWriter out;
    out.Put(mesh.params);
    out.Put(static_cast<std::int32_t>(mesh.polygons));
    out.Put(static_cast<std::uint32_t>(mesh.tiles.size()));
    for (const BuiltTile& tile : mesh.tiles) {
        out.Put(static_cast<std::int32_t>(tile.size));
        out.Put(static_cast<std::int32_t>(tile.polygons));
        out.PutBytes(std::as_bytes(std::span(tile.data.get(), static_cast<std::size_t>(tile.size))));
    }
    return out.bytes();
}

// Reads what Bake wrote and returns nothing as soon as a value cannot be right; Build then makes
// the mesh anew.
std::optional<BuiltMesh> Unbake(std::span<const std::byte> payload)
{
    BakeReader in(payload);
    BuiltMesh mesh;
    std::int32_t polygons = 0;
    std::uint32_t tiles = 0;
    if (!in.Take(mesh.params) || !in.Take(polygons) || !in.Take(tiles) || polygons < 0) return std::nullopt;
    // BuildTiles sets maxTiles to a power of two at least as large as the tile count, so a higher
    // count cannot be one of its results. The test comes before the count is used to reserve
    // memory.
    if (tiles == 0 || mesh.params.maxTiles <= 0 || tiles > static_cast<std::uint32_t>(mesh.params.maxTiles)) return std::nullopt;
    mesh.polygons = polygons;
    mesh.tiles.reserve(tiles);
    for (std::uint32_t k = 0; k < tiles; ++k) {
        BuiltTile tile;
        std::int32_t size = 0;
        std::span<const std::byte> bytes;
        // The sign is tested before the cast, since a negative size would turn into a huge
        // unsigned one.
        if (!in.Take(size) || !in.Take(tile.polygons) || size <= 0 || !in.TakeBytes(static_cast<std::size_t>(size), bytes)) {
            return std::nullopt;
        }
        // Detour frees each tile's bytes itself, so each is its own allocation of Detour's.
        tile.data.reset(static_cast<unsigned char*>(dtAlloc(bytes.size(), DT_ALLOC_PERM)));
        if (!tile.data) return std::nullopt;
        std::memcpy(tile.data.get(), bytes.data(), bytes.size());
        tile.size = size;
        mesh.tiles.push_back(std::move(tile));
    }
    if (!in.done()) return std::nullopt;
    return mesh;
}

} // namespace

// Members are destroyed in reverse order, so the queries go before the mesh they point to; keep
// mesh declared first. The mutable members are scratch state that const searches write to.
struct NavMesh::Impl {
    std::unique_ptr<dtNavMesh, FreeMesh> mesh;
    std::unique_ptr<dtNavMeshQuery, FreeQuery> query;
    mutable std::unique_ptr<dtNavMeshQuery, FreeQuery> wideQuery;   // made by the first search that needs it
    dtQueryFilter filter;
    NavMeshSettings settings;
    int polygons = 0;
    int tiles = 0;
    // Kept between searches so that each one does not allocate its 8192 references of 4 bytes, 32
    // KB.
    mutable std::vector<dtPolyRef> pathBuffer = std::vector<dtPolyRef>(kMaxPathPolygons);
};

NavMesh::NavMesh(std::unique_ptr<Impl> built) : impl(std::move(built)) {}
// The moves and the destructor are defined here because unique_ptr needs the complete Impl to
// delete it. Moving a NavMesh leaves Impl at its address, so pointers to the Detour objects and
// the filter stay valid; the moved-from object has no Impl and its accessors must not be called.
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;
NavMesh::~NavMesh() = default;

const NavMeshSettings& NavMesh::settings() const { return impl->settings; }
int NavMesh::polygonCount() const { return impl->polygons; }
int NavMesh::tileCount() const { return impl->tiles; }
// This and the next two return pointers that the NavMesh still owns: callers must not free them or
// use them after it is gone.
dtNavMesh* NavMesh::detourMesh() const { return impl->mesh.get(); }
dtNavMeshQuery* NavMesh::detourQuery() const { return impl->query.get(); }
const dtQueryFilter* NavMesh::detourFilter() const { return &impl->filter; }

// The interface uses plain 32-bit integers in place of Detour's types. A Detour configured for
// 64-bit references stops the compile here instead of having its references cut short.
static_assert(std::is_same_v<dtPolyRef, std::uint32_t> && std::is_same_v<dtStatus, std::uint32_t>);

// A search that never ran out of nodes expanded the same nodes in the same order as it would in
// any larger pool, so its answer is the larger pool's.
std::uint32_t NavMesh::FindPolygonPath(std::uint32_t startRef, std::uint32_t endRef, const float* start,
                                       const float* end, const dtQueryFilter* filter, std::uint32_t* path, int* count,
                                       int maxPath) const
{
    const dtStatus status = impl->query->findPath(startRef, endRef, start, end, filter, path, count, maxPath);
    // Running out of nodes is a detail bit that can come with a successful status, so testing for
    // failure alone would miss it.
    if (!dtStatusDetail(status, DT_OUT_OF_NODES)) return status;
    if (!impl->wideQuery) {
        std::unique_ptr<dtNavMeshQuery, FreeQuery> wide(dtAllocNavMeshQuery());
        // If the large query cannot be made, the caller gets the small pool's partial path and its
        // status. wideQuery is set only after init succeeds, so the next search that needs it
        // tries again.
        if (!wide || dtStatusFailed(wide->init(impl->mesh.get(), kWideQueryNodes))) return status;
        impl->wideQuery = std::move(wide);
    }
    // Searches afresh and overwrites the path and count of the first attempt.
    return impl->wideQuery->findPath(startRef, endRef, start, end, filter, path, count, maxPath);
}

namespace {

// Recast's every tile, packed for Detour, with the layout that holds them: what a bake keeps.
Result<BuiltMesh> BuildTiles(std::span<const glm::vec3> vertices, std::span<const std::uint32_t> indices,
                             const NavMeshSettings& settings)
{
    // Settings come first, since the tile sizes worked out below depend on them.
    if (auto bad = CheckSettings(settings)) return *bad;
    if (vertices.empty() || indices.empty()) {
        return Malformed(fmt::format("no geometry ({} vertices, {} indices)", vertices.size(), indices.size()));
    }
    if (indices.size() % 3 != 0) {
        return Malformed(fmt::format("{} indices do not make whole triangles", indices.size()));
    }
    // Recast takes vertex and triangle counts as int, and the flat array holds three floats per
    // vertex, so larger input would overflow them.
    if (vertices.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 3) ||
        indices.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return Malformed("too much geometry for one mesh");
    }
    glm::vec3 low(std::numeric_limits<float>::max());
    glm::vec3 high(std::numeric_limits<float>::lowest());
    std::vector<float> flat;
    flat.reserve(vertices.size() * 3);
    // Each vertex is checked and copied, even one no triangle uses, so that the indices still fit
    // the flat array.
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const glm::vec3 v = vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            return Malformed(fmt::format("vertex {} is not finite ({}, {}, {})", i, v.x, v.y, v.z));
        }
        if (std::abs(v.x) > kMaxCoordinate || std::abs(v.y) > kMaxCoordinate || std::abs(v.z) > kMaxCoordinate) {
            return Malformed(fmt::format("vertex {} lies more than {} km from the origin", i, kMaxCoordinate / 1000.0f));
        }
        flat.insert(flat.end(), {v.x, v.y, v.z});
    }

    // Classify every triangle once; bounds come from the triangles actually used.
    const float walkableNormalY = std::cos(glm::radians(settings.agentMaxSlope));
    struct Triangle { int a, b, c; unsigned char area; };
    std::vector<Triangle> triangles;
    triangles.reserve(indices.size() / 3);
    for (std::size_t t = 0; t < indices.size() / 3; ++t) {
        const std::uint32_t ia = indices[3 * t], ib = indices[3 * t + 1], ic = indices[3 * t + 2];
        for (std::uint32_t index : {ia, ib, ic}) {
            if (index >= vertices.size()) {
                return Malformed(fmt::format("triangle {} uses vertex {}, but there are only {} vertices", t, index,
                                             vertices.size()));
            }
        }
        // The cross product's length is twice the triangle's area, and its y part divided by that
        // length is the cosine of the slope. A 30 degree slope gives 0.866, above the 0.707 of a
        // 45 degree limit, so it is walkable.
        const glm::vec3 n = glm::cross(vertices[ib] - vertices[ia], vertices[ic] - vertices[ia]);
        const float twiceArea = glm::length(n);
        // Drops slivers and triangles with repeated corners, which have no usable normal, before
        // the division by twiceArea.
        if (!(twiceArea > 1e-6f)) continue;
        // Render meshes come in either winding, so a surface counts as up-facing both ways.
        const bool walkable = std::abs(n.y) / twiceArea > walkableNormalY;
        // Steep triangles are kept as unwalkable: they still fill the heightfield and so block the
        // way as walls do.
        triangles.push_back({static_cast<int>(ia), static_cast<int>(ib), static_cast<int>(ic),
                             walkable ? RC_WALKABLE_AREA : RC_NULL_AREA});
        for (std::uint32_t index : {ia, ib, ic}) {
            low = glm::min(low, vertices[index]);
            high = glm::max(high, vertices[index]);
        }
    }
    if (triangles.empty()) return Malformed(fmt::format("all {} triangles are degenerate", indices.size() / 3));

    const rcConfig base = BaseConfig(settings);
    const float tileWorld = static_cast<float>(base.tileSize) * base.cs;
    const float border = static_cast<float>(base.borderSize) * base.cs;
    // Tile (0, 0) starts at the lowest corner of the used geometry, so tile coordinates are never
    // negative.
    const glm::vec3 origin = low;
    // An upper estimate made before tiles are allocated, in double so that the product cannot
    // overflow. The extra tile is for geometry ending on a tile edge: 64 m with 32 m tiles gives 2
    // + 1 = 3, as the border reaches into a third tile.
    const double tilesX = std::ceil((static_cast<double>(high.x) - low.x) / tileWorld) + 1.0;
    const double tilesZ = std::ceil((static_cast<double>(high.z) - low.z) / tileWorld) + 1.0;
    if (tilesX * tilesZ > static_cast<double>(1u << kReferenceBits)) {
        return Invalid(fmt::format("the geometry spans {:.0f} x {:.0f} tiles of {} m; raise cellSize or tileSize",
                                   tilesX, tilesZ, tileWorld));
    }

    // Each tile rasterises the triangles that reach into it or its border.
    std::map<TileKey, TileInput> tiles;
    const auto tileOf = [&](float value, float start) {
        return static_cast<int>(std::floor((value - start) / tileWorld));
    };
    for (const Triangle& tri : triangles) {
        const glm::vec3& a = vertices[static_cast<std::size_t>(tri.a)];
        const glm::vec3& b = vertices[static_cast<std::size_t>(tri.b)];
        const glm::vec3& c = vertices[static_cast<std::size_t>(tri.c)];
        const glm::vec3 tmin = glm::min(a, glm::min(b, c));
        const glm::vec3 tmax = glm::max(a, glm::max(b, c));
        // The border widens the triangle's reach: with 32 m tiles and a 2.5 m border, one from x =
        // 30 to 31 goes into tile 0 and also into tile 1, since 33.5 / 32 rounds down to 1. Only
        // the low end is clamped, because nothing lies before the origin.
        const int x0 = std::max(0, tileOf(tmin.x - border, origin.x));
        const int x1 = tileOf(tmax.x + border, origin.x);
        const int z0 = std::max(0, tileOf(tmin.z - border, origin.z));
        const int z1 = tileOf(tmax.z + border, origin.z);
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) {
                // Creates the tile on first use, so stretches without geometry cost nothing. The
                // choice goes by bounding box, so a slanted triangle may also land in tiles it
                // does not touch; Recast clips it there.
                TileInput& tile = tiles[TileKey{x, z}];
                tile.triangles.insert(tile.triangles.end(), {tri.a, tri.b, tri.c});
                tile.areas.push_back(tri.area);
                tile.minY = std::min(tile.minY, tmin.y);
                tile.maxY = std::max(tile.maxY, tmax.y);
            }
        }
        if (tiles.size() > (1u << kReferenceBits)) {
            return Invalid(fmt::format("the geometry covers more than {} tiles of {} m; raise cellSize or tileSize",
                                       1u << kReferenceBits, tileWorld));
        }
    }

    std::vector<std::optional<Result<BuiltTile>>> results = BuildEveryTile(base, origin, flat, tiles);
    std::vector<BuiltTile> built;
    int maxPolygons = 0;
    int polygons = 0;
    // Reading the results in tile order makes the reported error the same whichever thread failed
    // first.
    for (std::optional<Result<BuiltTile>>& result : results) {
        Result<BuiltTile>& tile = *result;
        if (!tile) return tile.error();
        // Tiles with nothing walkable take no Detour slot and are left out of the counts.
        if (!tile->data) continue;
        maxPolygons = std::max(maxPolygons, tile->polygons);
        polygons += tile->polygons;
        built.push_back(std::move(*tile));
    }
    if (built.empty()) {
        return Malformed(fmt::format("no walkable area: no surface flatter than {} degrees is wider than the agent "
                                     "(radius {} m) and at least {} m across",
                                     settings.agentMaxSlope, settings.agentRadius, settings.regionMinSize));
    }

    // A reference must number every tile and every polygon of the fullest one: 100 tiles of up to
    // 300 polygons need 7 + 9 = 16 bits, leaving 16 for the salt. maxTiles then becomes 128 and
    // maxPolys 512.
    const unsigned tileBits = BitsFor(static_cast<unsigned>(built.size()));
    const unsigned polyBits = BitsFor(static_cast<unsigned>(maxPolygons));
    if (tileBits + polyBits > kReferenceBits) {
        return Invalid(fmt::format("{} tiles of up to {} polygons do not fit 32-bit polygon references; raise "
                                   "cellSize or tileSize", built.size(), maxPolygons));
    }

    BuiltMesh mesh;
    mesh.polygons = polygons;
    std::memset(&mesh.params, 0, sizeof(mesh.params));
    mesh.params.orig[0] = origin.x;
    mesh.params.orig[1] = origin.y;
    mesh.params.orig[2] = origin.z;
    // The tile's size without the border, as Detour finds a tile by dividing a position's distance
    // from orig by it. tileHeight runs along z, not up.
    mesh.params.tileWidth = tileWorld;
    mesh.params.tileHeight = tileWorld;
    mesh.params.maxTiles = 1 << tileBits;
    mesh.params.maxPolys = 1 << polyBits;
    mesh.tiles = std::move(built);
    return mesh;
}

} // namespace

Result<NavMesh> NavMesh::Assemble(BuiltNavMesh built, const NavMeshSettings& settings)
{
    auto impl = std::make_unique<Impl>();
    impl->settings = settings;
    impl->polygons = built.polygons;
    impl->tiles = static_cast<int>(built.tiles.size());
    impl->mesh.reset(dtAllocNavMesh());
    impl->query.reset(dtAllocNavMeshQuery());
    if (!impl->mesh || !impl->query) return Invalid("out of memory");
    if (dtStatusFailed(impl->mesh->init(&built.params))) return Invalid("Detour refused the tile layout");
    // Tiles go in in the order they were built: Detour numbers them, and so its polygon
    // references, by the order they arrive.
    for (BuiltTile& tile : built.tiles) {
        // With DT_TILE_FREE_DATA the mesh takes the bytes over only if it accepts the tile. After
        // a refusal tile.data still owns them, so release must wait until the call has succeeded.
        if (dtStatusFailed(impl->mesh->addTile(tile.data.get(), tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            return Invalid("Detour refused a tile");
        }
        tile.data.release();   // the mesh frees it from now on
    }
    if (dtStatusFailed(impl->query->init(impl->mesh.get(), kQueryNodes))) return Invalid("out of memory for queries");
    return NavMesh(std::move(impl));
}

Result<NavMesh> NavMesh::Build(std::span<const glm::vec3> vertices, std::span<const std::uint32_t> indices,
                               const NavMeshSettings& settings)
{
    Result<BuiltMesh> built = BuildTiles(vertices, indices, settings);
    if (!built) return built.error();
    return Assemble(std::move(*built), settings);
}

Result<NavMesh> NavMesh::Build(std::span<const glm::vec3> vertices, std::span<const std::uint32_t> indices,
                               const NavMeshSettings& settings, const BakeCache* cache)
{
    if (!cache) return Build(vertices, indices, settings);
    const BakeKey key = BakeKeyFor(vertices, indices, settings);
    if (std::optional<std::vector<std::byte>> baked = cache->Load(key)) {
        // A bake can fail in Unbake or later, when Detour refuses its content in Assemble. Both
        // lead to the warning and a fresh build. A bake that loads skips the checks in BuildTiles,
        // which the stored mesh passed when it was built.
        std::optional<BuiltMesh> read = Unbake(*baked);
        if (read) {
            if (Result<NavMesh> mesh = Assemble(std::move(*read), settings)) return mesh;
        }
        log::Warning("baked navigation mesh '{}' does not read back; it is built afresh", cache->FileFor(key).string());
    }
    Result<BuiltMesh> built = BuildTiles(vertices, indices, settings);
    // Errors are not stored, so the same bad input is examined again on the next call.
    if (!built) return built.error();
    // Baking has to come before Assemble, which takes the tiles over.
    cache->Store(key, Bake(*built));
    return Assemble(std::move(*built), settings);
}

std::optional<glm::vec3> NavMesh::NearestPoint(glm::vec3 point, glm::vec3 halfExtents) const
{
    const float center[3] = {point.x, point.y, point.z};
    // The search box reaches this far to each side: half extents of (2, 4, 2) around (10, 0, 10)
    // cover x from 8 to 12 and y from -4 to 4. The sign of an extent does not matter.
    const float extents[3] = {std::abs(halfExtents.x), std::abs(halfExtents.y), std::abs(halfExtents.z)};
    dtPolyRef ref = 0;
    float nearest[3] = {0.0f, 0.0f, 0.0f};
    // Detour reports success with reference 0 when the box holds no polygon, so both have to be
    // tested.
    if (dtStatusFailed(impl->query->findNearestPoly(center, extents, &impl->filter, &ref, nearest)) || ref == 0) {
        return std::nullopt;
    }
    return glm::vec3(nearest[0], nearest[1], nearest[2]);
}

std::optional<std::vector<glm::vec3>> NavMesh::FindPath(glm::vec3 from, glm::vec3 to, glm::vec3 halfExtents) const
{
    // The path comes in three steps: snap both ends to the mesh, find the corridor of polygons
    // between them, then pull a straight line through it. The result starts and ends at the
    // snapped points, not at from and to.
    const float extents[3] = {std::abs(halfExtents.x), std::abs(halfExtents.y), std::abs(halfExtents.z)};
    const float fromPoint[3] = {from.x, from.y, from.z};
    const float toPoint[3] = {to.x, to.y, to.z};
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    if (dtStatusFailed(impl->query->findNearestPoly(fromPoint, extents, &impl->filter, &startRef, start)) || !startRef ||
        dtStatusFailed(impl->query->findNearestPoly(toPoint, extents, &impl->filter, &endRef, end)) || !endRef) {
        return std::nullopt;
    }
    std::vector<dtPolyRef>& polys = impl->pathBuffer;
    int count = 0;
    const dtStatus status =
        FindPolygonPath(startRef, endRef, start, end, &impl->filter, polys.data(), &count, static_cast<int>(polys.size()));
    // A partial result ends at the reachable polygon closest to the goal: not a path there.
    if (dtStatusFailed(status) || count == 0 || polys[static_cast<std::size_t>(count - 1)] != endRef) return std::nullopt;

    // Room for a corner at each edge between polygons plus both ends: 3 polygons share 2 edges,
    // which makes 4 corners, and the buffer holds 5.
    std::vector<float> corners(static_cast<std::size_t>(count + 2) * 3);
    int cornerCount = 0;
    // The small query will do even when the corridor came from the wide one, because straightening
    // uses no search nodes. The two null pointers leave out the corner flags and polygon
    // references, which are not needed here.
    if (dtStatusFailed(impl->query->findStraightPath(start, end, polys.data(), count, corners.data(), nullptr, nullptr,
                                                     &cornerCount, count + 2))) {
        return std::nullopt;
    }
    std::vector<glm::vec3> path;
    path.reserve(static_cast<std::size_t>(cornerCount));
    for (int i = 0; i < cornerCount; ++i) {
        const float* c = &corners[static_cast<std::size_t>(i) * 3];
        path.emplace_back(c[0], c[1], c[2]);
    }
    return path;
}

} // namespace eng
