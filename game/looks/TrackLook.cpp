/*
 * Turns a track's description and layout into a Look: named textures, and mesh parts whose
 * materials refer to those textures by name. BuildTrackLook runs a short-lived builder whose steps
 * append to one shared look, from the ground bands outwards to barriers, start area, boards,
 * props, land and trees. The terrain is built once from the layout, first cut into tiles and then
 * asked for heights and distances when the trees are placed. Chance enters only through the seed
 * used for the trees. Unused material slots and empty parts are removed last, before the look is
 * moved out.
 */
#include "game/looks/TrackLook.h"

#include "engine/math/Noise.h"
#include "game/looks/LookTextures.h"
#include "game/looks/MeshWriter.h"
#include "game/looks/TrackTerrain.h"
#include "game/scenes/TrackBuilder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <string_view>

namespace {

using eng::Vec2;
using eng::Vec3;
using Names = TrackTextureNames;

constexpr std::size_t kChunkSections = 96;   // about 200 m of track per ground piece
constexpr float kDecalLift = 0.015f;         // paint above the road it is on
constexpr float kSkirtWidth = 1.5f;          // the run-off's edge sloping down into the land
// Over the skirt's width of 1.5 m this drop gives a slope of about 47 degrees on a level section.
constexpr float kSkirtDrop = 1.6f;
constexpr float kGantryHeight = 7.0f;        // underside of the truss: above the finish gate
constexpr Colour kGantryPaint = Hex(0xe8462a);

// The plan view of a point: the result's y holds the world's z, which matters wherever a Vec2 is
// turned back into a position.
Vec2 Flat(Vec3 v) { return {v.x, v.z}; }

// The distance a section sits at, counting on past the lap's end for the section that closes it.
float DistanceAfter(const TrackSection& a, const TrackSection& b) { return a.distance + eng::Distance(a.centre, b.centre); }

// Holds references to the description and the layout, so both must outlive it. Build moves the
// finished look out, so a builder serves a single call.
class TrackLookBuilder {
public:
    TrackLookBuilder(const TrackDescription& description, const TrackLayout& trackLayout, std::uint32_t placement)
        : track(description), layout(trackLayout), seed(placement)
    {
    }

    Look Build()
    {
        Textures();
        GroundBands();
        Barriers();
        StartLine();
        GridBoxes();
        Gantry();
        Boards();
        Props();
        // Shared by the tiles and the trees, so trunks stand on the same land that is drawn.
        const TrackTerrain terrain = TrackTerrain::Build(layout);
        for (LookPart& tile : terrain.Tiles(LookTextures::kTerrainRepeatMetres)) look.parts.push_back(std::move(tile));
        Trees(terrain);
        for (LookPart& part : look.parts) DropEmptySlots(part);
        // Steps add their part even when they wrote nothing to it, as Boards does on a track whose
        // straights are all too short. Such parts go here, so the steps need no check of their
        // own.
        std::erase_if(look.parts, [](const LookPart& part) { return part.mesh.indices.empty(); });
        // The look is a member, so without the move the return would copy every mesh and texture.
        return std::move(look);
    }

private:
    // Every texture the track names, made once.
    void Textures()
    {
        // The road texture is made for the first point's width, so the track needs at least one
        // point. GroundBands stretches it over the road's width wherever that differs.
        look.textures.emplace(Names::kRoad, LookTextures::Asphalt(track.points.front().width));
        for (const std::string& surface : Surfaces()) look.textures.emplace(surface, LookTextures::Surface(surface));
        look.textures.emplace(Names::kBarrier, LookTextures::Barrier());
        look.textures.emplace(Names::kLinePaint, LookTextures::LinePaint());
        look.textures.emplace(Names::kChequered, LookTextures::Chequered());
        look.textures.emplace(Names::kGantry, LookTextures::PaintedSteel(kGantryPaint));
        look.textures.emplace(Names::kTerrain, LookTextures::Terrain());
        look.textures.emplace(Names::kBark, LookTextures::Bark());
        look.textures.emplace(Names::kPine, LookTextures::Foliage(Hex(0x2f6b3a)));
        look.textures.emplace(Names::kLeaves, LookTextures::Foliage(Hex(0x5f9a33)));
        look.textures.emplace(Names::kCrowd, LookTextures::Crowd());
        look.textures.emplace(Names::kConcrete, LookTextures::PaintedSteel(Hex(0xc9ccd0)));
        look.textures.emplace(Names::kWall, LookTextures::BuildingWall(Hex(0xf1ede4)));
        look.textures.emplace(Names::kRoof, LookTextures::Roof());
        look.textures.emplace(Names::kBoards, LookTextures::Boards());
    }

    // The ground surfaces of the track, road surfaces first.
    std::vector<std::string> Surfaces() const
    {
        // Names keep the order in which they are first met, without duplicates or empty ones.
        // Textures and GroundBands both call this, so each surface slot has a texture of the same
        // name.
        std::vector<std::string> surfaces;
        const auto add = [&](const std::string& name) {
            if (!name.empty() && std::find(surfaces.begin(), surfaces.end(), name) == surfaces.end()) surfaces.push_back(name);
        };
        for (const TrackPoint& p : track.points) add(p.surface);
        // The kerb surface is listed under the same condition that lets GroundBands call Kerb, so
        // its slot exists whenever a kerb is drawn.
        if (track.scenery.kerbs) add(track.scenery.kerbSurface);
        add(track.scenery.verge.surface);
        for (const TrackPoint& p : track.points) {
            add(p.runoffLeft.surface);
            add(p.runoffRight.surface);
        }
        return surfaces;
    }

    // The road, kerbs, verges and run-off in pieces along the lap, each piece one mesh with a slot
    // per surface; the asphalt road is drawn with its markings.
    void GroundBands()
    {
        // Slot 0 is the road with its markings. Plain surfaces follow from slot 1, so asphalt used
        // on a verge or run-off gets its own slot without painted lines.
        std::vector<std::string> slots{Names::kRoad};
        for (const std::string& surface : Surfaces()) slots.push_back(surface);
        const auto slotOf = [&](const std::string& name) {
            return static_cast<int>(std::find(slots.begin(), slots.end(), name) - slots.begin());
        };
        const std::size_t n = layout.sections.size();
        // A lap of 200 sections makes three pieces, of 96, 96 and 8 sections.
        for (std::size_t first = 0; first < n; first += kChunkSections) {
            MeshWriter mesh(static_cast<int>(slots.size()));
            // Taking off a whole number of repeats keeps v small late in the lap without shifting
            // the texture. A piece starting 10.5 repeats into the lap has a base of 10 and starts
            // at v = 0.5, in step with the piece before.
            const float vBase = std::floor(layout.sections[first].distance / LookTextures::kRoadRepeatMetres);
            for (std::size_t i = first; i < std::min(n, first + kChunkSections); ++i) {
                const TrackSection& a = layout.sections[i];
                // The index wraps, so the last section joins the first and closes the lap.
                const TrackSection& b = layout.sections[(i + 1) % n];
                // For the closing quad b is section 0, whose own distance would run the texture
                // backwards through the whole lap. Counting on from a avoids that.
                const float bDistance = DistanceAfter(a, b);
                const TrackPoint& point = track.points[static_cast<std::size_t>(a.point)];
                // Only this exact surface name gets the marked road texture. Its u runs from 0 to
                // 1 between the road's edges, so the edge lines follow the edge where the road
                // widens.
                if (point.surface == "Asphalt") {
                    const float va = a.distance / LookTextures::kRoadRepeatMetres - vBase;
                    const float vb = bDistance / LookTextures::kRoadRepeatMetres - vBase;
                    // No facing direction is passed here, unlike in the QuadFacing calls, so the
                    // corner order (left edge forward, then right edge back) must be kept.
                    mesh.Quad(slotOf(Names::kRoad), a.At(-a.halfWidth), b.At(-b.halfWidth), b.At(b.halfWidth), a.At(a.halfWidth),
                              {0.0f, va}, {0.0f, vb}, {1.0f, vb}, {1.0f, va});
                } else {
                    WorldBand(mesh, slotOf(point.surface), a, b, -a.halfWidth, a.halfWidth, -b.halfWidth, b.halfWidth);
                }
                for (const TrackSide side : {TrackSide::Left, TrackSide::Right}) {
                    // The side picks the entry in the per-side edge arrays, and the sign turns
                    // those distances into offsets: negative to the left, positive to the right.
                    const auto k = static_cast<std::size_t>(side);
                    const float sign = side == TrackSide::Right ? 1.0f : -1.0f;
                    const TrackStrip& runoff = side == TrackSide::Right ? point.runoffRight : point.runoffLeft;
                    if (track.scenery.kerbs) Kerb(mesh, slotOf(track.scenery.kerbSurface), a, b, bDistance, sign, k);
                    // Each band starts at the offset where the one inside it ends: road edge, kerb
                    // edge, verge edge, run-off edge. Sharing these offsets is what keeps the
                    // bands free of gaps.
                    WorldBand(mesh, slotOf(track.scenery.verge.surface), a, b, sign * a.kerbEdge[k], sign * a.vergeEdge[k],
                              sign * b.kerbEdge[k], sign * b.vergeEdge[k]);
                    WorldBand(mesh, slotOf(runoff.surface), a, b, sign * a.vergeEdge[k], sign * a.runoffEdge[k], sign * b.vergeEdge[k],
                              sign * b.runoffEdge[k]);
                    Skirt(mesh, slotOf(runoff.surface), a, b, sign, k);
                }
            }
            // The number counts all parts so far, not the ground pieces alone: after three ground
            // pieces the first barrier part is called "Barriers 4".
            LookPart part{fmt::format("Ground {}", look.parts.size() + 1), mesh.Finish(), {}};
            // Materials go in slot order, because the slot numbers written into the mesh index
            // this list.
            for (const std::string& name : slots) part.materials.push_back(LookMaterial{name});
            look.parts.push_back(std::move(part));
        }
    }

    // A band between two offsets on each section (either order), facing up, textured in world
    // space so neighbouring bands and pieces meet without seams.
    static void WorldBand(MeshWriter& mesh, int slot, const TrackSection& a, const TrackSection& b, float a0, float a1, float b0, float b1)
    {
        // Skipped only when the band has no width at both ends. One that tapers to nothing at a
        // single end is still drawn, so it closes in a point rather than stopping short.
        if (std::abs(a1 - a0) <= 0.0f && std::abs(b1 - b0) <= 0.0f) return;
        const Vec3 p[4] = {a.At(a0), b.At(b0), b.At(b1), a.At(a1)};
        const auto uv = [](Vec3 q) { return Vec2{q.x, q.z} / LookTextures::kGroundRepeatMetres; };
        mesh.QuadFacing(slot, p[0], p[1], p[2], p[3], uv(p[0]), uv(p[1]), uv(p[2]), uv(p[3]), a.normal);
    }

    static void Kerb(MeshWriter& mesh, int slot, const TrackSection& a, const TrackSection& b, float bDistance, float sign, std::size_t k)
    {
        // A kerb that begins or ends between two sections has width at one end only and is drawn
        // tapering.
        if (a.kerbEdge[k] <= a.halfWidth && b.kerbEdge[k] <= b.halfWidth) return;
        // v follows the distance along the lap, so the kerb's pattern runs on from quad to quad,
        // through bends as well.
        const float va = a.distance / LookTextures::kKerbRepeatMetres;
        const float vb = bDistance / LookTextures::kKerbRepeatMetres;
        const Vec3 p[4] = {a.At(sign * a.halfWidth), b.At(sign * b.halfWidth), b.At(sign * b.kerbEdge[k]), a.At(sign * a.kerbEdge[k])};
        mesh.QuadFacing(slot, p[0], p[1], p[2], p[3], {0.0f, va}, {0.0f, vb}, {1.0f, vb}, {1.0f, va}, a.normal);
    }

    // The run-off's outer edge bends down into the land, so no gap shows where the land lies lower.
    static void Skirt(MeshWriter& mesh, int slot, const TrackSection& a, const TrackSection& b, float sign, std::size_t k)
    {
        const Vec3 a0 = a.At(sign * a.runoffEdge[k]);
        const Vec3 b0 = b.At(sign * b.runoffEdge[k]);
        // The skirt goes outwards along the section's own right, which tilts with the road, but
        // drops along world up. Both lower corners are derived from the run-off edge, so the skirt
        // meets the run-off exactly.
        const Vec3 a1 = a0 + a.right * (sign * kSkirtWidth) - eng::Up * kSkirtDrop;
        const Vec3 b1 = b0 + b.right * (sign * kSkirtWidth) - eng::Up * kSkirtDrop;
        const auto uv = [](Vec3 q) { return Vec2{q.x, q.z} / LookTextures::kGroundRepeatMetres; };
        // The surface slopes away from the track, so it is asked to face outwards and upwards at
        // once.
        mesh.QuadFacing(slot, a0, b0, b1, a1, uv(a0), uv(b0), uv(b1), uv(a1), a.right * sign + eng::Up);
    }

    void Barriers()
    {
        if (!track.scenery.barriers) return;
        const std::size_t n = layout.sections.size();
        const float height = track.scenery.barrierHeight;
        for (std::size_t first = 0; first < n; first += kChunkSections) {
            MeshWriter mesh(1);
            for (std::size_t i = first; i < std::min(n, first + kChunkSections); ++i) {
                const TrackSection& a = layout.sections[i];
                const TrackSection& b = layout.sections[(i + 1) % n];
                // One texture repeat covers two panels, hence the factor of 2.
                const float ua = a.distance / (2.0f * LookTextures::kBarrierPanelMetres);
                const float ub = DistanceAfter(a, b) / (2.0f * LookTextures::kBarrierPanelMetres);
                for (const float sign : {-1.0f, 1.0f}) {
                    const std::size_t k = sign > 0.0f ? 1 : 0;
                    const auto corners = [&](const TrackSection& s) {
                        // Corners go from the inner foot over the top to the outer foot. The feet
                        // reach below the run-off edge by the footing depth, and heights use world
                        // up, so the wall stays upright on a banked road.
                        const Vec3 foot = s.At(sign * s.runoffEdge[k]);
                        const Vec3 out = s.right * (sign * TrackLayout::kBarrierThickness);
                        return std::array<Vec3, 4>{foot - eng::Up * kBarrierFootingMetres, foot + eng::Up * height, foot + out + eng::Up * height,
                                                   foot + out - eng::Up * kBarrierFootingMetres};
                    };
                    const std::array<Vec3, 4> p = corners(a);
                    const std::array<Vec3, 4> q = corners(b);
                    // Texture rows run from the wall's top (v 0) to ground level (v 1).
                    const float vFoot = 1.0f + kBarrierFootingMetres / height;
                    const Vec3 inward = -a.right * sign;
                    // v passes 1 below ground: a footing a quarter of the wall's height gives a
                    // vFoot of 1.25, leaving exactly one texture height for the visible wall.
                    mesh.QuadFacing(0, p[0], q[0], q[1], p[1], {ua, vFoot}, {ub, vFoot}, {ub, 0.0f}, {ua, 0.0f}, inward);
                    // The top face borrows the thin strip at the texture's upper edge, so it takes
                    // the colour of the wall's rim.
                    mesh.QuadFacing(0, p[1], q[1], q[2], p[2], {ua, 0.0f}, {ub, 0.0f}, {ub, 0.05f}, {ua, 0.05f}, eng::Up);
                    mesh.QuadFacing(0, p[2], q[2], q[3], p[3], {ua, 0.0f}, {ub, 0.0f}, {ub, vFoot}, {ua, vFoot}, -inward);
                }
            }
            look.parts.push_back(LookPart{fmt::format("Barriers {}", look.parts.size() + 1), mesh.Finish(), {LookMaterial{Names::kBarrier}}});
        }
    }

    // A flat piece of paint on the road, `along` metres either side of `distance` and from
    // `left` to `right` metres across, mapped `repeatMetres` to the texture.
    static void Decal(MeshWriter& mesh, const TrackLayout& layout, float distance, float along, float left, float right,
                      float repeatMetres)
    {
        // The whole piece lies in the frame of this one section and does not bend with the road,
        // so it suits pieces that are short along the track.
        const TrackSection s = layout.SectionAt(distance);
        // Lifted along the road's normal, not world up, so the paint clears a sloping or banked
        // surface evenly and does not flicker against it.
        const Vec3 lift = s.normal * kDecalLift;
        const Vec3 back = -s.forward * along;
        const Vec3 ahead = s.forward * along;
        const Vec3 p[4] = {s.At(left) + back + lift, s.At(left) + ahead + lift, s.At(right) + ahead + lift, s.At(right) + back + lift};
        const float u = (right - left) / repeatMetres;
        // `along` is a half length, hence the doubling. The start line, 0.5 either side with a 1 m
        // repeat, covers one texture repeat along and, on a 12 m road, 12 across.
        const float v = 2.0f * along / repeatMetres;
        mesh.QuadFacing(0, p[0], p[1], p[2], p[3], {0.0f, v}, {0.0f, 0.0f}, {u, 0.0f}, {u, v}, s.normal);
    }

    void StartLine()
    {
        MeshWriter mesh(1);
        const TrackSection s = layout.SectionAt(0.0f);
        Decal(mesh, layout, 0.0f, 0.5f, -s.halfWidth, s.halfWidth, 1.0f);
        look.parts.push_back(LookPart{"Start Line", mesh.Finish(), {LookMaterial{Names::kChequered}}});
    }

    // A painted bracket in front of every grid slot.
    void GridBoxes()
    {
        MeshWriter mesh(1);
        for (int k = 0; k < TrackDescription::kGridSlots; ++k) {
            // Distances before the start line are negative, and SectionAt is handed them as they
            // are.
            const float behind = TrackObjects::kGridFront + TrackObjects::kGridStep * static_cast<float>(k);
            const TrackSection s = layout.SectionAt(-behind);
            // Even slots stand left and odd ones right, halfway between centre and edge: 3 m off
            // centre on a 12 m road.
            const float lateral = (k % 2 == 0 ? -0.5f : 0.5f) * s.halfWidth;
            const float front = -behind + 2.9f;
            Decal(mesh, layout, front, 0.08f, lateral - 1.2f, lateral + 1.2f, 1.0f);
            // The legs reach from 1.12 m to 0.08 m behind the bar's middle, and the bar itself
            // ends 0.08 m behind it. They therefore touch without overlapping in the same plane.
            for (const float leg : {-1.2f, 1.1f}) Decal(mesh, layout, front - 0.6f, 0.52f, lateral + leg, lateral + leg + 0.1f, 1.0f);
        }
        look.parts.push_back(LookPart{"Grid", mesh.Finish(), {LookMaterial{Names::kLinePaint}}});
    }

    // Two towers beside the start line and a truss across it with a chequered banner each way.
    void Gantry()
    {
        const TrackSection s = layout.SectionAt(0.0f);
        const auto standAt = [&](std::size_t k) {
            // Normally 1.5 m beyond the verge; on a narrow run-off 0.8 m inside its edge, but
            // never less than 0.5 m beyond the verge. With the verge ending at 8 m, a run-off edge
            // at 12 m gives 9.5 m, one at 9.6 m gives 8.8 m and one at 8.5 m gives 8.5 m.
            return std::min(s.vergeEdge[k] + 1.5f, std::max(s.vergeEdge[k] + 0.5f, s.runoffEdge[k] - 0.8f));
        };
        const float left = -standAt(0);
        const float right = standAt(1);
        // Flattening the direction keeps the towers upright and the truss level where the road
        // climbs or banks.
        const Vec3 forward = eng::Normalize(Vec3{s.forward.x, 0.0f, s.forward.z});
        const Vec3 across = eng::Normalize(eng::Cross(eng::Up, forward));
        const Vec3 axes[3] = {across, eng::Up, forward};
        MeshWriter steel(1);
        MeshWriter banner(1);
        // Measured from the lower of the two sides and sunk 0.3 m, so neither tower hangs above
        // the ground.
        const float groundY = std::min(s.At(left).y, s.At(right).y) - 0.3f;
        for (const float offset : {left, right}) {
            const Vec3 foot = s.centre + across * offset;
            const float top = kGantryHeight + 1.6f;
            // The tower spans from groundY to 8.6 m above the road's centre. With groundY 0.5 m
            // below the centre it is 9.1 m tall, so its half height and its rise above groundY are
            // both 4.55 m.
            steel.Box(0, {foot.x, groundY + 0.5f * (top - (groundY - s.centre.y)), foot.z}, axes,
                      {0.35f, 0.5f * (top - (groundY - s.centre.y)), 0.35f}, 1.0f);
        }
        const Vec3 middle = s.centre + across * (0.5f * (left + right)) + eng::Up * (kGantryHeight + 0.8f);
        const float halfSpan = 0.5f * (right - left);
        // The truss is centred 7.8 m up. This beam ends level with the tower tops at 8.6 m, and
        // the lower beam starts at 7.0 m, which keeps kGantryHeight the true clearance.
        steel.Box(0, middle + eng::Up * 0.7f, axes, {halfSpan + 0.35f, 0.1f, 0.45f}, 1.0f);
        steel.Box(0, middle - eng::Up * 0.7f, axes, {halfSpan, 0.1f, 0.45f}, 1.0f);
        for (const float side : {-1.0f, 1.0f}) {
            // Each banner hangs 0.3 m off the truss's middle and fills the 1.2 m between the
            // beams. Texture coordinates are in metres, so one repeat covers a metre.
            const Vec3 face = middle + forward * (side * 0.3f);
            const Vec3 a = face - across * halfSpan - eng::Up * 0.6f;
            const Vec3 b = face + across * halfSpan - eng::Up * 0.6f;
            const float u = 2.0f * halfSpan;
            banner.QuadFacing(0, a, b, b + eng::Up * 1.2f, a + eng::Up * 1.2f, {0.0f, 1.2f}, {u, 1.2f}, {u, 0.0f}, {0.0f, 0.0f},
                              forward * side);
        }
        look.parts.push_back(LookPart{"Gantry", steel.Finish(), {LookMaterial{Names::kGantry}}});
        look.parts.push_back(LookPart{"Gantry Banner", banner.Finish(), {LookMaterial{Names::kChequered}}});
    }

    // Boards on posts behind the barrier down one side of every straight, facing the cars.
    void Boards()
    {
        constexpr float kWidth = 8.0f;
        constexpr float kHeight = 1.6f;
        constexpr float kGap = 0.5f;
        MeshWriter mesh(2);
        int board = 0;
        for (const TrackStraight& straight : layout.straights) {
            // Boards keep 40 m clear at both ends, so a straight needs more than 88 m to get one.
            // On a 100 m straight they start at 40 m and 48.5 m; a third at 57 m would end too
            // late.
            for (float d = straight.start + 40.0f; d + kWidth < straight.start + straight.length - 40.0f; d += kWidth + kGap) {
                const TrackSection s = layout.SectionAt(d + 0.5f * kWidth);
                // Index 1 is the right. Boards alternate between the sides, except on a straight
                // starting at distance 0, where they all stand on the left. The count moves on
                // only for boards that are placed, so a skipped spot does not upset the
                // alternation.
                const std::size_t side = board % 2 == 0 && straight.start > 0.0f ? 1 : 0;
                const float sign = side == 1 ? 1.0f : -1.0f;
                const Vec3 base = s.At(sign * (s.runoffEdge[side] + TrackLayout::kBarrierThickness + 1.5f));
                if (NearProp({base.x, base.z})) continue;
                const Vec3 along = eng::Normalize(Vec3{s.forward.x, 0.0f, s.forward.z});
                const Vec3 bottom = base + eng::Up * 0.6f;
                const Vec3 a = bottom - along * (0.5f * kWidth);
                const Vec3 b = bottom + along * (0.5f * kWidth);
                // The texture holds four boards side by side; board 5 takes the second quarter,
                // from 0.25 to 0.5.
                const float u0 = 0.25f * static_cast<float>(board % 4);
                mesh.QuadFacing(0, a, b, b + eng::Up * kHeight, a + eng::Up * kHeight, {u0, 1.0f}, {u0 + 0.25f, 1.0f}, {u0 + 0.25f, 0.0f},
                                {u0, 0.0f}, -s.right * sign);
                // The same corners facing away from the track give the board a plain back in the
                // second material.
                mesh.QuadFacing(1, a, b, b + eng::Up * kHeight, a + eng::Up * kHeight, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f},
                                {0.0f, 0.0f}, s.right * sign);
                const Vec3 axes[3] = {eng::Normalize(eng::Cross(eng::Up, along)), eng::Up, along};
                for (const float post : {-0.4f, 0.4f}) {
                    // Posts stand 3.2 m either side of the middle and rise to 0.9 m, past the
                    // board's lower edge at 0.6 m, so no gap shows between them.
                    mesh.Box(1, base + along * (post * kWidth) + eng::Up * 0.45f, axes, {0.06f, 0.45f, 0.06f}, 1.0f);
                }
                ++board;
            }
        }
        look.parts.push_back(LookPart{"Boards", mesh.Finish(), {LookMaterial{Names::kBoards}, LookMaterial{Names::kConcrete}}});
    }

    void Props()
    {
        for (const TrackPropPlacement& prop : layout.props) {
            const Vec3 along = eng::Rotate(prop.rotation, eng::Forward);
            Vec3 away = eng::Rotate(prop.rotation, eng::Right);
            // The side facing the track is the front.
            const TrackSection s = layout.SectionAt(NearestDistance(prop.centre));
            // Only `away` is flipped. Both shapes are symmetrical along their length, so the
            // direction of `along` makes no difference.
            if (eng::Dot(Flat(s.centre - prop.centre), Flat(away)) > 0.0f) away = -away;
            std::string name = prop.name;
            // Matching ignores case, so any name containing "stand" becomes a grandstand and all
            // others become buildings. The unsigned char matters because tolower is undefined for
            // negative values.
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (name.find("stand") != std::string::npos) {
                Grandstand(prop, along, away);
            } else {
                Building(prop, along, away);
            }
        }
    }

    // Scans every section in plan view and returns the distance of the nearest one without
    // interpolating, which is enough to tell the track's side. Without sections it returns 0.
    float NearestDistance(Vec3 point) const
    {
        float best = 0.0f;
        float bestDistance = std::numeric_limits<float>::max();
        for (const TrackSection& s : layout.sections) {
            const float d = eng::Distance(Flat(s.centre), Flat(point));
            if (d < bestDistance) {
                bestDistance = d;
                best = s.distance;
            }
        }
        return best;
    }

    // Stepped seats full of spectators rising away from the track under a roof on the back wall.
    void Grandstand(const TrackPropPlacement& prop, Vec3 along, Vec3 away)
    {
        // These numbers are positions in the material list at the end of the method; change both
        // together.
        enum Slot { Seats = 0, Concrete = 1, Roof = 2 };
        MeshWriter mesh(3);
        const Vec3 axes[3] = {away, eng::Up, along};
        const float halfAlong = 0.5f * prop.size.x;
        const float depth = prop.size.z;
        const float height = prop.size.y;
        // The base lies half a metre below the prop's own underside, so the stand stays in the
        // ground on uneven land.
        const Vec3 base = prop.centre - eng::Up * (0.5f * height + 0.5f);
        const Vec3 front = base - away * (0.5f * depth);
        constexpr int kSteps = 8;
        // Seats take the front three quarters of the depth and the back wall the rest. The rows
        // climb 60% of the height: a 10 m stand has eight steps of 0.75 m, 6 m in all.
        const float seating = 0.75f * depth;
        const float stepDepth = seating / kSteps;
        const float stepHeight = 0.6f * height / kSteps;
        for (int k = 0; k < kSteps; ++k) {
            const float near = static_cast<float>(k) * stepDepth;
            // The extra metre is the block the first row stands on, so the lowest riser starts 1 m
            // above the base.
            const float top = 1.0f + static_cast<float>(k + 1) * stepHeight;
            const Vec3 riserFoot = front + away * near + eng::Up * (top - stepHeight);
            const Vec3 l = -along * halfAlong;
            const Vec3 r = along * halfAlong;
            // One repeat of the crowd covers 4 m of seats, so longer stands show more people
            // instead of wider ones.
            const float u = 2.0f * halfAlong / 4.0f;
            mesh.QuadFacing(Seats, riserFoot + l, riserFoot + r, riserFoot + r + eng::Up * stepHeight, riserFoot + l + eng::Up * stepHeight,
                            {0.0f, 1.0f}, {u, 1.0f}, {u, 0.0f}, {0.0f, 0.0f}, -away);
            const Vec3 tread = riserFoot + eng::Up * stepHeight;
            mesh.QuadFacing(Concrete, tread + l, tread + r, tread + r + away * stepDepth, tread + l + away * stepDepth, {0.0f, 0.0f},
                            {u, 0.0f}, {u, 0.3f}, {0.0f, 0.3f}, eng::Up);
        }
        // The block under the seats, the back wall and the roof.
        const float seatTop = 1.0f + kSteps * stepHeight;
        mesh.Box(Concrete, front + away * (0.5f * seating) + eng::Up * 0.5f, axes, {0.5f * seating, 0.5f, halfAlong}, 2.0f);
        for (const float end : {-1.0f, 1.0f}) {
            // The end walls are as high as the top row, closing the open sides of the steps.
            mesh.Box(Concrete, front + away * (0.5f * seating) + along * (end * (halfAlong + 0.15f)) + eng::Up * (0.5f * seatTop), axes,
                     {0.5f * seating, 0.5f * seatTop, 0.15f}, 2.0f);
        }
        const float wallDepth = depth - seating;
        mesh.Box(Concrete, front + away * (seating + 0.5f * wallDepth) + eng::Up * (0.5f * (height + 0.5f)), axes,
                 {0.5f * wallDepth, 0.5f * (height + 0.5f), halfAlong}, 2.0f);
        // The roof reaches from 1 m in front of the seats to the back of the wall. Its top is
        // level with the top of the wall and posts, height + 0.5 above the base, so they end
        // inside its thickness and leave no gap.
        mesh.Box(Roof, front + away * (0.5f * depth - 0.5f) + eng::Up * (height + 0.35f), axes, {0.5f * depth + 0.5f, 0.15f, halfAlong + 0.3f},
                 2.0f);
        for (int k = 0; k <= 4; ++k) {
            // t runs from -1 to 1 in steps of a half, giving five posts along the front, the outer
            // two set in by 0.2 m.
            const float t = static_cast<float>(k) / 4.0f * 2.0f - 1.0f;
            mesh.Box(Concrete, front + along * (t * (halfAlong - 0.2f)) + eng::Up * (0.5f * (height + 0.5f)), axes,
                     {0.12f, 0.5f * (height + 0.5f), 0.12f}, 2.0f);
        }
        look.parts.push_back(LookPart{prop.name, mesh.Finish(),
                                      {LookMaterial{Names::kCrowd}, LookMaterial{Names::kConcrete}, LookMaterial{Names::kRoof}}});
    }

    // A box of storeys with windows all round and a flat roof.
    void Building(const TrackPropPlacement& prop, Vec3 along, Vec3 away)
    {
        enum Slot { Walls = 0, Roof = 1 };
        MeshWriter mesh(2);
        // Half sizes in the order of the axes below: depth, height, length. The extra half metre
        // of height lies entirely below ground: a 7 m building gets a half height of 3.75, and the
        // centre lowered by 0.25 leaves its top 3.5 m above the prop's centre.
        const Vec3 h = {0.5f * prop.size.z, 0.5f * prop.size.y + 0.25f, 0.5f * prop.size.x};
        const Vec3 centre = prop.centre - eng::Up * 0.25f;
        const Vec3 axes[3] = {away, eng::Up, along};
        const float storey = 3.5f;
        const float bay = 6.0f;
        for (int axis : {0, 2}) {
            const Vec3 side = axes[axis];
            // 2 - axis picks the other horizontal direction, so each wall spans the side it does
            // not face.
            const Vec3 width = axes[2 - axis];
            const float halfWidth = h[2 - axis];
            for (const float sign : {-1.0f, 1.0f}) {
                const Vec3 face = centre + side * (sign * h[axis]);
                const Vec3 l = face - width * halfWidth - eng::Up * h.y;
                const Vec3 r = face + width * halfWidth - eng::Up * h.y;
                const float u = 2.0f * halfWidth / bay;
                // v starts at 0 on the roof line, so storeys are counted downwards and a partial
                // one ends up at the foot.
                const float v = 2.0f * h.y / storey;
                mesh.QuadFacing(Walls, l, r, r + eng::Up * (2.0f * h.y), l + eng::Up * (2.0f * h.y), {0.0f, v}, {u, v}, {u, 0.0f},
                                {0.0f, 0.0f}, side * sign);
            }
        }
        const Vec3 top = centre + eng::Up * h.y;
        const Vec3 a = top - axes[0] * h.x - axes[2] * h.z;
        const Vec3 b = top + axes[0] * h.x - axes[2] * h.z;
        const Vec3 c = top + axes[0] * h.x + axes[2] * h.z;
        const Vec3 d = top - axes[0] * h.x + axes[2] * h.z;
        // Half sizes used as texture coordinates make one repeat cover 2 m.
        mesh.QuadFacing(Roof, a, b, c, d, {0.0f, 0.0f}, {h.x, 0.0f}, {h.x, h.z}, {0.0f, h.z}, eng::Up);
        look.parts.push_back(LookPart{prop.name, mesh.Finish(), {LookMaterial{Names::kWall}, LookMaterial{Names::kRoof}}});
    }

    // Treats the prop as a circle round its centre, half its longer side plus 8 m, so its rotation
    // does not matter: a prop of 40 by 15 m keeps 28 m clear.
    bool NearProp(Vec2 p) const
    {
        for (const TrackPropPlacement& prop : layout.props) {
            if (eng::Distance(p, Flat(prop.centre)) < 0.5f * std::max(prop.size.x, prop.size.z) + 8.0f) return true;
        }
        return false;
    }

    // Clumps of pines and round trees on the land: thick near the track, thinning out towards
    // the hills, never on the track, its run-off or a prop.
    void Trees(const TrackTerrain& terrain)
    {
        enum Slot { Trunks = 0, Pines = 1, Leaves = 2 };
        // The generator belongs to this call and is seeded here, so the same seed and terrain give
        // the same trees on each build with the same standard library.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        constexpr float kSpacing = 16.0f;
        constexpr float kReach = 450.0f;
        MeshWriter mesh(3);
        int inPart = 0;
        // The one writer is used for all the parts, so this relies on Finish leaving it ready for
        // the next batch.
        const auto flush = [&] {
            look.parts.push_back(LookPart{fmt::format("Trees {}", look.parts.size() + 1), mesh.Finish(),
                                          {LookMaterial{Names::kBark}, LookMaterial{Names::kPine}, LookMaterial{Names::kLeaves}}});
            inPart = 0;
        };
        const Vec2 low = terrain.origin;
        const Vec2 high = terrain.origin + Vec2{static_cast<float>(terrain.columns - 1), static_cast<float>(terrain.rows - 1)} * TrackTerrain::kCellMetres;
        for (float z = low.y; z < high.y; z += kSpacing) {
            for (float x = low.x; x < high.x; x += kSpacing) {
                // Each 16 m cell offers at most one tree, moved by up to 8 m either way so that no
                // grid shows. The braces fix the order: x takes the first random number and z the
                // second.
                const Vec2 p{x + (unit(random) - 0.5f) * kSpacing, z + (unit(random) - 0.5f) * kSpacing};
                const float keep = unit(random);
                const float kind = unit(random);
                // All five numbers of a cell are drawn before any test can skip it. Moving a draw
                // below the tests would make one rejected cell change every tree after it.
                const float scale = 0.75f + 0.6f * unit(random);
                const float outside = terrain.DistanceFromTrack(p);
                if (outside < 6.0f || outside > kReach) continue;
                // Denser in clumps and close in, a scattering further out.
                const float clump = eng::PerlinNoise(p.x / 90.0f, p.y / 90.0f);
                // Noise up to 0.35 gives bare land and from about 0.68 the full density, half of
                // the cells near the track and a fifth further out. Noise of 0.5 near the track
                // gives 0.225.
                const float density = (outside < 120.0f ? 0.5f : 0.2f) * std::clamp((clump - 0.35f) * 3.0f, 0.0f, 1.0f);
                // The cheap comparison comes first, so the scan over the props runs only for trees
                // that would otherwise be kept.
                if (keep > density || NearProp(p)) continue;
                // Sunk 0.3 m so the trunk's foot stays covered on a slope. p.y is the world's z
                // here.
                const Vec3 foot{p.x, terrain.HeightAt(p) - 0.3f, p.y};
                if (kind < 0.55f) {
                    Pine(mesh, foot, scale);
                } else {
                    RoundTree(mesh, foot, scale);
                }
                // A batch closes at 400 trees, which bounds the size of each mesh. 900 trees give
                // parts of 400, 400 and 100, and the call after the loops adds the last only if it
                // holds any.
                if (++inPart == 400) flush();
            }
        }
        if (inPart > 0) flush();
    }

    static void Trunk(MeshWriter& mesh, Vec3 foot, float radius, float height)
    {
        constexpr int kSides = 5;
        for (int k = 0; k < kSides; ++k) {
            const float a0 = 6.2831853f * static_cast<float>(k) / kSides;
            const float a1 = 6.2831853f * static_cast<float>(k + 1) / kSides;
            const Vec3 d0{std::cos(a0), 0.0f, std::sin(a0)};
            const Vec3 d1{std::cos(a1), 0.0f, std::sin(a1)};
            const Vec3 up = eng::Up * height;
            const float u0 = static_cast<float>(k) / kSides;
            const float u1 = static_cast<float>(k + 1) / kSides;
            // The trunk narrows to 70% at the top. d0 + d1 points out through the middle of the
            // face, and the ends stay open because the ground and the crown hide them.
            mesh.QuadFacing(0, foot + d0 * radius, foot + d1 * radius, foot + d1 * (0.7f * radius) + up, foot + d0 * (0.7f * radius) + up,
                            {u0, 1.0f}, {u1, 1.0f}, {u1, 0.0f}, {u0, 0.0f}, d0 + d1);
        }
    }

    // A cone of `sides` faces round the trunk's axis from `base` up to `height` above it.
    static void Cone(MeshWriter& mesh, int slot, Vec3 base, float radius, float height, int sides, float twist)
    {
        const Vec3 tip = base + eng::Up * height;
        for (int k = 0; k < sides; ++k) {
            const float a0 = twist + 6.2831853f * static_cast<float>(k) / static_cast<float>(sides);
            const float a1 = twist + 6.2831853f * static_cast<float>(k + 1) / static_cast<float>(sides);
            const Vec3 p0 = base + Vec3{std::cos(a0), 0.0f, std::sin(a0)} * radius;
            const Vec3 p1 = base + Vec3{std::cos(a1), 0.0f, std::sin(a1)} * radius;
            // The upward share makes this the cone's outward normal: for radius 2 and height 4 it
            // leans up by 1 for about every 2 outwards.
            const Vec3 out = 0.5f * (p0 + p1) - base + eng::Up * (radius * radius / height);
            const eng::Vec3 n = eng::Cross(p1 - p0, tip - p0);
            // A triangle's winding decides which way it faces, so the last two corners, with their
            // texture coordinates, are swapped when the normal points into the cone.
            if (eng::Dot(n, out) >= 0.0f) {
                mesh.Triangle(slot, p0, p1, tip, {0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.0f});
            } else {
                mesh.Triangle(slot, p0, tip, p1, {0.0f, 1.0f}, {0.5f, 0.0f}, {1.0f, 1.0f});
            }
        }
    }

    static void Pine(MeshWriter& mesh, Vec3 foot, float scale)
    {
        Trunk(mesh, foot, 0.25f * scale, 2.5f * scale);
        // At scale 1 the tiers span 1.6 to 5.8 m, 3.8 to 7.4 m and 5.8 to 8.4 m. Each starts no
        // higher than the tip of the one below, and the twists keep their edges from lining up.
        Cone(mesh, 1, foot + eng::Up * (1.6f * scale), 2.4f * scale, 4.2f * scale, 7, 0.0f);
        Cone(mesh, 1, foot + eng::Up * (3.8f * scale), 1.8f * scale, 3.6f * scale, 7, 0.4f);
        Cone(mesh, 1, foot + eng::Up * (5.8f * scale), 1.1f * scale, 2.6f * scale, 7, 0.8f);
    }

    // A round crown: two cones base to base, slightly faceted.
    static void RoundTree(MeshWriter& mesh, Vec3 foot, float scale)
    {
        Trunk(mesh, foot, 0.3f * scale, 3.0f * scale);
        // At scale 1 the crown reaches from 2.6 m to 6.8 m, so the 3 m trunk ends inside it.
        const Vec3 waist = foot + eng::Up * (4.4f * scale);
        const float radius = 2.6f * scale;
        constexpr int kSides = 8;
        const Vec3 top = waist + eng::Up * (2.4f * scale);
        const Vec3 bottom = waist - eng::Up * (1.8f * scale);
        for (int k = 0; k < kSides; ++k) {
            const float a0 = 6.2831853f * static_cast<float>(k) / kSides;
            const float a1 = 6.2831853f * static_cast<float>(k + 1) / kSides;
            const Vec3 p0 = waist + Vec3{std::cos(a0), 0.0f, std::sin(a0)} * radius;
            const Vec3 p1 = waist + Vec3{std::cos(a1), 0.0f, std::sin(a1)} * radius;
            const Vec3 out = 0.5f * (p0 + p1) - waist;
            // Both cones share the waist edge, but the same corner order faces opposite ways for
            // the upper and lower apex, so the winding is tested for each.
            for (const Vec3 apex : {top, bottom}) {
                const Vec3 n = eng::Cross(p1 - p0, apex - p0);
                const Vec3 facing = out + (apex - waist) * 0.3f;
                if (eng::Dot(n, facing) >= 0.0f) {
                    mesh.Triangle(2, p0, p1, apex, {0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.0f});
                } else {
                    mesh.Triangle(2, p0, apex, p1, {0.0f, 1.0f}, {0.5f, 0.0f}, {1.0f, 1.0f});
                }
            }
        }
    }

    const TrackDescription& track;
    const TrackLayout& layout;
    std::uint32_t seed;
    // Filled by every step in turn; its count of parts also numbers the ground, barrier and tree
    // parts.
    Look look;
};

} // namespace

Look BuildTrackLook(const TrackDescription& track, const TrackLayout& layout, std::uint32_t seed)
{
    // The builder lasts only for this expression, so its references need the arguments no longer
    // than the call.
    return TrackLookBuilder(track, layout, seed).Build();
}
