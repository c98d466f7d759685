#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

#include <string>
#include <vector>

class WaypointCircuit;

/// A point on the route and the route's heading there (unit length, or zero on a route without
/// length).
struct RoutePoint {
    eng::Vec3 position{0.0f};
    eng::Vec3 direction{0.0f};
};

/// Orders route nodes by name the way the authoring tools list them: letters compare without
/// regard to case first (lower case first on a tie), so "a" < "B" < "b".
struct TransformNameComparer {
    bool operator()(const eng::Object* a, const eng::Object* b) const;
};

/// A closed, smooth route through the nodes of a route container, parameterised by distance.
/// The last node joins back to the first. Evaluations write the scratch fields below, so they
/// are not reentrant; everything runs on the main thread.
class WaypointCircuit final : public eng::Component {
public:
    struct WaypointList {
        WaypointCircuit* circuit = nullptr;   // the owner; set when the circuit comes to life
        std::vector<eng::Handle<eng::Object>> items;   // route nodes in driving order

        void Describe(eng::FieldVisitor& v) { eng::Field(v, "items", items); }
    };

    /// What the editing aid draws: a wire sphere at each node and the loop as a polyline.
    struct PathGizmo {
        std::vector<eng::Vec3> spheres;
        float sphereRadius = 0.75f;
        std::vector<eng::Vec3> polyline;
    };

    WaypointCircuit() { waypointList.circuit = this; }

    // Designer-set. An empty node list is filled, when the circuit is created, with every node
    // below the circuit's object in hierarchy order (the race manager's route nodes).
    WaypointList waypointList;
    bool showPath = true;
    float pathSmoothness = 100.0f;            // line segments per lap in the editing aid
    eng::Vec4 pathColor{1.0f, 0.92f, 0.016f, 1.0f};

    // Cached from the node positions: N + 1 entries each, the last closing the loop.
    std::vector<float> distances;
    int numPoints = 0;
    std::vector<eng::Vec3> points;
    /// Length of one lap; taken from the cache by the first evaluation when still 0.
    float Length = 0.0f;

    // Scratch of the last evaluation.
    int p0n = 0;
    int p1n = 0;
    int p2n = 0;
    int p3n = 0;
    float i = 0.0f;
    eng::Vec3 P0{0.0f};
    eng::Vec3 P1{0.0f};
    eng::Vec3 P2{0.0f};
    eng::Vec3 P3{0.0f};

    const std::vector<eng::Handle<eng::Object>>& Waypoints() const { return waypointList.items; }

    /// Rebuilds the cache from the nodes' current positions. A missing node contributes a zero
    /// point and no length.
    void CachePositionsAndDistances();
    /// The smoothed position `dist` metres along the loop (any value: it wraps both ways). A
    /// route of fewer than 2 nodes has no curve: its single node's position, or the origin.
    eng::Vec3 GetRoutePosition(float dist);
    /// Position and heading at `dist`; the heading looks 0.1 m ahead, across the lap's end too.
    RoutePoint GetRoutePoint(float dist);
    /// Uniform Catmull–Rom segment from p1 (t = 0) to p2 (t = 1).
    static eng::Vec3 CatmullRom(eng::Vec3 p0, eng::Vec3 p1, eng::Vec3 p2, eng::Vec3 p3, float t);
    /// Authoring: the node list becomes the direct children, sorted by TransformNameComparer.
    void AddWaypointsFromChildren();
    /// Authoring: recaches, takes the lap length from the cache and returns what to draw;
    /// nothing unless there are at least 2 nodes and the circuit is selected.
    PathGizmo DrawGizmos(bool selected);

    void Describe(eng::FieldVisitor& v) override;

protected:
    void OnCreate() override;

private:
    int CachedNodeCount() const { return points.empty() ? 0 : static_cast<int>(points.size()) - 1; }
    eng::Vec3 PositionWithoutCurve() const;

    bool reportedTooFewNodes = false;
};
