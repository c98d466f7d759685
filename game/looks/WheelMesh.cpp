#include "game/looks/WheelMesh.h"

#include "game/looks/MeshWriter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using eng::Vec2;
using eng::Vec3;

constexpr float kPi = 3.14159265f;
constexpr int kSegments = 24;   // round the wheel; a multiple of 4 keeps the bounds square
constexpr float kDarkU = 0.1f;  // the rim texture's dark inside
constexpr float kFaceU = 0.6f;
constexpr float kLipU = 0.95f;

// A point at `radius` from the axle at `angle` radians, `x` along it.
Vec3 Round(float x, float radius, float angle) { return {x, radius * std::cos(angle), radius * std::sin(angle)}; }

float Angle(int segment) { return 2.0f * kPi * static_cast<float>(segment) / kSegments; }

// A quad wound so that its face points along `facing`.
void Facing(MeshWriter& mesh, WheelSlot slot, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 ua, Vec2 ub, Vec2 uc, Vec2 ud, Vec3 facing)
{
    const Vec3 normal = eng::Cross(b - a, c - a) + eng::Cross(c - a, d - a);
    const int s = static_cast<int>(slot);
    if (eng::Dot(normal, facing) >= 0.0f) {
        mesh.Quad(s, a, b, c, d, ua, ub, uc, ud);
    } else {
        mesh.Quad(s, a, d, c, b, ua, ud, uc, ub);
    }
}

void Facing(MeshWriter& mesh, WheelSlot slot, Vec3 a, Vec3 b, Vec3 c, Vec3 d, float u, Vec3 facing)
{
    Facing(mesh, slot, a, b, c, d, {u, 0.2f}, {u, 0.4f}, {u, 0.6f}, {u, 0.8f}, facing);
}

// The tyre: its cross-section turned round the axle, sidewalls and a rounded tread.
void Tyre(MeshWriter& mesh, const WheelSize& size)
{
    const float w = 0.5f * size.width;
    const float r = size.radius;
    const std::array<Vec2, 6> section{{{-w, size.rimRadius}, {-w, 0.9f * r}, {-0.8f * w, r}, {0.8f * w, r}, {w, 0.9f * r}, {w, size.rimRadius}}};
    const std::array<float, 6> v{0.0f, 0.2f, 0.3f, 0.7f, 0.8f, 1.0f};
    for (int k = 0; k < kSegments; ++k) {
        const float a0 = Angle(k);
        const float a1 = Angle(k + 1);
        const float u0 = static_cast<float>(k) / kSegments;
        const float u1 = static_cast<float>(k + 1) / kSegments;
        for (std::size_t i = 0; i + 1 < section.size(); ++i) {
            const Vec3 p0 = Round(section[i].x, section[i].y, a0);
            const Vec3 p1 = Round(section[i + 1].x, section[i + 1].y, a0);
            const Vec3 q1 = Round(section[i + 1].x, section[i + 1].y, a1);
            const Vec3 q0 = Round(section[i].x, section[i].y, a1);
            Facing(mesh, WheelSlot::Tyre, p0, p1, q1, q0, {u0, v[i]}, {u0, v[i + 1]}, {u1, v[i + 1]}, {u1, v[i]},
                   0.25f * (p0 + p1 + q1 + q0));
        }
    }
}

// A flat ring facing +x at `x` from `inner` to `outer` radius.
void Ring(MeshWriter& mesh, float x, float inner, float outer, float u)
{
    for (int k = 0; k < kSegments; ++k) {
        Facing(mesh, WheelSlot::Rim, Round(x, inner, Angle(k)), Round(x, outer, Angle(k)), Round(x, outer, Angle(k + 1)),
               Round(x, inner, Angle(k + 1)), u, eng::Right);
    }
}

// A cylinder round the axle from `x0` to `x1`, facing outwards or (inwards) towards the axle.
void Cylinder(MeshWriter& mesh, float x0, float x1, float radius, float u, bool inwards)
{
    for (int k = 0; k < kSegments; ++k) {
        const Vec3 middle = Round(0.0f, 1.0f, 0.5f * (Angle(k) + Angle(k + 1)));
        Facing(mesh, WheelSlot::Rim, Round(x0, radius, Angle(k)), Round(x1, radius, Angle(k)), Round(x1, radius, Angle(k + 1)),
               Round(x0, radius, Angle(k + 1)), u, inwards ? -middle : middle);
    }
}

// A spoke from the hub to the rim: a front face at `front` and side walls back to `back`; angles in
// radians at its inner and outer ends, widths in metres.
void Spoke(MeshWriter& mesh, float front, float back, float inner, float outer, float innerAngle, float outerAngle,
           float innerWidth, float outerWidth, float innerU = kFaceU, float outerU = kLipU)
{
    const auto at = [](float x, float radius, float angle, float sideways) {
        const Vec3 along{0.0f, std::cos(angle), std::sin(angle)};
        const Vec3 across{0.0f, -std::sin(angle), std::cos(angle)};
        return Vec3{x, 0.0f, 0.0f} + along * radius + across * sideways;
    };
    const float hi = 0.5f * innerWidth;
    const float ho = 0.5f * outerWidth;
    const Vec3 a = at(front, inner, innerAngle, -hi);
    const Vec3 b = at(front, outer, outerAngle, -ho);
    const Vec3 c = at(front, outer, outerAngle, ho);
    const Vec3 d = at(front, inner, innerAngle, hi);
    Facing(mesh, WheelSlot::Rim, a, b, c, d, {innerU, 0.2f}, {outerU, 0.2f}, {outerU, 0.8f}, {innerU, 0.8f}, eng::Right);
    const Vec3 depth{back - front, 0.0f, 0.0f};
    const Vec3 middle = 0.25f * (a + b + c + d);
    for (const auto& [p, q] : {std::pair{a, b}, std::pair{c, d}}) {
        const Vec3 edge = 0.5f * (p + q);
        Facing(mesh, WheelSlot::Rim, p, q, q + depth, p + depth, 0.45f,
               Vec3{0.0f, edge.y - middle.y, edge.z - middle.z});
    }
}

void Spokes(MeshWriter& mesh, const WheelSize& size, RimStyle style, float front, float back, float hub)
{
    const float rim = 0.9f * size.rimRadius;
    const float R = size.rimRadius;
    switch (style) {
    case RimStyle::FiveSpoke:
        for (int k = 0; k < 5; ++k) {
            const float angle = 2.0f * kPi * static_cast<float>(k) / 5.0f;
            Spoke(mesh, front, back, hub, rim, angle, angle, 0.34f * R, 0.26f * R);
        }
        break;
    case RimStyle::MultiSpoke:
        for (int k = 0; k < 10; ++k) {
            const float angle = 2.0f * kPi * static_cast<float>(k) / 10.0f;
            Spoke(mesh, front, back, hub, rim, angle, angle, 0.12f * R, 0.1f * R);
        }
        break;
    case RimStyle::Split:
        for (int k = 0; k < 5; ++k) {
            const float angle = 2.0f * kPi * static_cast<float>(k) / 5.0f;
            for (const float split : {-0.16f, 0.16f}) Spoke(mesh, front, back, hub, rim, angle, angle + split, 0.14f * R, 0.1f * R);
        }
        break;
    case RimStyle::Dish: {
        // A solid face, dished in towards the hub, with a ring of vents.
        const float middle = 0.62f * R;
        for (int k = 0; k < kSegments; ++k) {
            const float a0 = Angle(k);
            const float a1 = Angle(k + 1);
            Facing(mesh, WheelSlot::Rim, Round(back, hub, a0), Round(front, middle, a0), Round(front, middle, a1), Round(back, hub, a1),
                   kFaceU, eng::Right);
            Facing(mesh, WheelSlot::Rim, Round(front, middle, a0), Round(front, rim, a0), Round(front, rim, a1), Round(front, middle, a1),
                   kLipU, eng::Right);
        }
        for (int k = 0; k < 8; ++k) {
            const float angle = 2.0f * kPi * (static_cast<float>(k) + 0.5f) / 8.0f;
            const float x = front + 0.002f;
            Spoke(mesh, x, x, 0.68f * R, 0.84f * R, angle, angle, 0.12f * R, 0.16f * R, kDarkU, kDarkU);
        }
        break;
    }
    }
}

// The rim: a dark barrel and back plate, a bright lip, the style's face and a hub cap.
void Rim(MeshWriter& mesh, const WheelSize& size, RimStyle style)
{
    const float w = 0.5f * size.width;
    const float R = size.rimRadius;
    const float front = w - 0.03f;
    const float back = w - 0.07f;
    const float hub = 0.24f * R;
    Cylinder(mesh, -w + 0.005f, w - 0.005f, R, kDarkU, true);
    Ring(mesh, -0.3f * w, 0.0f, R, kDarkU);
    Ring(mesh, w - 0.005f, 0.88f * R, R, kLipU);
    Cylinder(mesh, front, w - 0.005f, 0.88f * R, kFaceU, true);
    Spokes(mesh, size, style, front, back, hub);
    Cylinder(mesh, back, front + 0.01f, hub, kFaceU, false);
    Ring(mesh, front + 0.01f, 0.0f, hub, kLipU);
}

} // namespace

WheelSize WheelSize::ForRadius(float radius)
{
    return WheelSize{radius, 0.7f * radius, 0.68f * radius};
}

eng::MeshData BuildWheelMesh(const WheelSize& size, RimStyle style, bool faceLeft)
{
    MeshWriter mesh(kWheelSlots);
    Tyre(mesh, size);
    Rim(mesh, size, style);
    eng::MeshData wheel = mesh.Finish();
    if (faceLeft) ScaleMesh(wheel, {-1.0f, 1.0f, 1.0f});
    return wheel;
}
