// Cost of the rays a race casts, on a shipped track as the race builds it (ground bands,
// kerbs, verges, run-off, barriers, props and triggers): from every computer waypoint, the four
// wheel probes of a car standing there, its six obstacle probes and its seven sensors, all
// against every layer. Counted per ray.
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/SimulationServices.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/TrackBuilder.h"
#include "game/vehicle/DRV_GroundMaterials.h"
#include "game/vehicle/DRV_Settings.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/quaternion.hpp>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A ray in world space, handed to Raycast as it stands. The directions are a waypoint's axes or
// turns of them, so length is a plain distance.
struct Ray {
    glm::vec3 origin;
    glm::vec3 direction;
    float length;
};

// The three groups stay apart so that a benchmark can pick one by member pointer. Each waypoint
// adds 4 wheel rays, 6 probes and 7 sensors, in waypoint order.
struct Rays {
    std::vector<Ray> wheels;
    std::vector<Ray> probes;
    std::vector<Ray> sensors;
};

const eng::Resources& Assets()
{
    // One instance serves every track: the worlds get its address or a reference to it, so it must
    // not move or go away while they are in use.
    static const eng::Resources resources(RACER_ASSETS_DIR);
    return resources;
}

// A track scene, built once per track for every benchmark.
struct TrackRays {
    explicit TrackRays(const std::string& name)
    {
        eng::log::SetLevel(eng::log::Level::Warning);
        RegisterGameComponents();
        world.AddSubsystem<eng::ResourceCache>(&Assets());
        eng::AddSimulationServices(world);
        world.AddSubsystem<eng::SceneFiles>(world, Assets());
        AddTrackScenes(world, Assets());
        ok = world.LoadSceneNow(name).ok();
        physics = world.GetSubsystem<eng::PhysicsWorld>();
        const eng::Object* waypoints = world.Find(TrackObjects::kAIWaypoints);
        if (!ok || !physics || !waypoints) return;
        for (const eng::Object* waypoint : waypoints->Descendants()) {
            const eng::Transform& t = waypoint->transform();
            // Takes the node's lift off along the waypoint's own up, so the offset follows the
            // banking. All heights below are measured from this point.
            const glm::vec3 at = t.position() - TrackObjects::kNodeLift * t.up();
            const glm::vec3 forward = t.forward();
            const glm::vec3 right = t.right();
            const glm::vec3 up = t.up();
            // Four corners 1.6 apart across and 2.6 along. A ray starts 0.6 above the point and is
            // 0.9 long, so it ends 0.3 below it.
            for (const float side : {-0.8f, 0.8f}) {
                for (const float along : {-1.3f, 1.3f}) {
                    rays.wheels.push_back({at + side * right + along * forward + 0.6f * up, -up, 0.9f});
                }
            }
            const glm::vec3 nose = at + 1.3f * forward + 0.3f * up;
            // Degrees about the waypoint's up, then reach: four long rays fanned ahead and two
            // short ones straight out to the sides.
            for (const auto& [angle, length] : {std::pair{25.0f, 20.0f}, {-25.0f, 20.0f}, {7.0f, 20.0f},
                                                {-7.0f, 20.0f}, {90.0f, 3.0f}, {-90.0f, 3.0f}}) {
                rays.probes.push_back({nose, glm::angleAxis(glm::radians(angle), up) * forward, length});
            }
            const glm::vec3 middle = at + 0.3f * up;
            // Sensors start at the car's middle, not its nose, so the 18 of a forward ray reaches
            // 16.7 past the nose point.
            for (const float aside : {0.0f, 1.5f, -1.5f}) rays.sensors.push_back({middle + aside * right, forward, 18.0f});
            for (const float angle : {30.0f, -30.0f}) {
                rays.sensors.push_back({middle, glm::angleAxis(glm::radians(angle), up) * forward, 8.0f});
            }
            rays.sensors.push_back({middle, right, 2.5f});
            rays.sensors.push_back({middle, -right, 2.5f});
        }
        // Cast here and its result dropped, so that the first timed ray does not pay for that
        // work.
        physics->Raycast(glm::vec3(0.0f), glm::vec3(0, -1, 0), 1.0f);   // queries build what they need
    }

    eng::World world;
    // Borrowed from world, which owns it; usable only as long as this object lives.
    eng::PhysicsWorld* physics = nullptr;
    Rays rays;
    bool ok = false;
};

// Builds a track on first request and returns the same one afterwards. The library may call a
// benchmark several times to settle its iteration count, and each call would otherwise load the
// scene again. A failed build is kept too, so it is not retried.
TrackRays& Track(const std::string& name)
{
    // Never torn down: at exit the worlds would outlive the registries they were built with.
    static auto* built = new std::map<std::string, std::unique_ptr<TrackRays>>();
    auto& slot = (*built)[name];
    if (!slot) slot = std::make_unique<TrackRays>(name);
    return *slot;
}

void Cast(benchmark::State& state, const std::string& track, std::vector<Ray> Rays::*kind, bool overTheRoad = false)
{
    TrackRays& t = Track(track);
    if (!t.ok) {
        state.SkipWithError("the track did not build");
        return;
    }
    const std::vector<Ray>& rays = t.rays.*kind;
    // The computer drivers' probes leave the road's layer out.
    const int ground = t.world.layers().NameToLayer("Ground");
    // A negative index means there is no such layer; it must not be shifted by, so the mask then
    // keeps every layer. Were Ground layer 8, only bit 8 would be cleared.
    const std::uint32_t mask =
        overTheRoad && ground >= 0 ? eng::Layers::kAll & ~(1u << static_cast<unsigned>(ground)) : eng::Layers::kAll;
    std::size_t next = 0;
    long hits = 0;
    for (auto _ : state) {
        const Ray& ray = rays[next];
        // Wraps by comparison, which spares the timed loop a division: three rays go 0, 1, 2, 0.
        next = next + 1 == rays.size() ? 0 : next + 1;
        const auto hit = t.physics->Raycast(ray.origin, ray.direction, ray.length, mask);
        hits += hit ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    // Share of casts that hit, from 0 to 1: 750 hits in 1000 iterations give 0.75.
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK_CAPTURE(Cast, Coastway_Wheels, std::string("Coastway"), &Rays::wheels);
BENCHMARK_CAPTURE(Cast, Coastway_Probes, std::string("Coastway"), &Rays::probes);
// Same rays as the benchmark above with only the mask changed, so the difference between the two
// is the cost of the road's layer.
BENCHMARK_CAPTURE(Cast, Coastway_ProbesOverTheRoad, std::string("Coastway"), &Rays::probes, true);
BENCHMARK_CAPTURE(Cast, Coastway_Sensors, std::string("Coastway"), &Rays::sensors);
BENCHMARK_CAPTURE(Cast, Longmoor_Wheels, std::string("Longmoor"), &Rays::wheels);
BENCHMARK_CAPTURE(Cast, Longmoor_Probes, std::string("Longmoor"), &Rays::probes);
BENCHMARK_CAPTURE(Cast, Longmoor_ProbesOverTheRoad, std::string("Longmoor"), &Rays::probes, true);
BENCHMARK_CAPTURE(Cast, Longmoor_Sensors, std::string("Longmoor"), &Rays::sensors);

BENCHMARK_MAIN();
