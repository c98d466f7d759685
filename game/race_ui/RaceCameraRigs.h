#pragma once
#include <string_view>

namespace eng {
class Object;
class World;
}
class CameraManager;

// The standard cameras and markers of a race that is shown, built into the scene when it starts:
// the starting-grid camera, the player's DRV_Camera rig with the drag area that orbits it, the
// cinematic rig (also the replay camera), a trackside fixed camera, the minimap camera drawing
// the track line and the racers' pointers into the HUD's image "Minimap", the hood and wheel
// viewpoints on the player's vehicles, and the racer-label and pointer templates the race spawns.
namespace RaceCameraRigs {

/// The layer only the minimap camera sees: the track line and the racers' pointers.
inline constexpr std::string_view kMinimapLayer = "Minimap";
/// The HUD's image widget the minimap is drawn into.
inline constexpr std::string_view kMinimapImage = "Minimap";
/// Pixels of the minimap's texture, each way.
inline constexpr int kMinimapPixels = 384;

/// Builds every piece above into the world's scene and hands the cameras to `manager`; the race
/// manager of the scene gets the templates it has none of.
void Build(eng::World& world, CameraManager& manager);

/// Adds the hood and wheel viewpoints to a vehicle (template or live) that has none, placed from
/// its body colliders and front-left wheel.
void AddViewpoints(eng::Object& vehicle);

} // namespace RaceCameraRigs
