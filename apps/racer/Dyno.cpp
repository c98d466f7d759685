/*
 * Checks the request, measures one vehicle and prints the report. Names are checked before the
 * measurement, so a mistyped one costs no simulation and gets the list of valid names with status
 * 2; failures after that give status 1.
 */
#include "Dyno.h"

#include "engine/core/Log.h"
#include "engine/core/PrintableText.h"
#include "engine/resources/Resources.h"
#include "game/scenes/PointMassLap.h"
#include "game/scenes/TrackBuilder.h"
#include "game/vehicle/VehicleDyno.h"
#include "game/vehicle/VehicleProvingGround.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace racer {

int RunDyno(const eng::Resources& resources, const DynoOptions& options)
{
    const std::vector<std::string> names = VehicleProvingGround::VehicleNames(resources);
    // Answered before the vehicle is looked at, so --list works alone and wins over the other
    // options.
    if (options.list) {
        for (const std::string& name : names) std::printf("%s\n", eng::PrintableText(name, 80).c_str());
        return 0;
    }
    if (options.vehicle.empty()) {
        std::fprintf(stderr, "racer dyno: choose a vehicle with --vehicle NAME, or list them with --list\n");
        return 2;
    }
    if (std::find(names.begin(), names.end(), options.vehicle) == names.end()) {
        std::string known;
        // The separator goes before each name but the first, giving "a, b, c" with no trailing
        // comma.
        for (const std::string& name : names) known += (known.empty() ? "" : ", ") + eng::PrintableText(name, 80);
        std::fprintf(stderr, "racer dyno: --vehicle: unknown vehicle \"%s\"; known vehicles: %s\n",
                     eng::PrintableText(options.vehicle, 80).c_str(),
                     known.empty() ? "none" : known.c_str());
        return 2;
    }
    const std::vector<std::string> tracks = TrackNames(resources);
    if (!options.track.empty() && std::find(tracks.begin(), tracks.end(), options.track) == tracks.end()) {
        std::string known;
        for (const std::string& name : tracks) known += (known.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "racer dyno: unknown track \"%s\" for --track; known tracks: %s\n", options.track.c_str(),
                     known.empty() ? "none" : known.c_str());
        return 2;
    }
    // The report goes to stdout; the simulation's diagnostics would only get in its way.
    eng::log::SetConsoleEnabled(false);
    eng::Result<VehicleDyno::Report> report = VehicleDyno::Measure(resources, options.vehicle, options.seed);
    // Switched back on before the result is tested, so the error return below cannot leave the
    // console log off.
    eng::log::SetConsoleEnabled(true);
    if (!report) {
        std::fprintf(stderr, "racer dyno: %s\n", report.error().ToString().c_str());
        return 1;
    }
    // The lap is worked out from the figures just measured, so it has to follow Measure.
    if (!options.track.empty()) {
        const eng::Result<Track> track = Track::Load(resources, std::string(Track::kFolder) + "/" + options.track);
        if (!track) {
            std::fprintf(stderr, "racer dyno: %s\n", track.error().ToString().c_str());
            return 1;
        }
        report->track = options.track;
        // When the report does not yield a point-mass car, the lap time stays as Measure left it
        // and the report is still printed.
        if (const std::optional<PointMassCar> car = PointMassCar::FromDyno(*report)) {
            report->point_mass_lap_s = PointMassLapSeconds(track->layout, *car);
        }
    }
    // The JSON text gets its line end here; the plain text is printed just as ToText returns it.
    const std::string text = options.json ? VehicleDyno::ToJson(*report) + "\n" : VehicleDyno::ToText(*report);
    std::fputs(text.c_str(), stdout);
    return 0;
}

} // namespace racer
