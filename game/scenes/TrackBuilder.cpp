#include "game/scenes/TrackBuilder.h"

#include "engine/core/BakeCache.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/math/Rotation.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/resources/Json.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "game/ai/Brakezone.h"
#include "game/ai/DRV_AIBrakeZone.h"
#include "game/ai/DRV_AIBrakeZonesContainer.h"
#include "game/ai/DRV_AIWaypointsContainer.h"
#include "game/audio/SoundManager.h"
#include "game/common/SceneNames.h"
#include "game/effects/RaceEffects.h"
#include "game/race/Checkpoint.h"
#include "game/race/CheckpointContainer.h"
#include "game/race/DataLoader.h"
#include "game/race/PathCreator.h"
#include "game/race/ProgressTracker.h"
#include "game/race/RaceManager.h"
#include "game/race/RankManager.h"
#include "game/race/ReplayManager.h"
#include "game/race/SpawnpointContainer.h"
#include "game/race/WaypointCircuit.h"
#include "game/race_ui/CameraManager.h"
#include "game/race_ui/DrivingControls.h"
#include "game/race_ui/RaceUI.h"
#include "game/scenes/RacePresentation.h"
#include "game/scenes/RacerTemplates.h"
#include "game/scenes/TrackMesh.h"
#include "game/vehicle/DRV_GroundMaterials.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

namespace {

using eng::Vec3;

constexpr float kTriggerHeight = 6.0f;      // gates reach from just below the road to well above a car
constexpr float kTriggerDepth = 2.0f;       // along the road: no car passes it between two steps
constexpr float kNitroLead = 30.0f;         // into a straight before the nitro spot
constexpr float kNitroDepth = 4.0f;
constexpr float kLeadSpeedKmh = 320.0f;    // brake-zone lead-ins reach back far enough to stop a car this fast
constexpr float kMaxLead = 400.0f;         // metres: the longest lead-in
constexpr float kLeadBoxLength = 40.0f;    // longest box of a lead-in
// The reference pace is what good grip allows; the slowest cars on the list lap up to 1.7 times
// slower on the hilly tracks, so each checkpoint gives twice the pace time.
constexpr float kCheckpointSlack = 2.0f;
constexpr float kStandingStart = 10.0f;     // seconds the grid start costs over a flying one
constexpr float kBrakeZoneHeight = 5.0f;

Vec3 Flat(Vec3 v) { return {v.x, 0.0f, v.z}; }

std::string NodeName(std::size_t index) { return fmt::format("{:03}", index); }

// Objects are filled in while inactive, so their components come to life with every field set
// and every child in place.
eng::Object& Inactive(eng::World& world, std::string_view name, eng::Object* parent = nullptr)
{
    eng::Object& object = world.CreateObject(name, parent);
    object.SetActive(false);
    return object;
}

eng::Object& Placed(eng::World& world, std::string_view name, eng::Object* parent, Vec3 position, eng::Quat rotation)
{
    eng::Object& object = world.CreateObject(name, parent);
    object.transform().SetPositionAndRotation(position, rotation);
    return object;
}

eng::BoxCollider& Trigger(eng::Object& object, Vec3 size)
{
    auto& box = object.AddComponent<eng::BoxCollider>();
    box.size = size;
    box.isTrigger = true;
    return box;
}

// An upright gate across the whole drivable width (verges included) at `distance`.
eng::Object& Gate(eng::World& world, const TrackLayout& layout, std::string_view name, eng::Object* parent, float distance)
{
    const TrackSection s = layout.SectionAt(distance);
    const float left = s.vergeEdge[static_cast<std::size_t>(TrackSide::Left)];
    const float right = s.vergeEdge[static_cast<std::size_t>(TrackSide::Right)];
    const Vec3 middle = s.centre + s.right * (0.5f * (right - left)) + eng::Up * (0.5f * kTriggerHeight - 0.5f);
    eng::Object& gate = Placed(world, name, parent, middle, eng::LookRotation(Flat(s.forward)));
    Trigger(gate, {left + right + 1.0f, kTriggerHeight, kTriggerDepth});
    return gate;
}

// Laying a track out takes milliseconds, and a race loads its track more than once (the set-up
// is checked, then the scene built), so the last few tracks laid out are kept by the very text
// and surface names they came from: the same inputs always give the same track.
class LaidOutTracks {
public:
    static std::optional<Track> Find(std::string_view file, std::string_view text, std::span<const std::string> surfaces)
    {
        const std::lock_guard lock(mutex);
        for (const Entry& entry : entries) {
            if (entry.file == file && entry.text == text && std::equal(entry.surfaces.begin(), entry.surfaces.end(),
                                                                       surfaces.begin(), surfaces.end())) {
                return entry.track;
            }
        }
        return std::nullopt;
    }

    static void Keep(std::string file, std::string text, std::span<const std::string> surfaces, const Track& track)
    {
        const std::lock_guard lock(mutex);
        if (entries.size() == kKept) entries.erase(entries.begin());
        entries.push_back({std::move(file), std::move(text), {surfaces.begin(), surfaces.end()}, track});
    }

private:
    static constexpr std::size_t kKept = 2;
    struct Entry {
        std::string file;
        std::string text;
        std::vector<std::string> surfaces;
        Track track;
    };
    static inline std::mutex mutex;
    static inline std::vector<Entry> entries;
};

class TrackSceneBuilder {
public:
    TrackSceneBuilder(eng::World& home, const Track& built, RacerTemplateCache* made)
        : world(home), track(built.description), layout(built.layout), cache(made)
    {
    }

    eng::Status Build()
    {
        // The data loader comes to life first: the race manager's creation calls it.
        world.CreateObject("DataLoader").AddComponent<DataLoader>();
        world.CreateObject("RankManager").AddComponent<RankManager>();
        world.CreateObject("RaceUI").AddComponent<RaceUI>();
        world.CreateObject("CameraManager").AddComponent<CameraManager>();
        world.CreateObject("SoundManager").AddComponent<SoundManager>().Load(SoundManager::kTrackSounds);
        RaceEffects::AddTo(world);
        AddDrivingControls(world);
        AddRacePresentation(world);
        IgnoreCollisionLayer();

        TrackMeshes meshes = BuildTrackMeshes(track, layout);
        Geometry(meshes);
        BakeNavigation(meshes.drivable);
        Route();
        Grid();
        Gate(world, layout, TrackObjects::kFinishLine, nullptr, 0.0f).SetTag("FinishLine");
        Checkpoints();
        BrakeZones();
        NitroTriggers();
        Waypoints();
        return Race();
    }

private:
    // Cars on "IgnoreCollision" (a ghost, a racer just put back on the road or knocked out) pass
    // through the racers and through each other, and keep to the ground inside the barriers.
    void IgnoreCollisionLayer()
    {
        eng::Layers& layers = world.layers();
        layers.Declare(TrackObjects::kBarrierLayer);
        const int ignore = layers.NameToLayer("IgnoreCollision");
        for (const std::string_view other : {"Default", "IgnoreCollision"}) {
            layers.SetCollides(ignore, layers.NameToLayer(other), false);
        }
    }

    void Geometry(TrackMeshes& meshes)
    {
        eng::Object& root = Inactive(world, TrackObjects::kGeometry);
        const int ground = world.layers().NameToLayer(layerNames::Ground);
        for (TrackGroundPart& part : meshes.ground) {
            eng::Object& band = world.CreateObject(fmt::format("{} ({})", part.band, part.surface), &root);
            band.SetLayer(ground);
            auto& collider = band.AddComponent<eng::MeshCollider>();
            collider.sharedMesh = std::make_shared<const eng::TriangleMesh>(std::move(part.mesh));
            // One instance per name for the world: the ground table matches wheels' contacts by identity.
            collider.sharedMaterial = DRV_GroundMaterials::Of(world).PhysicsMaterialNamed(part.surface);
        }
        if (!meshes.barriers.indices.empty()) {
            eng::Object& barriers = world.CreateObject(TrackObjects::kBarriers, &root);
            barriers.SetLayer(world.layers().NameToLayer(TrackObjects::kBarrierLayer));
            auto& walls = barriers.AddComponent<eng::MeshCollider>();
            walls.sharedMesh = std::make_shared<const eng::TriangleMesh>(std::move(meshes.barriers));
        }
        if (!layout.props.empty()) {
            eng::Object& props = world.CreateObject("Props", &root);
            for (const TrackPropPlacement& prop : layout.props) {
                // The placement faces along the road (local z forward, x across) and its size is
                // along, up, away: the box's local size is away, up, along.
                Placed(world, prop.name, &props, prop.centre, prop.rotation).AddComponent<eng::BoxCollider>().size = {
                    prop.size.z, prop.size.y, prop.size.x};
            }
        }
        root.SetActive(true);
    }

    void BakeNavigation(const eng::TriangleMesh& drivable)
    {
        eng::Navigation* navigation = world.GetSubsystem<eng::Navigation>();
        if (!navigation) return;
        eng::Result<eng::NavMesh> mesh =
            eng::NavMesh::Build(drivable.vertices, drivable.indices, {}, world.GetSubsystem<eng::BakeCache>());
        if (!mesh) {
            eng::log::Error("{}: the navigation mesh did not build ({}); computer drivers steer without it", track.file,
                            mesh.error().ToString());
            return;
        }
        if (const eng::Status set = navigation->SetMesh(std::move(*mesh)); !set) {
            eng::log::Error("{}: the navigation mesh was refused ({})", track.file, set.error().ToString());
        }
    }

    void Route()
    {
        eng::Object& root = Inactive(world, TrackObjects::kRoute);
        const auto count = std::max<std::size_t>(4, static_cast<std::size_t>(std::lround(layout.length / TrackObjects::kNodeSpacing)));
        const float step = layout.length / static_cast<float>(count);
        for (std::size_t k = 0; k < count; ++k) {
            const TrackSection s = layout.SectionAt(static_cast<float>(k) * step);
            Placed(world, NodeName(k), &root, s.centre + eng::Up * TrackObjects::kNodeLift, eng::LookRotation(s.forward, s.normal));
        }
        root.AddComponent<WaypointCircuit>();
        root.AddComponent<PathCreator>();
        root.SetActive(true);
        route = &root;
    }

    void Grid()
    {
        eng::Object& root = Inactive(world, TrackObjects::kGrid);
        auto& container = root.AddComponent<SpawnpointContainer>();
        for (int k = 0; k < TrackDescription::kGridSlots; ++k) {
            // Two staggered columns, left first, each slot a little further back.
            const float behind = TrackObjects::kGridFront + TrackObjects::kGridStep * static_cast<float>(k);
            const TrackSection s = layout.SectionAt(-behind);
            const float lateral = (k % 2 == 0 ? -0.5f : 0.5f) * s.halfWidth;
            eng::Object& slot = Placed(world, fmt::format("Slot {:02}", k + 1), &root, s.At(lateral),
                                       eng::LookRotation(s.forward, s.normal));
            container.spawnpoints.emplace_back(&slot);
        }
        root.SetActive(true);
        grid = &root;
    }

    void Checkpoints()
    {
        eng::Object& root = Inactive(world, TrackObjects::kCheckpoints);
        root.AddComponent<CheckpointContainer>();
        const int count = track.race.checkpoints;
        std::vector<float> at;
        for (int k = 1; k <= count; ++k) at.push_back(layout.length * static_cast<float>(k) / static_cast<float>(count + 1));
        for (std::size_t k = 0; k < at.size(); ++k) {
            eng::Object& gate = Gate(world, layout, fmt::format("Checkpoint {}", k + 1), &root, at[k]);
            auto& checkpoint = gate.AddComponent<Checkpoint>();
            checkpoint.checkpointType = CheckpointType::TimeCheckpoint;
            // Enough time to reach the next one at a little under the reference pace; the last
            // covers the finish line and the first stretch of the next lap.
            const float next = k + 1 < at.size() ? at[k + 1] : at.front();
            checkpoint.timeToAdd = std::ceil(layout.PaceSeconds(at[k], next) * kCheckpointSlack);
        }
        const float gridBack = TrackObjects::kGridFront + TrackObjects::kGridStep * (TrackDescription::kGridSlots - 1);
        initialCheckpointTime = std::ceil(
            layout.PaceSeconds(-gridBack, at.empty() ? layout.length - gridBack : at.front()) * kCheckpointSlack + kStandingStart);
        root.SetActive(true);
        checkpoints = &root;
    }

    void BrakeZones()
    {
        eng::Object& root = Inactive(world, TrackObjects::kBrakeZones);
        auto& container = root.AddComponent<DRV_AIBrakeZonesContainer>();
        for (std::size_t k = 0; k < layout.brakeZones.size(); ++k) {
            const TrackBrakeZone& zone = layout.brakeZones[k];
            const TrackSection from = layout.SectionAt(zone.start);
            const TrackSection to = layout.SectionAt(zone.end);
            const Vec3 chord = to.centre - from.centre;
            const float width = 2.0f * std::min(from.halfWidth, to.halfWidth) + 2.0f;
            eng::Object& box = Placed(world, fmt::format("Brake Zone {:02}", k + 1), &root,
                                      0.5f * (from.centre + to.centre) + eng::Up * (0.5f * kBrakeZoneHeight - 1.0f),
                                      eng::LookRotation(chord));
            Trigger(box, {width, kBrakeZoneHeight, eng::Magnitude(chord) + 2.0f});
            // Both kinds of computer driver read the same zone.
            const float speed = std::round(zone.targetSpeedKmh);
            box.AddComponent<DRV_AIBrakeZone>().targetSpeed = speed;
            OpponentsZone(box, speed).dueAt = to.centre;
            container.brakeZones.emplace_back(&box);
            // Before the zone only the race opponents' zone goes on, for cars faster than the pace:
            // back to where a car at kLeadSpeedKmh braking at the pace's rate has to begin, with the
            // speed due where the zone ends.
            const float lead = std::min(kMaxLead, std::max(0.0f, Braking(kLeadSpeedKmh, speed) - (zone.end - zone.start)));
            int piece = 0;
            for (float boxEnd = zone.start; boxEnd > zone.start - lead + 1.0f; boxEnd -= kLeadBoxLength) {
                const float boxStart = std::max(zone.start - lead, boxEnd - kLeadBoxLength);
                OpponentsZone(RoadBox(fmt::format("Lead-in {}", ++piece), box, boxStart, boxEnd), speed).dueAt = to.centre;
            }
            // Round the corner too: it holds their speed while they are inside any box, where the
            // waypoint driver's would end at the first box's exit.
            float boxStart = zone.end;
            for (std::size_t c = 0; c < zone.cornerEnds.size(); ++c) {
                const float boxEnd = zone.cornerEnds[c];
                OpponentsZone(RoadBox(fmt::format("Corner {}", c + 1), box, boxStart, boxEnd), speed);
                boxStart = boxEnd;
            }
        }
        root.SetActive(true);
    }

    // The race opponents' zone on `box`: `speed` for tyres of the pace's grip.
    static Brakezone& OpponentsZone(eng::Object& box, float speed)
    {
        auto& zone = box.AddComponent<Brakezone>();
        zone.targetSpeed = speed;
        zone.grip = TrackLayout::kCornerGrip;
        return zone;
    }

    // Metres the pace's braking takes from `fromKmh` down to `toKmh`.
    static float Braking(float fromKmh, float toKmh)
    {
        const float from = fromKmh / 3.6f;
        const float to = toKmh / 3.6f;
        return std::max(0.0f, (from * from - to * to) / (2.0f * TrackLayout::kDeceleration));
    }

    // A trigger box under `parent` over the road from `first` to `last` along the lap, wide enough
    // for the whole road where it bends away from the box's axis.
    eng::Object& RoadBox(const std::string& name, eng::Object& parent, float first, float last)
    {
        const TrackSection a = layout.SectionAt(first);
        const TrackSection b = layout.SectionAt(last);
        const Vec3 axis = b.centre - a.centre;
        const Vec3 along = eng::Normalize(Flat(axis));
        float reach = 0.0f;
        for (float d = first; d <= last; d += TrackLayout::kSpacing) {
            const TrackSection m = layout.SectionAt(d);
            const Vec3 p = Flat(m.centre - a.centre);
            reach = std::max(reach, eng::Magnitude(p - along * eng::Dot(p, along)) + m.halfWidth);
        }
        eng::Object& box = Placed(world, name, &parent, 0.5f * (a.centre + b.centre) + eng::Up * (0.5f * kBrakeZoneHeight - 1.0f),
                                  eng::LookRotation(axis));
        Trigger(box, {2.0f * reach + 2.0f, kBrakeZoneHeight, eng::Magnitude(axis) + 2.0f});
        return box;
    }

    void NitroTriggers()
    {
        eng::Object& root = Inactive(world, TrackObjects::kNitroTriggers);
        int index = 0;
        for (const TrackStraight& straight : layout.straights) {
            const TrackSection s = layout.SectionAt(straight.start + kNitroLead);
            eng::Object& spot = Placed(world, fmt::format("Nitro {:02}", ++index), &root,
                                       s.centre + eng::Up * (0.5f * kTriggerHeight - 0.5f), eng::LookRotation(Flat(s.forward)));
            spot.SetTag("NitroTrigger");
            Trigger(spot, {2.0f * s.halfWidth + 2.0f, kTriggerHeight, kNitroDepth});
        }
        root.SetActive(true);
    }

    void Waypoints()
    {
        eng::Object& root = Inactive(world, TrackObjects::kAIWaypoints);
        auto& container = root.AddComponent<DRV_AIWaypointsContainer>();
        const auto count = std::max<std::size_t>(4, static_cast<std::size_t>(std::lround(layout.length / TrackObjects::kWaypointSpacing)));
        const float step = layout.length / static_cast<float>(count);
        for (std::size_t k = 0; k < count; ++k) {
            const float distance = static_cast<float>(k) * step;
            const TrackSection s = layout.SectionAt(distance);
            eng::Object& waypoint = Placed(world, NodeName(k), &root,
                                           s.At(layout.RacingLineOffset(distance)) + eng::Up * TrackObjects::kNodeLift,
                                           eng::LookRotation(s.forward, s.normal));
            container.waypoints.emplace_back(&waypoint);
        }
        root.SetActive(true);
        waypoints = &container;
    }

    eng::Status Race()
    {
        RaceManager race;
        race.loadRacePreferences = true;   // the menu stores the set-up before loading the track
        race._raceType = track.race.raceType;
        race.aiDifficulty = track.race.aiDifficulty;
        race.totalLaps = track.race.laps;
        race.totalRacers = track.race.racers;
        race.eliminationTime = track.race.eliminationTime;
        race.initialCheckpointTime = initialCheckpointTime;
        race.raceRewards = track.race.rewards;
        race.pathContainer = route;
        race.spawnpointContainer = grid;
        race.checkpointContainer = checkpoints;
        race.AICarParth = waypoints;
        // A car that does not load fails the track: left out, it would shift the player's choice
        // ("SelectedVehicle" is an index) onto another car.
        eng::Result<std::vector<eng::Handle<eng::Object>>> players =
            Templates(track.race.playerCars, tags::Player, PlayerRacerTemplate);
        if (!players) return players.error();
        eng::Result<std::vector<eng::Handle<eng::Object>>> opponents =
            Templates(track.race.opponentCars, tags::Opponent, OpponentRacerTemplate);
        if (!opponents) return opponents.error();
        race.PlayerCars = std::move(*players);
        race.opponentCars = std::move(*opponents);
        eng::Object& manager = world.CreateObject(TrackObjects::kRaceManager);
        manager.AddComponent<RaceManager>(race);
        manager.AddComponent<ReplayManager>();   // the race records for replay when it finds one here
        return {};
    }

    using MakeRacer = eng::Object& (*)(eng::World&, const eng::Object&, std::string_view);

    // Racer templates made from the vehicle templates at `paths`, in order; `kind` tells the
    // cache a player's racer from a computer's.
    eng::Result<std::vector<eng::Handle<eng::Object>>> Templates(const std::vector<std::string>& paths,
                                                                 std::string_view kind, MakeRacer makeRacer)
    {
        std::vector<eng::Handle<eng::Object>> found;
        eng::SceneFiles* files = world.GetSubsystem<eng::SceneFiles>();
        if (!files) {
            if (!paths.empty()) eng::log::Warning("{}: no template loader in this world; the race gets no vehicles", track.file);
            return found;
        }
        for (const std::string& path : paths) {
            const std::string key = fmt::format("{} {}", kind, path);
            if (cache) {
                if (const auto made = cache->racers.find(key); made != cache->racers.end() && made->second) {
                    found.push_back(made->second);
                    continue;
                }
            }
            eng::Result<eng::Object*> loaded = files->Template(path);
            if (!loaded) return loaded.error();
            const std::string vehicleName = std::filesystem::path(path).filename().string();
            found.emplace_back(&makeRacer(world, **loaded, vehicleName));
            if (cache) cache->racers[key] = found.back();
        }
        return found;
    }

    eng::World& world;
    const TrackDescription& track;
    const TrackLayout& layout;
    eng::Object* route = nullptr;
    eng::Object* grid = nullptr;
    eng::Object* checkpoints = nullptr;
    DRV_AIWaypointsContainer* waypoints = nullptr;
    RacerTemplateCache* cache = nullptr;
    float initialCheckpointTime = 10.0f;
};

} // namespace

eng::Result<Track> Track::FromText(std::string_view text, std::string fileName, std::span<const std::string> surfaces)
{
    eng::Result<eng::JsonDocument> document = eng::JsonDocument::Parse(text, std::move(fileName));
    if (!document) return document.error();
    return FromDocument(*document, surfaces);
}

eng::Result<Track> Track::Load(const eng::Resources& resources, std::string_view path)
{
    // The grounds first: a broken ground table is that file's fault, not the track's.
    const eng::Result<DRV_GroundMaterials> grounds = DRV_GroundMaterials::Load(resources);
    if (!grounds) return grounds.error();
    eng::Result<eng::Resources::Source> source = resources.LoadJsonSource(path);
    if (!source) return source.error();
    const std::vector<std::string> surfaces = grounds->SurfaceNames();
    std::string fileName = source->file.string();
    if (std::optional<Track> known = LaidOutTracks::Find(fileName, source->text, surfaces)) return std::move(*known);
    eng::Result<Track> track = FromText(source->text, fileName, surfaces);
    if (track) LaidOutTracks::Keep(std::move(fileName), std::move(source->text), surfaces, *track);
    return track;
}

eng::Result<Track> Track::FromDocument(const eng::JsonDocument& document, std::span<const std::string> surfaces)
{
    eng::Result<TrackDescription> description = TrackDescription::Parse(document, surfaces);
    if (!description) return description.error();
    eng::Result<TrackLayout> layout = TrackLayout::Compute(*description);
    if (!layout) return layout.error();
    return Track{std::move(*description), std::move(*layout)};
}

eng::Status BuildTrackScene(eng::World& world, const Track& track, RacerTemplateCache* cache)
{
    return TrackSceneBuilder(world, track, cache).Build();
}

eng::SceneBuilder TrackScene(std::string path, const eng::Resources& resources, std::shared_ptr<RacerTemplateCache> cache)
{
    if (!cache) cache = std::make_shared<RacerTemplateCache>();
    return [path = std::move(path), &resources, cache = std::move(cache)](eng::World& world) -> eng::Status {
        eng::Result<Track> track = Track::Load(resources, path);
        if (!track) return track.error();
        return BuildTrackScene(world, *track, cache.get());
    };
}

std::vector<std::string> TrackNames(const eng::Resources& resources)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(resources.AssetsDir() / Track::kFolder, error)) {
        if (entry.is_regular_file(error) && entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void AddTrackScenes(eng::World& world, const eng::Resources& resources)
{
    // One cache for all of the world's tracks: they race the same vehicles.
    const auto cache = std::make_shared<RacerTemplateCache>();
    for (const std::string& name : TrackNames(resources)) {
        world.AddScene(name, TrackScene(fmt::format("{}/{}", Track::kFolder, name), resources, cache));
    }
}
