// Cost of the vehicle simulation: a grid of eight computer-driven cars on the proving ground,
// one physics step per frame, with the controller, wheels, physics wheels and bodies all in.
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/VehicleProvingGround.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

constexpr std::array<std::string_view, 5> kCars{"Hatchback", "SportsCar", "MuscleCar", "RallyCar", "Van"};

// Eight cars weaving down the ground: gas, gentle steering and a brake now and then, so the
// gearbox, assists and skid marks all do their work.
void EightCarsStep(benchmark::State& state)
{
    eng::log::SetLevel(eng::log::Level::Warning);
    const eng::Resources resources(RACER_ASSETS_DIR);
    VehicleProvingGround ground(resources);
    std::vector<DRV_CarControllerV3*> cars;
    for (int i = 0; i < 8; ++i) {
        const float lane = -70.0f + 20.0f * static_cast<float>(i);
        auto car = ground.Spawn(kCars[static_cast<std::size_t>(i) % kCars.size()], {lane, 0.0f, 0.0f});
        if (!car) {
            state.SkipWithError("a vehicle template could not be spawned");
            return;
        }
        cars.push_back(*car);
    }
    ground.Run(1.0f);
    long step = 0;
    for (auto _ : state) {
        const float t = static_cast<float>(step) * VehicleProvingGround::kStep;
        for (std::size_t i = 0; i < cars.size(); ++i) {
            DRV_CarControllerV3& car = *cars[i];
            const bool braking = std::fmod(t + static_cast<float>(i), 12.0f) > 9.0f;
            car.gasInput = braking ? 0.0f : 0.8f;
            car.brakeInput = braking ? 1.0f : 0.0f;
            car.steerInput = 0.3f * std::sin(0.5f * t + static_cast<float>(i));
            // Back to the start before the end of the ground, so every car always drives.
            const eng::Vec3 at = car.transform().position();
            if (at.z > 5000.0f || std::fabs(at.x) > 120.0f) car.transform().SetPosition({-70.0f + 20.0f * static_cast<float>(i), 0.5f, 0.0f});
        }
        ground.Step();
        ++step;
    }
    // Simulated seconds per wall second.
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * VehicleProvingGround::kStep,
                           benchmark::Counter::kIsRate);
    state.counters["cars"] = static_cast<double>(cars.size());
}
BENCHMARK(EightCarsStep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
