/*
 * Registers the listener with the world's Audio service while enabled; without that service,
 * nothing happens.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/Audio.h"

namespace eng {

void AudioListener::OnEnable()
{
    if (auto* audio = world().GetSubsystem<Audio>()) audio->AttachListener(*this);
}

void AudioListener::OnDisable()
{
    if (auto* audio = world().GetSubsystem<Audio>()) audio->DetachListener(*this);
}

} // namespace eng
