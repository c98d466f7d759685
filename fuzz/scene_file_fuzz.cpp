// Any bytes as a scene file: loading either builds a scene or reports an error; never a crash.
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/EngineComponents.h"
#include "engine/platform/SimulationServices.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path dir = [] {
        eng::log::SetConsoleEnabled(false);
        // The engine's own components, so a scene gets past its component list into their fields.
        eng::RegisterEngineComponents();
        auto d = std::filesystem::temp_directory_path() / ("racer-fuzz-scene-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d / "scenes");
        return d;
    }();
    {
        std::ofstream out(dir / "scenes" / "Fuzz.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    eng::World world;
    eng::AddSimulationServices(world);
    eng::Resources resources(dir);
    auto& files = world.AddSubsystem<eng::SceneFiles>(world, resources);
    if (files.LoadScene("scenes/Fuzz")) world.Step(2);
    return 0;
}
