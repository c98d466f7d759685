/*
 * Turns generated looks into scene objects. AddTrackScenes registers a loader per track; when one
 * runs, it builds the track, adds scenery, sun and sky, then dresses the racers the race manager
 * lists. Track and vehicle share one path: a Look's textures go into a Materials cache, and Attach
 * gives each part a renderer with materials from it. Worlds without a drawing renderer skip the
 * dressing and still load successfully.
 */
#include "game/looks/SceneLooks.h"

#include "engine/core/Log.h"
#include "engine/math/Rotation.h"
#include "engine/resources/Resources.h"
#include "engine/render/Color.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "game/effects/DRV_Light.h"
#include "game/looks/BodyMesh.h"
#include "game/looks/Daylight.h"
#include "game/looks/RacerPaint.h"
#include "game/looks/TrackLook.h"
#include "game/looks/VehicleLook.h"
#include "game/race/RaceManager.h"
#include "game/race/Statistics.h"
#include "game/race_ui/DRV_HoodCamera.h"
#include "game/scenes/TrackBuilder.h"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <string>

namespace {

// Looks are written in sRGB while the materials, lights and sky here are given linear values, so
// colours pass through this on the way.
glm::vec3 Linear(Colour c) { return {eng::SrgbToLinear(c.r), eng::SrgbToLinear(c.g), eng::SrgbToLinear(c.b)}; }

// One material per texture and shading for a look, shared by every part that uses it.
class Materials {
public:
    explicit Materials(std::map<std::string, eng::Image, std::less<>> images)
    {
        // The images are moved into shared pointers, so materials with the same texture but
        // different shading hold one image between them.
        for (auto& [name, image] : images) textures.emplace(name, std::make_shared<const eng::Image>(std::move(image)));
    }

    std::shared_ptr<eng::Material> For(const LookMaterial& look)
    {
        // The shading goes into the key as its number, so the same texture drawn Lit and Glossy
        // gives two entries, ending in /0 and /1.
        const std::string key = fmt::format("{}/{}", look.texture, static_cast<int>(look.shading));
        if (const auto found = made.find(key); found != made.end()) return found->second;
        auto material = std::make_shared<eng::Material>(eng::Shaders::kStandard, glm::vec4(Linear(look.tint), 1.0f));
        // A texture name that the look does not hold is no error: the material simply keeps its
        // tint without a texture.
        if (const auto texture = textures.find(look.texture); texture != textures.end()) material->mainTexture = texture->second;
        switch (look.shading) {
        case LookMaterial::Shading::Lit: material->smoothness = 0.08f; break;
        case LookMaterial::Shading::Glossy: material->smoothness = 0.85f; break;
        case LookMaterial::Shading::Glowing:
            material->smoothness = 0.6f;
            material->emission = Linear(look.glow);
            break;
        case LookMaterial::Shading::Transparent:
            // The material starts with the standard shader; only this case replaces it.
            material->shader = std::string(eng::Shaders::kTransparentDiffuse);
            material->smoothness = 0.0f;
            break;
        }
        made.emplace(key, material);
        return material;
    }

private:
    std::map<std::string, std::shared_ptr<const eng::Image>, std::less<>> textures;
    std::map<std::string, std::shared_ptr<eng::Material>, std::less<>> made;
};

// Written as {}, it means both cast and receive, which is what bodies and wheels use.
struct Shadows {
    bool cast = true;
    bool receive = true;
};

eng::MeshRenderer& Attach(eng::Object& object, LookPart& part, Materials& materials, Shadows shadows)
{
    auto& renderer = object.AddComponent<eng::MeshRenderer>();
    std::vector<std::shared_ptr<eng::Material>> slots;
    // Materials are pushed in sub-mesh order, so slot k of the renderer is sub-mesh k of the part.
    // The slot numbers of BodySlot rely on this.
    for (const LookMaterial& look : part.materials) slots.push_back(materials.For(look));
    // Moves the mesh out, so a part can be attached only once.
    renderer.mesh = std::make_shared<eng::Mesh>(std::move(part.mesh));
    renderer.SetSharedMaterials(std::move(slots));
    renderer.castShadows = shadows.cast;
    renderer.receiveShadows = shadows.receive;
    return renderer;
}

// The ground and the land only catch shadows: casting them too would only cost.
Shadows TrackPartShadows(const std::string& name)
{
    // The test goes by part name: "Ground" and "Terrain" are prefixes, the other two must match in
    // full. A flat part under another name would cast shadows.
    const bool flat = name.starts_with("Ground") || name.starts_with("Terrain") || name == "Start Line" || name == "Grid";
    return {!flat, true};
}

void SunAndSky(eng::World& world, eng::Renderer& renderer)
{
    const Daylight day;
    eng::Object& sun = world.CreateObject(SceneLooks::kSun);
    sun.transform().SetEulerAngles({day.sunElevationDegrees, day.sunAzimuthDegrees, 0.0f});
    auto& light = sun.AddComponent<eng::Light>();
    light.type = eng::LightType::Directional;
    light.color = Linear(day.sunColour);
    light.intensity = day.sunIntensity;

    eng::RenderEnvironment& sky = renderer.environment();
    sky.skyTop = Linear(day.skyZenith);
    sky.skyHorizon = Linear(day.skyHorizon);
    sky.groundColor = Linear(day.ambientGround);
    // The intensity multiplies after the conversion, so 0.55 scales the light itself and not its
    // sRGB code.
    sky.ambientSky = Linear(day.ambientSky) * day.ambientIntensity;
    sky.ambientGround = Linear(day.ambientGround) * day.ambientIntensity;
    sky.fog = true;
    sky.fogStart = day.fogStartMetres;
    sky.fogEnd = day.fogEndMetres;
}


// Each lamp slot of the body lights up with its own state of the car. The glow when lit is the
// lamp's dim glow times this: the indicators and reversing lamps are nearly dark until lit.
struct LampSlot {
    BodySlot slot;
    DRV_Light::LightType type;
    float onBrightness;
};
// The lamps differ in onBrightness because their dim glows differ; a change to a lamp's glow in
// the vehicle's look changes its lit brightness too.
constexpr LampSlot kLamps[] = {
    {BodySlot::HeadLights, DRV_Light::LightType::HeadLight, 4.0f},
    {BodySlot::TailLights, DRV_Light::LightType::BrakeLight, 4.0f},
    {BodySlot::IndicatorsLeft, DRV_Light::LightType::IndicatorLeft, 16.0f},
    {BodySlot::IndicatorsRight, DRV_Light::LightType::IndicatorRight, 16.0f},
    {BodySlot::ReverseLights, DRV_Light::LightType::ReverseLight, 40.0f},
};

void FitLamps(eng::Object& body)
{
    for (const LampSlot& lamp : kLamps) {
        // All five lights sit on the one body object and are told apart by materialSlot, so each
        // slot must appear once in the table.
        auto& light = body.AddComponent<DRV_Light>();
        light.lightType = lamp.type;
        light.materialSlot = static_cast<std::int32_t>(lamp.slot);
        light.onBrightness = lamp.onBrightness;
    }
}

// The steering wheel on the drawn body (so it leans with it), turned by the car about its column,
// and the hood view's point at the driver's eyes, unless the vehicle has one of its own.
void FitCockpit(eng::Object& vehicle, eng::Object& body, const Cockpit& cockpit, LookPart& wheelPart, Materials& materials)
{
    eng::World& world = vehicle.world();
    // Made a child of the body, whereas the eye point below hangs on the vehicle and so does not
    // lean with the body.
    eng::Object& wheel = world.CreateObject(wheelPart.name, &body);
    wheel.transform().SetLocalPosition(cockpit.wheelCentre);
    // Tilting about the x axis tips the column with the rim, so the wheel's own z axis remains the
    // one to turn it about.
    wheel.transform().SetLocalRotation(eng::AngleAxis(Cockpit::kWheelTiltDegrees, eng::Right));
    Attach(wheel, wheelPart, materials, {});
    // A car that already has a steering wheel assigned keeps it, together with its turning axis.
    if (auto* car = vehicle.GetComponent<DRV_CarControllerV3>(); car && !car->SteeringWheel) {
        car->SteeringWheel = &wheel;
        car->steeringWheelRotateAround = DRV_CarControllerV3::SteeringWheelRotateAround::ZAxis;
    }
    if (!vehicle.GetComponentInChildren<DRV_HoodCamera>(true)) {
        eng::Object& eye = world.CreateObject("HoodCamera", &vehicle);
        eye.transform().SetLocalPosition(cockpit.eye);
        eye.AddComponent<DRV_HoodCamera>();
    }
}

} // namespace

namespace SceneLooks {

void AddTrackScenes(eng::World& world, const eng::Resources& resources)
{
    // One cache for all of the world's tracks, as the scenes share theirs: the racer templates
    // are made, and dressed, once.
    const auto cache = std::make_shared<RacerTemplateCache>();
    for (const std::string& name : TrackNames(resources)) {
        std::string path = fmt::format("{}/{}", Track::kFolder, name);
        // Nothing is built yet; this runs when the scene is loaded. The path is copied in, but
        // resources is held by reference and must outlive the world's scenes.
        world.AddScene(name, [build = TrackScene(path, resources, cache), path, &resources](eng::World& into) -> eng::Status {
            // The scene is built first, since dressing needs the racers that building puts on the
            // grid.
            if (eng::Status built = build(into); !built) return built;
            if (!WorldDraws(into)) return {};
            const eng::Result<Track> track = Track::Load(resources, path);
            if (!track) return track.error();
            DressTrack(into, track->description, track->layout);
            // A track without a race manager has no lists of racers to go through, and counts as
            // loaded.
            if (!RaceManager::instance) return {};
            for (const auto* list : {&RaceManager::instance->PlayerCars, &RaceManager::instance->opponentCars}) {
                for (const eng::Handle<eng::Object>& handle : *list) {
                    eng::Object* racer = handle.Get();
                    const Statistics* record = racer ? racer->GetComponent<Statistics>() : nullptr;
                    // Covers both a racer that no longer exists and one without statistics, whose
                    // vehicle name is unknown.
                    if (!record) continue;
                    if (const eng::Status dressed = DressVehicle(into, *racer, record->racerDetails.vehicleName); !dressed) {
                        // A racer that cannot be dressed is logged and the race goes on, unlike a
                        // track that cannot be loaded, which fails the scene.
                        eng::log::Error("{} has no look: {}", record->racerDetails.vehicleName, dressed.error().ToString());
                    }
                }
            }
            return {};
        });
    }
}

bool WorldDraws(eng::World& world)
{
    // Having a renderer is not enough: a headless one is there but shows nothing.
    const eng::Renderer* renderer = world.GetSubsystem<eng::Renderer>();
    return renderer && !renderer->headless();
}

void DressTrack(eng::World& world, const TrackDescription& track, const TrackLayout& layout)
{
    eng::Renderer* renderer = world.GetSubsystem<eng::Renderer>();
    if (!renderer || renderer->headless()) return;
    // The trees stand where they stood last time the track was seen.
    const auto seed = static_cast<std::uint32_t>(std::hash<std::string>{}(track.name));
    Look look = BuildTrackLook(track, layout, seed);
    // Takes only the textures out of the look; its parts are still needed in the loop below.
    Materials materials(std::move(look.textures));
    eng::Object& root = world.CreateObject(kScenery);
    // The root is inactive while its parts are added and is switched on once all of them are in
    // place.
    root.SetActive(false);
    for (LookPart& part : look.parts) {
        eng::Object& object = world.CreateObject(part.name, &root);
        const Shadows shadows = TrackPartShadows(part.name);
        Attach(object, part, materials, shadows);
    }
    root.SetActive(true);
    SunAndSky(world, *renderer);
}

eng::Status DressVehicle(eng::World& world, eng::Object& vehicle, std::string_view vehicleName)
{
    if (!WorldDraws(world)) return {};
    // FitVehicleLook itself does not ask whether the world draws, so that test is made here.
    return FitVehicleLook(world, vehicle, vehicleName);
}

eng::Status FitVehicleLook(eng::World& world, eng::Object& vehicle, std::string_view vehicleName)
{
    // The body look marks a vehicle as dressed. A second call, or one on a vehicle that came with
    // its look, adds nothing and succeeds.
    if (vehicle.Find(kBodyLook)) return {};
    // The shape is read before any look is added and a failure returns here, so a vehicle without
    // a usable shape is left as it was.
    eng::Result<VehicleShape> shape = VehicleShape::FromVehicle(vehicle);
    if (!shape) return shape.error();
    VehicleLook look = BuildVehicleLook(*shape, VehicleStyle::ForVehicle(vehicleName));
    Materials materials(std::move(look.textures));

    eng::Object& body = world.CreateObject(kBodyLook, &vehicle);
    Attach(body, look.body, materials, {});
    FitLamps(body);
    if (look.cockpit) FitCockpit(vehicle, body, *look.cockpit, look.steeringWheel, materials);
    // The name is set straight after adding, because RacerPaint::Start needs it to find racers of
    // the same model.
    vehicle.AddComponent<RacerPaint>().vehicleName = std::string(vehicleName);
    // The blob is itself a painted shadow, so it neither casts nor receives one.
    Attach(world.CreateObject(kShadow, &vehicle), look.shadow, materials, {false, false});
    for (WheelLook& wheel : look.wheels) {
        eng::Object* model = nullptr;
        for (eng::Object* child : vehicle.Descendants()) {
            // There is no break, so if several descendants bear the name the last one found is
            // used.
            if (child->name() == wheel.model) model = child;
        }
        if (!model) {
            eng::log::Warning("{}: no wheel model \"{}\" to hang its wheel on", vehicle.name(), wheel.model);
            // A missing wheel model costs only that wheel; the others are still fitted and the
            // call succeeds.
            continue;
        }
        // As a child of the wheel model, the drawn wheel follows its turning and steering.
        Attach(world.CreateObject(kWheelLook, model), wheel.part, materials, {});
    }
    return {};
}

} // namespace SceneLooks
