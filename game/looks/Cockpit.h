#pragma once
#include "engine/math/Vector.h"
#include "engine/render/MeshData.h"
#include "game/looks/VehicleShape.h"

#include <optional>

class MeshWriter;

// Where the driver sits in a vehicle's cabin and what is in front of them, vehicle frame
// (metres): the driver on the left, the steering wheel ahead of their chest, its rim leaning
// back towards them.
struct Cockpit {
    static constexpr float kWheelTiltDegrees = 24.0f;   // the rim's top leans away from the driver

    eng::Vec3 eye{0.0f};
    eng::Vec3 wheelCentre{0.0f};
    float wheelRadius = 0.16f;

    /// The cockpit of `shape`'s cabin; nullopt without a cabin.
    static std::optional<Cockpit> Of(const VehicleShape& shape);
};

/// The cabin's dashboard, instrument hood and floor in `slot`, all facing into the cabin; nothing
/// without a cabin.
void AddCabinInterior(MeshWriter& mesh, int slot, const VehicleShape& shape);

// The material slots of a steering wheel's mesh.
enum class SteeringWheelSlot : int { Grip = 0, Badge = 1 };
inline constexpr int kSteeringWheelSlots = 2;

/// A steering wheel in its own frame: the rim round the origin in the xy plane, three spokes
/// (left, right, down) to a hub with a painted badge, and the column running away along +z, the
/// axis it turns about.
eng::MeshData BuildSteeringWheelMesh(float radius);
