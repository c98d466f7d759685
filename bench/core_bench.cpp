// Cost of the engine's per-frame work with no physics: hook dispatch, routines, handles.
#include "engine/core/World.h"

#include <benchmark/benchmark.h>

namespace {

class Ticker final : public eng::Component {
public:
    float accumulated = 0.0f;

protected:
    void Update() override { accumulated += world().time().deltaTime(); }
    void FixedUpdate() override { accumulated += 1.0f; }
};

// Never returns by itself, and it holds a bare pointer across every wait, so the ticker must
// outlive the routine; the caller below starts it on that same ticker.
eng::Routine Waiter(Ticker* ticker)
{
    for (;;) {
        co_await eng::WaitSeconds{0.1f};
        ticker->accumulated += 0.5f;
    }
}

// One frame of 1/60 s with `components` updating components spread over objects of 8.
void FrameWithComponents(benchmark::State& state)
{
    eng::World world;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; i += 8) {
        eng::Object& root = world.CreateObject("Car");
        // The second bound keeps the total exactly `count` when it is not a multiple of 8: 10
        // would give groups of 8 and 2.
        for (int j = 0; j < 8 && i + j < count; ++j) {
            Ticker& t = world.CreateObject("Part", &root).AddComponent<Ticker>();
            // One routine per group, so 64 components run 8 routines and 4096 run 512.
            if (j == 0) t.StartRoutine(Waiter(&t));
        }
    }
    // Runs before the timed loop, so these steps are not in the measurement.
    world.Step(2);
    for (auto _ : state) world.Frame(1.0f / 60.0f);
    // Counts one item per component per frame, making rates comparable across sizes.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(FrameWithComponents)->Arg(64)->Arg(512)->Arg(4096);

void ResolveHandle(benchmark::State& state)
{
    eng::World world;
    eng::Handle<Ticker> handle = &world.CreateObject("A").AddComponent<Ticker>();
    for (auto _ : state) benchmark::DoNotOptimize(handle.Get());
}
BENCHMARK(ResolveHandle);

void InstantiateCarSizedTemplate(benchmark::State& state)
{
    eng::World world;
    eng::Object& prototype = world.CreateTemplate("Car");
    for (int i = 0; i < 24; ++i) world.CreateObject("Part", &prototype).AddComponent<Ticker>();
    for (auto _ : state) {
        eng::Object& copy = world.Instantiate(prototype);
        world.DestroyImmediate(copy);
        // Inside the timed loop, so each iteration's cost includes a zero-length frame.
        world.Frame(0.0f);
    }
}
BENCHMARK(InstantiateCarSizedTemplate);

} // namespace

BENCHMARK_MAIN();
