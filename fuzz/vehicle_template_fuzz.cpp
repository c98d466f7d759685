// Any bytes as a vehicle template: it loads and drives a second at full throttle, or it is
// reported; never a crash, a hang or undefined behaviour (float casts included).
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/VehicleProvingGround.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    // The shipped settings and grounds beside the template under test.
    static const fs::path dir = [] {
        eng::log::SetConsoleEnabled(false);
        const fs::path d = fs::temp_directory_path() / ("racer-fuzz-vehicle-" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d / "vehicles");
        fs::copy(fs::path(RACER_ASSETS_DIR) / "DRV Assets", d / "DRV Assets", fs::copy_options::recursive);
        return d;
    }();
    {
        std::ofstream out(dir / "vehicles" / "Fuzz.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const eng::Resources resources(dir);
    VehicleProvingGround ground(resources);
    const eng::Result<DRV_CarControllerV3*> car = ground.Spawn("Fuzz", {0.0f, 1.0f, 0.0f}, 0.0f);
    if (!car) return 0;
    (*car)->gasInput = 1.0f;
    (*car)->steerInput = 0.5f;
    ground.Step(50);
    return 0;
}
