#pragma once
#include "engine/core/Image.h"
#include "engine/core/World.h"
#include "engine/platform/WindowOptions.h"

#include <vector>

namespace eng {

class Renderer;

/// Takes the --shot captures: after the renderer has drawn a frame at or past a shot's time,
/// that frame goes to the shot's PNG file. Add it after the Renderer, so it renders after it.
class Screenshots final : public Subsystem {
public:
    Screenshots(World& world, std::vector<Shot> shots);

    void Render() override;
    /// Every shot taken (or there were none to take).
    bool done() const { return next >= pending.size(); }
    /// Shots that could not be written.
    int failures() const { return failed; }

private:
    World& world;
    std::vector<Shot> pending;
    std::size_t next = 0;
    int failed = 0;
    Image frame;
};

} // namespace eng
