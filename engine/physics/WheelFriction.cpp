#include "engine/physics/WheelFriction.h"

#include "engine/math/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

constexpr float kMinSlip = 1e-3f;          // curve points nearer 0 than this count as this
constexpr float kMinRadius = 1e-3f;
constexpr float kMinInertia = 1e-4f;
constexpr float kMinMass = 1e-2f;
constexpr float kMinRelaxation = 1e-2f;
// Standing still, the tyre's carcass spring is damped critically on its share of the body...
constexpr float kHoldDampingRatio = 1.0f;
// ...and that damping fades out by this ground speed, where rolling relaxation damps on its own.
constexpr float kHoldFadeSpeed = 2.0f;   // m/s

// NaN and negatives read as 0.
float NonNegative(float x) { return x > 0.0f ? x : 0.0f; }
float FiniteOr0(float x) { return std::isfinite(x) ? x : 0.0f; }
float Square(float x) { return x * x; }

float ExtremumSlip(const WheelFrictionCurve& c) { return c.extremumSlip > kMinSlip ? c.extremumSlip : kMinSlip; }

// Evaluate(n·e) / (n·e) for a slip of n extremum slips: the grip per unit slip, finite at n = 0.
float Secant(const WheelFrictionCurve& c, float n)
{
    const float e = ExtremumSlip(c);
    if (n < 1.0f) return NonNegative(c.extremumValue) * NonNegative(c.stiffness) * (2.0f - n) / e;
    return c.Evaluate(n * e) / (n * e);
}

// Grip per unit slip of each axis for a pair of slips (see CombinedGrip).
TyreGrip Gains(const WheelFrictionCurve& forward, const WheelFrictionCurve& sideways, float forwardSlip,
               float sidewaysSlip)
{
    const float n =
        std::sqrt(Square(forwardSlip / ExtremumSlip(forward)) + Square(sidewaysSlip / ExtremumSlip(sideways)));
    if (!std::isfinite(n)) return {};
    return {Secant(forward, n), Secant(sideways, n)};
}

// The spin after one implicit part: `drive` is the torque balance that would leave the wheel
// still, `inertia` the spin's resistance per rad/s. The brake takes up to `brake` of the balance,
// so it holds a slow wheel exactly still and never turns it backwards.
float Spin(float drive, float inertia, float brake)
{
    if (std::fabs(drive) <= brake) return 0.0f;
    return (drive - std::copysign(brake, drive)) / inertia;
}

} // namespace

float WheelFrictionCurve::Evaluate(float slip) const
{
    const float e = ExtremumSlip(*this);
    const float a = asymptoteSlip > e ? asymptoteSlip : e;
    const float top = NonNegative(extremumValue);
    const float tail = NonNegative(asymptoteValue);
    const float x = std::fabs(slip);
    float grip = tail;
    if (x < e) {
        // A parabola: steep from 0, flat at the extremum.
        const float t = x / e;
        grip = top * t * (2.0f - t);
    } else if (x < a) {
        const float t = (x - e) / (a - e);
        grip = top + (tail - top) * t * t * (3.0f - 2.0f * t);
    }
    return grip * NonNegative(stiffness);
}

float WheelFrictionCurve::InitialSlope() const { return Secant(*this, 0.0f); }

float WheelFrictionCurve::Peak() const
{
    return std::max(NonNegative(extremumValue), NonNegative(asymptoteValue)) * NonNegative(stiffness);
}

void WheelFrictionCurve::Describe(FieldVisitor& visitor)
{
    Field(visitor, "extremumSlip", extremumSlip, Limits{0, 10});
    Field(visitor, "extremumValue", extremumValue, Limits{0, 10});
    Field(visitor, "asymptoteSlip", asymptoteSlip, Limits{0, 20});
    Field(visitor, "asymptoteValue", asymptoteValue, Limits{0, 10});
    Field(visitor, "stiffness", stiffness, Limits{0, 10});
}

TyreGrip CombinedGrip(const WheelFrictionCurve& forward, const WheelFrictionCurve& sideways, float forwardSlip,
                      float sidewaysSlip)
{
    const TyreGrip gain = Gains(forward, sideways, forwardSlip, sidewaysSlip);
    return {gain.forward * forwardSlip, gain.sideways * sidewaysSlip};
}

TyreForce AdvanceTyre(TyreState& state, const TyreParameters& wheel, const TyreContact& contact, float dt,
                      int substeps)
{
    if (!(dt > 0.0f) || !std::isfinite(dt)) return {};
    const int parts = std::clamp(substeps, 1, kMaxWheelSubsteps);
    const float h = dt / static_cast<float>(parts);
    const float r = std::max(NonNegative(wheel.radius), kMinRadius);
    const float inertia = std::max(NonNegative(wheel.inertia), kMinInertia);
    const float damping = NonNegative(wheel.dampingRate);
    const float brake = NonNegative(wheel.brakeTorque);
    const float motor = FiniteOr0(wheel.motorTorque);
    const float mass = std::max(NonNegative(wheel.supportedMass), kMinMass);
    const float load = std::isfinite(contact.load) ? NonNegative(contact.load) : 0.0f;
    const float vx = FiniteOr0(contact.forwardSpeed);
    const float vy = FiniteOr0(contact.sidewaysSpeed);
    const float speed = std::sqrt(vx * vx + vy * vy);

    // The standing carcass spring per unit slip is load × slope / length. Its length is kept long
    // enough that the spring on its share of the body stays far inside what one explicit body
    // step can follow (ω·dt ≤ 1), whatever the load.
    const float springX = load * wheel.forward.InitialSlope();
    const float springY = load * wheel.sideways.InitialSlope();
    const float base = std::max(NonNegative(wheel.relaxationLength), kMinRelaxation);
    const float lengthX = std::max(base, dt * dt * springX / mass);
    const float lengthY = std::max(base, dt * dt * springY / mass);
    const float fade = Clamp01(1.0f - speed / kHoldFadeSpeed);
    auto hold = [&](float spring, float length) {
        // N·s/m on the carcass deflection; capped where an explicit body step would overshoot.
        const float critical = 2.0f * kHoldDampingRatio * std::sqrt(spring * mass / length);
        return std::min(critical, 0.5f * mass / dt) * fade * length / h;   // per unit slip change
    };
    const float holdX = hold(springX, lengthX);
    const float holdY = hold(springY, lengthY);
    const float limitX = load * wheel.forward.Peak();
    const float limitY = load * wheel.sideways.Peak();

    float omega = FiniteOr0(state.angularVelocity);
    float slipX = FiniteOr0(state.forwardSlip);
    float slipY = FiniteOr0(state.sidewaysSlip);
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (int i = 0; i < parts; ++i) {
        // Relaxation: L·dσ/dt = slip speed − reference speed · σ, stepped backwards in time.
        const float relaxX = 1.0f / (1.0f + h * std::max(std::fabs(omega * r), std::fabs(vx)) / lengthX);
        const float relaxY = 1.0f / (1.0f + h * speed / lengthY);
        const TyreGrip gain = Gains(wheel.forward, wheel.sideways, slipX, slipY);
        const float gainX = gain.forward * load;
        const float gainY = gain.sideways * load;

        const float nextY = relaxY * (slipY + h * vy / lengthY);
        float forceY = (gainY + holdY) * nextY - holdY * slipY;

        // The forward slip is linear in the new spin: slip = a + b·ω, force = p·slip − q.
        const float a = relaxX * (slipX - h * vx / lengthX);
        const float b = relaxX * h * r / lengthX;
        const float p = gainX + holdX;
        const float q = holdX * slipX;
        const float still = inertia * omega / h + motor;
        float nextOmega = Spin(still - (p * a - q) * r, inertia / h + damping + p * b * r, brake);
        float nextX = a + b * nextOmega;
        float forceX = p * nextX - q;

        const float usedX = limitX > 0.0f ? forceX / limitX : 0.0f;
        const float usedY = limitY > 0.0f ? forceY / limitY : 0.0f;
        if (limitX <= 0.0f) forceX = 0.0f;
        if (limitY <= 0.0f) forceY = 0.0f;
        const float used = usedX * usedX + usedY * usedY;
        if (used > 1.0f || limitX <= 0.0f) {
            // Sliding: the tyre passes on what friction allows and the wheel answers to that.
            if (used > 1.0f) {
                const float scale = 1.0f / std::sqrt(used);
                forceX *= scale;
                forceY *= scale;
            }
            nextOmega = Spin(still - forceX * r, inertia / h + damping, brake);
            nextX = relaxX * (slipX + h * (nextOmega * r - vx) / lengthX);
        }

        omega = nextOmega;
        slipX = nextX;
        slipY = nextY;
        sumX += forceX;
        sumY += forceY;
    }

    const TyreForce force{sumX / static_cast<float>(parts), -sumY / static_cast<float>(parts)};
    if (!std::isfinite(omega) || !std::isfinite(slipX) || !std::isfinite(slipY) || !std::isfinite(force.forward) ||
        !std::isfinite(force.sideways)) {
        state = TyreState{};
        return {};
    }
    state.angularVelocity = omega;
    state.forwardSlip = slipX;
    state.sidewaysSlip = slipY;
    return force;
}

void AdvanceFreeWheel(TyreState& state, const TyreParameters& wheel, float dt, int substeps)
{
    state.forwardSlip = 0.0f;
    state.sidewaysSlip = 0.0f;
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    const int parts = std::clamp(substeps, 1, kMaxWheelSubsteps);
    const float h = dt / static_cast<float>(parts);
    const float inertia = std::max(NonNegative(wheel.inertia), kMinInertia);
    const float damping = NonNegative(wheel.dampingRate);
    const float brake = NonNegative(wheel.brakeTorque);
    const float motor = FiniteOr0(wheel.motorTorque);
    float omega = FiniteOr0(state.angularVelocity);
    for (int i = 0; i < parts; ++i) omega = Spin(inertia * omega / h + motor, inertia / h + damping, brake);
    state.angularVelocity = std::isfinite(omega) ? omega : 0.0f;
}

} // namespace eng
