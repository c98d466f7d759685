#pragma once
#include "engine/core/Fields.h"

// The tyre of a physics wheel, free of scene objects so it can be stepped and tested alone.
//
// Slips are dimensionless and bounded, on the scale of the curve's slip points:
//   forward slip  = (ω·r − vx) / max(|ω·r|, |vx|)   0 rolling freely, −1 locked while moving,
//                                                   +1 spinning on the spot (at most ±2 when
//                                                   the wheel turns against the ground);
//   sideways slip = vy / |(vx, vy)|                 the sine of the slip angle: 0 straight,
//                                                   ±1 sliding fully sideways, positive when the
//                                                   contact slides to the wheel's right;
// where vx, vy are the ground speeds at the contact along the wheel's forward and sideways
// directions. These are the steady values: the tyre carries each slip as a state that relaxes
// towards them over a relaxation length of rolled or slid distance (a carcass that bends before
// it slides). Standing still the states stop relaxing and act as a spring-damper holding the
// contact in place, so a braked car on a slope does not creep and a parked one does not drift.
namespace eng {

/// Grip per newton of load against slip: rises from 0 at slip 0 to `extremumValue` at
/// `extremumSlip`, moves to `asymptoteValue` at `asymptoteSlip` and stays there, all times
/// `stiffness`.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;

    /// Grip at |slip|; never negative, continuous, flat at the extremum and beyond the asymptote.
    float Evaluate(float slip) const;
    /// The slope of Evaluate at slip 0: grip per unit of small slip.
    float InitialSlope() const;
    /// The most grip anywhere on the curve.
    float Peak() const;

    void Describe(FieldVisitor& visitor);
};

/// Grip per newton of load along the wheel's forward and sideways axes, signed like the slips.
struct TyreGrip {
    float forward = 0.0f;
    float sideways = 0.0f;
};

/// The grip of a pair of slips taken together: each slip is measured against its curve's
/// extremum, the pair's length picks the point on both curves, and its direction shares the
/// grip out (a friction ellipse). Alone, each slip gets exactly its own curve; a locked or
/// spinning wheel keeps little sideways grip.
TyreGrip CombinedGrip(const WheelFrictionCurve& forward, const WheelFrictionCurve& sideways, float forwardSlip,
                      float sidewaysSlip);

/// What a tyre carries from one physics step to the next.
struct TyreState {
    float angularVelocity = 0.0f;   // rad/s, positive rolling forwards
    float forwardSlip = 0.0f;       // the relaxed slips described above
    float sidewaysSlip = 0.0f;
};

/// The wheel and its tyre, as set for one step.
struct TyreParameters {
    WheelFrictionCurve forward;
    WheelFrictionCurve sideways;
    float radius = 0.35f;             // m
    float inertia = 1.225f;           // kg·m² about the axle
    float dampingRate = 0.25f;        // N·m per rad/s, always opposing the spin
    float motorTorque = 0.0f;         // N·m, positive drives forwards
    float brakeTorque = 0.0f;         // N·m, opposes the spin up to this much; negatives count as 0
    float relaxationLength = 0.1f;    // m of travel over which the slips settle
    float supportedMass = 300.0f;     // kg of the body this wheel pushes on; tunes the low-speed hold
};

/// Ground speeds at the contact (the wheel's material minus the ground's) and the load.
struct TyreContact {
    float forwardSpeed = 0.0f;    // m/s along the wheel's forward direction
    float sidewaysSpeed = 0.0f;   // m/s along its sideways (right) direction
    float load = 0.0f;            // N pressing the tyre on the ground
};

/// Force on the body at the contact, N, averaged over the step.
struct TyreForce {
    float forward = 0.0f;    // along the forward direction
    float sideways = 0.0f;   // along the sideways direction (opposes a positive sideways slip)
};

/// The most parts a wheel step is cut into: beyond it the cost grows with no gain in stability.
inline constexpr int kMaxWheelSubsteps = 64;

/// Advances spin and slips by `dt` in `substeps` equal parts with the body's motion held, and
/// returns the force the tyre puts on the body. Each part is solved implicitly in the spin, so
/// it is stable at any speed and load; brakes hold the wheel still or slow it, never reverse it;
/// the force never leaves the friction ellipse of the load. Always finite for finite inputs.
TyreForce AdvanceTyre(TyreState& state, const TyreParameters& wheel, const TyreContact& contact, float dt,
                      int substeps);

/// Advances a wheel that touches nothing: motor, brake and damping only; the slips relax to 0.
void AdvanceFreeWheel(TyreState& state, const TyreParameters& wheel, float dt, int substeps);

} // namespace eng
