#pragma once
#include "engine/math/Vector.h"
#include "engine/render/MeshData.h"

#include <gtest/gtest.h>

#include <string_view>

namespace looks_test {

struct Bounds {
    eng::Vec3 min{0.0f};
    eng::Vec3 max{0.0f};
    eng::Vec3 Centre() const { return 0.5f * (min + max); }
    eng::Vec3 Size() const { return max - min; }
};

Bounds BoundsOf(const eng::MeshData& mesh);

/// Every array as long as the positions, sub-meshes covering the indices in order, unit normals,
/// finite UVs no larger than `uvLimit`, no triangle with (almost) no area, and every face wound
/// the way its normals point.
::testing::AssertionResult IsWellFormed(const eng::MeshData& mesh, float uvLimit);

/// The volume a closed or nearly closed surface encloses, by the divergence theorem: negative
/// when its faces point inwards.
float SignedVolume(const eng::MeshData& mesh);

} // namespace looks_test
