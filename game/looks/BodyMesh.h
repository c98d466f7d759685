#pragma once
#include "engine/render/MeshData.h"
#include "game/looks/VehicleShape.h"

#include <cstdint>
#include <optional>
#include <vector>

// The material slots of a body mesh, in sub-mesh order. Paint is the body material the garage
// repaints; each kind of lamp has a slot of its own, so that it can light up on its own.
enum class BodySlot : std::int32_t {
    Paint = 0,
    Glass = 1,
    Trim = 2,
    HeadLights = 3,
    TailLights = 4,
    IndicatorsLeft = 5,
    IndicatorsRight = 6,
    ReverseLights = 7,
    Interior = 8,
};
inline constexpr int kBodySlots = 9;

// The cabin's glasshouse as the body draws it, vehicle frame (metres): its base on the body's top
// line, the windscreen leaning forward by `frontRake` from roof to base.
struct CabinFrame {
    float front = 0.0f;      // z of the windscreen's foot
    float rear = 0.0f;       // z of the rear window's foot
    float base = 0.0f;       // y of the glasshouse's foot
    float roof = 0.0f;       // y of the roof
    float baseHalf = 0.0f;   // half width at the foot
    float roofHalf = 0.0f;   // half width at the roof
    float frontRake = 0.0f;
    float rearRake = 0.0f;
    bool isBox = false;      // a van's: long and upright

    /// Where the windscreen is at height `y` (z, vehicle frame).
    float WindscreenAt(float y) const;
    /// The height of the windscreen over `z` (base ahead of its foot).
    float WindscreenHeightAt(float z) const;

    /// The cabin of `shape`; nullopt when it has no "Cabin" box.
    static std::optional<CabinFrame> Of(const VehicleShape& shape);
};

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
