// Navigation costs at track scale: building the mesh for a 5 km road, and one frame of the crowd
// with a full grid of cars carrying their agents round a lap.
#include "engine/core/World.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/Navigation.h"

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct Road {
    std::vector<glm::vec3> centre;
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;
};

// A 15 m wide road along `centre`, one quad per centre-line step.
Road Ribbon(std::vector<glm::vec3> centre)
{
    Road road;
    road.centre = std::move(centre);
    const std::size_t n = road.centre.size();
    for (std::size_t i = 0; i < n; ++i) {
        glm::vec3 along = road.centre[std::min(i + 1, n - 1)] - road.centre[i > 0 ? i - 1 : 0];
        along.y = 0.0f;
        const glm::vec3 side = glm::normalize(glm::vec3(along.z, 0.0f, -along.x));
        road.vertices.push_back(road.centre[i] - 7.5f * side);
        road.vertices.push_back(road.centre[i] + 7.5f * side);
    }
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        const std::uint32_t a = 2 * i;
        road.indices.insert(road.indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
    return road;
}

// 5 km dead straight, a point every 5 m.
Road StraightRoad()
{
    std::vector<glm::vec3> centre;
    for (int i = 0; i <= 1000; ++i) centre.emplace_back(0.0f, 0.0f, 5.0f * static_cast<float>(i));
    return Ribbon(std::move(centre));
}

// A closed lap of about 5.4 km with five sweeping bends and 40 m of climb and fall.
Road LapRoad()
{
    std::vector<glm::vec3> centre;
    const int n = 1000;
    for (int i = 0; i <= n; ++i) {
        const float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        const float r = 760.0f * (1.0f + 0.15f * std::sin(5.0f * t));
        centre.emplace_back(r * std::cos(t), 20.0f * std::sin(3.0f * t), r * std::sin(t));
    }
    return Ribbon(std::move(centre));
}

void BuildMesh(benchmark::State& state, const Road& road)
{
    int polygons = 0;
    for (auto _ : state) {
        auto mesh = eng::NavMesh::Build(road.vertices, road.indices);
        if (!mesh) {
            state.SkipWithError(mesh.error().what.c_str());
            return;
        }
        polygons = mesh->polygonCount();
        benchmark::DoNotOptimize(polygons);
    }
    state.counters["polygons"] = polygons;
}

void BM_BuildStraight5km(benchmark::State& state)
{
    BuildMesh(state, StraightRoad());
}
BENCHMARK(BM_BuildStraight5km)->Unit(benchmark::kMillisecond);

void BM_BuildLap5km(benchmark::State& state)
{
    BuildMesh(state, LapRoad());
}
BENCHMARK(BM_BuildLap5km)->Unit(benchmark::kMillisecond);

// Twenty cars spread round the lap, each steering for a point 150 m ahead and moved 0.5 m
// (30 m/s) a frame; one iteration is one frame of the world.
void BM_CrowdFrame20Cars(benchmark::State& state)
{
    const Road road = LapRoad();
    eng::World world;
    auto& navigation = world.AddSubsystem<eng::Navigation>(world);
    auto mesh = eng::NavMesh::Build(road.vertices, road.indices);
    if (!mesh || !navigation.SetMesh(std::move(*mesh))) {
        state.SkipWithError("no mesh");
        return;
    }
    const std::size_t n = road.centre.size() - 1;   // the last point repeats the first
    const int cars = 20;
    std::vector<eng::NavMeshAgent*> agents;
    std::vector<double> along;   // centre-line index, fractional
    for (int c = 0; c < cars; ++c) {
        agents.push_back(&world.CreateObject("Navigator").AddComponent<eng::NavMeshAgent>());
        along.push_back(static_cast<double>(c) * static_cast<double>(n) / cars);
    }
    auto pointAt = [&](double index) {
        const std::size_t i = static_cast<std::size_t>(index) % n;
        const float f = static_cast<float>(index - std::floor(index));
        return glm::mix(road.centre[i], road.centre[i + 1], f) + glm::vec3(0.0f, 0.35f, 0.0f);
    };
    for (auto _ : state) {
        for (int c = 0; c < cars; ++c) {
            along[c] += 0.1;   // about 0.5 m
            agents[c]->object().transform().SetPosition(pointAt(along[c]));
            agents[c]->SetDestination(pointAt(along[c] + 30.0));
        }
        world.Frame(1.0f / 60.0f);
    }
}
BENCHMARK(BM_CrowdFrame20Cars)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
