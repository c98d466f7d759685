#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "game/race/Statistics.h"
#include "game/race/WaypointCircuit.h"

// Follows its racer along the route curve: the distance travelled (not wrapped, it grows over
// laps), the share of the whole race completed (the standings' key), and the look-ahead node
// ("pt") that the racer record measures node passing and heading against and the computer
// driver steers towards.
class ProgressTracker final : public eng::Component {
public:
    eng::Handle<eng::Object> target;   // the look-ahead node, created with the tracker
    // How far ahead of the racer the target runs along the route: metres plus metres per m/s.
    float lookAheadForTargetOffset = 20.0f;
    float lookAheadForTargetFactor = 0.1f;   // extra metres per m/s of speed, for the position
    float lookAheadForSpeedOffset = 20.0f;
    float lookAheadForSpeedFactor = 0.5f;    // extra metres per m/s of speed, for the heading

    float progressDistance = 0.0f;     // metres along the route
    float raceCompletion = 0.0f;       // percent of the race, rounded to 0.01

    /// The route point at progressDistance.
    RoutePoint progressPoint() const;

    void Describe(eng::FieldVisitor& v) override;

protected:
    void OnCreate() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    eng::Handle<WaypointCircuit> circuit;
    eng::Handle<Statistics> _statistics;
    eng::Vec3 lastPosition{0.0f};
    float speed = 0.0f;                      // smoothed, m/s
};
