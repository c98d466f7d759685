// The UI's per-frame work on the widget gallery (about sixty widgets): laying out and
// dispatching pointers at the start of a frame, and emitting the draw lists; with the
// allocations our code makes through operator new per frame once warm (meant to be 0; ImGui's
// own buffers grow through malloc and keep their memory).
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiGallery.h"

#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

struct Gallery {
    eng::World world{1};
    eng::Input& input = world.AddSubsystem<eng::Input>(world);
    eng::Ui& ui = world.AddSubsystem<eng::Ui>(world);
    Gallery()
    {
        input.SetScreenSize(1920, 1080);
        eng::BuildUiGallery(world);
        world.Step(2);
    }
};

void BM_LayoutAndPointers(benchmark::State& state)
{
    Gallery g;
    int frame = 0;
    long long before = 0;
    for (auto _ : state) {
        if (frame == 2) before = bench::allocations.load();
        // Two fingers on the screen, one moving: the race's usual load.
        eng::InputEvent e;
        e.type = frame == 0 ? eng::InputEvent::Type::FingerDown : eng::InputEvent::Type::FingerMove;
        e.index = 1;
        e.position = {300.0f + static_cast<float>(frame % 100), 400.0f};
        g.input.Push(e);
        if (frame == 0) {
            e.index = 2;
            e.position = {1500.0f, 300.0f};
            g.input.Push(e);
        }
        g.world.Frame(1.0f / 60.0f);
        ++frame;
    }
    if (frame > 2) state.counters["allocs_per_frame"] = static_cast<double>(bench::allocations.load() - before) / (frame - 2);
}
BENCHMARK(BM_LayoutAndPointers);

void BM_Draw(benchmark::State& state)
{
    Gallery g;
    g.ui.Draw(1920, 1080);   // fonts baked once
    int vertices = 0;
    const long long before = bench::allocations.load();
    for (auto _ : state) {
        const ImDrawData* data = g.ui.Draw(1920, 1080);
        vertices = data ? data->TotalVtxCount : 0;
        benchmark::DoNotOptimize(data);
    }
    state.counters["vertices"] = vertices;
    state.counters["allocs_per_frame"] = static_cast<double>(bench::allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Draw);

} // namespace

BENCHMARK_MAIN();
