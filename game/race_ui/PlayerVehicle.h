#pragma once

namespace eng {
class World;
}
class DRV_CarControllerV3;

/// The vehicle the player drives: the registry's active player vehicle, else the controller on
/// the object tagged "Player" (a scene whose registry has not seen it yet); null for none.
DRV_CarControllerV3* PlayerVehicle(const eng::World& world);
