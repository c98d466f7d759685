/*
 * Keeps a racer's place along the route as a distance and derives from it the race percentage and
 * the pose of a separate look-ahead object. OnCreate makes that object, shares it with the racer's
 * Statistics and finds the route; Start names it. Update then smooths the speed, places the
 * look-ahead object from the old distance, corrects the distance and works out the percentage.
 * OnDestroy removes the object.
 */
#include "game/race/ProgressTracker.h"

#include "engine/core/World.h"
#include "engine/math/MathUtil.h"
#include "engine/math/Rotation.h"
#include "game/race/RaceManager.h"
#include "game/race/Statistics.h"

#include <algorithm>

void ProgressTracker::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "lookAheadForTargetOffset", lookAheadForTargetOffset);
    eng::Field(v, "lookAheadForTargetFactor", lookAheadForTargetFactor);
    eng::Field(v, "lookAheadForSpeedOffset", lookAheadForSpeedOffset);
    eng::Field(v, "lookAheadForSpeedFactor", lookAheadForSpeedFactor);
}

void ProgressTracker::OnCreate()
{
    target = &world().CreateObject("pt");
    circuit = world().FindObjectOfType<WaypointCircuit>();
    _statistics = GetComponent<Statistics>();
    if (Statistics* stats = _statistics.Get()) stats->target = target;
}

void ProgressTracker::Start()
{
    const Statistics* stats = _statistics.Get();
    if (eng::Object* node = target.Get(); node && stats) node->SetName(stats->racerDetails.racerName + " Progress Tracker");
}

RoutePoint ProgressTracker::progressPoint() const
{
    WaypointCircuit* route = circuit.Get();
    return route ? route->GetRoutePoint(progressDistance) : RoutePoint{};
}

void ProgressTracker::Update()
{
    const RaceManager* race = RaceManager::instance;
    WaypointCircuit* route = circuit.Get();
    if (!race || !route) return;

    const eng::Vec3 position = transform().position();
    const float dt = world().time().deltaTime();
    if (dt > 0.0f) {
        // A frame without elapsed time is skipped, as it would divide by zero. At dt 0.02 the
        // smoothed speed moves 2 % of the way to the measured one.
        const float moved = eng::Distance(position, lastPosition) / dt;
        speed = speed + (moved - speed) * std::min(dt, 1.0f);
    }

    if (eng::Object* node = target.Get()) {
        // With the default settings and a speed of 30, the position is taken 23 m ahead and the
        // heading 35 m ahead.
        const RoutePoint ahead = route->GetRoutePoint(progressDistance + lookAheadForTargetOffset +
                                                      lookAheadForTargetFactor * speed);
        const RoutePoint heading = route->GetRoutePoint(progressDistance + lookAheadForSpeedOffset +
                                                        lookAheadForSpeedFactor * speed);
        node->transform().SetPositionAndRotation(ahead.position, eng::LookRotation(heading.direction));
    }

    const RoutePoint here = route->GetRoutePoint(progressDistance);
    const eng::Vec3 delta = here.position - position;
    // Negative once the racer has passed the point. If it is 4 m past, the distance grows by 2;
    // between 0 and 5 it stays put.
    const float p = eng::Dot(delta, here.direction);
    if (p < 0.0f) {
        progressDistance += eng::Magnitude(delta) * 0.5f;   // the racer is ahead of its progress point
    } else if (p > 5.0f) {
        progressDistance -= eng::Magnitude(delta) * 0.5f;
    }
    lastPosition = position;

    const Statistics* stats = _statistics.Get();
    if (stats && stats->finishedRace) {
        raceCompletion = 100.0f;
    } else if (!stats || !stats->knockedOut) {
        // A route without length (fewer than two nodes) has no completion rather than NaN.
        const float raceLength = route->Length * static_cast<float>(race->totalLaps);
        // 250 m on a 500 m route with two laps gives 25 %. A knocked-out racer keeps its last
        // percentage.
        raceCompletion = raceLength > 0.0f ? progressDistance / raceLength * 100.0f : 0.0f;
    }
    raceCompletion = eng::RoundTo2Decimals(raceCompletion);
}

void ProgressTracker::OnDestroy()
{
    if (eng::Object* node = target.Get()) world().Destroy(*node);
}
