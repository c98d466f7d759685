#pragma once

namespace eng {

class World;

/// Adds the simulation services a race scene needs, in the order their steps must run: the
/// wheels (their forces must be in before the bodies integrate), the physics world, and
/// navigation. Safe to call once per world.
void AddSimulationServices(World& world);

} // namespace eng
