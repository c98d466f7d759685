#include "game/race_ui/RaceCameraRigs.h"

#include "engine/core/Image.h"
#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/MathUtil.h"
#include "engine/math/Rotation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshData.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiImage.h"
#include "game/race/RaceManager.h"
#include "game/race_ui/CameraDragArea.h"
#include "game/race_ui/CameraManager.h"
#include "game/race_ui/DRV_Camera.h"
#include "game/race_ui/SpeedLines.h"
#include "game/race_ui/DRV_CinematicCamera.h"
#include "game/race_ui/DRV_FixedCamera.h"
#include "game/race_ui/DRV_HoodCamera.h"
#include "game/race_ui/DRV_WheelCamera.h"
#include "game/race_ui/GridCameraSweep.h"
#include "game/race_ui/MinimapFollowTarget.h"
#include "game/race_ui/RacerName.h"
#include "game/race_ui/RacerPointer.h"
#include "game/vehicle/DRV_CarControllerV3.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace RaceCameraRigs {
namespace {

using eng::Vec3;
using eng::Vec4;

constexpr float kFarClip = 2500.0f;
constexpr float kPlayerNearClip = 0.1f;   // the hood view sits close to the windscreen
constexpr float kMinimapHalfHeight = 210.0f;   // metres of track above and below the car on the map
constexpr float kMinimapCameraLift = 100.0f;   // above the highest route node
constexpr float kTrackLineWidth = 14.0f;       // metres
constexpr float kTrackEdgeWidth = 24.0f;       // the dark edge round the line
constexpr float kPlayerMarkerLength = 40.0f;   // metres on the map: a few pixels of a small corner
constexpr float kOpponentMarkerRadius = 12.0f;
constexpr float kMarkerRim = 5.0f;

// LOOK.md's palette, linear: the game's warm accent marks the player, white the others.
constexpr Vec4 kAccent{1.0f, 0.23f, 0.05f, 1.0f};
constexpr Vec4 kOpponent{0.92f, 0.94f, 0.98f, 1.0f};
constexpr Vec4 kOutline{0.02f, 0.025f, 0.035f, 1.0f};
constexpr Vec4 kTrackLine{0.80f, 0.83f, 0.88f, 1.0f};
constexpr Vec4 kTrackEdge{0.03f, 0.035f, 0.05f, 0.85f};
constexpr Vec4 kMapBackground{0.0f, 0.0f, 0.0f, 0.45f};   // display colour: the HUD's translucent dark panel

std::uint32_t MaskWithout(const eng::World& world, std::string_view layer)
{
    const int index = world.layers().NameToLayer(layer);
    return index < 0 ? eng::Layers::kAll : eng::Layers::kAll & ~(1u << index);
}

eng::Camera& AddCamera(eng::Object& object, std::uint32_t mask, float fieldOfView)
{
    auto& camera = object.AddComponent<eng::Camera>();
    camera.fieldOfView = fieldOfView;
    camera.uprightKeepsWidth = true;   // an upright phone sees the road's width, not a car filling it
    camera.farClipPlane = kFarClip;
    camera.cullingMask = mask;
    return camera;
}

// A flat shape on the map, lying in the x-z plane facing up, of one colour.
eng::MeshData Flat(const std::vector<Vec3>& outline, Vec4 colour, float lift)
{
    eng::MeshData mesh;
    const Vec3 centre = [&] {
        Vec3 sum(0.0f);
        for (const Vec3& p : outline) sum += p;
        return sum / static_cast<float>(outline.size());
    }();
    mesh.positions.push_back(centre + eng::Up * lift);
    for (const Vec3& p : outline) mesh.positions.push_back(p + eng::Up * lift);
    const auto n = static_cast<std::uint32_t>(outline.size());
    for (std::uint32_t k = 0; k < n; ++k) {
        // Clockwise seen from above (front faces are clockwise in our left-handed axes).
        mesh.indices.insert(mesh.indices.end(), {0u, 1u + k, 1u + (k + 1) % n});
    }
    mesh.normals.assign(mesh.positions.size(), eng::Up);
    mesh.colors.assign(mesh.positions.size(), colour);
    return mesh;
}

std::vector<Vec3> Circle(float radius, int segments)
{
    std::vector<Vec3> points;
    for (int k = 0; k < segments; ++k) {
        // Clockwise from above: decreasing angle in x-z with z forward.
        const float a = -2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(segments);
        points.emplace_back(radius * std::sin(a), 0.0f, radius * std::cos(a));
    }
    std::reverse(points.begin(), points.end());
    return points;
}

// An arrow head pointing along +z: the player on the map.
std::vector<Vec3> Arrow(float length)
{
    const float w = 0.8f * length;
    return {{0.0f, 0.0f, 0.6f * length}, {0.5f * w, 0.0f, -0.4f * length}, {0.0f, 0.0f, -0.15f * length}, {-0.5f * w, 0.0f, -0.4f * length}};
}

void Merge(eng::MeshData& into, const eng::MeshData& part)
{
    const auto base = static_cast<std::uint32_t>(into.positions.size());
    into.positions.insert(into.positions.end(), part.positions.begin(), part.positions.end());
    into.normals.insert(into.normals.end(), part.normals.begin(), part.normals.end());
    into.colors.insert(into.colors.end(), part.colors.begin(), part.colors.end());
    for (std::uint32_t i : part.indices) into.indices.push_back(base + i);
}

void AddMapShape(eng::Object& object, eng::MeshData mesh, int layer)
{
    object.SetLayer(layer);
    auto& renderer = object.AddComponent<eng::MeshRenderer>();
    renderer.mesh = std::make_shared<eng::Mesh>(std::move(mesh));
    renderer.castShadows = false;
    renderer.receiveShadows = false;
    auto material = std::make_shared<eng::Material>(eng::Shaders::kUnlit);
    material->doubleSided = true;
    renderer.SetSharedMaterial(std::move(material));
}

// A closed ribbon of `width` through `points`, flat at height `y`.
eng::MeshData Ribbon(const std::vector<Vec3>& points, float width, float y, Vec4 colour)
{
    eng::MeshData mesh;
    const std::size_t n = points.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Vec3 prev = points[(k + n - 1) % n], next = points[(k + 1) % n];
        Vec3 along = next - prev;
        along.y = 0.0f;
        along = eng::Normalize(along);
        const Vec3 side = eng::Cross(eng::Up, along) * (0.5f * width);
        const Vec3 centre{points[k].x, y, points[k].z};
        mesh.positions.push_back(centre - side);
        mesh.positions.push_back(centre + side);
    }
    const auto count = static_cast<std::uint32_t>(n);
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t a = 2 * k, b = 2 * ((k + 1) % count);
        mesh.indices.insert(mesh.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
    mesh.normals.assign(mesh.positions.size(), eng::Up);
    mesh.colors.assign(mesh.positions.size(), colour);
    return mesh;
}

std::vector<Vec3> RoutePoints(const RaceManager* race)
{
    std::vector<Vec3> points;
    const eng::Object* route = race ? race->pathContainer.Get() : nullptr;
    if (!route) return points;
    for (const eng::Object* node : route->Descendants()) points.push_back(node->transform().position());
    return points;
}

std::vector<Vec3> GridPoints(const RaceManager* race)
{
    std::vector<Vec3> points;
    const eng::Object* grid = race ? race->spawnpointContainer.Get() : nullptr;
    if (!grid) return points;
    for (const eng::Object* slot : grid->Descendants()) points.push_back(slot->transform().position());
    return points;
}

// ---------------------------------------------------------------- cameras

eng::Camera* StartingGridCamera(eng::World& world, const RaceManager* race, std::uint32_t mask)
{
    const std::vector<Vec3> slots = GridPoints(race);
    const eng::Object* grid = race ? race->spawnpointContainer.Get() : nullptr;
    if (slots.empty() || !grid) return nullptr;
    Vec3 centre(0.0f);
    for (const Vec3& p : slots) centre += p;
    centre /= static_cast<float>(slots.size());
    const eng::Object* first = grid->Descendants().front();
    const Vec3 forward = first->transform().forward();
    const Vec3 right = first->transform().right();
    // Ahead of the pole car and off to its side, looking back down the grid; while the grid is
    // shown it sweeps across to the same place on the other side and back.
    eng::Object& object = world.CreateObject("StartingGridCamera");
    object.SetTag("MainCamera");
    const Vec3 focus = centre + eng::Up * 0.6f;
    const Vec3 eye = slots.front() + forward * 11.0f + right * 5.5f + eng::Up * 3.2f;
    object.transform().SetPosition(eye);
    object.transform().LookAt(focus);
    eng::Camera& camera = AddCamera(object, mask, 48.0f);
    camera.SetEnabled(false);
    auto& sweep = object.AddComponent<GridCameraSweep>();
    sweep.focus = focus;
    const Vec3 offset = eye - focus;
    sweep.swing = -2.0f * std::atan2(eng::Dot(offset, right), eng::Dot(offset, forward)) * eng::kRad2Deg;
    return &camera;
}

DRV_Camera& PlayerRig(eng::World& world, std::uint32_t mask)
{
    eng::Object& rig = world.CreateObject("DRV_Camera");
    rig.SetActive(false);   // comes alive complete, with its camera under it
    eng::Object& pivot = world.CreateObject("Pivot", &rig);
    eng::Object& lens = world.CreateObject("Camera", &pivot);
    lens.SetTag("MainCamera");
    eng::Camera& camera = AddCamera(lens, mask, 50.0f);
    camera.nearClipPlane = kPlayerNearClip;
    eng::Object& lines = world.CreateObject("Speed Lines", &lens);
    lines.AddComponent<SpeedLines>();
    auto& drv = rig.AddComponent<DRV_Camera>();
    drv.thisCam = &camera;
    drv.pivot = &pivot;
    drv.nosParticles = &lines;
    rig.SetActive(true);
    return drv;
}

eng::Camera& CinematicRig(eng::World& world, std::uint32_t mask)
{
    eng::Object& rig = world.CreateObject("CinematicCamera");
    eng::Object& pivot = world.CreateObject("Pivot", &rig);
    pivot.SetTag("MainCamera");
    auto& cinematic = rig.AddComponent<DRV_CinematicCamera>();
    cinematic.pivot = &pivot;
    eng::Camera& camera = AddCamera(pivot, mask, cinematic.targetFOV);
    camera.SetEnabled(false);
    return camera;
}

float HighestPoint(const std::vector<Vec3>& points)
{
    float y = 0.0f;
    for (const Vec3& p : points) y = std::max(y, p.y);
    return y;
}

float LowestPoint(const std::vector<Vec3>& points)
{
    float y = points.empty() ? 0.0f : std::numeric_limits<float>::max();
    for (const Vec3& p : points) y = std::min(y, p.y);
    return y;
}

eng::Camera& MinimapCamera(eng::World& world, const std::vector<Vec3>& route, int layer)
{
    eng::Object& object = world.CreateObject("MinimapCamera");
    object.transform().SetRotation(eng::Euler(90.0f, 0.0f, 0.0f));   // straight down, north up
    eng::Camera& camera = AddCamera(object, 1u << layer, 60.0f);
    camera.orthographic = true;
    camera.orthographicSize = kMinimapHalfHeight;
    camera.clearFlags = eng::CameraClear::SolidColor;
    camera.backgroundColor = kMapBackground;
    camera.fog = false;
    camera.depth = -10.0f;
    camera.targetTexture = std::make_shared<eng::Image>();
    camera.targetTexture->width = camera.targetTexture->height = kMinimapPixels;
    camera.SetEnabled(false);   // on only while racing
    auto& follow = object.AddComponent<MinimapFollowTarget>();
    follow.height = HighestPoint(route) + kMinimapCameraLift;
    follow.followRotation = true;   // the car points up the map
    return camera;
}

void TrackLine(eng::World& world, const std::vector<Vec3>& route, int layer)
{
    if (route.size() < 3) return;
    // Flat below every racer, so no hill of the track ever covers a pointer.
    const float y = LowestPoint(route) - 2.0f;
    eng::MeshData mesh = Ribbon(route, kTrackEdgeWidth, y, kTrackEdge);
    Merge(mesh, Ribbon(route, kTrackLineWidth, y + 0.5f, kTrackLine));
    AddMapShape(world.CreateObject("MinimapTrack"), std::move(mesh), layer);
}

void DragArea(eng::World& world, DRV_Camera& rig)
{
    eng::Object& canvas = world.CreateObject("CameraDragArea");
    canvas.AddComponent<eng::RectTransform>();
    canvas.AddComponent<eng::Canvas>().sortOrder = -100;   // below every other screen
    eng::Object& area = world.CreateObject("DragArea", &canvas);
    area.AddComponent<eng::RectTransform>().Stretch();
    area.AddComponent<eng::UiImage>().color = {0.0f, 0.0f, 0.0f, 0.0f};
    area.AddComponent<CameraDragArea>().playerCamera = &rig;
}

// ---------------------------------------------------------------- templates

eng::TextMesh& Line(eng::World& world, eng::Object& label, std::string_view name, float y, float size, Vec4 colour)
{
    eng::Object& line = world.CreateObject(name, &label);
    line.transform().SetLocalPosition({0.0f, y, 0.0f});
    auto& text = line.AddComponent<eng::TextMesh>();
    text.characterSize = size;
    text.color = colour;
    text.shadowColor = {0.0f, 0.0f, 0.0f, 0.75f};   // white on a bright sky needs an edge
    return text;
}

eng::Object& LabelTemplate(eng::World& world)
{
    eng::Object& label = world.CreateTemplate("RacerName");
    auto& name = label.AddComponent<RacerName>();
    name.racerPosition = &Line(world, label, "Position", 0.62f, 0.42f, kAccent);
    name.racerName = &Line(world, label, "Name", 0.22f, 0.30f, {1.0f, 1.0f, 1.0f, 1.0f});
    name.racerDistance = &Line(world, label, "Distance", -0.08f, 0.22f, {0.78f, 0.80f, 0.84f, 1.0f});
    return label;
}

eng::Object& PointerTemplate(eng::World& world, std::string_view name, bool player, int layer)
{
    eng::Object& pointer = world.CreateTemplate(name);
    pointer.AddComponent<RacerPointer>();
    eng::Object& marker = world.CreateObject("Marker", &pointer);
    // A dark rim round a bright shape reads on both the dark map and the light track line.
    eng::MeshData mesh;
    if (player) {
        Merge(mesh, Flat(Arrow(kPlayerMarkerLength + 2.0f * kMarkerRim), kOutline, 0.0f));
        Merge(mesh, Flat(Arrow(kPlayerMarkerLength), kAccent, 0.3f));
    } else {
        Merge(mesh, Flat(Circle(kOpponentMarkerRadius + kMarkerRim, 24), kOutline, 0.0f));
        Merge(mesh, Flat(Circle(kOpponentMarkerRadius, 24), kOpponent, 0.3f));
    }
    AddMapShape(marker, std::move(mesh), layer);
    // The player's marker stands above the others where they overlap.
    if (player) marker.transform().SetLocalPosition({0.0f, 1.0f, 0.0f});
    return pointer;
}

void HandTemplatesTo(eng::World& world, RaceManager& race, int layer)
{
    if (!race.racerName) race.racerName = &LabelTemplate(world);
    if (!race.playerPointer) race.playerPointer = &PointerTemplate(world, "PlayerPointer", true, layer);
    if (!race.opponentPointer) race.opponentPointer = &PointerTemplate(world, "OpponentPointer", false, layer);
    for (const eng::Handle<eng::Object>& car : race.PlayerCars) {
        if (eng::Object* vehicle = car.Get()) AddViewpoints(*vehicle);
    }
}

// The box of the body colliders directly under the vehicle, in its own space.
struct BodyBoxes {
    std::optional<eng::Bounds> lower;   // the box whose top is lowest (the body under the cabin)
    std::optional<eng::Bounds> upper;   // the box whose top is highest (the cabin)
};

BodyBoxes BodyOf(const eng::Object& vehicle)
{
    BodyBoxes boxes;
    for (std::size_t k = 0; k < vehicle.childCount(); ++k) {
        const eng::Object* child = vehicle.child(k);
        const auto* box = child->GetComponent<eng::BoxCollider>();
        if (!box) continue;
        const Vec3 centre = child->transform().localPosition() + box->center;
        const eng::Bounds b{centre - 0.5f * box->size, centre + 0.5f * box->size};
        if (!boxes.lower || b.max.y < boxes.lower->max.y) boxes.lower = b;
        if (!boxes.upper || b.max.y > boxes.upper->max.y) boxes.upper = b;
    }
    return boxes;
}

} // namespace

void AddViewpoints(eng::Object& vehicle)
{
    const BodyBoxes body = BodyOf(vehicle);
    if (!body.lower) return;
    if (!vehicle.GetComponentInChildren<DRV_HoodCamera>(true)) {
        // On the bonnet, just ahead of the windscreen, looking down the road.
        const float front = body.upper->max.z + 0.15f;
        eng::Object& hood = vehicle.world().CreateObject("HoodCamera", &vehicle);
        hood.transform().SetLocalPosition({0.0f, body.lower->max.y + 0.28f, std::min(front, body.lower->max.z - 0.3f)});
        hood.AddComponent<DRV_HoodCamera>();
    }
    if (!vehicle.GetComponentInChildren<DRV_WheelCamera>(true)) {
        // Low beside the front-left wheel, just outside the body, looking ahead along the flank.
        float wheelZ = 0.3f * body.lower->max.z;
        float wheelY = 0.4f;
        if (const auto* car = vehicle.GetComponent<DRV_CarControllerV3>()) {
            if (const eng::Object* wheel = car->FrontLeftWheelTransform.Get()) {
                const Vec3 p = wheel->transform().localPosition();
                wheelZ = p.z;
                wheelY = p.y;
            }
        }
        eng::Object& point = vehicle.world().CreateObject("WheelCamera", &vehicle);
        point.transform().SetLocalPosition({body.lower->min.x - 0.3f, wheelY + 0.3f, wheelZ - 1.1f});
        point.AddComponent<DRV_WheelCamera>();
    }
}

void Build(eng::World& world, CameraManager& manager)
{
    const int layer = world.layers().Declare(kMinimapLayer);
    if (layer < 0) return;   // every layer taken: a race without cameras of its own
    const std::uint32_t mainMask = MaskWithout(world, kMinimapLayer);
    RaceManager* race = RaceManager::instance;
    const std::vector<Vec3> route = RoutePoints(race);

    if (eng::Camera* grid = StartingGridCamera(world, race, mainMask)) manager.startingGridCamera = grid;
    DRV_Camera& rig = PlayerRig(world, mainMask);
    manager.playerCamera = rig.thisCam;
    manager.cinematicCamera = &CinematicRig(world, mainMask);
    world.CreateObject("FixedCamera").AddComponent<DRV_FixedCamera>();
    manager.minimapCamera = &MinimapCamera(world, route, layer);
    TrackLine(world, route, layer);
    DragArea(world, rig);
    if (race) HandTemplatesTo(world, *race, layer);
}

} // namespace RaceCameraRigs
