// Any bytes as the ground-material table: it loads with its surface names, or it is reported.
#include "engine/resources/Resources.h"
#include "game/vehicle/DRV_GroundMaterials.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    // Built once per process, on the first input; the process id in the name keeps fuzzers running
    // side by side from overwriting each other's table.
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / ("racer-fuzz-ground-" + std::to_string(::getpid()));
        fs::create_directories(d / "DRV Assets");
        return d;
    }();
    {
        // The inner scope closes the stream, so the bytes are written out before Load reads them
        // back.
        std::ofstream out(dir / "DRV Assets" / "DRV_GroundMaterials.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const eng::Result<DRV_GroundMaterials> table = DRV_GroundMaterials::Load(eng::Resources(dir));
    if (table) (void)table->SurfaceNames();
    return 0;
}
