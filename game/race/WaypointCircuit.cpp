/*
 * Turns a list of nodes into a closed curve that is sampled by distance. Creation collects the
 * nodes and caches their positions with the running distance to each; GetRoutePosition then finds
 * the segment holding a distance and blends the four nodes around it. GetRoutePoint and DrawGizmos
 * are built on that call. Samples read the cache and not the nodes, so a moved node or a changed
 * list shows only after CachePositionsAndDistances has run again.
 */
#include "game/race/WaypointCircuit.h"

#include "engine/core/Log.h"
#include "engine/math/MathUtil.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string_view>

namespace {

int FoldedCompare(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < common; ++k) {
        // The cast matters: std::tolower is undefined for a negative char, which a non-ASCII byte
        // can be.
        const int ca = std::tolower(static_cast<unsigned char>(a[k]));
        const int cb = std::tolower(static_cast<unsigned char>(b[k]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // A name that is a prefix of the other comes first. Digits compare as characters, so "Node10"
    // sorts before "Node2".
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

} // namespace

bool TransformNameComparer::operator()(const eng::Object* a, const eng::Object* b) const
{
    const std::string_view na = a->name();
    const std::string_view nb = b->name();
    if (const int folded = FoldedCompare(na, nb); folded != 0) return folded < 0;
    // Same letters: the first difference in case decides, lower case first.
    for (std::size_t k = 0; k < na.size(); ++k) {
        if (na[k] != nb[k]) return std::islower(static_cast<unsigned char>(na[k])) != 0;
    }
    // Identical names must give false, or this would not be the strict ordering std::stable_sort
    // requires.
    return false;
}

void WaypointCircuit::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "waypointList", waypointList);
    eng::Field(v, "showPath", showPath);
    eng::Field(v, "pathSmoothness", pathSmoothness);
    eng::Field(v, "pathColor", pathColor);
}

void WaypointCircuit::OnCreate()
{
    waypointList.circuit = this;
    if (waypointList.items.empty()) {
        for (eng::Object* node : object().Descendants()) waypointList.items.emplace_back(node);
    }
    if (waypointList.items.size() >= 2) CachePositionsAndDistances();
    numPoints = static_cast<int>(waypointList.items.size());
}

void WaypointCircuit::CachePositionsAndDistances()
{
    const std::size_t n = waypointList.items.size();
    points.assign(n == 0 ? 0 : n + 1, eng::Zero);
    distances.assign(n == 0 ? 0 : n + 1, 0.0f);
    float accumulated = 0.0f;
    // Runs one entry past the last node: k = n wraps to node 0, so with all nodes present the
    // final entry holds the start position and the full lap length.
    for (std::size_t k = 0; k < points.size(); ++k) {
        const eng::Object* a = waypointList.items[k % n].Get();
        const eng::Object* b = waypointList.items[(k + 1) % n].Get();
        if (!a || !b) continue;
        const eng::Vec3 from = a->transform().position();
        points[k] = from;
        distances[k] = accumulated;
        accumulated += eng::Distance(from, b->transform().position());
    }
}

eng::Vec3 WaypointCircuit::PositionWithoutCurve() const
{
    if (!points.empty()) return points.front();
    if (!waypointList.items.empty()) {
        if (const eng::Object* node = waypointList.items.front().Get()) return node->transform().position();
    }
    return eng::Zero;
}

eng::Vec3 WaypointCircuit::GetRoutePosition(float dist)
{
    const int n = CachedNodeCount();
    if (n < 2) {
        if (!reportedTooFewNodes) {
            reportedTooFewNodes = true;
            eng::log::Error("WaypointCircuit on '{}' needs at least 2 route nodes.", object().name());
        }
        return PositionWithoutCurve();
    }
    if (Length == 0.0f) Length = distances.back();

    // Repeat gives 0 for a zero or non-finite length, so a route without length stays at its
    // first node instead of producing NaN.
    const float d = eng::Repeat(dist, Length);
    // The first node at or past d: distances only grow along the route.
    const auto first = distances.begin();
    // Only the first n entries are searched, so a distance past the last node gives n. With nodes
    // at 0, 10, 20 and 30 and a lap of 40, d = 35 gives point 4, p1n 3, p0n 2, p3n 1 and i 0.5.
    const int point = static_cast<int>(std::lower_bound(first, first + n, d) - first);

    p1n = eng::Repeat(point - 1, n);
    p2n = point;
    // p2n must still be unwrapped here: on the closing segment it reads the lap length from the
    // last entry, not the 0 of node 0. At d = 0 the same nodes give a range from 30 to 0 and i =
    // 1, which lands on node 0.
    i = eng::InverseLerp(distances[static_cast<std::size_t>(p1n)], distances[static_cast<std::size_t>(p2n)], d);
    p0n = eng::Repeat(point - 2, n);
    p3n = (point + 1) % n;
    p2n = point % n;

    P0 = points[static_cast<std::size_t>(p0n)];
    P1 = points[static_cast<std::size_t>(p1n)];
    P2 = points[static_cast<std::size_t>(p2n)];
    P3 = points[static_cast<std::size_t>(p3n)];
    return CatmullRom(P0, P1, P2, P3, i);
}

RoutePoint WaypointCircuit::GetRoutePoint(float dist)
{
    const eng::Vec3 here = GetRoutePosition(dist);
    const eng::Vec3 ahead = GetRoutePosition(dist + 0.1f);
    return RoutePoint{here, eng::Normalize(ahead - here)};
}

eng::Vec3 WaypointCircuit::CatmullRom(eng::Vec3 p0, eng::Vec3 p1, eng::Vec3 p2, eng::Vec3 p3, float t)
{
    return eng::CatmullRom(p0, p1, p2, p3, t);
}

void WaypointCircuit::AddWaypointsFromChildren()
{
    std::vector<eng::Object*> children;
    for (std::size_t k = 0; k < object().childCount(); ++k) children.push_back(object().child(k));
    // Stable, so children with the same name keep their hierarchy order.
    std::stable_sort(children.begin(), children.end(), TransformNameComparer{});
    waypointList.items.assign(children.begin(), children.end());
}

WaypointCircuit::PathGizmo WaypointCircuit::DrawGizmos(bool selected)
{
    PathGizmo gizmo;
    if (waypointList.items.size() < 2 || !selected) return gizmo;
    CachePositionsAndDistances();
    Length = distances.back();

    for (const auto& item : waypointList.items) {
        const eng::Object* node = item.Get();
        if (node && node != &object()) gizmo.spheres.push_back(node->transform().position());
    }

    const eng::Vec3 start = PositionWithoutCurve();
    gizmo.polyline.push_back(start);
    const float step = Length / pathSmoothness;
    // A step that cannot advance (zero, negative, NaN or lost in rounding) draws no curve.
    constexpr int kMaxSegments = 100000;
    if (step > 0.0f && eng::IsFinite(step)) {
        for (int k = 0; k < kMaxSegments; ++k) {
            const float d = static_cast<float>(k) * step;
            // Samples sit 1 m past each step, and stopping 1 m short keeps them inside the lap:
            // 200 m at smoothness 100 samples 1, 3 and so on to 199.
            if (!(d < Length - 1.0f)) break;
            gizmo.polyline.push_back(GetRoutePosition(d + 1.0f));
        }
    }
    gizmo.polyline.push_back(start);
    return gizmo;
}
