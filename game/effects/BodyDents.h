#pragma once
#include "engine/math/Rotation.h"
#include "engine/math/Vector.h"
#include "engine/render/MeshData.h"

#include <span>

// The arithmetic of body dents on plain vertex arrays: pushing the vertices near a contact in by
// the impact, and easing them back to their undamaged places. The components that hold the drawn
// meshes (DRV_Damage) call these; they know nothing of meshes or renderers themselves.
namespace BodyDents {

// How far and how roughly an impact moves the body, in metres (the vehicle's damage fields).
struct Limits {
    float damageRadius = 0.5f;        // vertices closer than this to the contact move
    float randomizeVertices = 1.0f;   // jitter strength; the jitter is at most this / 500 m long
    float maximumDamage = 0.5f;       // farthest a vertex may get from its undamaged place; 0 or less: no limit
};

/// The direction of `v`, or zero for a vector with none (zero, tiny or not finite): a dent
/// never writes NaN into a mesh.
eng::Vec3 SafeDirection(eng::Vec3 v);

/// Dents `vertices` (undamaged places `undamaged`, same length) around `contact`, both in the
/// mesh's frame: every vertex within the radius moves by `dent` scaled down linearly to nothing
/// at the radius and by `strength`, plus a small jitter of its own, turned by `rot`, and is kept
/// within the damage limit of its undamaged place. Returns how many vertices moved.
int Dent(std::span<eng::Vec3> vertices, std::span<const eng::Vec3> undamaged, eng::Vec3 contact, eng::Vec3 dent,
         float strength, eng::Quat rot, const Limits& limits);

/// Moves every vertex the `fraction` (0..1) of its way back to its undamaged place. True when
/// every vertex is then closer than `doneWithin`: the caller restores the exact undamaged mesh.
bool Repair(std::span<eng::Vec3> vertices, std::span<const eng::Vec3> undamaged, float fraction, float doneWithin);

/// `mesh` with every triangle split until no edge is longer than `maxEdge` metres, so that a dent
/// has vertices to move wherever it lands. Split points take the mean of their edge's ends in
/// every per-vertex array; each triangle keeps its own vertices (flat faces stay flat) and its
/// sub-mesh.
eng::MeshData Refine(const eng::MeshData& mesh, float maxEdge);

} // namespace BodyDents
