#pragma once
// Shared by the physics module's sources only.
#include "engine/core/BakeKey.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>

class btBoxShape;
class btConvexPolyhedron;

namespace eng {
class BakeCache;
}

namespace eng::physics_detail {

/// The face data Bullet works out for a box (a hull over its corners, then a search for the
/// largest box inside it: about a tenth of a millisecond each, and a track has over a hundred
/// trigger and prop boxes), kept by box size and margin in one bake: read back once, handed out
/// to every box of a size seen before, written back after a sync that worked out new ones.
class BoxFeatures {
public:
    explicit BoxFeatures(const BakeCache& cache);
    ~BoxFeatures();
    BoxFeatures(const BoxFeatures&) = delete;
    BoxFeatures& operator=(const BoxFeatures&) = delete;

    /// Gives `box` (its half extents and margin set) its face data, the very data its own
    /// initializePolyhedralFeatures would make.
    void Give(btBoxShape& box);
    /// Keeps what was worked out since the last call, if anything was.
    void StoreNew();

private:
    using Size = std::array<std::uint32_t, 4>;   // the bits of the half extents and the margin
    void Read();

    const BakeCache& cache;
    BakeKey key;
    std::map<Size, std::unique_ptr<btConvexPolyhedron>> known;
    bool hasNew = false;
};

} // namespace eng::physics_detail
