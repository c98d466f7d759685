#pragma once
#include "engine/core/Result.h"
#include "engine/core/Handle.h"
#include "engine/core/World.h"
#include "game/scenes/TrackDescription.h"
#include "game/scenes/TrackLayout.h"

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class JsonDocument;
class Resources;
} // namespace eng

// A track ready to be built: its description and the layout worked out from it.
struct Track {
    static constexpr std::string_view kFolder = "tracks";

    TrackDescription description;
    TrackLayout layout;

    /// Reads and lays out a description; `surfaces` are the ground-material names it may use.
    /// Errors name `fileName`, the line and what was expected.
    static eng::Result<Track> FromText(std::string_view text, std::string fileName, std::span<const std::string> surfaces);
    /// Loads the description at `path` ("tracks/Coastway"); surfaces are checked against the
    /// ground-material table of `resources`, whose errors are reported as that file's.
    static eng::Result<Track> Load(const eng::Resources& resources, std::string_view path);

private:
    static eng::Result<Track> FromDocument(const eng::JsonDocument& document, std::span<const std::string> surfaces);
};

// What a track scene is made of, by object name.
struct TrackObjects {
    static constexpr std::string_view kGeometry = "Track";          // ground bands, barriers, props
    static constexpr std::string_view kBarriers = "Barriers";       // below kGeometry
    static constexpr std::string_view kBarrierLayer = "Barriers";   // the barriers' physics layer
    static constexpr std::string_view kRoute = "Route";             // pathContainer: nodes "000", "001", ...
    static constexpr std::string_view kGrid = "Grid";               // spawnpointContainer: slots in order
    static constexpr std::string_view kFinishLine = "FinishLine";   // tagged "FinishLine"
    static constexpr std::string_view kCheckpoints = "Checkpoints"; // checkpointContainer
    static constexpr std::string_view kBrakeZones = "BrakeZones";
    static constexpr std::string_view kNitroTriggers = "NitroTriggers";
    static constexpr std::string_view kAIWaypoints = "AIWaypoints";
    static constexpr std::string_view kRaceManager = "RaceManager";

    static constexpr float kNodeSpacing = 15.0f;      // route nodes, along the centre line
    static constexpr float kNodeLift = 0.3f;          // route nodes and waypoints above the road
    static constexpr float kWaypointSpacing = 20.0f;  // computer drivers' waypoints, along the racing line
    static constexpr float kGridFront = 6.0f;         // slot 1 behind the start line
    static constexpr float kGridStep = 4.0f;          // each further slot behind the one before
};

/// Racer templates a world already has, by kind and vehicle template path: templates live as
/// long as the world, so building a track again (a restart) reuses them rather than adding more.
/// A cache belongs to one world.
struct RacerTemplateCache {
    std::map<std::string, eng::Handle<eng::Object>, std::less<>> racers;
};

/// Builds a track's scene into the world's active scene: the race's controllers (data loader
/// first, race manager last), the ground as static meshes on the "Ground" layer, barriers and
/// props, the route, grid, finish line, checkpoints, brake zones, nitro triggers, the computer
/// drivers' waypoints, and the navigation mesh when the world has the Navigation service.
/// Vehicle templates come from the world's SceneFiles service and are made into racer templates
/// (RacerTemplates.h): the player's list into player racers, the opponents' into computer racers.
/// Without the service, or for a template that does not load, the race gets none and the log says so.
eng::Status BuildTrackScene(eng::World& world, const Track& track, RacerTemplateCache* cache = nullptr);

/// A scene builder for World::AddScene that loads the track at `path` ("tracks/Coastway") each
/// time the scene is built. `resources` must outlive the world; the race reads its racer names
/// from them. Racer templates are made once per `cache` (a new one when none is given).
eng::SceneBuilder TrackScene(std::string path, const eng::Resources& resources,
                             std::shared_ptr<RacerTemplateCache> cache = nullptr);

/// The name of every track description ("tracks/<name>.json"), sorted; each is its scene's name.
std::vector<std::string> TrackNames(const eng::Resources& resources);

/// Adds every track's scene to the world's build list, in TrackNames order.
void AddTrackScenes(eng::World& world, const eng::Resources& resources);
