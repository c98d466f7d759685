#pragma once
#include "engine/math/Vector.h"
#include "game/looks/LookPart.h"
#include "game/scenes/TrackLayout.h"

#include <vector>

// The land round a track out to the horizon: a height field that lies just under the track's
// ground bands, meets them at the barriers and rolls into hills further away. Heights in metres.
class TrackTerrain {
public:
    static constexpr float kCellMetres = 20.0f;
    static constexpr float kMarginMetres = 1300.0f;    // beyond the track's outer edges
    static constexpr float kUnderTrack = 0.8f;         // below the ground bands where they lie
    static constexpr float kHillHeight = 45.0f;        // at the horizon

    static TrackTerrain Build(const TrackLayout& layout);

    /// The ground's height at (x, z), between the field's points.
    float HeightAt(eng::Vec2 xz) const;
    /// Metres from (x, z) to the outer edge of the track's nearest part; 0 on the track.
    float DistanceFromTrack(eng::Vec2 xz) const;
    /// The field as smooth-shaded tiles, mapped with the terrain texture every `repeatMetres`.
    std::vector<LookPart> Tiles(float repeatMetres) const;

    eng::Vec2 origin{0.0f};   // the field's corner with the lowest x and z
    int columns = 0;          // points along x
    int rows = 0;             // points along z

private:
    float Height(int column, int row) const { return heights[static_cast<std::size_t>(row * columns + column)]; }
    float Distance(int column, int row) const { return distances[static_cast<std::size_t>(row * columns + column)]; }
    float Sample(const std::vector<float>& field, eng::Vec2 xz) const;

    std::vector<float> heights;
    std::vector<float> distances;
};
