#pragma once
#include "engine/core/Image.h"
#include "game/looks/Colour.h"

#include <string_view>

// Every texture of the game's looks, each a recipe of named layers (TextureLayers.h). Ground
// textures say how many metres one repeat covers, so meshes map them at their true scale.
namespace LookTextures {

inline constexpr float kRoadRepeatMetres = 12.0f;     // one centre dash and one gap
inline constexpr float kKerbRepeatMetres = 2.0f;      // one red and one white block
inline constexpr float kGroundRepeatMetres = 8.0f;    // grass, gravel, dirt tiles
inline constexpr float kBarrierPanelMetres = 4.0f;    // one red and one white panel of wall
inline constexpr float kTerrainRepeatMetres = 24.0f;

/// Asphalt the width of the road, edge to edge, with white edge lines and a dashed centre line.
eng::Image Asphalt(float roadWidthMetres);
/// Bare asphalt, no markings (pit lanes, aprons).
eng::Image PlainAsphalt();
/// Red and white kerb blocks, across the kerb's width.
eng::Image Kerb();
eng::Image Grass();
eng::Image Gravel();
eng::Image Dirt();
/// Far fields and hills: grass in broader patches.
eng::Image Terrain();
/// A concrete wall painted in red and white panels, u along, v up.
eng::Image Barrier();
/// White road paint, slightly worn (grid boxes).
eng::Image LinePaint();
/// Black and white squares (the start line, the gantry's banner).
eng::Image Chequered();
/// The ground texture of a surface by its ground-material name; an unknown name gets grass.
eng::Image Surface(std::string_view groundMaterial);

eng::Image Bark();
eng::Image Foliage(Colour leaf);
/// Painted steel for structures (the gantry's towers and truss).
eng::Image PaintedSteel(Colour paint);
/// A building's wall with a row of windows, u along, v up.
eng::Image BuildingWall(Colour wall);
/// Grandstand seating with spectators.
eng::Image Crowd();
eng::Image Roof();
/// Four trackside advertising boards side by side, u across the four, v down each.
eng::Image Boards();

/// Car paint of `paint`: the body material's texture, slightly lighter towards the top.
eng::Image Paint(Colour paint);
/// Tinted glass with a soft reflection streak.
eng::Image Glass();
/// Black plastic trim (bumpers, grille, underside).
eng::Image Trim();
eng::Image HeadLight();
eng::Image TailLight();
eng::Image Indicator();
eng::Image ReverseLight();
/// The cabin's lining, dashboard and floor: a soft mid grey.
eng::Image Interior();
/// Rubber: tread blocks across the middle, smooth sidewalls either side (v across the tyre).
eng::Image Tyre();
/// Rim metal in `finish`: u below 0.25 is the dark inside of the wheel, above it the face.
eng::Image Rim(Colour finish);
/// A soft dark oval that fades to nothing at its edge (the shadow under a car).
eng::Image ShadowBlob();

} // namespace LookTextures
