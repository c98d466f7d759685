// Any bytes as the vehicle settings: they load and select their preset, or they are reported.
#include "engine/resources/Resources.h"
#include "game/vehicle/DRV_Settings.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    // One directory per process, named after its id, so parallel runs do not replace each other's
    // settings; only the file inside changes between inputs.
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / ("racer-fuzz-settings-" + std::to_string(::getpid()));
        fs::create_directories(d / "DRV Assets");
        return d;
    }();
    {
        // Truncating drops the previous input's tail, and leaving the scope flushes the file
        // before Load opens it.
        std::ofstream out(dir / "DRV Assets" / "DRV_Settings.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const eng::Result<DRV_Settings> settings = DRV_Settings::Load(eng::Resources(dir));
    if (settings) (void)settings->selectedBehaviorType();
    return 0;
}
