#pragma once
#include <cstdint>
#include <string>

namespace eng {
class Resources;
}

// `racer dyno`: lists the vehicle templates, or measures one on the proving ground.
namespace racer {

struct DynoOptions {
    bool list = false;          // --list: print the vehicle names, one a line
    std::string vehicle;        // --vehicle NAME
    std::string track;          // --track NAME: adds the point-mass lap of the measured figures
    bool json = false;          // --json: one JSON object instead of text
    std::uint64_t seed = 1;
};

/// Runs the command; returns the exit status (2 for an unknown vehicle or track or a missing choice).
int RunDyno(const eng::Resources& resources, const DynoOptions& options);

} // namespace racer
