// Cost of the cars' sounds: eight computer-driven cars on the proving ground, one physics step
// per frame, once in a world that is not heard (what a headless race runs) and once in one
// that is, on the silent output, with the allocations each step makes once warm.
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_VehicleSoundService.h"
#include "game/vehicle/VehicleProvingGround.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

constexpr std::array<std::string_view, 5> kCars{"Hatchback", "SportsCar", "MuscleCar", "RallyCar", "Van"};

// The vehicle bench's drive: gas, gentle steering and a brake now and then, so the gears shift
// and every layer of the engine is used.
void EightCars(benchmark::State& state, bool heard)
{
    eng::log::SetLevel(eng::log::Level::Warning);
    const eng::Resources resources(RACER_ASSETS_DIR);
    VehicleProvingGround ground(resources);
    if (heard) {
        ground.world().AddSubsystem<DRV_VehicleSoundService>();
        ground.world().GetSubsystem<eng::Audio>()->SetAssetsDir(resources.AssetsDir());
    }
    std::vector<DRV_CarControllerV3*> cars;
    for (int i = 0; i < 8; ++i) {
        auto car = ground.Spawn(kCars[static_cast<std::size_t>(i) % kCars.size()], {-70.0f + 20.0f * static_cast<float>(i), 0.0f, 0.0f});
        if (!car) {
            state.SkipWithError("a vehicle template could not be spawned");
            return;
        }
        cars.push_back(*car);
    }
    long step = 0;
    const auto drive = [&] {
        const float t = static_cast<float>(step) * VehicleProvingGround::kStep;
        for (std::size_t i = 0; i < cars.size(); ++i) {
            DRV_CarControllerV3& car = *cars[i];
            const bool braking = std::fmod(t + static_cast<float>(i), 12.0f) > 9.0f;
            car.gasInput = braking ? 0.0f : 0.8f;
            car.brakeInput = braking ? 1.0f : 0.0f;
            car.steerInput = 0.3f * std::sin(0.5f * t + static_cast<float>(i));
            const eng::Vec3 at = car.transform().position();
            if (at.z > 5000.0f || std::fabs(at.x) > 120.0f) car.transform().SetPosition({-70.0f + 20.0f * static_cast<float>(i), 0.5f, 0.0f});
        }
        ground.Step();
        ++step;
    };
    for (int warm = 0; warm < 500; ++warm) drive();
    const long long before = bench::allocations.load();
    for (auto _ : state) drive();
    state.counters["allocations_per_step"] =
        static_cast<double>(bench::allocations.load() - before) / static_cast<double>(std::max<long long>(state.iterations(), 1));
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * VehicleProvingGround::kStep, benchmark::Counter::kIsRate);
}

void EightCarsNotHeard(benchmark::State& state) { EightCars(state, false); }
void EightCarsHeard(benchmark::State& state) { EightCars(state, true); }
BENCHMARK(EightCarsNotHeard)->Unit(benchmark::kMicrosecond);
BENCHMARK(EightCarsHeard)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
