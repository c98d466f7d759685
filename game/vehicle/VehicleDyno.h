#pragma once
#include "engine/core/Result.h"
#include "engine/math/Vector.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {
class Resources;
}

// Measures a vehicle template on the proving ground under the computer's pedals: standing
// start to 100 km/h, top speed within 60 s with the speed of every automatic up-shift, braking
// from 100 km/h to standstill with and without ABS, the steady speed on a 50 m circle with the
// body roll per g of cornering on the way up to it, and the body slip of a full-lock turn held
// at 100 km/h.
// Each run starts from a fresh world with the same seed, so the figures are reproducible.
class VehicleDyno {
public:
    struct Report {
        std::string vehicle;
        std::optional<float> accel_0_100_s;      // none when 100 km/h was never reached
        float top_speed_kmh = 0.0f;
        std::optional<float> brake_abs_on_m;     // none when 100 km/h was never reached
        std::optional<float> brake_abs_off_m;
        std::vector<float> upshift_kmh;
        float circle_50m_kmh = 0.0f;
        std::optional<float> roll_deg_per_g;     // none when the circle never reached 0.5 g
        std::optional<float> full_lock_slip_deg; // none when 100 km/h was never reached
        // Filled by whoever holds a track: the quickest lap of these figures as a point mass.
        std::string track;
        std::optional<float> point_mass_lap_s;
        float maxspeed_kmh = 0.0f;               // the template's `maxspeed`, for comparison
        float gearing_limit_kmh = 0.0f;          // top speed the gearing allows at the rev limit
    };

    /// The full set of measurements; an error for an unknown or broken template.
    static eng::Result<Report> Measure(const eng::Resources& resources, std::string_view vehicle,
                                       std::uint64_t seed = 1);

    static eng::Result<float> Acceleration(const eng::Resources& resources, std::string_view vehicle,
                                           std::uint64_t seed, Report& report);
    /// Metres from 100 km/h to standstill on full brake.
    static eng::Result<std::optional<float>> Braking(const eng::Resources& resources, std::string_view vehicle,
                                                     std::uint64_t seed, bool abs);
    /// km/h held on a circle of 50 m radius; fills the report's roll gradient.
    static eng::Result<float> Circle(const eng::Resources& resources, std::string_view vehicle, std::uint64_t seed,
                                     Report& report);
    /// Degrees between heading and travel, averaged over the last seconds of a full-lock turn
    /// held at 100 km/h.
    static eng::Result<std::optional<float>> FullLockSlip(const eng::Resources& resources, std::string_view vehicle,
                                                          std::uint64_t seed);

    /// Roll of a body towards its left side, degrees: positive when its right side is up.
    static float RollDegrees(eng::Vec3 right);
    /// Angle between where a body points and where it travels, in the horizontal plane, degrees
    /// (0 below walking pace, where the direction of travel means nothing).
    static float BodySlipDegrees(eng::Vec3 forward, eng::Vec3 velocity);
    /// Slope through the origin of roll (degrees) against lateral acceleration (g), by least
    /// squares; none without samples.
    static std::optional<float> RollGradient(const std::vector<std::pair<float, float>>& gAndRoll);

    /// One JSON object: {"vehicle": ..., "accel_0_100_s": ..., "top_speed_kmh": ...,
    /// "brake_100_0_m": {"abs_on": ..., "abs_off": ...}, "upshift_kmh": [...], "circle_50m_kmh": ...,
    /// "roll_deg_per_g": ..., "full_lock_slip_deg": ...}, with "track" and "point_mass_lap_s" after
    /// them when a track was given.
    /// unmeasured values are null. One decimal, independent of the locale.
    static std::string ToJson(const Report& report);
    /// The same figures as lines for people.
    static std::string ToText(const Report& report);
};
