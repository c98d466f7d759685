/*
 * Keeps the polyhedral data Bullet works out for box shapes, so that boxes with equal half extents
 * and margin share one calculation. The constructor fills the table from the bake cache, Give
 * serves boxes from it or adds what Bullet has just built, and StoreNew writes the whole table
 * back if anything was added. The Put and Take helpers mirror each other field by field, so a
 * change of order in one needs the same change in the other and a new kFormat.
 */
#include "engine/physics/BoxFeatures.h"

#include "engine/core/BakeCache.h"
#include "engine/core/BakeReader.h"
#include "engine/core/BakeWriter.h"
#include "engine/core/Log.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>

#include <bit>
#include <optional>
#include <span>
#include <vector>

namespace eng::physics_detail {

namespace {

// Bumped whenever the layout below changes.
constexpr std::uint32_t kFormat = 1;
// Enough for every box of many tracks; past it, new sizes are worked out but not kept.
constexpr std::size_t kMostKept = 8192;
// Counts read from a bake are checked against this (65536) before any resize, so a damaged count
// cannot ask for a huge array.
constexpr std::size_t kMostPerArray = 1u << 16;

void PutVector(BakeWriter& out, const btVector3& v)
{
    const std::array<float, 4> values{v.x(), v.y(), v.z(), v.w()};
    out.Put(values);
}

bool TakeVector(BakeReader& in, btVector3& v)
{
    std::array<float, 4> values{};
    if (!in.Take(values)) return false;
    // setValue zeroes w, so the stored w has to go in after it.
    v.setValue(values[0], values[1], values[2]);
    v.setW(values[3]);
    return true;
}

void PutVectors(BakeWriter& out, const btAlignedObjectArray<btVector3>& vectors)
{
    out.Put(static_cast<std::uint32_t>(vectors.size()));
    for (int k = 0; k < vectors.size(); ++k) PutVector(out, vectors[k]);
}

bool TakeVectors(BakeReader& in, btAlignedObjectArray<btVector3>& vectors)
{
    std::uint32_t count = 0;
    if (!in.Take(count) || count > kMostPerArray) return false;
    vectors.resize(static_cast<int>(count));
    for (int k = 0; k < vectors.size(); ++k) {
        if (!TakeVector(in, vectors[k])) return false;
    }
    return true;
}

void PutPolyhedron(BakeWriter& out, const btConvexPolyhedron& p)
{
    PutVectors(out, p.m_vertices);
    out.Put(static_cast<std::uint32_t>(p.m_faces.size()));
    for (int f = 0; f < p.m_faces.size(); ++f) {
        const btFace& face = p.m_faces[f];
        out.Put(static_cast<std::uint32_t>(face.m_indices.size()));
        for (int k = 0; k < face.m_indices.size(); ++k) out.Put(static_cast<std::int32_t>(face.m_indices[k]));
        const std::array<float, 4> plane{face.m_plane[0], face.m_plane[1], face.m_plane[2], face.m_plane[3]};
        out.Put(plane);
    }
    PutVectors(out, p.m_uniqueEdges);
    PutVector(out, p.m_localCenter);
    PutVector(out, p.m_extents);
    out.Put(static_cast<float>(p.m_radius));
    PutVector(out, p.mC);
    PutVector(out, p.mE);
}

// Stops with false at the first short read or bad count and leaves `p` partly filled; Read then
// drops the entry.
bool TakePolyhedron(BakeReader& in, btConvexPolyhedron& p)
{
    std::uint32_t faces = 0;
    // The vertices come first because the face indices below are checked against their number.
    if (!TakeVectors(in, p.m_vertices) || !in.Take(faces) || faces > kMostPerArray) return false;
    p.m_faces.resize(static_cast<int>(faces));
    for (int f = 0; f < p.m_faces.size(); ++f) {
        btFace& face = p.m_faces[f];
        std::uint32_t indices = 0;
        if (!in.Take(indices) || indices > kMostPerArray) return false;
        face.m_indices.resize(static_cast<int>(indices));
        for (int k = 0; k < face.m_indices.size(); ++k) {
            std::int32_t index = 0;
            if (!in.Take(index) || index < 0 || index >= p.m_vertices.size()) return false;
            face.m_indices[k] = index;
        }
        std::array<float, 4> plane{};
        if (!in.Take(plane)) return false;
        for (std::size_t k = 0; k < 4; ++k) face.m_plane[k] = plane[k];
    }
    float radius = 0.0f;
    if (!TakeVectors(in, p.m_uniqueEdges) || !TakeVector(in, p.m_localCenter) || !TakeVector(in, p.m_extents) ||
        !in.Take(radius) || !TakeVector(in, p.mC) || !TakeVector(in, p.mE)) {
        return false;
    }
    p.m_radius = radius;
    return true;
}

// The key takes in the layout number, the program's build and the two Bullet libraries, which ties
// a table to the code that worked it out.
BakeKey TableKey()
{
    BakeKey key("box-features", kFormat);
    key.AddProgramBuild().AddLibraryBuilds("libBulletCollision").AddLibraryBuilds("libLinearMath");
    return key;
}

} // namespace

// Only a reference to the cache is kept, so the cache must outlive this object. Read needs both
// `cache` and `key`, which are set by the time the body runs.
BoxFeatures::BoxFeatures(const BakeCache& home) : cache(home), key(TableKey()) { Read(); }

// Defined here because the header only declares btConvexPolyhedron, and the map's unique_ptrs need
// the full type to delete it.
BoxFeatures::~BoxFeatures() = default;

void BoxFeatures::Read()
{
    const std::optional<std::vector<std::byte>> baked = cache.Load(key);
    if (!baked) return;
    BakeReader in(*baked);
    std::uint32_t count = 0;
    bool whole = in.Take(count) && count <= kMostKept;
    for (std::uint32_t k = 0; whole && k < count; ++k) {
        Size size{};
        auto polyhedron = std::make_unique<btConvexPolyhedron>();
        whole = in.Take(size) && TakePolyhedron(in, *polyhedron);
        // Entries go in as they are read, so a failure further on has to clear the table again.
        if (whole) known[size] = std::move(polyhedron);
    }
    // Bytes left over after the last entry count as a failure too.
    if (whole && in.done()) return;
    known.clear();
    log::Warning("baked box features '{}' do not read back; they are worked out afresh", cache.FileFor(key).string());
}

void BoxFeatures::Give(btBoxShape& box)
{
    const btVector3 half = box.getHalfExtentsWithMargin();
    // Sizes match by exact bits: a half extent of 0.5 becomes 0x3F000000, and a value one bit away
    // is another entry. So is the same box with its axes swapped.
    const Size size{std::bit_cast<std::uint32_t>(static_cast<float>(half.x())), std::bit_cast<std::uint32_t>(static_cast<float>(half.y())),
                    std::bit_cast<std::uint32_t>(static_cast<float>(half.z())),
                    std::bit_cast<std::uint32_t>(static_cast<float>(box.getMargin()))};
    if (const auto found = known.find(size); found != known.end()) {
        box.setPolyhedralFeatures(*found->second);
        return;
    }
    box.initializePolyhedralFeatures();
    // The box has its own data by now; a full table only means that the next box of this size is
    // worked out again.
    if (known.size() >= kMostKept || !box.getConvexPolyhedron()) return;
    // The table keeps its own copy, which stays valid after the box and its polyhedron are gone.
    known[size] = std::make_unique<btConvexPolyhedron>(*box.getConvexPolyhedron());
    hasNew = true;
}

void BoxFeatures::StoreNew()
{
    if (!hasNew) return;
    // Cleared whatever becomes of the store below, so the next write waits for another new size.
    hasNew = false;
    BakeWriter out;
    out.Put(static_cast<std::uint32_t>(known.size()));
    // The entries read at the start are in the map as well, so the new bake replaces the old one
    // without losing them.
    for (const auto& [size, polyhedron] : known) {
        out.Put(size);
        PutPolyhedron(out, *polyhedron);
    }
    cache.Store(key, out.bytes());
}

} // namespace eng::physics_detail
