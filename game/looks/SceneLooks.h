#pragma once
#include "engine/core/Result.h"
#include "engine/core/World.h"
#include "game/scenes/TrackDescription.h"
#include "game/scenes/TrackLayout.h"

#include <string_view>

namespace eng {
class Resources;
}

// Puts the generated looks into the scenes: mesh renderers with their materials on the track and
// on the racers, the sun and the sky. Only a world that draws gets them; a headless world (no
// Renderer, or its null back-end) builds no meshes it would never draw, so the headless race
// keeps its speed.
namespace SceneLooks {

inline constexpr std::string_view kScenery = "Scenery";   // root of a track's looks
inline constexpr std::string_view kSun = "Sun";
inline constexpr std::string_view kBodyLook = "Body Look";
inline constexpr std::string_view kWheelLook = "Wheel Look";
inline constexpr std::string_view kShadow = "Shadow";

/// Whether `world` draws what it holds.
bool WorldDraws(eng::World& world);

/// Every track's scene as the scenes' AddTrackScenes adds them, each dressed once built: the
/// track's look and the race's racer templates. What windowed modes add instead.
void AddTrackScenes(eng::World& world, const eng::Resources& resources);

/// The track's look under "Scenery", the sun and the sky; nothing when the world does not draw.
void DressTrack(eng::World& world, const TrackDescription& track, const TrackLayout& layout);

/// A vehicle's (or a racer template's) look: the body under the vehicle with its lamps and
/// steering wheel, a wheel under each wheel model, the shadow beneath, in the vehicle's own colours. Nothing when the world does not
/// draw or the vehicle is dressed already; an error naming the vehicle when its shape cannot be
/// read.
eng::Status DressVehicle(eng::World& world, eng::Object& vehicle, std::string_view vehicleName);
/// DressVehicle in any world, drawn or not: the look with its lamps, its steering wheel on the
/// controller and the hood view's point at the driver's eyes.
eng::Status FitVehicleLook(eng::World& world, eng::Object& vehicle, std::string_view vehicleName);

} // namespace SceneLooks
