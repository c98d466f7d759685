#pragma once
#include "engine/core/World.h"

union SDL_Event;

namespace eng {

/// Keyboard, mouse, touches, game controllers and the accelerometer, sampled once per frame.
/// In a window the platform's event pump feeds it SDL's events; headless, a scripted timeline
/// feeds the same path.
class Input : public Subsystem {
public:
    /// The window's event pump hands every SDL event here, in order, before the frame begins.
    void HandleEvent(const SDL_Event& event);
};

} // namespace eng
