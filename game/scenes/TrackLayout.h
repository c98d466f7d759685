#pragma once
#include "engine/core/Result.h"
#include "engine/math/Rotation.h"
#include "engine/math/Vector.h"
#include "game/scenes/TrackDescription.h"

#include <array>
#include <string>
#include <vector>

// A cross-section of the track, one every couple of metres along the centre line.
struct TrackSection {
    eng::Vec3 centre{0.0f};    // middle of the road surface
    eng::Vec3 forward{0.0f};   // unit, along the road in the driving direction
    eng::Vec3 right{0.0f};     // unit, horizontal, to the right of the driving direction
    eng::Vec3 across{0.0f};    // unit, across the (banked) surface towards the right edge
    eng::Vec3 normal{0.0f};    // unit, up from the surface
    float distance = 0.0f;     // from the start line along the centre line
    float curvature = 0.0f;    // 1/m in the horizontal plane; positive in right-hand corners
    float halfWidth = 0.0f;    // of the road
    int point = 0;             // the control point this section follows: its surfaces apply
    // Outer edge of each band, metres from the centre along `across`, indexed by TrackSide. The
    // kerb band starts at the road edge (and is empty where there is no kerb), the verge at the
    // kerb edge, the run-off at the verge edge; the barrier stands at the run-off edge.
    std::array<float, 2> kerbEdge{0.0f, 0.0f};
    std::array<float, 2> vergeEdge{0.0f, 0.0f};
    std::array<float, 2> runoffEdge{0.0f, 0.0f};

    /// The surface point `offset` metres to the right of the centre (negative: to the left).
    eng::Vec3 At(float offset) const { return centre + across * offset; }
};

// A stretch where a car at the reference pace has to brake for the corner that follows.
struct TrackBrakeZone {
    float start = 0.0f;           // distance where braking begins
    float end = 0.0f;             // distance where the zone's box ends (before or at the apex)
    float apex = 0.0f;            // distance of the tightest part of the corner
    float radius = 0.0f;          // of the corner at its apex
    float targetSpeedKmh = 0.0f;  // cornering speed for that radius
    // Where each further box ends that carries the target speed on round the corner, from `end`
    // to where the corner opens out; each box follows the road closely enough to cover it.
    std::vector<float> cornerEnds;
};

struct TrackStraight {
    float start = 0.0f;
    float length = 0.0f;
};

// A decorative box placed beside the track.
struct TrackPropPlacement {
    std::string name;
    eng::Vec3 centre{0.0f};
    eng::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    eng::Vec3 size{1.0f};
};

// The shape of a track worked out from its description: the smoothed centre line (a closed cubic
// spline through the control points), its cross-sections with the bands on either
// side, a reference pace, where to brake, the long straights and a racing line. Computing it
// also checks the description's geometry: a road that runs into itself, a corner too tight for
// the road's width, or a slope no car could climb is an error naming the file and the line of
// the nearest control point.
class TrackLayout {
public:
    static constexpr float kSpacing = 2.0f;            // target distance between sections
    static constexpr float kCornerGrip = 0.9f;         // tyre friction coefficient for corner speeds
    static constexpr float kGravity = 9.81f;
    static constexpr float kTopSpeedKmh = 220.0f;      // the reference pace never goes faster
    static constexpr float kAcceleration = 3.5f;       // m/s², reference pace out of corners
    static constexpr float kDeceleration = 7.5f;       // m/s², reference braking
    static constexpr float kBarrierThickness = 0.4f;
    static constexpr float kStraightRadius = 800.0f;   // gentler bends still count as straight
    static constexpr float kMinStraight = 200.0f;      // shortest stretch that counts as a straight
    static constexpr float kMaxGrade = 0.25f;
    static constexpr float kMinLap = 300.0f;           // room for the grid behind the start line
    static constexpr float kMaxLap = 30000.0f;         // keeps the layout's work bounded

    /// Lays the track out; an error when the geometry is not drivable.
    static eng::Result<TrackLayout> Compute(const TrackDescription& track);

    /// The speed a car can take a corner of `radius` metres at, v = sqrt(μ·g·R), in km/h.
    static float CornerSpeedKmh(float radius);

    float length = 0.0f;                    // of one lap along the centre line
    std::vector<TrackSection> sections;     // in driving order from the start line; the last joins the first
    std::vector<float> paceSpeed;           // reference speed at each section, m/s
    std::vector<TrackBrakeZone> brakeZones; // in driving order
    std::vector<TrackStraight> straights;   // in driving order
    std::vector<TrackPropPlacement> props;

    /// The section at `distance` along the lap (any value: it wraps), blended between neighbours.
    TrackSection SectionAt(float distance) const;
    /// Seconds the reference pace takes from `from` to `to` going forwards (wrapping once).
    float PaceSeconds(float from, float to) const;
    /// The racing line's offset to the right of the centre at `distance`, metres.
    float RacingLineOffset(float distance) const;
    /// `distance` wrapped into [0, length).
    float Wrap(float distance) const;

private:
    std::vector<float> racingDistances;   // where the racing line is known
    std::vector<float> racingOffsets;
};
