#pragma once
#include "engine/core/Result.h"
#include "engine/math/Vector.h"
#include "game/common/AiDifficulty.h"
#include "game/common/RaceEnums.h"
#include "game/race/RaceRewards.h"

namespace eng {
class JsonDocument;
}

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The compact description of a track, as written in "tracks/<name>.json": a closed centre line of
// control points, the scenery along it, and the race settings of its scene. Lengths in metres,
// angles in degrees, surfaces by ground-material name. The file reads:
//
//   {"points": [{"position": [x, z], "height": h, "width": w, "banking": b, "surface": "Asphalt",
//                "runoffLeft": {"width": w, "surface": s}, "runoffRight": {...}}, {"position": [x, z]}, ...],
//    "scenery": {"verge": {"width", "surface"}, "runoff": {"left": {...}, "right": {...}},
//                "kerbs": {"enabled", "width", "radius", "surface"}, "barriers": {"enabled", "height"},
//                "props": [{"name", "distance", "side": "left" | "right", "size": [along, up, away], "gap"}]},
//    "race": {"laps", "racers", "checkpoints", "raceType", "aiDifficulty", "eliminationTime",
//             "rewards": [{"currency", "vehicleUnlock", "trackUnlock"}, ...],
//             "playerCars": ["vehicles/Hatchback", ...], "opponentCars": [...]}}
//
// "scenery" and everything in it is optional; in "race", "checkpoints", "raceType", "aiDifficulty"
// and "eliminationTime" are. Unknown fields are errors, so a misspelt one is never silently lost.

enum class TrackSide : std::int32_t { Left = 0, Right = 1 };

template <>
struct eng::EnumNames<TrackSide> {
    static constexpr std::string_view names[] = {"left", "right"};
};

// A band of ground beside the road.
struct TrackStrip {
    float width = 0.0f;
    std::string surface;
};

// A control point of the centre line, in driving order; the first is on the start line. A point
// that leaves a field out keeps the previous point's value, so only the first gives them all.
// Surface and run-off hold from a point to the next; width, height and banking blend smoothly.
struct TrackPoint {
    eng::Vec2 position{0.0f};   // x, z
    float height = 0.0f;        // y of the centre line
    float width = 0.0f;         // road, edge to edge
    float banking = 0.0f;       // tilt about the centre line; positive raises the left edge
    std::string surface;        // of the road
    TrackStrip runoffLeft;
    TrackStrip runoffRight;
    int line = 0;               // where the point is written
};

// A static box beside the track, beyond the barrier (a grandstand, a pit building).
struct TrackProp {
    std::string name;
    float distance = 0.0f;      // of its middle along the centre line from the start line
    TrackSide side = TrackSide::Left;
    eng::Vec3 size{1.0f};       // along the track, up, away from it
    float gap = 3.0f;           // from the barrier (or the run-off edge) to the box
    int line = 0;
};

struct TrackScenery {
    TrackStrip verge{2.0f, "Grass"};   // both sides, between kerb and run-off
    TrackStrip runoffLeft{8.0f, "Grass"};
    TrackStrip runoffRight{8.0f, "Grass"};
    bool kerbs = true;
    float kerbWidth = 1.5f;
    std::string kerbSurface = "Kerb";
    float kerbRadius = 250.0f;   // corners tighter than this get kerbs on both edges
    bool barriers = true;
    float barrierHeight = 1.2f;
    std::vector<TrackProp> props;
};

// What the scene's race manager is configured with.
struct TrackRace {
    int laps = 3;
    int racers = 6;
    RaceType raceType = RaceType::Circuit;
    AiDifficulty aiDifficulty = AiDifficulty::Easy;
    float eliminationTime = 30.0f;
    int checkpoints = 3;                     // time checkpoints spaced around the lap
    std::vector<RaceRewards> rewards;        // index = finishing place - 1
    std::vector<std::string> playerCars;     // template paths, in the order of the menu's list
    std::vector<std::string> opponentCars;
};

struct TrackDescription {
    static constexpr int kMinPoints = 4;
    static constexpr float kMinWidth = 4.0f;
    static constexpr float kMaxWidth = 40.0f;
    static constexpr float kMaxBanking = 30.0f;
    static constexpr int kGridSlots = 10;

    std::string name;   // the scene's name: the file's name without folder and extension
    std::string file;   // as messages name it
    std::vector<TrackPoint> points;
    TrackScenery scenery;
    TrackRace race;

    /// Reads a description; `surfaces` are the ground-material names a surface may take. Every
    /// problem (syntax, a missing or mistyped field, a value out of range, an unknown surface)
    /// is an error naming `fileName`, the line and what was expected.
    static eng::Result<TrackDescription> Parse(std::string_view text, std::string fileName,
                                               std::span<const std::string> surfaces);
    static eng::Result<TrackDescription> Parse(const eng::JsonDocument& document, std::span<const std::string> surfaces);

    /// An error in this description's file at `line`.
    eng::Error ErrorAt(int line, std::string what) const;
};
