#pragma once
#include "game/scenes/TrackLayout.h"
#include "game/vehicle/VehicleDyno.h"

#include <optional>

// What a car can do, reduced to a point that corners, brakes and accelerates at its limits: the
// yardstick a computer driver's lap is held against.
struct PointMassCar {
    float lateral = 9.0f;    // m/s² held round a bend
    float braking = 9.0f;    // m/s²
    float launch = 5.0f;     // m/s² from standstill; falls as 1 − (v / topSpeed)² on the way up
    float topSpeed = 50.0f;  // m/s

    /// The car the dyno measured: cornering from the 50 m circle, braking from 100-0 with ABS,
    /// the launch that matches its 0-100 time under that fall-off, its top speed. None when a
    /// figure is missing (100 km/h never reached).
    static std::optional<PointMassCar> FromDyno(const VehicleDyno::Report& report);
};

/// Seconds of the quickest lap along the track's centre line for `car`: no faster anywhere than
/// its lateral limit allows on the local curvature, accelerating and braking at its limits in
/// between, the lap flying (the start line is crossed at the speed the lap ends with).
float PointMassLapSeconds(const TrackLayout& layout, const PointMassCar& car);
