#pragma once
#include "engine/core/Random.h"
#include "engine/core/World.h"

// Present in a world whose vehicles are heard: one that shows the race. Vehicles come to life
// with their sounds only where it is (DRV_CarSounds::Attach), so a headless race builds and
// updates none. The sounds draw their variations (wind flutter, which clip of a set) from its
// own random source: what a car sounds like never moves the race's random sequence.
class DRV_VehicleSoundService final : public eng::Subsystem {
public:
    eng::Random random{0x50554e44};
};
