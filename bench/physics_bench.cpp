// Cost of one physics step with N box-chassis cars driving along a 2 km road strip of 20,000
// triangles, and of single ray and sphere tests against that road. Steps call the physics
// service directly, so no other frame work is counted. "Sliding" cars drag their chassis on
// the road (the worst case: every car touches a dozen triangles); "Clear" cars fly just above
// it, as cars held up by their wheels do, which leaves the cost of the bodies themselves. Allocations made through operator new
// during the timed steps are counted too: the step is meant to allocate nothing once settled.
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

constexpr float kStep = 0.02f;
constexpr float kLength = 2000.0f;   // metres along x
constexpr float kWidth = 20.0f;      // metres along z
constexpr int kCellsAlong = 1000;    // 2 m cells: 1000 x 10 cells, two triangles each
constexpr int kCellsAcross = 10;

// The road: gently rolling along its length so that contacts keep changing.
std::shared_ptr<const eng::TriangleMesh> RoadStrip()
{
    auto mesh = std::make_shared<eng::TriangleMesh>();
    for (int i = 0; i <= kCellsAlong; ++i) {
        for (int j = 0; j <= kCellsAcross; ++j) {
            const float x = kLength * static_cast<float>(i) / kCellsAlong;
            const float z = kWidth * static_cast<float>(j) / kCellsAcross - 0.5f * kWidth;
            mesh->vertices.push_back({x, 0.5f * std::sin(x / 40.0f), z});
        }
    }
    const auto at = [](int i, int j) { return static_cast<std::uint32_t>(i * (kCellsAcross + 1) + j); };
    for (int i = 0; i < kCellsAlong; ++i) {
        for (int j = 0; j < kCellsAcross; ++j) {
            mesh->indices.insert(mesh->indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j)});
            mesh->indices.insert(mesh->indices.end(), {at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
        }
    }
    return mesh;
}

struct Track {
    eng::World world;
    eng::PhysicsWorld& physics = world.AddSubsystem<eng::PhysicsWorld>();
    std::vector<eng::Rigidbody*> cars;

    explicit Track(int count, bool sliding = true)
    {
        eng::Object& road = world.CreateObject("Road");
        road.SetLayer(world.layers().NameToLayer("Ground"));
        road.AddComponent<eng::MeshCollider>().sharedMesh = RoadStrip();
        const int vehicle = world.layers().Declare("Vehicle");
        for (int i = 0; i < count; ++i) {
            // Four lanes, 25 m apart along each: cars meet the road, not each other.
            eng::Object& car = world.CreateObject("Car");
            car.SetLayer(vehicle);
            car.transform().SetPosition({50.0f + 25.0f * static_cast<float>(i / 4), sliding ? 1.5f : 2.0f,
                                         -7.5f + 5.0f * static_cast<float>(i % 4)});
            eng::Object& chassis = world.CreateObject("Chassis", &car);
            chassis.SetLayer(vehicle);
            chassis.AddComponent<eng::BoxCollider>().size = {4.2f, 1.2f, 1.8f};
            auto& body = car.AddComponent<eng::Rigidbody>();
            body.mass = 1200.0f;
            body.useGravity = sliding;
            body.SetVelocity({20, 0, 0});
            cars.push_back(&body);
        }
        Drive(50);
    }

    // Drives every car at about 20 m/s against the road's friction and hills; cars that reach
    // the end start over.
    void Drive(int steps)
    {
        for (int s = 0; s < steps; ++s) {
            for (eng::Rigidbody* car : cars) {
                const float push = 0.6f * 9.81f + 2.0f * (20.0f - car->velocity().x);
                car->AddForce({push, 0, 0}, eng::ForceMode::Acceleration);
                if (car->transform().position().x > kLength - 100.0f) {
                    const glm::vec3 at = car->transform().position();
                    car->transform().SetPosition({100.0f, at.y + 1.0f, at.z});
                }
            }
            physics.Simulate(kStep);
        }
    }
};

void PhysicsStep(benchmark::State& state, bool sliding)
{
    const int count = static_cast<int>(state.range(0));
    Track track(count, sliding);
    const long long before = bench::allocations.load();
    for (auto _ : state) track.Drive(1);
    const long long made = bench::allocations.load() - before;
    state.counters["bodies"] = count;
    state.counters["per_body"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    state.counters["allocs_per_step"] = static_cast<double>(made) / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(PhysicsStep, Sliding, true)->Arg(1)->Arg(10)->Arg(20)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PhysicsStep, Clear, false)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

// A wheel-length probe straight down onto the road at spread-out places.
void RayDown(benchmark::State& state)
{
    Track track(0);
    std::size_t i = 0;
    float sum = 0.0f;
    for (auto _ : state) {
        const float x = 10.0f + static_cast<float>((i++ * 7919) % 1980);
        const auto hit = track.physics.Raycast({x, 2.0f, 3.0f}, {0, -1, 0}, 5.0f);
        sum += hit ? hit->distance : 0.0f;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(RayDown);

// A long look ahead along the road, as the computer drivers' probes do.
void RayAlong(benchmark::State& state)
{
    Track track(0);
    std::size_t i = 0;
    float sum = 0.0f;
    for (auto _ : state) {
        const float x = 10.0f + static_cast<float>((i++ * 7919) % 1900);
        const auto hit = track.physics.Raycast({x, 1.0f, 0.0f}, {1, -0.02f, 0}, 100.0f);
        sum += hit ? hit->distance : 0.0f;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(RayAlong);

void SphereDown(benchmark::State& state)
{
    Track track(0);
    std::size_t i = 0;
    float sum = 0.0f;
    for (auto _ : state) {
        const float x = 10.0f + static_cast<float>((i++ * 7919) % 1980);
        const auto hit = track.physics.SphereCast({x, 2.0f, 3.0f}, 0.35f, {0, -1, 0}, 5.0f);
        sum += hit ? hit->distance : 0.0f;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(SphereDown);

} // namespace

BENCHMARK_MAIN();
