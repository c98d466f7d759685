#pragma once
#include "engine/core/Result.h"

#include <filesystem>

namespace eng {

class Window;
class World;
struct WindowOptions;

/// Adds the Renderer drawing into `window` (with the shaders under `assetsDir`/shaders, at the
/// quality level the options ask for), the --shot taker after it, the Input service (when the
/// world has none yet) with its --script and --record, the UI, and the audio on the device
/// (clips from `assetsDir`). Fails, saying why, when the OpenGL back-end cannot start or the script
/// does not load: the caller ends with a message and a non-zero exit.
Status AddWindowServices(World& world, Window& window, const WindowOptions& options, const std::filesystem::path& assetsDir);

/// The windowed run through the application loop: events, then one world frame, until the
/// window closes or the last --shot is taken; then the quit hooks and the --record file.
/// Offscreen every frame is 1/60 s of game time (the same seed and input give the same
/// pictures); in a window frames follow the real clock.
/// Returns the exit status: 0, or 1 when a shot or the recording could not be written.
int RunWindowed(World& world, Window& window, const WindowOptions& options);

} // namespace eng
