/*
 * Lays out tracks of simple known shapes and compares the result with geometry worked out by hand.
 * Helper functions produce control points for circles and rounded rectangles, which are written as
 * a JSON description and read back through Track::FromText, so the parser runs in these tests too.
 * The checks on the layout cover length, curvature, banking, run-off widths, brake zones and the
 * racing line. The last two tests build meshes from the layout and check their area, facing and
 * vertex sharing. Tolerances leave room for the difference between the laid-out curve and the
 * ideal shape.
 */
#include "game/scenes/TrackBuilder.h"
#include "game/scenes/TrackLayout.h"
#include "game/scenes/TrackMesh.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kSurfaces{"Asphalt", "Kerb", "Grass", "Gravel", "Dirt"};
constexpr float kPi = std::numbers::pi_v<float>;

struct Shape {
    float width = 12.0f;
    float banking = 0.0f;
    // Applies to both sides. It is the width of the band beyond the verge, not the distance from
    // the centre line.
    float runoff = 10.0f;
};

// A description through `points` (x, z) with the same width, banking and bands everywhere.
std::string Describe(const std::vector<eng::Vec2>& points, const Shape& shape)
{
    std::string text = "{\"points\": [\n";
    for (std::size_t k = 0; k < points.size(); ++k) {
        // The second coordinate of the 2D point is the track's z. Three decimals round positions
        // to the millimetre.
        text += fmt::format("{{\"position\": [{:.3f}, {:.3f}]", points[k].x, points[k].y);
        // Only the first point sets these fields. The later points carry them on, which keeps the
        // shape the same all round.
        if (k == 0) text += fmt::format(", \"height\": 0, \"width\": {}, \"banking\": {}, \"surface\": \"Asphalt\"", shape.width, shape.banking);
        text += k + 1 < points.size() ? "},\n" : "}\n";
    }
    // Doubled braces are fmt's escape for a literal brace, and {0} places the one run-off width on
    // both sides. The surfaces differ so that left and right can be told apart.
    text += fmt::format(R"(], "scenery": {{"runoff": {{"left": {{"width": {0}, "surface": "Grass"}}, "right": {{"width": {0}, "surface": "Gravel"}}}}}},
"race": {{"laps": 3, "racers": 4, "rewards": [{{"currency": 1}}], "playerCars": ["vehicles/Hatchback"], "opponentCars": ["vehicles/Van"]}}}})",
                        shape.runoff);
    return text;
}

Track Lay(const std::vector<eng::Vec2>& points, const Shape& shape = {})
{
    eng::Result<Track> track = Track::FromText(Describe(points, shape), "tracks/Test.json", kSurfaces);
    EXPECT_TRUE(track.ok()) << (track.ok() ? "" : track.error().ToString());
    return std::move(track).value();
}

// Clockwise round a centre `radius` to the right of the start, heading +z from the origin.
std::vector<eng::Vec2> Circle(float radius, int count = 24)
{
    std::vector<eng::Vec2> points;
    // Stops one step short of the full turn, so the start is not repeated. With a radius of 100
    // and 24 points, k = 0 gives (0, 0), k = 6 gives (100, 100) and k = 12 gives (200, 0).
    for (int k = 0; k < count; ++k) {
        const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(count);
        points.push_back({radius - radius * std::cos(a), radius * std::sin(a)});
    }
    return points;
}

// A rectangle of `width` by `height` with rounded corners, driven clockwise from the start of
// its left side: corner 0 top left, then top right, bottom right, bottom left.
std::vector<eng::Vec2> RoundedRectangle(float width, float height, const std::array<float, 4>& radius)
{
    std::vector<eng::Vec2> points;
    // Angles run clockwise from +z, hence sine for x and cosine for z. Each arc is a quarter turn
    // in six steps of 15 degrees and includes both ends, so a `from` of -90 degrees starts left of
    // the centre and ends above it.
    const auto arc = [&](eng::Vec2 centre, float r, float from) {
        for (int k = 0; k <= 6; ++k) {
            const float a = from + 0.5f * kPi * static_cast<float>(k) / 6.0f;
            points.push_back({centre.x + r * std::sin(a), centre.y + r * std::cos(a)});
        }
    };
    // Adds only the points between the two ends, because the arcs already supply the ends. A
    // length of 440 m is cut into 5 pieces of 88 m, which adds 4 points; anything up to 100 m adds
    // none.
    const auto straight = [&](eng::Vec2 from, eng::Vec2 to) {
        const int pieces = std::max(1, static_cast<int>(std::ceil(eng::Distance(from, to) / 100.0f)));
        for (int k = 1; k < pieces; ++k) points.push_back(from + (to - from) * (static_cast<float>(k) / static_cast<float>(pieces)));
    };
    points.push_back({0.0f, radius[3]});
    straight({0.0f, radius[3]}, {0.0f, height - radius[0]});
    arc({radius[0], height - radius[0]}, radius[0], -0.5f * kPi);
    straight({radius[0], height}, {width - radius[1], height});
    arc({width - radius[1], height - radius[1]}, radius[1], 0.0f);
    straight({width, height - radius[1]}, {width, radius[2]});
    arc({width - radius[2], radius[2]}, radius[2], 0.5f * kPi);
    straight({width - radius[2], 0.0f}, {radius[3], 0.0f});
    arc({radius[3], radius[3]}, radius[3], kPi);
    // The last arc ends at (0, radius[3]), where the list began. Leaving it in would put two
    // control points on the same spot.
    points.pop_back();   // the start point closes the loop
    return points;
}

class CircleLayoutTest : public ::testing::TestWithParam<float> {};

TEST_P(CircleLayoutTest, MeasuresTheLapAndTheTurnOfARoundTrack)
{
    const float radius = GetParam();
    const Track track = Lay(Circle(radius));
    const TrackLayout& layout = track.layout;

    // Half a percent of the lap: for a radius of 100 m, 628.3 m give or take 3.1 m.
    EXPECT_NEAR(layout.length, 2.0f * kPi * radius, 0.005f * 2.0f * kPi * radius);
    for (const TrackSection& s : layout.sections) {
        // The assertions inside this loop are fatal, so a bad layout reports its first wrong
        // section and not every one around the lap.
        ASSERT_NEAR(s.curvature, 1.0f / radius, 0.05f / radius) << "at " << s.distance << " m: right-hand turns are positive";
        // Circle() starts at the origin and puts its centre at (radius, 0), so each section must
        // keep that distance from it.
        ASSERT_NEAR(eng::Distance(eng::Vec2(s.centre.x, s.centre.z), eng::Vec2(radius, 0.0f)), radius, 0.01f * radius);
    }
    EXPECT_TRUE(layout.brakeZones.empty()) << "a constant radius needs no braking";
    EXPECT_TRUE(layout.straights.empty());
}

// The number of control points stays at 24, so they are about 13 m apart on the smallest circle
// and 104 m on the largest.
INSTANTIATE_TEST_SUITE_P(Radii, CircleLayoutTest, ::testing::Values(50.0f, 100.0f, 400.0f));

TEST(TrackLayoutTest, BankingRaisesTheLeftEdgeForPositiveAngles)
{
    const Track track = Lay(Circle(100.0f), Shape{12.0f, 10.0f, 10.0f});
    for (const TrackSection& s : track.layout.sections) {
        // Offsets across the road are negative to the left and positive to the right. For a 12 m
        // road banked at 10 degrees the left edge stands 12 × sin 10° = 2.08 m higher.
        const float rise = s.At(-s.halfWidth).y - s.At(s.halfWidth).y;
        ASSERT_NEAR(rise, 12.0f * std::sin(10.0f * kPi / 180.0f), 0.02f);
        // The cosine of 10 degrees is 0.985, so the limit leaves little room for any tilt beyond
        // the banking.
        ASSERT_GT(eng::Dot(s.normal, eng::Up), 0.98f);
        ASSERT_NEAR(eng::Dot(s.normal, s.across), 0.0f, 1e-4f);
    }
}

TEST(TrackLayoutTest, BandsOnTheInsideOfATightCornerStopShortOfItsCentre)
{
    const float radius = 50.0f;
    const Track track = Lay(Circle(radius), Shape{12.0f, 0.0f, 35.0f});
    // The circle is driven clockwise, so its centre is on the right.
    const auto inside = static_cast<std::size_t>(TrackSide::Right);
    const auto outside = static_cast<std::size_t>(TrackSide::Left);
    for (const TrackSection& s : track.layout.sections) {
        // With a radius of 50 m the inner edge must end between 40 and 43 m from the centre line.
        ASSERT_LE(s.runoffEdge[inside], 0.86f * radius) << "a band folding over the centre would overlap itself";
        ASSERT_GE(s.runoffEdge[inside], 0.8f * radius) << "cut back only as far as needed";
        ASSERT_GE(s.runoffEdge[inside], s.halfWidth) << "the road itself is never cut";
        ASSERT_NEAR(s.runoffEdge[outside], s.vergeEdge[outside] + 35.0f, 1e-3f);
    }
}

TEST(TrackLayoutTest, NeighbouringStretchesShareTheGroundBetweenThem)
{
    // Two legs 50 m apart joined by half circles: each inner run-off of 20 m would reach the other leg.
    std::vector<eng::Vec2> points;
    // Together the four loops go round once without repeating a point: up at x = 0, round a half
    // circle of radius 25 m, down at x = 50 and round the other half. Each half circle leaves out
    // its last point, because the next leg, or the start of the lap, supplies it.
    for (float z = 0.0f; z < 400.0f; z += 100.0f) points.push_back({0.0f, z});
    for (int k = 0; k < 6; ++k) {
        const float a = kPi * static_cast<float>(k) / 6.0f;
        points.push_back({25.0f - 25.0f * std::cos(a), 400.0f + 25.0f * std::sin(a)});
    }
    for (float z = 400.0f; z > 0.0f; z -= 100.0f) points.push_back({50.0f, z});
    for (int k = 0; k < 6; ++k) {
        const float a = kPi * static_cast<float>(k) / 6.0f;
        points.push_back({25.0f + 25.0f * std::cos(a), -25.0f * std::sin(a)});
    }
    // Half of the 10 m road plus 20 m of run-off is already 25 m a side, which fills the 50 m
    // between the legs before verges and barriers are counted.
    const Track track = Lay(points, Shape{10.0f, 0.0f, 20.0f});
    const TrackLayout& layout = track.layout;
    // The lap runs clockwise, so each leg has the other on its right.
    const auto inside = static_cast<std::size_t>(TrackSide::Right);
    for (const float along : {150.0f, 250.0f}) {
        const TrackSection up = layout.SectionAt(along);
        // One leg of 400 m and a half circle of 78.5 m further on is the returning leg, which the
        // check on x confirms.
        const TrackSection down = layout.SectionAt(along + 400.0f + 25.0f * kPi);
        ASSERT_NEAR(down.centre.x, 50.0f, 0.5f);
        const float between = eng::Distance(up.centre, down.centre);
        EXPECT_LE(up.runoffEdge[inside] + down.runoffEdge[inside] + 2.0f * TrackLayout::kBarrierThickness, between)
            << "at " << along << " m";
        EXPECT_GT(up.runoffEdge[inside], up.vergeEdge[inside]) << "some run-off is left";
        EXPECT_NEAR(up.runoffEdge[static_cast<std::size_t>(TrackSide::Left)], up.vergeEdge[0] + 20.0f, 1e-3f)
            << "the outside keeps its full width";
    }
}

TEST(TrackLayoutTest, BrakeZonesEndBeforeEachSlowCornerWithSpeedsThatRiseWithItsRadius)
{
    // In driving order: top left, top right, bottom right, bottom left. The radii are not sorted,
    // so a speed that merely rose along the lap would fail the checks at the end.
    const std::array<float, 4> radii{20.0f, 60.0f, 120.0f, 40.0f};
    const Track track = Lay(RoundedRectangle(700.0f, 500.0f, radii));
    const TrackLayout& layout = track.layout;
    // Fatal, because the loop and the comparisons below index four zones.
    ASSERT_EQ(layout.brakeZones.size(), 4u);

    // The middle of each quarter circle, along the lap from the start.
    const float left = 500.0f - radii[3] - radii[0];
    // Each straight is the side less the two corner radii at its ends: 440 m on the left, 620 m on
    // top, 320 m on the right.
    const float top = 700.0f - radii[0] - radii[1];
    const float right = 500.0f - radii[1] - radii[2];
    std::array<float, 4> apex{};
    // A quarter circle is half π times its radius long, so its middle comes after a quarter of π
    // times the radius. The first one is at 440 + 15.7 = 455.7 m.
    apex[0] = left + 0.25f * kPi * radii[0];
    apex[1] = left + 0.5f * kPi * radii[0] + top + 0.25f * kPi * radii[1];
    apex[2] = apex[1] + 0.25f * kPi * radii[1] + right + 0.25f * kPi * radii[2];
    apex[3] = apex[2] + 0.25f * kPi * radii[2] + (700.0f - radii[2] - radii[3]) + 0.25f * kPi * radii[3];
    // The drawn lap is about 2297 m. Scaling by the ratio keeps a small difference in length from
    // adding up along the lap and shifting the later corners.
    const float scale = layout.length / (apex[3] + 0.25f * kPi * radii[3]);   // the spline's lap against the drawn one

    for (std::size_t k = 0; k < 4; ++k) {
        const TrackBrakeZone& zone = layout.brakeZones[k];
        // Somewhere in the quarter circle.
        EXPECT_NEAR(zone.apex, apex[k] * scale, 0.25f * kPi * radii[k] + 5.0f) << "corner " << k;
        EXPECT_LT(zone.start, zone.end);
        EXPECT_LE(zone.end, zone.apex + 1.0f) << "the zone is over by the apex";
        EXPECT_GT(zone.end - zone.start, 40.0f) << "braking from a long straight takes room";
        EXPECT_NEAR(zone.radius, radii[k], 0.25f * radii[k]);
        // The speed at which the corner needs just the available grip, v = √(grip × g × r), times
        // 3.6 for km/h. It uses the radius the zone found, not the drawn one. A fourfold radius
        // doubles the speed.
        EXPECT_NEAR(zone.targetSpeedKmh, 3.6f * std::sqrt(TrackLayout::kCornerGrip * TrackLayout::kGravity * zone.radius), 0.5f);
        // Further boxes carry the speed on through the apex to the corner's end, one after the
        // other, and stop before the next zone begins.
        ASSERT_FALSE(zone.cornerEnds.empty()) << "corner " << k;
        float previous = zone.end;
        // Starting from the zone's own end, every further end must lie strictly beyond the one
        // before, so no box is empty or runs backwards.
        for (const float end : zone.cornerEnds) {
            EXPECT_GT(end, previous) << "corner " << k;
            previous = end;
        }
        EXPECT_GT(zone.cornerEnds.back(), zone.apex) << "corner " << k;
        // The zone after the last is the first one of the next lap, so a whole lap is added to
        // keep the distances comparable.
        const float next = k + 1 < 4 ? layout.brakeZones[k + 1].start : layout.brakeZones[0].start + layout.length;
        EXPECT_LE(zone.cornerEnds.back(), next) << "corner " << k;
    }
    // Sorted by radius (20, 40, 60, 120), the target speeds rise.
    EXPECT_LT(layout.brakeZones[0].targetSpeedKmh, layout.brakeZones[3].targetSpeedKmh);
    // Corner 3 has a radius of 40 m and corner 1 has 60 m, hence the order of the indices.
    EXPECT_LT(layout.brakeZones[3].targetSpeedKmh, layout.brakeZones[1].targetSpeedKmh);
    EXPECT_LT(layout.brakeZones[1].targetSpeedKmh, layout.brakeZones[2].targetSpeedKmh);
}

TEST(TrackLayoutTest, RacingLineCutsToTheInsideAtEachApex)
{
    const Track track = Lay(RoundedRectangle(700.0f, 500.0f, {20.0f, 60.0f, 120.0f, 40.0f}));
    const TrackLayout& layout = track.layout;
    for (const TrackBrakeZone& zone : layout.brakeZones) {
        const TrackSection apex = layout.SectionAt(zone.apex);
        const float offset = layout.RacingLineOffset(zone.apex);
        // A right-hand bend has positive curvature and offsets to the right are positive, so
        // multiplying by the sign makes the inside positive for either direction. The line must
        // use more than half of the half width on that side.
        EXPECT_GT(offset * (apex.curvature > 0.0f ? 1.0f : -1.0f), 0.5f * apex.halfWidth) << "at " << zone.apex << " m";
        EXPECT_LE(std::abs(offset), apex.halfWidth) << "on the road";
    }
}

TEST(TrackLayoutTest, GroundBandsTileTheCrossSectionWithoutGaps)
{
    const Track track = Lay(RoundedRectangle(700.0f, 500.0f, {20.0f, 60.0f, 120.0f, 40.0f}));
    const TrackMeshes meshes = BuildTrackMeshes(track.description, track.layout);
    // Every band's triangles face up and the total area equals the swept cross-section.
    double area = 0.0;
    for (const TrackGroundPart& part : meshes.ground) {
        const auto& v = part.mesh.vertices;
        const auto& i = part.mesh.indices;
        ASSERT_EQ(i.size() % 3, 0u);
        for (std::size_t t = 0; t < i.size(); t += 3) {
            // The cross product of two edges points up only if the triangle is wound the right
            // way, and its length is twice the triangle's area.
            const eng::Vec3 n = eng::Cross(v[i[t + 1]] - v[i[t]], v[i[t + 2]] - v[i[t]]);
            ASSERT_GT(n.y, 0.0f) << part.band << " (" << part.surface << ") faces down";
            area += 0.5 * eng::Magnitude(n);
        }
    }
    double swept = 0.0;
    const TrackLayout& layout = track.layout;
    // Both edges are measured from the centre line, so their sum is the full width, multiplied
    // here by the average distance between sections. In bends the outside sweeps more ground and
    // the inside less, which the 2 percent tolerance has to absorb. A gap or an overlap between
    // bands would move the triangles' total away from this sum.
    for (const TrackSection& s : layout.sections) swept += (s.runoffEdge[0] + s.runoffEdge[1]) * (layout.length / layout.sections.size());
    EXPECT_NEAR(area, swept, 0.02 * swept);
    EXPECT_FALSE(meshes.barriers.indices.empty());
    EXPECT_FALSE(meshes.drivable.indices.empty());
}

TEST(TrackLayoutTest, NeighbouringQuadsShareTheirEdgeAndNoVertexGoesUnused)
{
    const Track track = Lay(RoundedRectangle(700.0f, 500.0f, {20.0f, 60.0f, 120.0f, 40.0f}));
    const TrackMeshes meshes = BuildTrackMeshes(track.description, track.layout);
    std::vector<const eng::TriangleMesh*> all{&meshes.barriers, &meshes.drivable};
    for (const TrackGroundPart& part : meshes.ground) all.push_back(&part.mesh);
    for (const eng::TriangleMesh* mesh : all) {
        // Unused vertices would still widen the bounds the navigation mesh is laid out in.
        std::vector<bool> used(mesh->vertices.size(), false);
        // The bounds-checked at() throws for an index past the vertices, which fails the test
        // instead of writing outside the vector.
        for (const std::uint32_t i : mesh->indices) used.at(i) = true;
        EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](bool u) { return u; }));
    }
    // The road is one strip around the loop: two new vertices a quad, one a triangle, and the two
    // it starts on, met again where it closes.
    const auto road = std::find_if(meshes.ground.begin(), meshes.ground.end(), [](const TrackGroundPart& p) { return p.band == "Road"; });
    // Fatal, because the next check reads through the iterator.
    ASSERT_NE(road, meshes.ground.end());
    // For example, 100 quads are 200 triangles and may use at most 202 vertices. Quads that each
    // kept four vertices of their own would need 400.
    EXPECT_LE(road->mesh.vertices.size(), road->mesh.indices.size() / 3 + 2);
    // Three faces a section meet at four edges along the wall, on each side.
    EXPECT_LE(3 * meshes.barriers.vertices.size(), 2 * (meshes.barriers.indices.size() / 3) + 3 * 8);
}

} // namespace
