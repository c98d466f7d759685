#include "game/scenes/TrackLayout.h"

#include "engine/math/MathUtil.h"

#include <glm/common.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

namespace {

using eng::Vec3;

constexpr float kDenseStep = 0.25f;          // spline evaluation step before resampling
constexpr int kCurvatureReach = 2;           // sections either side when measuring the turn
constexpr int kSmoothReach = 3;              // sections either side when smoothing curvature
constexpr float kRoadFitsCorner = 0.9f;      // road half-width at most this share of the radius
constexpr float kBandFitsCorner = 0.85f;     // bands on the inside stop at this share of the radius
constexpr float kBandSlope = 0.5f;           // metres a band edge may move in per section
constexpr float kClearance = 1.0f;           // between two parts of the road, beyond their kerbs
constexpr float kKerbReach = 12.0f;          // kerbs run on this far beyond a corner
constexpr float kRacingMargin = 2.0f;        // racing line stays this far inside the road edge
constexpr int kRacingStride = 5;             // sections between racing-line points
constexpr int kRacingIterations = 600;
constexpr float kMinSpeedDrop = 15.0f / 3.6f;   // m/s: smaller slow-downs get no brake zone
constexpr float kApexSearch = 300.0f;        // metres past a braking stretch to look for the apex
constexpr float kApexTolerance = 0.3f;       // m/s: speeds this close count as the same slowest pace
constexpr float kCornerExitMargin = 1.3f;   // a corner is over where the road allows this much more speed
constexpr float kCornerBoxLength = 40.0f;   // longest box carrying a zone's speed round its corner
constexpr float kBrakeBridge = 20.0f;        // metres of let-up that still join two stretches of braking

struct DensePoint {
    Vec3 position;
    float arc = 0.0f;
    int segment = 0;
};

Vec3 ControlPosition(const TrackPoint& p) { return {p.position.x, p.height, p.position.y}; }

// A closed interpolating cubic spline through the control points, parameterised by chord
// length. Unlike a Catmull–Rom spline it is C2: its curvature has no jumps at the points, so
// corner speeds, kerbs and band widths read a clean radius.
class ClosedSpline {
public:
    explicit ClosedSpline(const std::vector<Vec3>& points) : p(points), m(points.size())
    {
        h.resize(m);
        for (std::size_t k = 0; k < m; ++k) h[k] = std::max(eng::Distance(p[k], p[(k + 1) % m]), 1e-3f);
        for (int axis = 0; axis < 3; ++axis) {
            std::vector<double> values(m);
            for (std::size_t k = 0; k < m; ++k) values[k] = p[k][axis];
            const std::vector<double> second = SecondDerivatives(values);
            for (std::size_t k = 0; k < m; ++k) secondDerivative[static_cast<std::size_t>(axis)].push_back(second[k]);
        }
    }

    float SegmentLength(std::size_t k) const { return h[k]; }

    /// The point `t` metres of parameter into segment k (0 <= t <= SegmentLength(k)).
    Vec3 At(std::size_t k, float t) const
    {
        const std::size_t k1 = (k + 1) % m;
        const double hk = h[k];
        const double a = (hk - t) / hk;
        const double b = t / hk;
        Vec3 out{0.0f};
        for (int axis = 0; axis < 3; ++axis) {
            const auto& second = secondDerivative[static_cast<std::size_t>(axis)];
            const double value = a * p[k][axis] + b * p[k1][axis] +
                                 ((a * a * a - a) * second[k] + (b * b * b - b) * second[k1]) * hk * hk / 6.0;
            out[axis] = static_cast<float>(value);
        }
        return out;
    }

private:
    // Solves the periodic tridiagonal system for the second derivatives at the points
    // (Sherman–Morrison on top of the Thomas algorithm).
    std::vector<double> SecondDerivatives(const std::vector<double>& y) const
    {
        const std::size_t n = m;
        std::vector<double> lower(n), diag(n), upper(n), rhs(n);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t prev = (k + n - 1) % n;
            const double hp = h[prev];
            const double hk = h[k];
            lower[k] = hp;
            diag[k] = 2.0 * (hp + hk);
            upper[k] = hk;
            rhs[k] = 6.0 * ((y[(k + 1) % n] - y[k]) / hk - (y[k] - y[prev]) / hp);
        }
        const double alpha = upper[n - 1];   // bottom-left corner
        const double beta = lower[0];        // top-right corner
        const double gamma = -diag[0];
        std::vector<double> d = diag;
        d[0] -= gamma;
        d[n - 1] -= alpha * beta / gamma;
        std::vector<double> u(n, 0.0);
        u[0] = gamma;
        u[n - 1] = alpha;
        const std::vector<double> x = Thomas(lower, d, upper, rhs);
        const std::vector<double> z = Thomas(lower, d, upper, u);
        const double factor = (x[0] + beta * x[n - 1] / gamma) / (1.0 + z[0] + beta * z[n - 1] / gamma);
        std::vector<double> out(n);
        for (std::size_t k = 0; k < n; ++k) out[k] = x[k] - factor * z[k];
        return out;
    }

    static std::vector<double> Thomas(const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& c,
                                      std::vector<double> d)
    {
        const std::size_t n = b.size();
        std::vector<double> cp(n, 0.0);
        double denominator = b[0];
        cp[0] = c[0] / denominator;
        d[0] /= denominator;
        for (std::size_t k = 1; k < n; ++k) {
            denominator = b[k] - a[k] * cp[k - 1];
            cp[k] = c[k] / denominator;
            d[k] = (d[k] - a[k] * d[k - 1]) / denominator;
        }
        for (std::size_t k = n - 1; k-- > 0;) d[k] -= cp[k] * d[k + 1];
        return d;
    }

    std::vector<Vec3> p;
    std::size_t m;
    std::vector<float> h;
    std::array<std::vector<double>, 3> secondDerivative;
};

float SmoothBlend(float a, float b, float t)
{
    t = eng::Clamp01(t);
    return a + (b - a) * (t * t * (3.0f - 2.0f * t));
}

Vec3 Flat(Vec3 v) { return {v.x, 0.0f, v.z}; }

float WrapAngle(float radians)
{
    constexpr float kPi = std::numbers::pi_v<float>;
    while (radians > kPi) radians -= 2.0f * kPi;
    while (radians < -kPi) radians += 2.0f * kPi;
    return radians;
}

std::size_t Cyclic(std::ptrdiff_t index, std::size_t n)
{
    const auto size = static_cast<std::ptrdiff_t>(n);
    return static_cast<std::size_t>(((index % size) + size) % size);
}

// Maximal runs of set flags around the loop, as (first index, count).
std::vector<std::pair<std::size_t, std::size_t>> CyclicRuns(const std::vector<bool>& flags)
{
    const std::size_t n = flags.size();
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::size_t origin = n;
    for (std::size_t k = 0; k < n; ++k) {
        if (!flags[k]) {
            origin = k;
            break;
        }
    }
    if (origin == n) {
        if (n > 0) runs.emplace_back(0, n);
        return runs;
    }
    std::size_t count = 0;
    std::size_t first = 0;
    for (std::size_t step = 1; step <= n; ++step) {
        const std::size_t k = (origin + step) % n;
        if (flags[k]) {
            if (count == 0) first = k;
            ++count;
        } else if (count > 0) {
            runs.emplace_back(first, count);
            count = 0;
        }
    }
    std::sort(runs.begin(), runs.end());
    return runs;
}

// The sections in a grid of cells at least `reach` wide in plan, to find each section's later
// neighbours within `reach` without measuring every pair of a long lap.
class NearbySections {
public:
    NearbySections(const std::vector<TrackSection>& sections, float reach)
    {
        if (sections.empty()) return;
        low = Flat(sections.front().centre);
        Vec3 high = low;
        for (const TrackSection& s : sections) {
            low = glm::min(low, Flat(s.centre));
            high = glm::max(high, Flat(s.centre));
        }
        // A reach that is not a finite positive number, or one so small that the grid would be
        // huge, makes wider cells: a cell only has to be at least as wide as the reach.
        const float span = std::max(high.x - low.x, high.z - low.z);
        cell = std::isfinite(reach) && reach > 0.0f ? std::max(reach, span / 1024.0f) : span + 1.0f;
        if (!(cell > 0.0f) || !std::isfinite(cell)) cell = 1.0f;
        columns = static_cast<std::size_t>((high.x - low.x) / cell) + 1;
        rows = static_cast<std::size_t>((high.z - low.z) / cell) + 1;
        cells.resize(columns * rows);
        at.resize(sections.size());
        for (std::size_t i = 0; i < sections.size(); ++i) {
            at[i] = CellOf(Flat(sections[i].centre));
            cells[at[i].second * columns + at[i].first].push_back(i);
        }
    }

    /// Every section after `i` in the cells around i's, in section order; farther ones may come too.
    void After(std::size_t i, std::vector<std::size_t>& out) const { Gather(at[i], i + 1, out); }

    /// Every section within `reach` of `point` in plan, in section order; farther ones may come
    /// too. `point` must be finite.
    void Around(Vec3 point, std::vector<std::size_t>& out) const
    {
        out.clear();
        if (!cells.empty()) Gather(CellOf(point), 0, out);
    }

private:
    void Gather(std::pair<std::size_t, std::size_t> around, std::size_t first, std::vector<std::size_t>& out) const
    {
        out.clear();
        const auto [x, z] = around;
        for (std::size_t row = z > 0 ? z - 1 : 0; row <= std::min(z + 1, rows - 1); ++row) {
            for (std::size_t column = x > 0 ? x - 1 : 0; column <= std::min(x + 1, columns - 1); ++column) {
                for (const std::size_t j : cells[row * columns + column]) {
                    if (j >= first) out.push_back(j);
                }
            }
        }
        std::sort(out.begin(), out.end());
    }

    std::pair<std::size_t, std::size_t> CellOf(Vec3 p) const
    {
        const auto index = [&](float offset, std::size_t count) {
            return std::min(static_cast<std::size_t>(std::max(offset / cell, 0.0f)), count - 1);
        };
        return {index(p.x - low.x, columns), index(p.z - low.z, rows)};
    }

    Vec3 low{0.0f};
    float cell = 1.0f;
    std::size_t columns = 1;
    std::size_t rows = 1;
    std::vector<std::vector<std::size_t>> cells;
    std::vector<std::pair<std::size_t, std::size_t>> at;
};

class Builder {
public:
    explicit Builder(const TrackDescription& description) : track(description) {}

    eng::Result<TrackLayout> Run()
    {
        SampleCentreLine();
        if (layout.length < TrackLayout::kMinLap || layout.length > TrackLayout::kMaxLap) {
            return track.ErrorAt(track.points.front().line, fmt::format("the lap is {:.0f} m long; expected {:.0f} m to {:.0f} m",
                                                                        layout.length, TrackLayout::kMinLap, TrackLayout::kMaxLap));
        }
        if (auto error = CheckShape()) return *error;
        LayBands();
        if (auto error = PlaceProps()) return *error;
        Pace();
        FindBrakeZones();
        FindStraights();
        RacingLine();
        return std::move(layout);
    }

    // Also read by TrackLayout after the build.
    std::vector<float> racingDistances;
    std::vector<float> racingOffsets;

private:
    int LineNear(std::size_t section) const
    {
        const TrackSection& s = layout.sections[section];
        const std::size_t a = static_cast<std::size_t>(s.point);
        const std::size_t b = (a + 1) % track.points.size();
        const auto away = [&](std::size_t k) { return eng::Distance(Flat(ControlPosition(track.points[k])), Flat(s.centre)); };
        return track.points[away(a) <= away(b) ? a : b].line;
    }

    void SampleCentreLine()
    {
        const std::vector<TrackPoint>& points = track.points;
        const std::size_t m = points.size();
        std::vector<Vec3> control;
        for (const TrackPoint& p : points) control.push_back(ControlPosition(p));
        const ClosedSpline spline(control);
        std::vector<DensePoint> dense;
        std::vector<float> segmentStart(m + 1, 0.0f);
        for (std::size_t k = 0; k < m; ++k) {
            const float segment = spline.SegmentLength(k);
            const int steps = std::clamp(static_cast<int>(std::ceil(segment / kDenseStep)), 8, 40000);
            for (int s = 0; s < steps; ++s) {
                dense.push_back({spline.At(k, segment * static_cast<float>(s) / static_cast<float>(steps)), 0.0f, static_cast<int>(k)});
            }
        }
        float arc = 0.0f;
        for (std::size_t j = 0; j < dense.size(); ++j) {
            if (j > 0) arc += eng::Distance(dense[j - 1].position, dense[j].position);
            dense[j].arc = arc;
            if (j == 0 || dense[j].segment != dense[j - 1].segment) segmentStart[static_cast<std::size_t>(dense[j].segment)] = arc;
        }
        const float length = arc + eng::Distance(dense.back().position, dense.front().position);
        segmentStart[m] = length;
        layout.length = length;

        const std::size_t n = std::max<std::size_t>(16, static_cast<std::size_t>(std::lround(length / TrackLayout::kSpacing)));
        spacing = length / static_cast<float>(n);
        layout.sections.resize(n);
        std::size_t j = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const float s = static_cast<float>(i) * spacing;
            while (j + 1 < dense.size() && dense[j + 1].arc <= s) ++j;
            const DensePoint& a = dense[j];
            const DensePoint& b = dense[(j + 1) % dense.size()];
            const float bArc = j + 1 < dense.size() ? b.arc : length;
            const float t = bArc > a.arc ? (s - a.arc) / (bArc - a.arc) : 0.0f;
            const auto k = static_cast<std::size_t>(a.segment);
            const float f = (s - segmentStart[k]) / std::max(segmentStart[k + 1] - segmentStart[k], 1e-3f);
            const TrackPoint& from = points[k];
            const TrackPoint& to = points[(k + 1) % m];

            TrackSection& section = layout.sections[i];
            section.centre = eng::LerpUnclamped(a.position, b.position, t);
            section.distance = s;
            section.point = static_cast<int>(k);
            section.halfWidth = 0.5f * SmoothBlend(from.width, to.width, f);
            banking.push_back(SmoothBlend(from.banking, to.banking, f));
        }

        std::vector<float> yaw(n);
        for (std::size_t i = 0; i < n; ++i) {
            TrackSection& section = layout.sections[i];
            const Vec3 ahead = layout.sections[(i + 1) % n].centre;
            const Vec3 behind = layout.sections[Cyclic(static_cast<std::ptrdiff_t>(i) - 1, n)].centre;
            section.forward = eng::Normalize(ahead - behind);
            section.right = eng::Normalize(eng::Cross(eng::Up, Flat(section.forward)));
            const float tilt = banking[i] * std::numbers::pi_v<float> / 180.0f;
            section.across = eng::Normalize(section.right * std::cos(tilt) - eng::Up * std::sin(tilt));
            section.normal = eng::Normalize(eng::Cross(section.forward, section.across));
            yaw[i] = std::atan2(section.forward.x, section.forward.z);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const auto at = static_cast<std::ptrdiff_t>(i);
            const float turn = WrapAngle(yaw[Cyclic(at + kCurvatureReach, n)] - yaw[Cyclic(at - kCurvatureReach, n)]);
            layout.sections[i].curvature = turn / (2.0f * kCurvatureReach * spacing);
        }
        smoothCurvature.assign(n, 0.0f);
        for (std::size_t i = 0; i < n; ++i) {
            float sum = 0.0f;
            for (int d = -kSmoothReach; d <= kSmoothReach; ++d) {
                sum += layout.sections[Cyclic(static_cast<std::ptrdiff_t>(i) + d, n)].curvature;
            }
            smoothCurvature[i] = sum / static_cast<float>(2 * kSmoothReach + 1);
        }
    }

    // How near two sections must be for CheckShape's pair test to matter: closer than this they
    // may touch, or stand near enough to narrow a band beside either (LayBands reads half the
    // gap, less half a metre, against the widest the kerb, verge and run-off can reach).
    float PairReach(float kerb) const
    {
        float halfWidth = 0.0f;
        float runoff = 0.0f;
        for (const TrackSection& s : layout.sections) halfWidth = std::max(halfWidth, s.halfWidth);
        for (const TrackPoint& p : track.points) runoff = std::max({runoff, p.runoffLeft.width, p.runoffRight.width});
        const float bands = halfWidth + std::max(kerb, 0.0f) + std::max(track.scenery.verge.width, 0.0f) + runoff;
        return std::max(2.0f * (bands + 0.5f), 2.0f * halfWidth + 2.0f * std::max(kerb, 0.0f) + kClearance) + 1.0f;
    }

    std::optional<eng::Error> CheckShape()
    {
        const std::vector<TrackSection>& sections = layout.sections;
        const std::size_t n = sections.size();
        for (std::size_t i = 0; i < n; ++i) {
            const TrackSection& s = sections[i];
            const float radius = 1.0f / std::max(std::abs(s.curvature), 1e-6f);
            if (s.halfWidth > kRoadFitsCorner * radius) {
                return track.ErrorAt(LineNear(i), fmt::format("the centre line turns on a radius of {:.1f} m here, too tight for a "
                                                              "road {:.1f} m wide (it needs at least {:.1f} m)",
                                                              radius, 2.0f * s.halfWidth, s.halfWidth / kRoadFitsCorner));
            }
            const TrackSection& next = sections[(i + 1) % n];
            const float run = eng::Distance(Flat(s.centre), Flat(next.centre));
            const float grade = std::abs(next.centre.y - s.centre.y) / std::max(run, 1e-3f);
            if (grade > TrackLayout::kMaxGrade) {
                return track.ErrorAt(LineNear(i), fmt::format("the road climbs {:.0f} % here; at most {:.0f} % is drivable",
                                                              grade * 100.0f, TrackLayout::kMaxGrade * 100.0f));
            }
        }

        // Parts of the lap that are far apart along the road but near in space: the road must not
        // touch itself, and the bands beside it share the ground between them.
        const float kerb = track.scenery.kerbs ? track.scenery.kerbWidth : 0.0f;
        gap.assign(n, {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()});
        const auto side = [](const TrackSection& s, Vec3 towards) {
            return eng::Dot(towards - Flat(s.centre), s.right) >= 0.0f ? 1 : 0;
        };
        const NearbySections nearby(sections, PairReach(kerb));
        std::vector<std::size_t> candidates;
        for (std::size_t i = 0; i < n; ++i) {
            const Vec3 ci = Flat(sections[i].centre);
            nearby.After(i, candidates);
            for (const std::size_t j : candidates) {
                const Vec3 cj = Flat(sections[j].centre);
                const float d = eng::Distance(ci, cj);
                const float along = std::abs(sections[j].distance - sections[i].distance);
                const float arc = std::min(along, layout.length - along);
                if (arc <= 1.5f * d + 20.0f) continue;
                if (d < sections[i].halfWidth + sections[j].halfWidth + 2.0f * kerb + kClearance) {
                    return track.ErrorAt(LineNear(i), fmt::format("the track runs into itself here: it comes within {:.1f} m of "
                                                                  "its own road near line {}",
                                                                  d, LineNear(j)));
                }
                float& gi = gap[i][static_cast<std::size_t>(side(sections[i], cj))];
                float& gj = gap[j][static_cast<std::size_t>(side(sections[j], ci))];
                gi = std::min(gi, d);
                gj = std::min(gj, d);
            }
        }
        return std::nullopt;
    }

    void LayBands()
    {
        std::vector<TrackSection>& sections = layout.sections;
        const std::size_t n = sections.size();
        const TrackScenery& scenery = track.scenery;

        // Kerbs where the corner is tighter than the scenery asks, run on a little and tapered.
        std::vector<float> kerbShare(n, 0.0f);
        if (scenery.kerbs) {
            std::vector<bool> corner(n);
            for (std::size_t i = 0; i < n; ++i) corner[i] = std::abs(smoothCurvature[i]) * scenery.kerbRadius >= 1.0f;
            const int reach = static_cast<int>(std::ceil(kKerbReach / spacing));
            std::vector<float> dilated(n, 0.0f);
            for (std::size_t i = 0; i < n; ++i) {
                for (int d = -reach; d <= reach; ++d) {
                    if (corner[Cyclic(static_cast<std::ptrdiff_t>(i) + d, n)]) dilated[i] = 1.0f;
                }
            }
            for (std::size_t i = 0; i < n; ++i) {
                float sum = 0.0f;
                for (int d = -2; d <= 2; ++d) sum += dilated[Cyclic(static_cast<std::ptrdiff_t>(i) + d, n)];
                kerbShare[i] = sum / 5.0f;
            }
        }

        for (std::size_t sideIndex = 0; sideIndex < 2; ++sideIndex) {
            const bool right = sideIndex == static_cast<std::size_t>(TrackSide::Right);
            std::vector<float> edge(n);
            std::vector<float> floorEdge(n);
            for (std::size_t i = 0; i < n; ++i) {
                TrackSection& s = sections[i];
                const TrackPoint& point = track.points[static_cast<std::size_t>(s.point)];
                const float kerbWidth = kerbShare[i] * scenery.kerbWidth;
                s.kerbEdge[sideIndex] = s.halfWidth + kerbWidth;
                const float runoff = (right ? point.runoffRight : point.runoffLeft).width;
                float room = gap[i][sideIndex] * 0.5f - 0.5f;
                const bool inside = right ? s.curvature > 0.0f : s.curvature < 0.0f;
                if (inside) room = std::min(room, kBandFitsCorner / std::max(std::abs(s.curvature), 1e-6f));
                floorEdge[i] = s.kerbEdge[sideIndex];
                edge[i] = std::max(floorEdge[i], std::min(s.kerbEdge[sideIndex] + scenery.verge.width + runoff, room));
            }
            // Edges pulled in by a corner or a neighbouring stretch ease back out instead of jumping.
            for (int pass = 0; pass < 2; ++pass) {
                for (std::size_t i = 1; i <= n; ++i) edge[i % n] = std::min(edge[i % n], edge[i - 1] + kBandSlope);
                for (std::size_t i = n; i-- > 0;) edge[i] = std::min(edge[i], edge[(i + 1) % n] + kBandSlope);
            }
            for (std::size_t i = 0; i < n; ++i) {
                TrackSection& s = sections[i];
                s.runoffEdge[sideIndex] = std::max(edge[i], floorEdge[i]);
                s.vergeEdge[sideIndex] = std::min(s.kerbEdge[sideIndex] + scenery.verge.width, s.runoffEdge[sideIndex]);
            }
        }
    }

    // How far from a section's centre, in plan, a point can be and still stand on its part of
    // the track as PlaceProps tests it: the section's length along the road and its widest side,
    // with a metre kept for rounding. Nothing when some section's numbers give no bound.
    std::optional<float> PropReach(float barrier) const
    {
        float reach = 0.0f;
        for (const TrackSection& s : layout.sections) {
            // The test's "ahead" is along the forward direction in plan, shorter than a unit.
            const float flat = eng::Magnitude(Flat(s.forward));
            const float side = std::max(std::abs(s.runoffEdge[0]), std::abs(s.runoffEdge[1])) + barrier + 0.5f;
            const float bound = spacing / flat + side + 1.0f;
            if (!(flat > 1e-3f) || !std::isfinite(bound)) return std::nullopt;
            reach = std::max(reach, bound);
        }
        return reach;
    }

    std::optional<eng::Error> PlaceProps()
    {
        const std::vector<TrackSection>& sections = layout.sections;
        const float barrier = track.scenery.barriers ? TrackLayout::kBarrierThickness : 0.0f;
        // Each footprint point is tested against the sections near it only; the first section
        // (in lap order) that it stands on is the one named, as if every section were tested.
        const std::optional<float> reach = track.scenery.props.empty() ? std::nullopt : PropReach(barrier);
        const std::optional<NearbySections> nearby = reach ? std::optional<NearbySections>(std::in_place, sections, *reach) : std::nullopt;
        std::vector<std::size_t> candidates;
        const auto everySection = [&] {
            candidates.resize(sections.size());
            for (std::size_t k = 0; k < sections.size(); ++k) candidates[k] = k;
        };
        if (!nearby) everySection();
        for (const TrackProp& prop : track.scenery.props) {
            const auto sideIndex = static_cast<std::size_t>(prop.side);
            const float sign = prop.side == TrackSide::Right ? 1.0f : -1.0f;
            const TrackSection s = layout.SectionAt(prop.distance);
            const Vec3 forward = eng::Normalize(Flat(s.forward));
            const float edge = s.runoffEdge[sideIndex];
            const float offset = edge + barrier + prop.gap + 0.5f * prop.size.z;
            const Vec3 ground = s.At(sign * edge);
            TrackPropPlacement placed{prop.name, Flat(s.centre) + s.right * (sign * offset), eng::LookRotation(forward), prop.size};
            placed.centre.y = ground.y + 0.5f * prop.size.y;

            // Its footprint must keep off every band of every part of the track.
            const int alongSteps = std::max(1, static_cast<int>(std::ceil(prop.size.x / 2.0f)));
            const int acrossSteps = std::max(1, static_cast<int>(std::ceil(prop.size.z / 2.0f)));
            for (int a = 0; a <= alongSteps; ++a) {
                for (int c = 0; c <= acrossSteps; ++c) {
                    const float u = (static_cast<float>(a) / static_cast<float>(alongSteps) - 0.5f) * prop.size.x;
                    const float v = (static_cast<float>(c) / static_cast<float>(acrossSteps) - 0.5f) * prop.size.z;
                    const Vec3 q = Flat(placed.centre) + forward * u + s.right * v;
                    if (nearby && std::isfinite(q.x) && std::isfinite(q.z)) {
                        nearby->Around(q, candidates);
                    } else if (nearby) {
                        everySection();
                    }
                    for (const std::size_t k : candidates) {
                        const TrackSection& other = sections[k];
                        const Vec3 delta = q - Flat(other.centre);
                        const float lateral = eng::Dot(delta, other.right);
                        const float ahead = eng::Dot(delta, Flat(other.forward));
                        if (std::abs(ahead) <= spacing && lateral >= -other.runoffEdge[0] - barrier - 0.5f &&
                            lateral <= other.runoffEdge[1] + barrier + 0.5f) {
                            return track.ErrorAt(prop.line, fmt::format("the prop \"{}\" would stand on the track near {:.0f} m "
                                                                        "from the start: move it or make it smaller",
                                                                        prop.name, other.distance));
                        }
                    }
                }
            }
            layout.props.push_back(std::move(placed));
        }
        return std::nullopt;
    }

    void Pace()
    {
        const std::size_t n = layout.sections.size();
        const float top = TrackLayout::kTopSpeedKmh / 3.6f;
        cornerSpeed.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            cornerSpeed[i] = std::min(top, std::sqrt(TrackLayout::kCornerGrip * TrackLayout::kGravity /
                                               std::max(std::abs(smoothCurvature[i]), 1e-6f)));
        }
        // Two laps each way settle the start line, where the loop closes.
        unbraked = cornerSpeed;
        for (int lap = 0; lap < 2; ++lap) {
            for (std::size_t i = 1; i <= n; ++i) {
                const float reachable = std::sqrt(unbraked[i - 1] * unbraked[i - 1] + 2.0f * TrackLayout::kAcceleration * spacing);
                unbraked[i % n] = std::min(cornerSpeed[i % n], reachable);
            }
        }
        std::vector<float>& speed = layout.paceSpeed;
        speed = unbraked;
        for (int lap = 0; lap < 2; ++lap) {
            for (std::size_t i = n; i-- > 0;) {
                const float next = speed[(i + 1) % n];
                speed[i] = std::min(speed[i], std::sqrt(next * next + 2.0f * TrackLayout::kDeceleration * spacing));
            }
        }
    }

    void FindBrakeZones()
    {
        const std::vector<TrackSection>& sections = layout.sections;
        const std::size_t n = sections.size();
        std::vector<bool> braking(n);
        for (std::size_t i = 0; i < n; ++i) braking[i] = layout.paceSpeed[i] + 0.05f < unbraked[i];
        // A short let-up between two stretches of braking belongs to the same stop.
        const auto bridge = static_cast<std::size_t>(kBrakeBridge / spacing);
        for (const auto& [first, count] : CyclicRuns(braking)) {
            const std::size_t next = (first + count) % n;
            std::size_t gapLength = 0;
            while (gapLength <= bridge && !braking[(next + gapLength) % n]) ++gapLength;
            if (gapLength <= bridge) {
                for (std::size_t k = 0; k < gapLength; ++k) braking[(next + k) % n] = true;
            }
        }

        struct Candidate {
            std::size_t first;
            std::size_t apex;
        };
        std::vector<Candidate> candidates;
        for (const auto& [first, count] : CyclicRuns(braking)) {
            const std::size_t apex = Apex((first + count) % n);
            if (unbraked[first] - layout.paceSpeed[apex] < kMinSpeedDrop) continue;
            // Two stops for one apex (a corner that tightens on the way in) make one zone.
            if (!candidates.empty() && candidates.back().apex == apex) continue;
            candidates.push_back({first, apex});
        }
        if (candidates.size() > 1 && candidates.front().apex == candidates.back().apex) {
            candidates.front().first = candidates.back().first;
            candidates.pop_back();
        }

        for (const Candidate& c : candidates) {
            const float radius = 1.0f / std::max(std::abs(smoothCurvature[c.apex]), 1e-6f);
            const float target = TrackLayout::CornerSpeedKmh(radius);
            if (target > 0.9f * TrackLayout::kTopSpeedKmh) continue;
            // The zone is one box from where braking starts towards the apex; it stops short
            // where the road bends away from the box's axis.
            std::size_t span = (c.apex + n - c.first) % n;
            while (span > 3 && Bend(c.first, span) > MinHalfWidth(c.first, span) - 1.0f) --span;
            TrackBrakeZone zone;
            zone.start = sections[c.first].distance;
            zone.end = zone.start + static_cast<float>(span) * spacing;
            zone.apex = sections[c.apex].distance;
            zone.radius = radius;
            zone.targetSpeedKmh = target;
            // Round the corner the target holds until the road opens out to well above it.
            const std::size_t exit = CornerExit(c.apex, target / 3.6f);
            std::size_t at = (c.first + span) % n;
            while ((exit + n - at) % n > 3) {
                const std::size_t left = (exit + n - at) % n;
                std::size_t step = std::min(left, static_cast<std::size_t>(kCornerBoxLength / spacing));
                while (step > 3 && Bend(at, step) > MinHalfWidth(at, step) - 1.0f) --step;
                at = (at + step) % n;
                zone.cornerEnds.push_back(zone.end + static_cast<float>((at + n - (c.first + span) % n) % n) * spacing);
            }
            layout.brakeZones.push_back(zone);
        }
    }

    // The middle of the slowest stretch that follows `from`, before the pace picks up again.
    std::size_t Apex(std::size_t from) const
    {
        const std::size_t n = layout.sections.size();
        const auto reach = static_cast<std::size_t>(kApexSearch / spacing);
        float slowest = layout.paceSpeed[from];
        std::size_t first = 0;
        std::size_t last = 0;
        for (std::size_t k = 1; k <= reach; ++k) {
            const float v = layout.paceSpeed[(from + k) % n];
            if (v < slowest - kApexTolerance) {
                slowest = v;
                first = last = k;
            } else if (v <= slowest + kApexTolerance) {
                slowest = std::min(slowest, v);
                last = k;
            } else if (v > slowest + 2.0f * kApexTolerance) {
                break;
            }
        }
        return (from + (first + last) / 2) % n;
    }

    // The first section past `apex` where the road allows the corner's speed with room to spare
    // (or where the next braking begins), within the apex search reach.
    std::size_t CornerExit(std::size_t apex, float speed) const
    {
        const std::size_t n = layout.sections.size();
        const auto reach = static_cast<std::size_t>(kApexSearch / spacing);
        for (std::size_t k = 1; k <= reach; ++k) {
            const std::size_t i = (apex + k) % n;
            if (cornerSpeed[i] >= kCornerExitMargin * speed || layout.paceSpeed[i] + 0.05f < unbraked[i]) return i;
        }
        return (apex + reach) % n;
    }

    // How far the centre line strays from the chord over `span` sections from `first`.
    float Bend(std::size_t first, std::size_t span) const
    {
        const std::size_t n = layout.sections.size();
        const Vec3 a = Flat(layout.sections[first].centre);
        const Vec3 b = Flat(layout.sections[(first + span) % n].centre);
        const Vec3 axis = eng::Normalize(b - a);
        float worst = 0.0f;
        for (std::size_t k = 0; k <= span; ++k) {
            const Vec3 p = Flat(layout.sections[(first + k) % n].centre) - a;
            worst = std::max(worst, eng::Magnitude(p - axis * eng::Dot(p, axis)));
        }
        return worst;
    }

    float MinHalfWidth(std::size_t first, std::size_t span) const
    {
        float narrowest = std::numeric_limits<float>::infinity();
        for (std::size_t k = 0; k <= span; ++k) {
            narrowest = std::min(narrowest, layout.sections[(first + k) % layout.sections.size()].halfWidth);
        }
        return narrowest;
    }

    void FindStraights()
    {
        const std::size_t n = layout.sections.size();
        std::vector<bool> straight(n);
        for (std::size_t i = 0; i < n; ++i) straight[i] = std::abs(smoothCurvature[i]) * TrackLayout::kStraightRadius < 1.0f;
        for (const auto& [first, count] : CyclicRuns(straight)) {
            const float runLength = static_cast<float>(count) * spacing;
            if (runLength >= TrackLayout::kMinStraight) layout.straights.push_back({layout.sections[first].distance, runLength});
        }
    }

    // A string pulled tight between the road's edges: it cuts every apex and runs wide between.
    void RacingLine()
    {
        const std::vector<TrackSection>& sections = layout.sections;
        const std::size_t n = sections.size();
        const std::size_t count = std::max<std::size_t>(8, n / kRacingStride);
        std::vector<std::size_t> at(count);
        for (std::size_t k = 0; k < count; ++k) at[k] = k * n / count;
        std::vector<float> offset(count, 0.0f);
        // Each point's place in plan, its side direction and its room, worked out once: the
        // sweeps below repeat only what changes, with the same operations on the same values.
        std::vector<Vec3> centre(count);
        std::vector<Vec3> right(count);
        std::vector<float> room(count);
        std::vector<Vec3> position(count);
        for (std::size_t k = 0; k < count; ++k) {
            const TrackSection& s = sections[at[k]];
            centre[k] = Flat(s.centre);
            right[k] = s.right;
            room[k] = std::max(0.0f, s.halfWidth - std::min(kRacingMargin, 0.5f * s.halfWidth));
            position[k] = centre[k] + right[k] * offset[k];
        }
        for (int iteration = 0; iteration < kRacingIterations; ++iteration) {
            for (std::size_t k = 0; k < count; ++k) {
                const Vec3 middle = 0.5f * (position[(k + count - 1) % count] + position[(k + 1) % count]);
                offset[k] = std::clamp(offset[k] + eng::Dot(middle - position[k], right[k]), -room[k], room[k]);
                position[k] = centre[k] + right[k] * offset[k];
            }
        }
        for (std::size_t k = 0; k < count; ++k) {
            racingDistances.push_back(sections[at[k]].distance);
            racingOffsets.push_back(offset[k]);
        }
    }

    const TrackDescription& track;
    TrackLayout layout;
    float spacing = TrackLayout::kSpacing;
    std::vector<float> banking;
    std::vector<float> smoothCurvature;
    std::vector<std::array<float, 2>> gap;   // nearest other part of the track, per side
    std::vector<float> cornerSpeed;          // at each section, m/s
    std::vector<float> unbraked;             // reachable speed without braking, m/s
};

} // namespace

eng::Result<TrackLayout> TrackLayout::Compute(const TrackDescription& track)
{
    if (track.points.size() < static_cast<std::size_t>(TrackDescription::kMinPoints)) {
        return track.ErrorAt(0, fmt::format("expected at least {} points, found {}", TrackDescription::kMinPoints, track.points.size()));
    }
    Builder builder(track);
    eng::Result<TrackLayout> built = builder.Run();
    if (!built) return built;
    built->racingDistances = std::move(builder.racingDistances);
    built->racingOffsets = std::move(builder.racingOffsets);
    return built;
}

float TrackLayout::CornerSpeedKmh(float radius)
{
    return std::min(kTopSpeedKmh, 3.6f * std::sqrt(kCornerGrip * kGravity * std::max(radius, 0.0f)));
}

float TrackLayout::Wrap(float distance) const { return length > 0.0f ? eng::Repeat(distance, length) : 0.0f; }

TrackSection TrackLayout::SectionAt(float distance) const
{
    if (sections.empty()) return {};
    const std::size_t n = sections.size();
    const float spacing = length / static_cast<float>(n);
    const float s = Wrap(distance) / spacing;
    const auto i = std::min(static_cast<std::size_t>(s), n - 1);
    const float t = eng::Clamp01(s - static_cast<float>(i));
    const TrackSection& a = sections[i];
    const TrackSection& b = sections[(i + 1) % n];
    TrackSection blend = t < 0.5f ? a : b;
    blend.centre = eng::LerpUnclamped(a.centre, b.centre, t);
    blend.forward = eng::Normalize(eng::LerpUnclamped(a.forward, b.forward, t));
    blend.right = eng::Normalize(eng::LerpUnclamped(a.right, b.right, t));
    blend.across = eng::Normalize(eng::LerpUnclamped(a.across, b.across, t));
    blend.normal = eng::Normalize(eng::LerpUnclamped(a.normal, b.normal, t));
    blend.distance = Wrap(distance);
    blend.curvature = eng::LerpUnclamped(a.curvature, b.curvature, t);
    blend.halfWidth = eng::LerpUnclamped(a.halfWidth, b.halfWidth, t);
    blend.point = a.point;
    for (std::size_t side = 0; side < 2; ++side) {
        blend.kerbEdge[side] = eng::LerpUnclamped(a.kerbEdge[side], b.kerbEdge[side], t);
        blend.vergeEdge[side] = eng::LerpUnclamped(a.vergeEdge[side], b.vergeEdge[side], t);
        blend.runoffEdge[side] = eng::LerpUnclamped(a.runoffEdge[side], b.runoffEdge[side], t);
    }
    return blend;
}

float TrackLayout::PaceSeconds(float from, float to) const
{
    if (sections.empty() || paceSpeed.size() != sections.size()) return 0.0f;
    const std::size_t n = sections.size();
    const float spacing = length / static_cast<float>(n);
    const float start = Wrap(from);
    float end = Wrap(to);
    if (end <= start) end += length;
    float seconds = 0.0f;
    for (float s = start; s < end; s += spacing) {
        const auto i = static_cast<std::size_t>(Wrap(s) / spacing) % n;
        seconds += std::min(spacing, end - s) / std::max(paceSpeed[i], 1.0f);
    }
    return seconds;
}

float TrackLayout::RacingLineOffset(float distance) const
{
    if (racingDistances.empty()) return 0.0f;
    const float s = Wrap(distance);
    const std::size_t count = racingDistances.size();
    auto upper = std::upper_bound(racingDistances.begin(), racingDistances.end(), s);
    const std::size_t next = static_cast<std::size_t>(upper - racingDistances.begin()) % count;
    const std::size_t previous = (next + count - 1) % count;
    float span = racingDistances[next] - racingDistances[previous];
    float into = s - racingDistances[previous];
    if (span <= 0.0f) span += length;
    if (into < 0.0f) into += length;
    return eng::LerpUnclamped(racingOffsets[previous], racingOffsets[next], eng::Clamp01(into / span));
}
