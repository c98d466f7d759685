/*
 * Turns a vehicle's measurements into a body mesh with one sub-mesh per BodySlot. Profile samples
 * the side view as stations sorted from rear to front, CutWheelArches raises their undersides
 * round the wheels, and BodyBuilder joins the finished stations into a skin before adding cabin,
 * lamps, mirrors and wing. The profile must be complete before those steps, because the skin, the
 * lamps and the wing read their positions from it. CabinFrame derives the cabin's limits from the
 * same shape, so that body and cockpit agree on where the glass is. Callers give faces a point
 * inside the body instead of a careful corner order, and the quad helpers choose the winding from
 * it.
 */
#include "game/looks/BodyMesh.h"

#include "game/looks/Cockpit.h"
#include "game/looks/MeshWriter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using eng::Vec2;
using eng::Vec3;

constexpr float kPi = 3.14159265f;
// Lamps and CabinFrame::Of use this too, so a change also moves the lamps and can narrow the
// cabin's foot.
constexpr float kTumblehome = 0.86f;      // top edge half width over the shoulder's
constexpr float kRockerTuck = 0.96f;      // underside edge half width over the shoulder's
constexpr float kShoulderHeight = 0.5f;   // of the way from underside to top line
constexpr float kSillHeight = 0.09f;      // metres of black sill above the underside
constexpr float kEndRounding = 0.5f;      // metres at each end over which the plan view narrows
constexpr float kEndNarrowing = 0.07f;    // of the half width, at the very ends
// Profile pulls both ends in by this much and Lamps adds it back, so the lamp faces land on
// BodyRear() and BodyFront() and the overall length is kept.
constexpr float kLampProud = 0.006f;      // lamps stand out of the body's ends to the template's

int Slot(BodySlot slot) { return static_cast<int>(slot); }

// A quad wound so that its face points away from `inside`.
void OutwardQuad(MeshWriter& mesh, BodySlot slot, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 ua, Vec2 ub, Vec2 uc, Vec2 ud,
                 Vec3 inside)
{
    const Vec3 centre = 0.25f * (a + b + c + d);
    // The sum of both triangles' normals still gives a direction when one triangle has collapsed
    // to a line, as can happen where section points meet.
    const Vec3 normal = eng::Cross(b - a, c - a) + eng::Cross(c - a, d - a);
    if (eng::Dot(normal, centre - inside) >= 0.0f) {
        mesh.Quad(Slot(slot), a, b, c, d, ua, ub, uc, ud);
    } else {
        // Swapping b and d reverses the winding, and their texture coordinates swap with them so
        // that each corner keeps its own.
        mesh.Quad(Slot(slot), a, d, c, b, ua, ud, uc, ub);
    }
}

void OutwardQuad(MeshWriter& mesh, BodySlot slot, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 inside)
{
    OutwardQuad(mesh, slot, a, b, c, d, {0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, inside);
}

// `s` runs along the bottom and top edges and `t` from bottom to top; at s = t = 0.5 the result is
// the average of the four corners.
Vec3 Bilinear(const std::array<Vec3, 4>& q, float s, float t)
{
    // q: bottom-left, bottom-right, top-right, top-left.
    const Vec3 bottom = q[0] + (q[1] - q[0]) * s;
    const Vec3 top = q[3] + (q[2] - q[3]) * s;
    return bottom + (top - bottom) * t;
}

// The inner face of a panel: the cabin's lining, facing `inside`.
void InwardQuad(MeshWriter& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 inside)
{
    const Vec3 centre = 0.25f * (a + b + c + d);
    const Vec3 normal = eng::Cross(b - a, c - a) + eng::Cross(c - a, d - a);
    // The opposite test to OutwardQuad's: given the same corners and the same `inside`, the two
    // make back-to-back faces, one for each side of the panel.
    if (eng::Dot(normal, centre - inside) < 0.0f) {
        mesh.Quad(Slot(BodySlot::Interior), a, b, c, d);
    } else {
        mesh.Quad(Slot(BodySlot::Interior), a, d, c, b);
    }
}

// A window: glass in the middle of `panel` and a painted frame `frameMetres` wide round it.
void FramedWindow(MeshWriter& mesh, const std::array<Vec3, 4>& panel, float frameMetres, Vec3 inside)
{
    // The floor keeps the divisions below finite for a collapsed panel. Width is taken along the
    // bottom edge, so on a panel that tapers upwards the frame's sides get thinner towards the
    // top.
    const float width = std::max(eng::Distance(panel[0], panel[1]), 1e-3f);
    const float height = std::max(eng::Distance(panel[0], panel[3]), 1e-3f);
    // The frame is a fraction of the panel: 0.05 m on a 1.25 m panel is 0.04. The cap of 0.3 a
    // side leaves at least 40% for glass, however small the panel.
    const float fs = std::min(0.3f, frameMetres / width);
    const float ft = std::min(0.3f, frameMetres / height);
    const std::array<float, 4> s{0.0f, fs, 1.0f - fs, 1.0f};
    const std::array<float, 4> t{0.0f, ft, 1.0f - ft, 1.0f};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            // The cuts make a grid of three by three cells; the middle one is glass and the eight
            // round it are the frame.
            const BodySlot slot = i == 1 && j == 1 ? BodySlot::Glass : BodySlot::Paint;
            // `t` grows upwards and v downwards, hence the 1 - t.
            const Vec2 uv0{s[i], 1.0f - t[j]};
            const Vec2 uv1{s[i + 1], 1.0f - t[j + 1]};
            const std::array<Vec3, 4> q{Bilinear(panel, s[i], t[j]), Bilinear(panel, s[i + 1], t[j]), Bilinear(panel, s[i + 1], t[j + 1]),
                                        Bilinear(panel, s[i], t[j + 1])};
            OutwardQuad(mesh, slot, q[0], q[1], q[2], q[3], {uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}, {uv0.x, uv1.y}, inside);
            // The frame is lined; the glass is seen through from inside.
            if (slot != BodySlot::Glass) InwardQuad(mesh, q[0], q[1], q[2], q[3], inside);
        }
    }
}

// An upright box, every face outwards.
void Box(MeshWriter& mesh, BodySlot slot, Vec3 centre, Vec3 size)
{
    const Vec3 h = 0.5f * size;
    std::array<Vec3, 8> p;
    for (std::size_t k = 0; k < 8; ++k) {
        // The bits of `k` pick the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is thus
        // at +x, -y, +z.
        p[k] = centre + Vec3{(k & 1u) ? h.x : -h.x, (k & 2u) ? h.y : -h.y, (k & 4u) ? h.z : -h.z};
    }
    // Each row walks round one face, neighbours differing in a single bit; a row in another order
    // would fold the quad over itself. The direction of the walk is free, as OutwardQuad settles
    // the winding.
    constexpr std::array<std::array<std::size_t, 4>, 6> faces{{{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}}};
    for (const auto& f : faces) OutwardQuad(mesh, slot, p[f[0]], p[f[1]], p[f[2]], p[f[3]], centre);
}

// Keeps the profile sorted by z, which TopAt and the users of its front and back rely on. A
// station within 5 mm of an existing one is dropped and the existing one stays unchanged, so no
// sliver sections arise.
void Insert(SideProfile& profile, float z, float bottom, float top)
{
    const auto at = std::lower_bound(profile.begin(), profile.end(), z, [](const ProfileStation& s, float v) { return s.z < v; });
    if (at != profile.end() && std::abs(at->z - z) < 0.005f) return;
    if (at != profile.begin() && std::abs((at - 1)->z - z) < 0.005f) return;
    profile.insert(at, ProfileStation{z, bottom, top});
}

// The top line between its stations.
float TopAt(const SideProfile& profile, float z)
{
    // Needs a profile with at least one station. A z behind the first station gives the first top,
    // through the clamp, and one beyond the last gives the last top.
    for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
        if (z <= profile[i + 1].z) {
            const float t = (z - profile[i].z) / std::max(profile[i + 1].z - profile[i].z, 1e-6f);
            return profile[i].top + (profile[i + 1].top - profile[i].top) * std::clamp(t, 0.0f, 1.0f);
        }
    }
    return profile.back().top;
}

// Gathers all parts in one MeshWriter while Build runs its steps. Build is meant for a single call
// per builder, since the steps append to the same mesh.
class BodyBuilder {
public:
    BodyBuilder(const VehicleShape& vehicle, bool rearWing) : shape(vehicle), mesh(kBodySlots), hasRearWing(rearWing) {}

    eng::MeshData Build()
    {
        const float height = shape.bodySize.y;
        profile = Profile(shape, 0.36f * height, 0.12f * height);
        // One clearance serves all arches, taken from the first wheel, so the shape must have at
        // least one. A 0.3 m radius gives 0.04 + 0.03 = 0.07 m.
        CutWheelArches(profile, shape, 0.04f + 0.1f * shape.wheels.front().radius);
        Extrude();
        Greenhouse();
        Lamps();
        Mirrors();
        if (hasRearWing) RearWing();
        return mesh.Finish();
    }

private:
    // Full width until half a metre from an end, then a quadratic narrowing. With a 1.8 m body,
    // 0.25 m from the end t is 0.5 and the half width 0.9 * (1 - 0.07 * 0.25) = 0.884 m.
    float HalfWidthAt(float z) const
    {
        const float fromEnd = std::min(z - shape.BodyRear(), shape.BodyFront() - z);
        const float t = std::clamp(1.0f - fromEnd / kEndRounding, 0.0f, 1.0f);
        return 0.5f * shape.bodySize.x * (1.0f - kEndNarrowing * t * t);
    }

    // The cross-section at a station, right side from the underside up; the left mirrors it.
    std::array<Vec3, 4> Section(const ProfileStation& s) const
    {
        const float w = HalfWidthAt(s.z);
        // The clamp needs bottom <= top, which Profile and CutWheelArches both keep. Where an arch
        // rises above the usual shoulder, shoulder and sill move up to the arch's edge, so the
        // four points never run downwards.
        const float shoulder = std::clamp(shape.BodyBottom() + kShoulderHeight * shape.bodySize.y, s.bottom, s.top);
        const float sill = std::min(s.bottom + kSillHeight, shoulder);
        return {Vec3{kRockerTuck * w, s.bottom, s.z}, Vec3{0.99f * w, sill, s.z}, Vec3{w, shoulder, s.z},
                Vec3{kTumblehome * w, s.top, s.z}};
    }

    // Projects the paint from the side: u runs from tail to nose, v from the cabin's roof (0) to
    // the underside (1). x plays no part, so left and right share the same coordinates.
    Vec2 PaintUv(Vec3 p) const
    {
        const float u = (p.z - shape.BodyRear()) / shape.bodySize.z;
        const float v = 1.0f - (p.y - shape.BodyBottom()) / (shape.BodyTop() + shape.cabinSize.y - shape.BodyBottom());
        return {std::clamp(u, 0.0f, 1.0f), std::clamp(v, 0.0f, 1.0f)};
    }

    // Mirroring also reverses a quad's winding; mirrored corners therefore go through the helpers
    // that choose it anew.
    Vec3 Mirror(Vec3 p) const { return {-p.x, p.y, p.z}; }

    // The lower body: the profile's cross-sections joined station to station, closed at both ends.
    void Extrude()
    {
        const Vec3 axis{0.0f, shape.bodyCentre.y, 0.0f};
        for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
            const std::array<Vec3, 4> a = Section(profile[i]);
            const std::array<Vec3, 4> b = Section(profile[i + 1]);
            // The reference point sits midway between the two stations, on the body's centre line,
            // so that the winding test holds for sides, top and underside alike.
            const Vec3 inside = axis + Vec3{0.0f, 0.0f, 0.5f * (profile[i].z + profile[i + 1].z)};
            for (std::size_t k = 0; k + 1 < a.size(); ++k) {
                // The lowest of the three strips on each side, underside to sill, is the black
                // one.
                const BodySlot slot = k == 0 ? BodySlot::Trim : BodySlot::Paint;
                PaintedQuad(slot, a[k], a[k + 1], b[k + 1], b[k], inside);
                PaintedQuad(slot, Mirror(a[k]), Mirror(a[k + 1]), Mirror(b[k + 1]), Mirror(b[k]), inside);
            }
            PaintedQuad(BodySlot::Paint, a[3], Mirror(a[3]), Mirror(b[3]), b[3], inside);
            PaintedQuad(BodySlot::Trim, a[0], Mirror(a[0]), Mirror(b[0]), b[0], inside);
        }
        const Vec3 centre = axis + Vec3{0.0f, 0.0f, shape.bodyCentre.z};
        // The front of the profile is the tail and its back the nose, since stations are sorted by
        // z.
        for (const ProfileStation* end : {&profile.front(), &profile.back()}) {
            const std::array<Vec3, 4> s = Section(*end);
            // A black bumper along the bottom, paint above.
            PaintedQuad(BodySlot::Trim, s[0], s[1], Mirror(s[1]), Mirror(s[0]), centre);
            PaintedQuad(BodySlot::Paint, s[1], s[2], Mirror(s[2]), Mirror(s[1]), centre);
            PaintedQuad(BodySlot::Paint, s[2], s[3], Mirror(s[3]), Mirror(s[2]), centre);
        }
    }

    // A black wing on posts over the tail.
    void RearWing()
    {
        const ProfileStation& tail = profile.front();
        const float z = tail.z + 0.22f;
        const float top = TopAt(profile, z);
        const float half = 0.46f * shape.bodySize.x;
        const float blade = top + 0.2f;
        for (const float side : {1.0f, -1.0f}) {
            // The posts reach 1 cm below the body's top line and 1 cm above `blade`; the wing's
            // lower face is at blade + 0.0025, so they sink into both and leave no gap.
            Box(mesh, BodySlot::Trim, {side * 0.6f * half, 0.5f * (top + blade), z}, {0.05f, blade - top + 0.02f, 0.12f});
            Box(mesh, BodySlot::Paint, {side * half, blade + 0.01f, z}, {0.03f, 0.14f, 0.3f});   // end plates
        }
        Box(mesh, BodySlot::Trim, {0.0f, blade + 0.02f, z}, {2.0f * half, 0.035f, 0.28f});
    }

    void PaintedQuad(BodySlot slot, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 inside)
    {
        OutwardQuad(mesh, slot, a, b, c, d, PaintUv(a), PaintUv(b), PaintUv(c), PaintUv(d), inside);
    }

    // The cabin on the body's top line: raked windscreen and rear window, side windows split by
    // a pillar, and a painted roof; lined inside, so that from the driver's seat the pillars and
    // the roof frame the view.
    void Greenhouse()
    {
        const std::optional<CabinFrame> cabin = CabinFrame::Of(shape);
        if (!cabin) return;
        const CabinFrame& c = *cabin;
        // These four corners are on the +x side: foot front, foot rear, roof front, roof rear.
        // Mirror supplies the other side.
        const Vec3 bfr{c.baseHalf, c.base, c.front};
        const Vec3 brr{c.baseHalf, c.base, c.rear};
        const Vec3 rfr{c.roofHalf, c.roof, c.front - c.frontRake};
        const Vec3 rrr{c.roofHalf, c.roof, c.rear + c.rearRake};
        const Vec3 inside{0.0f, 0.5f * (c.base + c.roof), 0.5f * (c.front + c.rear)};
        const float frame = 0.05f;

        FramedWindow(mesh, {Mirror(bfr), bfr, rfr, Mirror(rfr)}, frame, inside);   // windscreen
        if (c.isBox) {
            // Two doors at the back, windows in their upper halves.
            const std::array<Vec3, 4> back{brr, Mirror(brr), Mirror(rrr), rrr};
            // The points halfway up the rear panel on its two sides; paint goes below this line
            // and the door windows above it.
            const Vec3 midBase = Bilinear(back, 0.0f, 0.5f);
            const Vec3 midBaseRight = Bilinear(back, 1.0f, 0.5f);
            OutwardQuad(mesh, BodySlot::Paint, back[0], back[1], midBaseRight, midBase, inside);
            for (const auto& [s0, s1] : {std::pair{0.0f, 0.5f}, std::pair{0.5f, 1.0f}}) {
                FramedWindow(mesh, {Bilinear(back, s0, 0.5f), Bilinear(back, s1, 0.5f), Bilinear(back, s1, 1.0f), Bilinear(back, s0, 1.0f)},
                             2.0f * frame, inside);
            }
        } else {
            FramedWindow(mesh, {brr, Mirror(brr), Mirror(rrr), rrr}, frame, inside);   // rear window
        }
        // PaintUv ignores x, so the coordinates of a right-hand corner serve its mirror image as
        // well.
        OutwardQuad(mesh, BodySlot::Paint, rfr, Mirror(rfr), Mirror(rrr), rrr, PaintUv(rfr), PaintUv(rfr), PaintUv(rrr), PaintUv(rrr),
                    inside);
        InwardQuad(mesh, rfr, Mirror(rfr), Mirror(rrr), rrr, inside);   // headlining
        for (const float side : {1.0f, -1.0f}) {
            const auto place = [&](Vec3 p) { return Vec3{side * p.x, p.y, p.z}; };
            // Side panel corners: base rear, base front, roof front, roof rear.
            const std::array<Vec3, 4> panel{place(brr), place(bfr), place(rfr), place(rrr)};
            // Cuts a full-height strip out of the side panel, with its corners in the order
            // Bilinear and FramedWindow expect.
            const auto cut = [&](float s0, float s1) {
                return std::array<Vec3, 4>{Bilinear(panel, s0, 0.0f), Bilinear(panel, s1, 0.0f), Bilinear(panel, s1, 1.0f),
                                           Bilinear(panel, s0, 1.0f)};
            };
            // On a car, the rear 46% and the front 54% of the panel each become a window, and
            // their two frames side by side form the pillar. On a van the rear 72% is a blank,
            // lined panel.
            const float pillar = c.isBox ? 0.72f : 0.46f;   // from the rear
            if (c.isBox) {
                const std::array<Vec3, 4> blank{panel[0], Bilinear(panel, pillar, 0.0f), Bilinear(panel, pillar, 1.0f), panel[3]};
                OutwardQuad(mesh, BodySlot::Paint, blank[0], blank[1], blank[2], blank[3], inside);
                InwardQuad(mesh, blank[0], blank[1], blank[2], blank[3], inside);
            } else {
                FramedWindow(mesh, cut(0.0f, pillar), frame, inside);
            }
            FramedWindow(mesh, cut(pillar, 1.0f), frame, inside);
        }
        AddCabinInterior(mesh, Slot(BodySlot::Interior), shape);
    }

    // Head lamps and grille on the nose, tail lamps on the tail, on the planes the ends close on.
    void Lamps()
    {
        const ProfileStation& nose = profile.back();
        const ProfileStation& tail = profile.front();
        // Lamps are placed as fractions of the top edge's half width, the narrowest of the end
        // face; with fractions up to 0.98 they stay within the face at any height.
        const float noseHalf = HalfWidthAt(nose.z) * kTumblehome;
        const float tailHalf = HalfWidthAt(tail.z) * kTumblehome;
        const float lift = kLampProud;
        const float noseLampTop = nose.top - 0.02f;
        // Head lamps are 12 cm tall, less on a shallow nose, where their lower edge stays 4 cm
        // above the underside.
        const float noseLampBottom = std::max(nose.bottom + 0.04f, noseLampTop - 0.12f);
        // Corners, outermost first: an amber indicator outside each head lamp; at the tail the
        // indicator, the red lamp, and the white reversing lamp towards the middle.
        const float tailTop = tail.top - 0.03f;
        for (const float side : {1.0f, -1.0f}) {
            const BodySlot indicators = side < 0.0f ? BodySlot::IndicatorsLeft : BodySlot::IndicatorsRight;
            LampQuad(BodySlot::HeadLights, side * 0.5f * noseHalf, side * 0.8f * noseHalf, noseLampBottom, noseLampTop, nose.z + lift, 1.0f);
            LampQuad(indicators, side * 0.82f * noseHalf, side * 0.96f * noseHalf, noseLampBottom, noseLampTop, nose.z + lift, 1.0f);
            const float tailBottom = tailTop - 0.14f;
            LampQuad(BodySlot::ReverseLights, side * 0.44f * tailHalf, side * 0.57f * tailHalf, tailBottom, tailTop, tail.z - lift, -1.0f);
            LampQuad(BodySlot::TailLights, side * 0.59f * tailHalf, side * 0.83f * tailHalf, tailBottom, tailTop, tail.z - lift, -1.0f);
            LampQuad(indicators, side * 0.85f * tailHalf, side * 0.98f * tailHalf, tailBottom, tailTop, tail.z - lift, -1.0f);
        }
        // The grille ends 5 cm above the middle of the nose but no higher than the lamps. Its
        // sides stop at 0.4 of the half width, clear of the head lamps that begin at 0.5.
        const float grilleTop = std::min(noseLampTop, nose.bottom + 0.5f * (nose.top - nose.bottom) + 0.05f);
        LampQuad(BodySlot::Trim, -0.4f * noseHalf, 0.4f * noseHalf, nose.bottom + 0.04f, grilleTop, nose.z + lift, 1.0f);
    }

    // An upright quad facing +z (`facing` 1) or -z (-1), x from x0 to x1.
    void LampQuad(BodySlot slot, float x0, float x1, float y0, float y1, float z, float facing)
    {
        // A nose too shallow for a lamp or grille gets none, instead of a quad turned upside down.
        if (y1 <= y0) return;
        // A point one metre behind the lamp's plane makes OutwardQuad turn the face towards
        // `facing`.
        const Vec3 inside{0.5f * (x0 + x1), 0.5f * (y0 + y1), z - facing};
        // On the left side x0 is the greater x; swapping u there keeps it growing with x on both
        // sides.
        const float u0 = x0 < x1 ? 0.0f : 1.0f;
        OutwardQuad(mesh, slot, {x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, {u0, 1.0f}, {1.0f - u0, 1.0f},
                    {1.0f - u0, 0.0f}, {u0, 0.0f}, inside);
    }

    void Mirrors()
    {
        const std::optional<CabinFrame> cabin = CabinFrame::Of(shape);
        if (!cabin) return;
        for (const float side : {1.0f, -1.0f}) {
            // The box is 14 cm wide and centred 6 cm outside the cabin's foot, so its inner end
            // reaches 1 cm inside that line.
            Box(mesh, BodySlot::Paint, {side * (cabin->baseHalf + 0.06f), shape.BodyTop() + 0.07f, cabin->front - 0.12f}, {0.14f, 0.09f, 0.07f});
        }
    }

    // Held by reference, so the shape must outlive the builder; BuildBodyMesh finishes the mesh
    // within one expression.
    const VehicleShape& shape;
    MeshWriter mesh;
    bool hasRearWing = false;
    SideProfile profile;
};

} // namespace

SideProfile Profile(const VehicleShape& shape, float noseDropMetres, float tailDropMetres)
{
    const float rear = shape.BodyRear() + kLampProud;
    const float front = shape.BodyFront() - kLampProud;
    const float length = front - rear;
    const float height = shape.bodySize.y;
    const bool hasCabin = shape.cabinSize.y > 0.0f;
    // Ending the cabin at least 0.3 m short of the nose, and 0.1 m short of the tail below, keeps
    // the divisors in `top` above zero. Without a cabin the level part lies between 20% and 65% of
    // the length.
    const float cabinFront = hasCabin ? std::min(shape.cabinCentre.z + 0.5f * shape.cabinSize.z, front - 0.3f) : front - 0.35f * length;
    const float cabinRear = hasCabin ? std::max(shape.cabinCentre.z - 0.5f * shape.cabinSize.z, rear + 0.1f) : rear + 0.2f * length;
    const auto top = [&](float z) {
        if (z > cabinFront) {
            const float t = (z - cabinFront) / (front - cabinFront);
            // The exponent makes the bonnet fall gently first and steeper towards the nose:
            // halfway along, 0.5^1.6 is about a third of the drop.
            return shape.BodyTop() - noseDropMetres * std::pow(t, 1.6f);
        }
        if (z < cabinRear) return shape.BodyTop() - tailDropMetres * (cabinRear - z) / (cabinRear - rear);
        return shape.BodyTop();
    };
    const auto bottom = [&](float z) {
        // The underside rises over the last 35 cm to 22% of the body's height at the nose, and
        // over the last 30 cm to 15% at the tail. For a 0.7 m body that is 0.154 m and 0.105 m.
        const float chin = std::clamp((z - (front - 0.35f)) / 0.35f, 0.0f, 1.0f) * 0.22f * height;
        const float lift = std::clamp(((rear + 0.3f) - z) / 0.3f, 0.0f, 1.0f) * 0.15f * height;
        return shape.BodyBottom() + std::max(chin, lift);
    };
    SideProfile profile;
    constexpr int kSteps = 16;
    for (int k = 0; k <= kSteps; ++k) {
        const float z = rear + length * static_cast<float>(k) / kSteps;
        Insert(profile, z, bottom(z), top(z));
    }
    // The places where the lines bend get stations of their own; the even steps alone would cut
    // these corners off.
    for (const float z : {cabinFront, cabinRear, front - 0.35f, rear + 0.3f}) Insert(profile, z, bottom(z), top(z));
    // At least 5 cm of body is left between the lines, so that Section's clamp has a valid range.
    for (ProfileStation& s : profile) s.top = std::max(s.top, s.bottom + 0.05f);
    return profile;
}

void CutWheelArches(SideProfile& profile, const VehicleShape& shape, float clearanceMetres)
{
    for (const WheelPlacement& wheel : shape.wheels) {
        if (wheel.isLeft) continue;   // a pair shares its arch stations
        const float radius = wheel.radius + clearanceMetres;
        const float rise = shape.BodyBottom() - wheel.centre.y;
        // The arch's circle does not cross the underside, so there is nothing to cut; this also
        // keeps `radius` above zero for the division below.
        if (std::abs(rise) >= radius) continue;
        // From where the arch leaves the underside, over the wheel, to where it meets it again;
        // an underside below the axle meets the arch at its widest.
        const float start = std::max(0.0f, std::asin(std::clamp(rise / radius, -1.0f, 1.0f)));
        constexpr int kArchSteps = 8;
        for (int k = 0; k <= kArchSteps; ++k) {
            // Equal steps in angle put stations closer together at the arch's steep feet. With
            // radius 0.4 and rise 0.2, `start` is 30 degrees, and the nine stations go from 30 to
            // 150 degrees in steps of 15.
            const float angle = start + (kPi - 2.0f * start) * static_cast<float>(k) / kArchSteps;
            // The feet are drawn in slightly because, with `start` at 0, they would lie a full
            // radius from the axle, and the loop below skips such stations.
            const float z = wheel.centre.z + radius * std::cos(angle) * (k == 0 || k == kArchSteps ? 0.999f : 1.0f);
            // Stations stay strictly between the ends, so the profile's front and back remain the
            // tail and the nose.
            if (z <= profile.front().z || z >= profile.back().z) continue;
            // The new station takes the existing top line, so the cut leaves that line as it was;
            // its underside is raised in the next loop.
            Insert(profile, z, shape.BodyBottom(), TopAt(profile, z));
        }
        // Goes over the whole profile, as stations made earlier can lie within the arch too.
        for (ProfileStation& s : profile) {
            const float dz = s.z - wheel.centre.z;
            if (std::abs(dz) >= radius) continue;
            // The circle's height above this point: with radius 0.4 and dz 0.24 it is 0.32 m over
            // the axle.
            const float arch = wheel.centre.y + std::sqrt(radius * radius - dz * dz);
            // The underside is only ever raised, so overlapping cuts keep the higher one, and 5 cm
            // of body stays above the arch.
            s.bottom = std::max(s.bottom, std::min(arch, s.top - 0.05f));
        }
    }
}

eng::MeshData BuildBodyMesh(const VehicleShape& shape, bool hasRearWing)
{
    return BodyBuilder(shape, hasRearWing).Build();
}

std::optional<CabinFrame> CabinFrame::Of(const VehicleShape& shape)
{
    if (shape.cabinSize.y <= 0.0f) return std::nullopt;
    CabinFrame c;
    const float length = shape.cabinSize.z;
    c.front = std::min(shape.cabinCentre.z + 0.5f * length, shape.BodyFront() - 0.3f);
    c.rear = std::max(shape.cabinCentre.z - 0.5f * length, shape.BodyRear() + 0.1f);
    // With a 4.5 m body, a cabin longer than 3.15 m counts as a van's.
    c.isBox = length > 0.7f * shape.bodySize.z;
    // The smallest limit wins: a car's cabin 0.5 m high and 2 m long allows 0.75, 0.8 and 0.9, so
    // the rake is 0.75 m. The share of the length keeps front and rear rakes from meeting on a
    // short cabin.
    c.frontRake = std::min({1.5f * shape.cabinSize.y, 0.4f * length, c.isBox ? 0.45f : 0.9f});
    c.rearRake = c.isBox ? 0.05f : std::min({0.6f * shape.cabinSize.y, 0.25f * length, 0.4f});
    // The foot is sunk 2 cm into the body, so no gap shows along the top line.
    c.base = shape.BodyTop() - 0.02f;
    c.roof = shape.BodyTop() + shape.cabinSize.y;
    // The foot is no wider than the body's top edge at full width, so the cabin does not overhang
    // it there.
    c.baseHalf = std::min(0.5f * shape.cabinSize.x, kTumblehome * 0.5f * shape.bodySize.x);
    c.roofHalf = 0.82f * c.baseHalf;
    return c;
}

float CabinFrame::WindscreenAt(float y) const
{
    // The clamp holds the result at the foot below `base` and at the roof's edge above `roof`.
    return front - frontRake * std::clamp((y - base) / std::max(roof - base, 1e-3f), 0.0f, 1.0f);
}

float CabinFrame::WindscreenHeightAt(float z) const
{
    if (z >= front) return base;
    // The inverse of WindscreenAt along the slope; behind the glass's upper edge it stays at the
    // roof. With base 0.9, roof 1.4 and rake 0.75, a point 0.3 m behind the foot gives 1.1.
    return base + (roof - base) * std::clamp((front - z) / std::max(frontRake, 1e-3f), 0.0f, 1.0f);
}
