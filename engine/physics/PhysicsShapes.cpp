#include "engine/physics/PhysicsInternal.h"

#include "engine/core/BakeCache.h"
#include "engine/core/BakeReader.h"
#include "engine/core/BakeWriter.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxFeatures.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <glm/common.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <cmath>
#include <functional>
#include <map>
#include <span>

namespace eng::physics_detail {

glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }
btVector3 ToBt(glm::vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
btTransform ToBt(glm::vec3 position, glm::quat rotation) { return btTransform(ToBt(rotation), ToBt(position)); }

MeshTile::MeshTile() = default;
MeshTile::~MeshTile() = default;
ColliderRecord::ColliderRecord() = default;
ColliderRecord::~ColliderRecord() = default;
BodyRecord::BodyRecord() = default;
BodyRecord::~BodyRecord() = default;

namespace {

constexpr float kMinimumExtent = 1e-4f;   // metres; thinner shapes break the contact tests
constexpr float kDefaultMargin = 0.04f;   // Bullet's collision margin
constexpr float kHullMargin = 0.005f;

float MaxAbs(glm::vec3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

glm::vec3 CenterOf(const Collider& collider)
{
    switch (collider.shape()) {
    case ColliderShape::Box: return static_cast<const BoxCollider&>(collider).center;
    case ColliderShape::Sphere: return static_cast<const SphereCollider&>(collider).center;
    case ColliderShape::Capsule: return static_cast<const CapsuleCollider&>(collider).center;
    case ColliderShape::Mesh: break;
    }
    return glm::vec3(0.0f);
}

bool MeshIsUsable(const TriangleMesh* mesh, const Object& owner)
{
    if (!mesh || mesh->indices.empty()) {
        log::Warning("\"{}\": mesh collider without triangles is left out", owner.name());
        return false;
    }
    if (mesh->indices.size() % 3 != 0 || mesh->vertices.size() > static_cast<std::size_t>(INT_MAX) ||
        mesh->indices.size() / 3 > static_cast<std::size_t>(INT_MAX)) {
        log::Error("\"{}\": mesh collider needs three indices per triangle", owner.name());
        return false;
    }
    const std::size_t count = mesh->vertices.size();
    if (std::any_of(mesh->indices.begin(), mesh->indices.end(), [&](std::uint32_t i) { return i >= count; })) {
        log::Error("\"{}\": mesh collider index past its {} vertices", owner.name(), count);
        return false;
    }
    return true;
}


// Static meshes wider than this are split into tiles of about this size (metres). Small enough
// that a short probe meets one or two tiles of each mesh, large enough that a lap of road makes
// tens of tiles, not thousands.
constexpr float kTileSize = 64.0f;
constexpr std::size_t kMinTiledTriangles = 256;   // fewer, however wide, gain nothing from tiles

struct Tree {
    std::unique_ptr<btStridingMeshInterface> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

// Bullet's own tree over a mesh's triangles, read back from a bake rather than built. The shape
// keeps the tree's bytes: Bullet reads the tree where it lies.
class BakedTreeShape final : public btBvhTriangleMeshShape {
public:
    struct FreeAligned {
        void operator()(void* p) const { btAlignedFree(p); }
    };
    using Bytes = std::unique_ptr<void, FreeAligned>;

    // Null when the bytes do not hold a whole tree.
    static std::unique_ptr<BakedTreeShape> Make(btStridingMeshInterface* mesh, std::span<const std::byte> tree)
    {
        Bytes bytes(btAlignedAlloc(static_cast<int>(tree.size()), 16));
        if (!bytes) return nullptr;
        std::memcpy(bytes.get(), tree.data(), tree.size());
        btOptimizedBvh* bvh = btOptimizedBvh::deSerializeInPlace(bytes.get(), static_cast<unsigned>(tree.size()), false);
        if (!bvh) return nullptr;
        return std::unique_ptr<BakedTreeShape>(new BakedTreeShape(mesh, bvh, std::move(bytes)));
    }

private:
    BakedTreeShape(btStridingMeshInterface* mesh, btOptimizedBvh* bvh, Bytes tree)
        : btBvhTriangleMeshShape(mesh, true, false), bytes(std::move(tree))
    {
        setOptimizedBvh(bvh);
    }

    Bytes bytes;   // outlives the use: the base class never frees a tree it was handed
};

// The whole of `mesh` as Bullet reads it; the arrays stay the mesh's own.
btIndexedMesh PartOf(const TriangleMesh& mesh)
{
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(mesh.indices.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh.indices.data());
    part.m_triangleIndexStride = static_cast<int>(3 * sizeof(std::uint32_t));
    part.m_numVertices = static_cast<int>(mesh.vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh.vertices.data());
    part.m_vertexStride = static_cast<int>(sizeof(glm::vec3));
    return part;
}

// A tile's view of its mesh: the whole mesh's arrays, of which Bullet sees only the tile's
// triangles when it builds the tile's tree and bounds. Each triangle keeps its number in the
// whole mesh, and Bullet reads it from the whole mesh's arrays, so the tiles copy no indices and
// share the whole mesh's edge data, keyed by those numbers.
class TileView final : public btTriangleIndexVertexArray {
public:
    TileView(const TriangleMesh& mesh, std::span<const std::uint32_t> tileTriangles) : triangles(tileTriangles)
    {
        addIndexedMesh(PartOf(mesh), PHY_INTEGER);
    }

    // Bullet's own walk over every triangle (float vertices, 32-bit indices), the same operations
    // on the same values, over the tile's triangles only.
    void InternalProcessAllTriangles(btInternalTriangleIndexCallback* callback, const btVector3&,
                                     const btVector3&) const override
    {
        const btIndexedMesh& part = m_indexedMeshes[0];
        const btVector3 scaling = getScaling();
        const auto* indices = reinterpret_cast<const std::uint32_t*>(part.m_triangleIndexBase);
        const auto* vertices = reinterpret_cast<const float*>(part.m_vertexBase);
        btVector3 corners[3];
        for (const std::uint32_t t : triangles) {
            for (int k = 0; k < 3; ++k) {
                const float* v = vertices + 3 * indices[3 * t + static_cast<std::uint32_t>(k)];
                corners[k].setValue(v[0] * scaling.getX(), v[1] * scaling.getY(), v[2] * scaling.getZ());
            }
            callback->internalProcessTriangleIndex(corners, 0, static_cast<int>(t));
        }
    }

private:
    std::span<const std::uint32_t> triangles;   // the tile's own list, which outlives the view
};

// The triangles a tree is over: every triangle of `mesh`, or one tile's.
Tree TreeArrays(const TriangleMesh& mesh, const MeshTile* tile)
{
    Tree tree;
    if (tile) {
        tree.arrays = std::make_unique<TileView>(mesh, tile->triangles);
    } else {
        auto whole = std::make_unique<btTriangleIndexVertexArray>();
        whole->addIndexedMesh(PartOf(mesh), PHY_INTEGER);
        tree.arrays = std::move(whole);
    }
    return tree;
}

// A bounding-volume tree over every triangle of `mesh`, or over one tile's.
Tree MakeTree(const TriangleMesh& mesh, const MeshTile* tile = nullptr)
{
    Tree tree = TreeArrays(mesh, tile);
    tree.shape = std::make_unique<btBvhTriangleMeshShape>(tree.arrays.get(), true);
    return tree;
}

// The bounds Bullet works out for a tree's triangles as it makes the shape: one walk over
// them for each side of the box, which a baked tree is spared.
struct LocalBounds {
    std::array<float, 3> lo{};
    std::array<float, 3> hi{};
};
static_assert(sizeof(LocalBounds) == 24);

// The same from a baked tree and the bounds its shape had; no shape when the bytes do not hold one.
Tree BakedTree(const TriangleMesh& mesh, const MeshTile* tile, const LocalBounds& bounds, std::span<const std::byte> bytes)
{
    Tree tree = TreeArrays(mesh, tile);
    tree.arrays->setPremadeAabb(btVector3(bounds.lo[0], bounds.lo[1], bounds.lo[2]), btVector3(bounds.hi[0], bounds.hi[1], bounds.hi[2]));
    tree.shape = BakedTreeShape::Make(tree.arrays.get(), bytes);
    return tree;
}

// The triangles (by number) grouped by the tile their centroid falls in, in tile order, each
// group in triangle order; a single group when the whole mesh fits in one tile.
std::vector<std::vector<std::uint32_t>> TileTriangles(const TriangleMesh& mesh, glm::vec3 scale)
{
    std::map<std::array<std::int64_t, 3>, std::vector<std::uint32_t>> cells;
    const std::vector<std::uint32_t>& indices = mesh.indices;
    const auto count = static_cast<std::uint32_t>(indices.size() / 3);
    for (std::uint32_t t = 0; t < count; ++t) {
        const glm::vec3 sum = mesh.vertices[indices[3 * t]] + mesh.vertices[indices[3 * t + 1]] +
                              mesh.vertices[indices[3 * t + 2]];
        const glm::vec3 centroid = scale * sum / 3.0f;
        std::array<std::int64_t, 3> cell{};
        for (int k = 0; k < 3; ++k) {
            const float at = std::floor(centroid[k] / kTileSize);
            // Far-off or broken coordinates all share one tile rather than overflow.
            cell[static_cast<std::size_t>(k)] = std::fabs(at) < 1e9f ? static_cast<std::int64_t>(at) : 0;
        }
        cells[cell].push_back(t);
    }
    std::vector<std::vector<std::uint32_t>> tiles;
    tiles.reserve(cells.size());
    for (auto& [cell, triangles] : cells) tiles.push_back(std::move(triangles));
    return tiles;
}

void KeepWhole(ColliderRecord& record, Tree whole, std::unique_ptr<MeshEdges> edges, glm::vec3 scale)
{
    whole.shape->setTriangleInfoMap(edges->map());
    record.edges = std::move(edges);
    record.meshInterface = std::move(whole.arrays);
    if (scale != glm::vec3(1.0f)) {
        record.shape = std::make_unique<btScaledBvhTriangleMeshShape>(whole.shape.get(), ToBt(scale));
        record.innerShape = std::move(whole.shape);
    } else {
        record.shape = std::move(whole.shape);
    }
}

// The tiles share their record's edge data: set it first.
void AddTile(ColliderRecord& record, std::unique_ptr<MeshTile> tile, Tree tree, glm::vec3 scale)
{
    tree.shape->setTriangleInfoMap(record.edges->map());
    tree.shape->setUserPointer(&record);
    tile->meshInterface = std::move(tree.arrays);
    if (scale != glm::vec3(1.0f)) {
        tile->scaled = std::make_unique<btScaledBvhTriangleMeshShape>(tree.shape.get(), ToBt(scale));
        tile->scaled->setUserPointer(&record);
    }
    tile->tree = std::move(tree.shape);
    tile->object = std::make_unique<btCollisionObject>();
    tile->object->setUserPointer(&record);
    tile->object->setUserIndex(static_cast<int>(ObjectKind::Static));
    tile->object->setCollisionShape(tile->shape());
    record.tiles.push_back(std::move(tile));
}

// A static mesh's trees: one over the whole mesh, or one per tile when it spans several. Tiles
// read the mesh's own arrays, so their triangles are the very same and no seam opens between
// them; they share the whole mesh's edge data, so contacts slide across tile borders as they do
// across any inner edge.
void BuildTrees(ColliderRecord& record, const TriangleMesh& mesh, glm::vec3 scale)
{
    Tree whole = MakeTree(mesh);
    std::unique_ptr<MeshEdges> edges;
    {
        btTriangleInfoMap generated;
        btGenerateInternalEdgeInfo(whole.shape.get(), &generated);
        whole.shape->setTriangleInfoMap(nullptr);
        edges = MeshEdges::From(generated, static_cast<std::uint32_t>(mesh.indices.size() / 3));
    }
    std::vector<std::vector<std::uint32_t>> groups;
    if (mesh.indices.size() / 3 >= kMinTiledTriangles) groups = TileTriangles(mesh, glm::abs(scale));
    if (groups.size() <= 1) return KeepWhole(record, std::move(whole), std::move(edges), scale);

    record.edges = std::move(edges);
    record.tiles.reserve(groups.size());
    for (std::vector<std::uint32_t>& triangles : groups) {
        auto tile = std::make_unique<MeshTile>();
        tile->triangles = std::move(triangles);
        Tree tree = MakeTree(mesh, tile.get());
        AddTile(record, std::move(tile), std::move(tree), scale);
    }
}

// --- Baked trees: the edge data and Bullet's trees of every tile, as BuildTrees made them.

// Bumped whenever the layout below, or what BuildTrees makes of the same mesh, changes.
constexpr std::uint32_t kTreesFormat = 4;

BakeKey TreesKey(const TriangleMesh& mesh, glm::vec3 scale)
{
    BakeKey key("collision-mesh", kTreesFormat);
    key.Add(std::span<const glm::vec3>(mesh.vertices)).Add(std::span<const std::uint32_t>(mesh.indices));
    key.Add(scale.x).Add(scale.y).Add(scale.z).Add(kTileSize).Add(static_cast<std::uint64_t>(kMinTiledTriangles));
    key.AddProgramBuild().AddLibraryBuilds("libBulletCollision").AddLibraryBuilds("libLinearMath");
    return key;
}

void PutTree(BakeWriter& out, btBvhTriangleMeshShape& shape)
{
    const btVector3& lo = shape.getLocalAabbMin();
    const btVector3& hi = shape.getLocalAabbMax();
    out.Put(LocalBounds{{lo.x(), lo.y(), lo.z()}, {hi.x(), hi.y(), hi.z()}});
    const btOptimizedBvh& bvh = *shape.getOptimizedBvh();
    const unsigned size = bvh.calculateSerializeBufferSize();
    BakedTreeShape::Bytes bytes(btAlignedAlloc(static_cast<int>(size), 16));
    bvh.serializeInPlace(bytes.get(), size, false);
    out.PutRun(std::span(static_cast<const std::byte*>(bytes.get()), size));
}

bool TakeTree(BakeReader& in, LocalBounds& bounds, std::span<const std::byte>& bytes)
{
    if (!in.Take(bounds)) return false;
    for (std::size_t k = 0; k < 3; ++k) {
        if (!std::isfinite(bounds.lo[k]) || !std::isfinite(bounds.hi[k]) || bounds.lo[k] > bounds.hi[k]) return false;
    }
    std::uint64_t size = 0;
    return in.Take(size) && in.TakeBytes(static_cast<std::size_t>(size), bytes);
}

// Whether the tiles are there: none for a mesh kept whole.
std::vector<std::byte> BakeTrees(ColliderRecord& record)
{
    BakeWriter out;
    out.Put(static_cast<std::uint64_t>(record.tiles.size()));
    record.edges->Put(out);
    if (record.tiles.empty()) PutTree(out, static_cast<btBvhTriangleMeshShape&>(record.innerShape ? *record.innerShape : *record.shape));
    for (const std::unique_ptr<MeshTile>& tile : record.tiles) {
        out.PutRun(std::span<const std::uint32_t>(tile->triangles));
        PutTree(out, static_cast<btBvhTriangleMeshShape&>(*tile->tree));
    }
    return out.bytes();
}

// BuildTrees' result from a bake; false, with the record left without trees, when the bytes do
// not hold one for this mesh.
bool ReadTrees(ColliderRecord& record, const TriangleMesh& mesh, glm::vec3 scale, std::span<const std::byte> payload)
{
    BakeReader in(payload);
    const std::uint64_t triangles = mesh.indices.size() / 3;
    std::uint64_t tiles = 0;
    if (!in.Take(tiles) || tiles > triangles) return false;
    std::unique_ptr<MeshEdges> edges = MeshEdges::Take(in, static_cast<std::uint32_t>(triangles));
    if (!edges) return false;
    if (tiles == 0) {
        LocalBounds bounds;
        std::span<const std::byte> bytes;
        if (!TakeTree(in, bounds, bytes) || !in.done()) return false;
        Tree whole = BakedTree(mesh, nullptr, bounds, bytes);
        if (!whole.shape) return false;
        KeepWhole(record, std::move(whole), std::move(edges), scale);
        return true;
    }
    record.edges = std::move(edges);
    const auto fail = [&] {
        record.tiles.clear();
        record.edges.reset();
        return false;
    };
    record.tiles.reserve(static_cast<std::size_t>(tiles));
    for (std::uint64_t k = 0; k < tiles; ++k) {
        auto tile = std::make_unique<MeshTile>();
        LocalBounds bounds;
        std::span<const std::byte> bytes;
        // Each tile's triangles by number, rising, as TileTriangles groups them.
        if (!in.TakeRun(tile->triangles, triangles) || tile->triangles.empty() ||
            tile->triangles.back() >= triangles ||
            std::adjacent_find(tile->triangles.begin(), tile->triangles.end(), std::greater_equal<>()) != tile->triangles.end() ||
            !TakeTree(in, bounds, bytes)) {
            return fail();
        }
        Tree tree = BakedTree(mesh, tile.get(), bounds, bytes);
        if (!tree.shape) return fail();
        AddTile(record, std::move(tile), std::move(tree), scale);
    }
    if (!in.done()) return fail();
    return true;
}

// BuildTrees through the cache: the same trees, read back when this build baked them before.
void BuildTrees(ColliderRecord& record, const TriangleMesh& mesh, glm::vec3 scale, const BakeCache* cache)
{
    if (!cache) return BuildTrees(record, mesh, scale);
    const BakeKey key = TreesKey(mesh, scale);
    if (std::optional<std::vector<std::byte>> baked = cache->Load(key)) {
        if (ReadTrees(record, mesh, scale, *baked)) return;
        log::Warning("baked collision trees '{}' do not read back; they are built afresh", cache->FileFor(key).string());
    }
    BuildTrees(record, mesh, scale);
    cache->Store(key, BakeTrees(record));
}

} // namespace

ShapeKey KeyOf(const Collider& collider, bool onBody)
{
    ShapeKey key;
    key.kind = collider.shape();
    key.scale = collider.transform().lossyScale();
    switch (collider.shape()) {
    case ColliderShape::Box: key.dimensions = static_cast<const BoxCollider&>(collider).size; break;
    case ColliderShape::Sphere: key.dimensions = {static_cast<const SphereCollider&>(collider).radius, 0.0f, 0.0f}; break;
    case ColliderShape::Capsule: {
        const auto& capsule = static_cast<const CapsuleCollider&>(collider);
        key.dimensions = {capsule.radius, capsule.height, static_cast<float>(capsule.direction)};
        break;
    }
    case ColliderShape::Mesh: {
        const auto& mesh = static_cast<const MeshCollider&>(collider);
        key.mesh = mesh.sharedMesh.get();
        key.hull = mesh.convex || onBody;
        break;
    }
    }
    return key;
}

bool BuildShape(ColliderRecord& record, const Collider& collider, const BakeCache* cache, BoxFeatures* boxes)
{
    record.shape.reset();
    record.innerShape.reset();
    record.meshInterface.reset();
    record.edges.reset();
    record.meshData.reset();
    record.tiles.clear();
    record.volume = 0.0f;
    record.unitInertia = glm::vec3(0.0f);

    const ShapeKey& key = record.key;
    const glm::vec3 scale = glm::abs(key.scale);
    switch (key.kind) {
    case ColliderShape::Box: {
        const glm::vec3 half = glm::max(0.5f * glm::abs(key.dimensions) * scale, glm::vec3(kMinimumExtent));
        auto box = std::make_unique<btBoxShape>(ToBt(half));
        // The margin sits inside a box; keep it well inside thin ones.
        box->setMargin(std::min(kDefaultMargin, 0.25f * std::min({half.x, half.y, half.z})));
        // Face data lets boxes meet convex hulls with whole contact patches, not single points.
        if (boxes) {
            boxes->Give(*box);
        } else {
            box->initializePolyhedralFeatures();
        }
        record.volume = 8.0f * half.x * half.y * half.z;
        record.shape = std::move(box);
        break;
    }
    case ColliderShape::Sphere: {
        const float radius = std::max(std::fabs(key.dimensions.x) * MaxAbs(scale), kMinimumExtent);
        record.shape = std::make_unique<btSphereShape>(radius);
        record.volume = 4.0f / 3.0f * glm::pi<float>() * radius * radius * radius;
        break;
    }
    case ColliderShape::Capsule: {
        const int axis = std::clamp(static_cast<int>(key.dimensions.z), 0, 2);
        float across = 0.0f;
        for (int i = 0; i < 3; ++i) {
            if (i != axis) across = std::max(across, scale[i]);
        }
        const float radius = std::max(std::fabs(key.dimensions.x) * across, kMinimumExtent);
        const float length = std::max(std::fabs(key.dimensions.y) * scale[axis], 2.0f * radius);
        const float cylinder = length - 2.0f * radius;
        if (axis == 0) record.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
        else if (axis == 1) record.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
        else record.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
        record.volume = glm::pi<float>() * radius * radius * (cylinder + 4.0f / 3.0f * radius);
        break;
    }
    case ColliderShape::Mesh: {
        const auto& meshCollider = static_cast<const MeshCollider&>(collider);
        if (!MeshIsUsable(meshCollider.sharedMesh.get(), collider.object())) return false;
        record.meshData = meshCollider.sharedMesh;
        const TriangleMesh& mesh = *record.meshData;
        if (key.hull) {
            auto hull = std::make_unique<btConvexHullShape>();
            for (const glm::vec3& v : mesh.vertices) hull->addPoint(ToBt(v * key.scale), false);
            hull->recalcLocalAabb();
            hull->optimizeConvexHull();
            hull->initializePolyhedralFeatures();
            // A hull's margin grows it outwards; keep it small so the hull stands where its
            // vertices say.
            hull->setMargin(kHullMargin);
            btVector3 lo, hi;
            hull->getAabb(btTransform::getIdentity(), lo, hi);
            const btVector3 extent = hi - lo;
            record.volume = std::max(extent.x() * extent.y() * extent.z(), 1e-9f);
            record.shape = std::move(hull);
        } else {
            BuildTrees(record, mesh, key.scale, cache);
        }
        break;
    }
    }
    if (record.volume > 0.0f) {
        btVector3 inertia(0, 0, 0);
        record.shape->calculateLocalInertia(1.0f, inertia);
        record.unitInertia = ToGlm(inertia);
    }
    if (record.shape) record.shape->setUserPointer(&record);
    if (record.innerShape) record.innerShape->setUserPointer(&record);
    return true;
}

Pose RelativePose(const Collider& collider, const Object& bodyObject)
{
    // Composed from local poses so that it does not depend on where the body is in the world:
    // the same hierarchy gives the same bits wherever it stands.
    Pose pose;
    pose.position = CenterOf(collider);
    for (const Object* o = &collider.object(); o && o != &bodyObject; o = o->parent()) {
        const Transform& t = o->transform();
        pose.position = t.localPosition() + t.localRotation() * (t.localScale() * pose.position);
        pose.rotation = t.localRotation() * pose.rotation;
    }
    pose.position *= bodyObject.transform().lossyScale();
    return pose;
}

Pose WorldPose(const Collider& collider)
{
    const Transform& t = collider.transform();
    return {t.TransformPoint(CenterOf(collider)), t.rotation()};
}

} // namespace eng::physics_detail
