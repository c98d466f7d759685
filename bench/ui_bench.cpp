// The UI's per-frame work on the widget gallery (about sixty widgets): laying out and
// dispatching pointers at the start of a frame, and emitting the draw lists.
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiGallery.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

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
    for (auto _ : state) {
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
}
BENCHMARK(BM_LayoutAndPointers);

void BM_Draw(benchmark::State& state)
{
    Gallery g;
    int vertices = 0;
    for (auto _ : state) {
        const ImDrawData* data = g.ui.Draw(1920, 1080);
        vertices = data ? data->TotalVtxCount : 0;
        benchmark::DoNotOptimize(data);
    }
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_Draw);

} // namespace

BENCHMARK_MAIN();
