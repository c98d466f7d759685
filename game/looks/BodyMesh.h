#pragma once
#include "engine/render/MeshData.h"
#include "game/looks/VehicleShape.h"

#include <cstdint>
#include <vector>

// The material slots of a body mesh, in sub-mesh order. Paint is the body material the garage
// repaints.
enum class BodySlot : std::int32_t { Paint = 0, Glass = 1, Trim = 2, HeadLights = 3, TailLights = 4 };
inline constexpr int kBodySlots = 5;

// The body's side profile: one station every few centimetres from the rear to the front, each
// with the underside and the top line of the lower body at that point. Metres, vehicle frame.
struct ProfileStation {
    float z = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
};
using SideProfile = std::vector<ProfileStation>;

/// The lower body's side view: a flat underside with a chin and a tail lift at the bumpers, a
/// top line level along the cabin that falls `noseDropMetres` to the nose over the bonnet and
/// `tailDropMetres` to the tail.
SideProfile Profile(const VehicleShape& shape, float noseDropMetres, float tailDropMetres);
/// Raises the underside round every wheel into an arch `clearanceMetres` wider than the tyre.
void CutWheelArches(SideProfile& profile, const VehicleShape& shape, float clearanceMetres);

/// The whole body of a vehicle, built from its shape in steps: the side profile with its wheel
/// arches extruded across the body's width and tapered in at the top and the ends, the
/// greenhouse on it with framed glass, lamps, grille and mirrors, and a rear wing if asked.
eng::MeshData BuildBodyMesh(const VehicleShape& shape, bool hasRearWing = false);
