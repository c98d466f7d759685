#include "engine/audio/Audio.h"

#include <cmath>

namespace eng {

void Audio::SetMasterVolume(float value)
{
    if (!std::isfinite(value)) return;
    volume = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

} // namespace eng
