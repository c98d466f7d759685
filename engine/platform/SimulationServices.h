#pragma once

namespace eng {

class World;

/// Adds the simulation services a race scene needs, in the order their steps must run: the
/// wheels (their forces must be in before the bodies integrate), the physics world, navigation,
/// and audio. A service the world already has is kept, so calling this again adds nothing.
void AddSimulationServices(World& world);

} // namespace eng
