/*
 * Walks a time-ordered list of shots with a cursor, capturing the renderer's frame once the next
 * shot is due and writing it as PNG.
 */
#include "engine/platform/Screenshots.h"

#include "engine/core/Log.h"
#include "engine/render/ImageFile.h"
#include "engine/render/Renderer.h"

namespace eng {

Screenshots::Screenshots(World& home, std::vector<Shot> shots) : world(home), pending(std::move(shots)) {}

void Screenshots::Render()
{
    // Looks only at the next shot, so the list must be sorted by time. The margin absorbs
    // rounding: a shot at 0.5 is due when the clock reads 0.4999995.
    if (done() || world.time().time() + 1e-6 < pending[next].at) return;
    Renderer* renderer = world.GetSubsystem<Renderer>();
    const bool captured = renderer && renderer->Capture(frame);
    // Every shot due this frame gets the same picture.
    while (!done() && world.time().time() + 1e-6 >= pending[next].at) {
        // Advances before the outcome is known, so a failed shot is counted, not retried, and
        // done() still becomes true.
        const Shot& shot = pending[next++];
        if (!captured) {
            log::Error("screenshot {}: nothing was drawn to capture", shot.file);
            ++failed;
            continue;
        }
        if (const Status written = WritePng(frame, shot.file); !written) {
            log::Error("screenshot: {}", written.error().ToString());
            ++failed;
            continue;
        }
        log::Info("screenshot {} at {:.2f} s ({}x{})", shot.file, world.time().time(), frame.width, frame.height);
    }
}

} // namespace eng
