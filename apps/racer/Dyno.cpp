#include "Dyno.h"

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "game/vehicle/VehicleDyno.h"
#include "game/vehicle/VehicleProvingGround.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace racer {

int RunDyno(const eng::Resources& resources, const DynoOptions& options)
{
    const std::vector<std::string> names = VehicleProvingGround::VehicleNames(resources);
    if (options.list) {
        for (const std::string& name : names) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (options.vehicle.empty()) {
        std::fprintf(stderr, "racer dyno: choose a vehicle with --vehicle NAME, or list them with --list\n");
        return 2;
    }
    if (std::find(names.begin(), names.end(), options.vehicle) == names.end()) {
        std::string known;
        for (const std::string& name : names) known += (known.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "racer dyno: unknown vehicle \"%s\"; known vehicles: %s\n", options.vehicle.c_str(),
                     known.empty() ? "none" : known.c_str());
        return 2;
    }
    // The report goes to stdout; the simulation's diagnostics would only get in its way.
    eng::log::SetConsoleEnabled(false);
    const eng::Result<VehicleDyno::Report> report = VehicleDyno::Measure(resources, options.vehicle, options.seed);
    eng::log::SetConsoleEnabled(true);
    if (!report) {
        std::fprintf(stderr, "racer dyno: %s\n", report.error().ToString().c_str());
        return 1;
    }
    const std::string text = options.json ? VehicleDyno::ToJson(*report) + "\n" : VehicleDyno::ToText(*report);
    std::fputs(text.c_str(), stdout);
    return 0;
}

} // namespace racer
