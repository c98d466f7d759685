#pragma once
#include <cstdint>
#include <string>

namespace eng {
class Resources;
struct WindowOptions;
} // namespace eng

// `racer view`: a window on a race of computer drivers, the camera orbiting a car.
namespace racer {

struct ViewOptions {
    std::string track;     // --track NAME
    int opponents = 7;     // --opponents N
    std::string vehicle;   // --vehicle NAME: the player's car; empty = the track's first
    std::string camera = "orbit";   // --camera orbit | chase | closeup
    bool overlay = true;   // --no-overlay leaves out the fps and draw-call read-out
    std::uint64_t seed = 1;
    bool uiGallery = false;   // --ui-gallery: every UI widget in every state instead of a race
};

/// Runs the viewer; returns the exit status (2 for bad arguments, 1 when the window, the renderer
/// or the race cannot start).
int RunView(const eng::Resources& resources, const ViewOptions& options, const eng::WindowOptions& window);

} // namespace racer
