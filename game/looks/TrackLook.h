#pragma once
#include "game/looks/LookPart.h"
#include "game/scenes/TrackDescription.h"
#include "game/scenes/TrackLayout.h"

#include <cstdint>

// Texture names a track's look uses, one per ground surface besides these.
struct TrackTextureNames {
    static constexpr const char* kRoad = "Road";            // asphalt with its markings
    static constexpr const char* kBarrier = "Barrier";
    static constexpr const char* kLinePaint = "Line Paint";
    static constexpr const char* kChequered = "Chequered";
    static constexpr const char* kGantry = "Gantry";
    static constexpr const char* kTerrain = "Terrain";
    static constexpr const char* kBark = "Bark";
    static constexpr const char* kPine = "Pine";
    static constexpr const char* kLeaves = "Leaves";
    static constexpr const char* kCrowd = "Crowd";
    static constexpr const char* kConcrete = "Concrete";
    static constexpr const char* kWall = "Wall";
    static constexpr const char* kRoof = "Roof";
    static constexpr const char* kBoards = "Boards";
};

/// Walls reach this far into the land (metres), hiding where it lies lower behind them.
inline constexpr float kBarrierFootingMetres = 3.0f;

/// The whole look of a track, built from its description in steps: the ground bands with their
/// surfaces' textures (the asphalt road with its markings, kerbs, grass, gravel, dirt), the
/// run-off's edge sloping into the land, barriers, the start line and grid boxes, the
/// start/finish gantry, advertising boards along the straights, the props as buildings and grandstands, the land out to the horizon and
/// trees on it. World space; `seed` places the trees.
Look BuildTrackLook(const TrackDescription& track, const TrackLayout& layout, std::uint32_t seed);
