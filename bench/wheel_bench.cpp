// Cost of a physics step per four-wheel vehicle: 1, 8 and 32 box cars circling on a 400 m
// triangle-mesh ground, with ray or sphere wheel probes. A headless race runs 8 cars at 50 steps
// per second, so 100× real time leaves 200 µs per step for everything.
#include "engine/core/World.h"
#include "engine/math/Rotation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/Wheels.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr float kStep = 0.02f;

// A 400 m square of 4 m cells, gently rolling, so every probe meets sloped triangles.
std::shared_ptr<const eng::TriangleMesh> Ground()
{
    constexpr int kCells = 100;
    constexpr float kSize = 4.0f;
    auto mesh = std::make_shared<eng::TriangleMesh>();
    for (int i = 0; i <= kCells; ++i) {
        for (int j = 0; j <= kCells; ++j) {
            const float x = kSize * static_cast<float>(i - kCells / 2);
            const float z = kSize * static_cast<float>(j - kCells / 2);
            mesh->vertices.push_back({x, 0.3f * std::sin(x / 25.0f) * std::cos(z / 30.0f), z});
        }
    }
    const auto at = [](int i, int j) { return static_cast<std::uint32_t>(i * (kCells + 1) + j); };
    for (int i = 0; i < kCells; ++i) {
        for (int j = 0; j < kCells; ++j) {
            mesh->indices.insert(mesh->indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j)});
            mesh->indices.insert(mesh->indices.end(), {at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
        }
    }
    return mesh;
}

struct Track {
    eng::World world;
    eng::Wheels* wheels = nullptr;

    Track(int vehicles, eng::WheelProbe probe)
    {
        wheels = &world.AddSubsystem<eng::Wheels>(world);
        world.AddSubsystem<eng::PhysicsWorld>();
        world.CreateObject("Ground").AddComponent<eng::MeshCollider>().sharedMesh = Ground();
        for (int v = 0; v < vehicles; ++v) {
            eng::Object& car = world.CreateObject("Car" + std::to_string(v));
            const float x = 40.0f * static_cast<float>(v % 6 - 3);
            const float z = 40.0f * static_cast<float>(v / 6 - 3);
            const float yaw = 37.0f * static_cast<float>(v);
            car.transform().SetPositionAndRotation({x, 1.0f, z}, eng::AngleAxis(yaw, eng::Up));
            auto& body = car.AddComponent<eng::Rigidbody>();
            body.mass = 1200.0f;
            car.AddComponent<eng::BoxCollider>().size = {1.8f, 0.5f, 4.2f};
            const std::array<glm::vec3, 4> mounts{glm::vec3(-0.8f, -0.1f, 1.3f), glm::vec3(0.8f, -0.1f, 1.3f),
                                                  glm::vec3(-0.8f, -0.1f, -1.3f), glm::vec3(0.8f, -0.1f, -1.3f)};
            for (std::size_t i = 0; i < mounts.size(); ++i) {
                eng::Object& mount = world.CreateObject("Wheel", &car);
                mount.transform().SetLocalPosition(mounts[i]);
                auto& wheel = mount.AddComponent<eng::WheelCollider>();
                wheel.probe = probe;
                // Circling at a steady pace: rear drive, front steer, the rolling losses as drag.
                if (i >= 2) wheel.motorTorque = 150.0f;
                if (i < 2) wheel.steerAngle = 12.0f;
                if (i == 0) wheel.ConfigureVehicleSubsteps(10.0f, 5, 5);
            }
        }
        world.Step(5 * 50, kStep);   // settled and under way
    }
};

eng::WheelProbe ProbeOf(const benchmark::State& state) { return static_cast<eng::WheelProbe>(state.range(1)); }

// Time per vehicle and step, shown next to the time per step.
benchmark::Counter PerVehicle(const benchmark::State& state, int vehicles)
{
    return benchmark::Counter(static_cast<double>(state.iterations()) * vehicles,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One whole physics step (wheels, then Bullet) and the frame around it.
void PhysicsStep(benchmark::State& state)
{
    const int vehicles = static_cast<int>(state.range(0));
    Track track(vehicles, ProbeOf(state));
    for (auto _ : state) track.world.Frame(kStep);
    state.counters["vehicle_step"] = PerVehicle(state, vehicles);
}
BENCHMARK(PhysicsStep)
    ->ArgsProduct({{1, 8, 32}, {0, 1}})
    ->ArgNames({"vehicles", "sphere"})
    ->Unit(benchmark::kMicrosecond);

// The wheels' share alone: probes, suspension and tyres of every wheel, bodies held still.
void WheelsOnly(benchmark::State& state)
{
    const int vehicles = static_cast<int>(state.range(0));
    Track track(vehicles, ProbeOf(state));
    for (auto _ : state) track.wheels->Simulate(kStep);
    state.counters["vehicle_step"] = PerVehicle(state, vehicles);
}
BENCHMARK(WheelsOnly)
    ->ArgsProduct({{1, 8, 32}, {0, 1}})
    ->ArgNames({"vehicles", "sphere"})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
