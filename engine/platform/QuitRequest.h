#pragma once
#include "engine/core/World.h"

namespace eng {

/// How the game asks to end: a quit button sets it, and the application loop that runs the
/// world stops after the frame (the windowed run then sends the quit hooks as for a closed
/// window). A world without it (a headless race) has no way to quit but finishing.
class QuitRequest final : public Subsystem {
public:
    void Request() { asked = true; }
    bool requested() const { return asked; }

private:
    bool asked = false;
};

} // namespace eng
