#include "game/looks/Cockpit.h"

#include "game/looks/BodyMesh.h"
#include "game/looks/MeshWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using eng::Vec3;

constexpr float kPi = 3.14159265f;
constexpr float kEyeHeight = 0.62f;        // of the cabin's height above its foot
constexpr float kEyeBehindGlass = 0.8f;    // metres from the eye forward to the windscreen
constexpr float kEyeInboard = 0.22f;       // the view sits a little towards the middle of the car
constexpr float kWheelBelowEye = 0.25f;
constexpr float kWheelAheadOfEye = 0.5f;
constexpr int kStripeSegments = 2;         // of the rim, each side of its top: the straight-ahead mark
constexpr float kGripRadius = 0.018f;      // of the rim's tube
constexpr int kRimSegments = 24;
constexpr int kGripSides = 6;

// A solid wedge between two cross-sections at z0 (nearer the driver) and z1, its top line
// falling from y0 to y1, across the cabin from -half to half.
void Wedge(MeshWriter& mesh, int slot, float half, float floor, float z0, float y0, float z1, float y1)
{
    const Vec3 a{-half, floor, z0}, b{half, floor, z0}, c{half, y0, z0}, d{-half, y0, z0};
    const Vec3 e{-half, floor, z1}, f{half, floor, z1}, g{half, y1, z1}, h{-half, y1, z1};
    const Vec3 centre = 0.125f * (a + b + c + d + e + f + g + h);
    const auto face = [&](Vec3 p, Vec3 q, Vec3 r, Vec3 s) {
        mesh.QuadFacing(slot, p, q, r, s, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}, 0.25f * (p + q + r + s) - centre);
    };
    face(a, b, c, d);   // towards the driver
    face(d, c, g, h);   // top
    face(a, d, h, e);   // sides
    face(b, f, g, c);
    face(e, f, g, h);   // closed underneath and at the glass, a solid like the rest of the body
    face(a, b, f, e);
}

} // namespace

std::optional<Cockpit> Cockpit::Of(const VehicleShape& shape)
{
    const std::optional<CabinFrame> cabin = CabinFrame::Of(shape);
    if (!cabin) return std::nullopt;
    Cockpit cockpit;
    const float eyeY = std::min(cabin->base + kEyeHeight * (cabin->roof - cabin->base), cabin->roof - 0.1f);
    const float eyeZ = std::max(cabin->WindscreenAt(eyeY) - kEyeBehindGlass, cabin->rear + 0.3f);
    const float x = -0.5f * cabin->baseHalf;
    cockpit.eye = {x + kEyeInboard, eyeY, eyeZ};
    cockpit.wheelCentre = {x, eyeY - kWheelBelowEye, eyeZ + kWheelAheadOfEye};
    cockpit.wheelRadius = std::clamp(0.3f * cabin->baseHalf, 0.13f, 0.17f);
    return cockpit;
}

void AddCabinInterior(MeshWriter& mesh, int slot, const VehicleShape& shape)
{
    const std::optional<CabinFrame> cabin = CabinFrame::Of(shape);
    const std::optional<Cockpit> cockpit = Cockpit::Of(shape);
    if (!cabin || !cockpit) return;
    const float half = 0.97f * cabin->baseHalf;
    const float floor = cabin->base + 0.04f;   // at 2 cm the floor and the painted top fought along the bottom of the hood view
    const Vec3 axes[3] = {eng::Right, eng::Up, eng::Forward};
    // A dark floor over the painted top of the body below the cabin.
    mesh.Box(slot, {0.0f, floor - 0.005f, 0.5f * (cabin->rear + cabin->front)}, axes,
             {half, 0.005f, 0.5f * (cabin->front - cabin->rear) - 0.02f}, 10.0f);

    // The dashboard runs from just ahead of the wheel to the windscreen's foot, under the glass.
    const float dashRear = cockpit->wheelCentre.z + 0.1f;
    const float dashFront = cabin->front - 0.02f;
    if (dashFront <= dashRear) return;
    const float rearTop = std::min(cockpit->wheelCentre.y + 0.03f, cabin->WindscreenHeightAt(dashRear) - 0.02f);
    const float frontTop = std::max(floor + 0.01f, std::min(rearTop, cabin->WindscreenHeightAt(dashFront) - 0.02f));
    Wedge(mesh, slot, half, floor, dashRear, rearTop, dashFront, frontTop);

    // The instrument hood over the gauges, ahead of the wheel.
    const Vec3 hoodCentre{cockpit->wheelCentre.x, rearTop + 0.03f, dashRear + 0.08f};
    if (hoodCentre.y + 0.03f < cabin->WindscreenHeightAt(hoodCentre.z + 0.08f)) {
        mesh.Box(slot, hoodCentre, axes, {0.17f, 0.03f, 0.08f}, 10.0f);
    }
}

eng::MeshData BuildSteeringWheelMesh(float radius)
{
    MeshWriter mesh(kSteeringWheelSlots);
    const int grip = static_cast<int>(SteeringWheelSlot::Grip);
    // The rim: a tube round the z axis, smooth.
    std::vector<std::uint32_t> ring;
    for (int i = 0; i <= kRimSegments; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / kRimSegments;
        const Vec3 out{std::cos(a), std::sin(a), 0.0f};
        for (int j = 0; j <= kGripSides; ++j) {
            const float b = 2.0f * kPi * static_cast<float>(j) / kGripSides;
            const Vec3 normal = out * std::cos(b) + eng::Forward * std::sin(b);
            ring.push_back(mesh.Vertex(out * radius + normal * kGripRadius, normal,
                                       {static_cast<float>(i) / kRimSegments, static_cast<float>(j) / kGripSides}));
        }
    }
    const auto at = [&](int i, int j) { return ring[static_cast<std::size_t>(i * (kGripSides + 1) + j)]; };
    for (int i = 0; i < kRimSegments; ++i) {
        // A painted band at the top of the rim shows how far the wheel is turned.
        const int fromTop = std::abs(i - kRimSegments / 4) + (i < kRimSegments / 4 ? 0 : 1);
        const int slot = fromTop <= kStripeSegments ? static_cast<int>(SteeringWheelSlot::Badge) : grip;
        for (int j = 0; j < kGripSides; ++j) {
            mesh.SmoothTriangle(slot, at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.SmoothTriangle(slot, at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
    // Spokes left, right and down, from the hub to the rim.
    const float hub = 0.045f;
    for (const float angle : {0.0f, kPi, 1.5f * kPi}) {
        const Vec3 along{std::cos(angle), std::sin(angle), 0.0f};
        const Vec3 across = eng::Cross(eng::Forward, along);
        const Vec3 axes[3] = {along, across, eng::Forward};
        const float length = 0.5f * (radius - hub);
        mesh.Box(grip, along * (hub + length), axes, {length, 0.022f, 0.008f}, 0.2f);
    }
    const Vec3 axes[3] = {eng::Right, eng::Up, eng::Forward};
    mesh.Box(grip, {0.0f, 0.0f, -0.01f}, axes, {hub, hub, 0.02f}, 0.1f);
    mesh.Box(static_cast<int>(SteeringWheelSlot::Badge), {0.0f, 0.0f, -0.032f}, axes, {0.45f * hub, 0.3f * hub, 0.003f}, 0.1f);
    mesh.Box(grip, {0.0f, 0.0f, 0.16f}, axes, {0.028f, 0.028f, 0.15f}, 0.3f);   // the column
    return mesh.Finish();
}
