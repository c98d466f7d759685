#pragma once
#include "engine/core/World.h"

namespace eng {

/// The audio service: the listener's master volume (0..1) that every sound is played under.
/// Headless runs use it as it is; a device backend reads the same volume.
class Audio final : public Subsystem {
public:
    float masterVolume() const { return volume; }
    /// Clamped to 0..1; non-finite values are ignored.
    void SetMasterVolume(float value);

private:
    float volume = 1.0f;
};

} // namespace eng
