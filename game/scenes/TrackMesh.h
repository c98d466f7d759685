#pragma once
#include "engine/physics/MeshCollider.h"
#include "game/scenes/TrackDescription.h"
#include "game/scenes/TrackLayout.h"

#include <string>
#include <vector>

// One band of a track's ground made of one surface: all of its triangles, world space, facing up.
struct TrackGroundPart {
    std::string band;      // "Road", "Kerbs", "Verges" or "Run-off"
    std::string surface;   // ground-material name
    eng::TriangleMesh mesh;
};

// The static geometry of a track, built from its layout.
struct TrackMeshes {
    std::vector<TrackGroundPart> ground;   // first appearance order: road parts first
    eng::TriangleMesh barriers;            // walls along both outer edges; empty without barriers
    eng::TriangleMesh drivable;            // road and kerbs, for the navigation mesh
};

/// The ground bands (road, kerbs, verges, run-off) as triangle strips between the sections, one
/// mesh per band and surface, and the barriers at the run-off edges.
TrackMeshes BuildTrackMeshes(const TrackDescription& track, const TrackLayout& layout);
