/*
 * Estimates a lap time by turning dyno figures into four limits, then capping each section's speed
 * by curvature, lowering it forwards for acceleration and backwards for braking, and summing the
 * times. The passes only ever lower speeds, so the cornering caps hold throughout.
 */
#include "game/scenes/PointMassLap.h"

#include "engine/math/MathUtil.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr float kCircleRadius = 50.0f;   // m, the dyno's circle
constexpr float kMs100 = 100.0f / 3.6f;
} // namespace

std::optional<PointMassCar> PointMassCar::FromDyno(const VehicleDyno::Report& report)
{
    if (!report.accel_0_100_s || !report.brake_abs_on_m || report.circle_50m_kmh <= 0.0f) return std::nullopt;
    PointMassCar car;
    const float circle = report.circle_50m_kmh / 3.6f;
    // v²/r: 90 km/h is 25 m/s, which gives 12.5 m/s².
    car.lateral = circle * circle / kCircleRadius;
    car.braking = kMs100 * kMs100 / (2.0f * std::max(*report.brake_abs_on_m, 1.0f));
    // Stays 5% above 100 km/h because atanh is infinite at a ratio of 1.
    car.topSpeed = std::max(report.top_speed_kmh / 3.6f, kMs100 * 1.05f);
    // dv / dt = a (1 − (v/V)²) takes t = V / a · atanh(v / V) to reach v.
    car.launch = car.topSpeed * std::atanh(kMs100 / car.topSpeed) / std::max(*report.accel_0_100_s, 0.1f);
    return car;
}

float PointMassLapSeconds(const TrackLayout& layout, const PointMassCar& car)
{
    const std::size_t n = layout.sections.size();
    if (n < 2 || layout.length <= 0.0f) return 0.0f;
    const float spacing = layout.length / static_cast<float>(n);
    std::vector<float> speed(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The floor avoids dividing by zero on a straight, where topSpeed then sets the cap.
        const float curvature = std::max(std::fabs(layout.sections[i].curvature), 1e-6f);
        speed[i] = std::min(car.topSpeed, std::sqrt(car.lateral / curvature));
    }
    // Two passes each way settle the start line, where the loop closes.
    for (int lap = 0; lap < 2; ++lap) {
        // Running to n lets the last section limit section 0.
        for (std::size_t i = 1; i <= n; ++i) {
            const float v = speed[i - 1];
            const float ratio = v / car.topSpeed;
            const float accel = std::max(car.launch * (1.0f - ratio * ratio), 0.0f);
            speed[i % n] = std::min(speed[i % n], std::sqrt(v * v + 2.0f * accel * spacing));
        }
    }
    for (int lap = 0; lap < 2; ++lap) {
        // Backwards, as braking depends on the section ahead: 20 m/s there, 9 m/s² and 10 m
        // spacing allow about 24 m/s here.
        for (std::size_t i = n; i-- > 0;) {
            const float next = speed[(i + 1) % n];
            speed[i] = std::min(speed[i], std::sqrt(next * next + 2.0f * car.braking * spacing));
        }
    }
    double seconds = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const float mean = 0.5f * (speed[i] + speed[(i + 1) % n]);
        seconds += spacing / std::max(mean, 0.5f);
    }
    return static_cast<float>(seconds);
}
