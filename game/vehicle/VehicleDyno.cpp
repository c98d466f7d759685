/*
 * Drives a vehicle template through scripted manoeuvres and turns the car's motion into figures.
 * Measure calls the four manoeuvres in turn, braking twice, and gathers the results in one Report;
 * Acceleration and Circle also write some of its fields themselves. Each manoeuvre builds its own
 * proving ground, spawns the car, clears its inputs and lets it stand, then loops over setting
 * inputs, stepping the world and reading the car. The two formatters only read a finished Report.
 */
#include "game/vehicle/VehicleDyno.h"

#include "engine/math/MathUtil.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/VehicleProvingGround.h"

#include <fmt/format.h>

#include <cmath>
#include <deque>
#include <utility>
#include <vector>

namespace {

constexpr float kSettle = 1.0f;          // s standing before each run
constexpr float kTopSpeedWindow = 60.0f; // s of full gas
constexpr float kBrakeTimeout = 30.0f;   // s
constexpr float kCircleRadius = 50.0f;   // m
constexpr float kCircleRun = 90.0f;      // s
constexpr float kCircleWindow = 5.0f;    // s over which a held speed is averaged
// Roll is read in the linear range of cornering, as a roll gradient is on real cars.
constexpr float kRollLowG = 0.1f;
constexpr float kRollHighG = 0.5f;
constexpr float kGravity = 9.81f;        // m/s²
constexpr float kLockSpeed = 100.0f;     // km/h held through the full-lock turn
constexpr float kLockRun = 8.0f;         // s of full lock
// Must stay shorter than kLockRun: the slip sum is divided by the step count of this whole window.
constexpr float kLockWindow = 3.0f;      // last seconds over which the slip is averaged
// A wheel surface speed of 1 (rpm × radius / 2.9) is this many km/h of real speed.
constexpr float kWheelSpeedToKmh = 2.9f * 2.0f * eng::kPi / 60.0f * eng::kKmhPerMs;

// Clears the inputs before the settling time. The measuring loops write only the inputs they use
// and leave the others as set here.
void Hold(DRV_CarControllerV3& car)
{
    car.gasInput = 0.0f;
    car.brakeInput = 0.0f;
    car.steerInput = 0.0f;
    car.handbrakeInput = 0.0f;
    car.boostInput = 0.0f;
}

eng::Vec3 Flat(eng::Vec3 v) { return {v.x, 0.0f, v.z}; }

// A JSON string: quotes and backslashes escaped.
std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// The missing value is the bare word null, so the caller must not put quotes around the result.
std::string Number(const std::optional<float>& value)
{
    return value ? fmt::format("{:.1f}", *value) : std::string("null");
}

} // namespace

// Holds full gas for the whole window, even after 100 km/h, because the top speed and the later
// up-shifts need it. Returns the seconds to 100 km/h, or -1 when that speed was not reached, which
// Measure turns into an empty value.
eng::Result<float> VehicleDyno::Acceleration(const eng::Resources& resources, std::string_view vehicle,
                                             std::uint64_t seed, Report& report)
{
    VehicleProvingGround ground(resources, seed);
    eng::Result<DRV_CarControllerV3*> spawned = ground.Spawn(vehicle);
    if (!spawned) return spawned.error();
    DRV_CarControllerV3& car = **spawned;
    Hold(car);
    ground.Run(kSettle);

    report.maxspeed_kmh = car.maxspeed;
    // Without gears the limit stays 0. A top gear with maxSpeed 220 gives 220 / 1.1 = 200 in
    // wheel-speed units, about 219 km/h.
    if (!car.gears.empty()) {
        // The rev limiter engages where the top gear turns the engine to its maximum rpm.
        report.gearing_limit_kmh = static_cast<float>(car.gears.back().maxSpeed) / 1.1f * kWheelSpeedToKmh;
    }
    std::optional<float> reached;
    float top = 0.0f;
    bool shifting = false;
    int fromGear = 0;
    float shiftSpeed = 0.0f;
    const int steps = static_cast<int>(kTopSpeedWindow / VehicleProvingGround::kStep);
    // Counts from 1 because the car is read after the step, when i whole steps have passed. The
    // settling time is not counted.
    for (int i = 1; i <= steps; ++i) {
        car.gasInput = 1.0f;
        ground.Step();
        const float time = static_cast<float>(i) * VehicleProvingGround::kStep;
        top = std::max(top, car.speed);
        if (!reached && car.speed >= 100.0f) reached = time;
        // A gear change has just begun: keep the gear and speed of this moment, since the speed
        // will have moved on by the time the change ends.
        if (car.changingGear && !shifting) {
            fromGear = car.currentGear;
            shiftSpeed = car.speed;
        }
        // The change has just ended. Only a move to a higher gear counts: 1 to 2, begun at 62
        // km/h, adds 62, while a change down adds nothing.
        if (!car.changingGear && shifting && car.currentGear > fromGear && car.direction == 1) {
            report.upshift_kmh.push_back(shiftSpeed);
        }
        // Has to follow both tests above; updated before them, it would equal changingGear and
        // neither the start nor the end of a change would be seen.
        shifting = car.changingGear;
    }
    report.top_speed_kmh = top;
    return reached ? *reached : -1.0f;
}

eng::Result<std::optional<float>> VehicleDyno::Braking(const eng::Resources& resources, std::string_view vehicle,
                                                       std::uint64_t seed, bool abs)
{
    VehicleProvingGround ground(resources, seed);
    eng::Result<DRV_CarControllerV3*> spawned = ground.Spawn(vehicle);
    if (!spawned) return spawned.error();
    DRV_CarControllerV3& car = **spawned;
    Hold(car);
    ground.Run(kSettle);
    // Set after the settling run, so it replaces whatever the flag held by then.
    car.ABS = abs;

    const int limit = static_cast<int>(kTopSpeedWindow / VehicleProvingGround::kStep);
    int i = 0;
    // Two exits: the speed is reached or the time runs out. The check after the loop tells them
    // apart and gives an empty result for a car too slow to test.
    for (; i < limit && car.speed < 100.0f; ++i) {
        car.gasInput = 1.0f;
        ground.Step();
    }
    if (car.speed < 100.0f) return std::optional<float>{};
    const eng::Vec3 start = Flat(car.transform().position());
    const int brakeSteps = static_cast<int>(kBrakeTimeout / VehicleProvingGround::kStep);
    for (int k = 0; k < brakeSteps; ++k) {
        car.gasInput = 0.0f;
        car.brakeInput = 1.0f;
        ground.Step();
        // Below 0.05 m/s counts as standstill, since a simulated body may keep creeping without
        // ever reading exactly zero.
        if (eng::Magnitude(car.rigid->velocity()) < 0.05f) break;
    }
    return std::optional<float>{eng::Distance(start, Flat(car.transform().position()))};
}

// The result is 0 when no full window stayed close enough to the line.
eng::Result<float> VehicleDyno::Circle(const eng::Resources& resources, std::string_view vehicle, std::uint64_t seed,
                                       Report& report)
{
    VehicleProvingGround ground(resources, seed);
    eng::Result<DRV_CarControllerV3*> spawned = ground.Spawn(vehicle);
    if (!spawned) return spawned.error();
    DRV_CarControllerV3& car = **spawned;
    Hold(car);
    ground.Run(kSettle);

    // A right-hand circle through the start, held by pure pursuit on the line and a speed target
    // that rises while the car keeps to the line and falls when it runs wide. The result is the
    // best mean speed over a window in which the car never left the line by more than 1.5 m.
    const eng::Vec3 centre{kCircleRadius, 0.0f, 0.0f};
    const float dt = VehicleProvingGround::kStep;
    const int steps = static_cast<int>(kCircleRun / dt);
    const int window = static_cast<int>(kCircleWindow / dt);
    std::deque<std::pair<float, float>> recent;   // (speed, |error|)
    float targetKmh = 20.0f;
    float best = 0.0f;
    std::vector<std::pair<float, float>> gAndRoll;   // on the line, in the linear range
    float highestG = 0.0f;
    for (int i = 0; i < steps; ++i) {
        // A positive error means outside the circle. At the world origin the offset is (-50, 0,
        // 0), so the error is 0 and the phase is pi; a falling phase then leads towards positive z
        // and round to the right.
        const eng::Vec3 offset = Flat(car.transform().position()) - centre;
        const float error = eng::Magnitude(offset) - kCircleRadius;
        const float phase = std::atan2(offset.z, offset.x);
        // Looks half a second ahead, but at least 6 m, which applies below 43.2 km/h. At 72 km/h
        // it is 20 m/s × 0.5 s = 10 m of arc, or 10 / 50 = 0.2 rad.
        const float lookahead = std::max(6.0f, 0.5f * car.speed / eng::kKmhPerMs);
        const float ahead = phase - lookahead / kCircleRadius;   // the car runs with falling phase
        // The jump of atan2 between -pi and pi does no harm here, as sine and cosine repeat over a
        // full turn.
        const eng::Vec3 aim = centre + eng::Vec3(std::cos(ahead), 0.0f, std::sin(ahead)) * kCircleRadius;
        const eng::Vec3 local = car.transform().InverseTransformPoint(aim);
        const float bearing = std::atan2(local.x, local.z) * eng::kRad2Deg;
        // With a steerAngle of 40, a bearing of 5 degrees gives 0.25 and 20 degrees or more gives
        // full lock. The floor of 1 prevents a division by zero.
        car.steerInput = eng::Clamp(2.0f * bearing / std::max(car.steerAngle, 1.0f), -1.0f, 1.0f);

        // Gains 1 km/h per second within 1 m of the line and loses 3 outside it. Starting from 20,
        // 90 s allow at most 110 km/h, about 1.9 g on this radius, so the run time and these rates
        // bound the speed that can be found.
        targetKmh = eng::Clamp(targetKmh + (std::fabs(error) < 1.0f ? 1.0f : -3.0f) * dt, 10.0f, 250.0f);
        const float gap = targetKmh - car.speed;
        car.gasInput = eng::Clamp01(gap / 5.0f);
        // The 0.2 leaves a gap between the pedals: 1 km/h too fast still gives no brake, 3.5 gives
        // half and 6 gives full.
        car.brakeInput = eng::Clamp01(-gap / 5.0f - 0.2f);
        ground.Step();

        // The circle turns right: the body leans out, to the left, raising its right side.
        const float lateralG = car.speed / eng::kKmhPerMs * std::fabs(car.rigid->angularVelocity().y) / kGravity;
        // At 72 km/h on the line, lateralG is 20 m/s × 0.4 rad/s = 8 m/s², about 0.82 g. Steps off
        // the line are left out of both the peak and the roll samples.
        if (std::fabs(error) < 1.0f) {
            highestG = std::max(highestG, lateralG);
            if (lateralG >= kRollLowG && lateralG <= kRollHighG) {
                gAndRoll.emplace_back(lateralG, RollDegrees(car.transform().right()));
            }
        }
        recent.emplace_back(car.speed, std::fabs(error));
        if (static_cast<int>(recent.size()) > window) recent.pop_front();
        // Judged only once the window is full, so a short stretch cannot pass as a held speed. A
        // single step 1.5 m or more off the line rules out every window that contains it.
        if (static_cast<int>(recent.size()) == window) {
            double sum = 0.0;
            float worst = 0.0f;
            for (const auto& [v, e] : recent) {
                sum += v;
                worst = std::max(worst, e);
            }
            if (worst < 1.5f) best = std::max(best, static_cast<float>(sum / window));
        }
    }
    // The peak must reach the upper end of the sampled range, or the gradient stays empty. ToText
    // names this same 0.5 g limit in its text for a missing value.
    if (highestG >= kRollHighG) report.roll_deg_per_g = RollGradient(gAndRoll);
    return best;
}

// Reaches 100 km/h first, then holds full steering while the pedals keep the speed near that
// value. Empty when the run-up never gets there.
eng::Result<std::optional<float>> VehicleDyno::FullLockSlip(const eng::Resources& resources,
                                                            std::string_view vehicle, std::uint64_t seed)
{
    VehicleProvingGround ground(resources, seed);
    eng::Result<DRV_CarControllerV3*> spawned = ground.Spawn(vehicle);
    if (!spawned) return spawned.error();
    DRV_CarControllerV3& car = **spawned;
    Hold(car);
    ground.Run(kSettle);

    const float dt = VehicleProvingGround::kStep;
    const int limit = static_cast<int>(kTopSpeedWindow / dt);
    for (int i = 0; i < limit && car.speed < kLockSpeed; ++i) {
        car.gasInput = 1.0f;
        ground.Step();
    }
    if (car.speed < kLockSpeed) return std::optional<float>{};
    const int steps = static_cast<int>(kLockRun / dt);
    const int window = static_cast<int>(kLockWindow / dt);
    double sum = 0.0;
    for (int i = 0; i < steps; ++i) {
        const float gap = kLockSpeed - car.speed;
        car.steerInput = 1.0f;
        car.gasInput = eng::Clamp01(gap / 5.0f);
        car.brakeInput = eng::Clamp01(-gap / 5.0f - 0.2f);
        ground.Step();
        // Adds exactly `window` samples, matching the divisor below; the first 5 of the 8 seconds
        // let the turn develop and are not averaged.
        if (i >= steps - window) sum += BodySlipDegrees(car.transform().forward(), car.rigid->velocity());
    }
    return std::optional<float>{static_cast<float>(sum / window)};
}

// The height of the unit right vector is the sine of the roll: 0.087 gives about 5 degrees. The
// floor on the length turns a zero vector into 0, and the clamp keeps rounding from pushing asin
// out of its domain.
float VehicleDyno::RollDegrees(eng::Vec3 right)
{
    return std::asin(eng::Clamp(right.y / std::max(eng::Magnitude(right), 1e-6f), -1.0f, 1.0f)) * eng::kRad2Deg;
}

float VehicleDyno::BodySlipDegrees(eng::Vec3 forward, eng::Vec3 velocity)
{
    const eng::Vec3 heading = Flat(forward);
    const eng::Vec3 travel = Flat(velocity);
    // Under 1 m/s (3.6 km/h), or with the body pointing straight up or down, there is no usable
    // direction to compare.
    if (eng::Magnitude(travel) < 1.0f || eng::Magnitude(heading) < 1e-6f) return 0.0f;
    return eng::Angle(heading, travel);
}

std::optional<float> VehicleDyno::RollGradient(const std::vector<std::pair<float, float>>& gAndRoll)
{
    double gg = 0.0;
    double gr = 0.0;
    for (const auto& [g, roll] : gAndRoll) {
        gg += static_cast<double>(g) * g;
        gr += static_cast<double>(g) * roll;
    }
    // Covers an empty list as well as samples that are all at 0 g, where the division would have
    // no meaning.
    if (gg <= 0.0) return std::nullopt;
    return static_cast<float>(gr / gg);
}

// The first run that fails ends the measurement and its error is returned without the figures
// gathered so far. The track and its lap time are left for the caller to fill.
eng::Result<VehicleDyno::Report> VehicleDyno::Measure(const eng::Resources& resources, std::string_view vehicle,
                                                      std::uint64_t seed)
{
    Report report;
    report.vehicle = std::string(vehicle);
    eng::Result<float> accel = Acceleration(resources, vehicle, seed, report);
    if (!accel) return accel.error();
    // Acceleration marks "not reached" with -1; leaving the field empty makes it print as null or
    // "not reached" instead of a negative time.
    if (*accel >= 0.0f) report.accel_0_100_s = *accel;
    eng::Result<std::optional<float>> absOn = Braking(resources, vehicle, seed, true);
    if (!absOn) return absOn.error();
    report.brake_abs_on_m = *absOn;
    eng::Result<std::optional<float>> absOff = Braking(resources, vehicle, seed, false);
    if (!absOff) return absOff.error();
    report.brake_abs_off_m = *absOff;
    eng::Result<float> circle = Circle(resources, vehicle, seed, report);
    if (!circle) return circle.error();
    report.circle_50m_kmh = *circle;
    eng::Result<std::optional<float>> slip = FullLockSlip(resources, vehicle, seed);
    if (!slip) return slip.error();
    report.full_lock_slip_deg = *slip;
    return report;
}

std::string VehicleDyno::ToJson(const Report& r)
{
    std::string shifts;
    for (std::size_t i = 0; i < r.upshift_kmh.size(); ++i) {
        shifts += (i ? ", " : "") + fmt::format("{:.1f}", r.upshift_kmh[i]);
    }
    // Carries its own leading comma, so it can be appended after the last fixed member or vanish
    // entirely when no track is named.
    const std::string lap = r.track.empty() ? std::string()
                                            : fmt::format(", \"track\": {}, \"point_mass_lap_s\": {}", Quoted(r.track),
                                                          Number(r.point_mass_lap_s));
    // Doubled braces are literal braces to fmt. The arguments must follow the order of the
    // placeholders; maxspeed_kmh and gearing_limit_kmh appear only in the text form.
    return fmt::format(
        "{{\"vehicle\": {}, \"accel_0_100_s\": {}, \"top_speed_kmh\": {:.1f}, \"brake_100_0_m\": "
        "{{\"abs_on\": {}, \"abs_off\": {}}}, \"upshift_kmh\": [{}], \"circle_50m_kmh\": {:.1f}, "
        "\"roll_deg_per_g\": {}, \"full_lock_slip_deg\": {}{}}}",
        Quoted(r.vehicle), Number(r.accel_0_100_s), r.top_speed_kmh, Number(r.brake_abs_on_m),
        Number(r.brake_abs_off_m), shifts, r.circle_50m_kmh, Number(r.roll_deg_per_g), Number(r.full_lock_slip_deg),
        lap);
}

std::string VehicleDyno::ToText(const Report& r)
{
    std::string shifts;
    for (std::size_t i = 0; i < r.upshift_kmh.size(); ++i) {
        shifts += (i ? ", " : "") + fmt::format("{:.1f}", r.upshift_kmh[i]);
    }
    const auto seconds = [](const std::optional<float>& v) { return v ? fmt::format("{:.1f} s", *v) : "not reached"; };
    const auto metres = [](const std::optional<float>& v) { return v ? fmt::format("{:.1f} m", *v) : "not measured"; };
    const std::string rollText =
        r.roll_deg_per_g ? fmt::format("{:.1f} deg/g", *r.roll_deg_per_g) : "not measured (under 0.5 g)";
    const std::string slipText = r.full_lock_slip_deg
                                     ? fmt::format("{:.1f} deg at {:.0f} km/h", *r.full_lock_slip_deg, kLockSpeed)
                                     : "not measured";
    // Ends with its own newline, so without a track the report gains no blank line.
    const std::string lap =
        r.track.empty() ? std::string()
                        : fmt::format("  point-mass lap       {} on {}\n", seconds(r.point_mass_lap_s), r.track);
    return fmt::format("{}\n"
                       "  0-100 km/h           {}\n"
                       "  top speed in 60 s    {:.1f} km/h (maxspeed {:.0f}, gearing limit {:.1f})\n"
                       "  100-0 km/h, ABS on   {}\n"
                       "  100-0 km/h, ABS off  {}\n"
                       "  up-shifts at         {} km/h\n"
                       "  50 m circle          {:.1f} km/h\n"
                       "  body roll            {}\n"
                       "  full-lock slip       {}\n"
                       "{}",
                       r.vehicle, seconds(r.accel_0_100_s), r.top_speed_kmh, r.maxspeed_kmh, r.gearing_limit_kmh,
                       metres(r.brake_abs_on_m), metres(r.brake_abs_off_m), shifts.empty() ? "none" : shifts,
                       r.circle_50m_kmh, rollText, slipText, lap);
}
