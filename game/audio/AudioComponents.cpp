/*
 * Binds each name to its component type; renaming one would leave files using the old name
 * unmatched.
 */
#include "game/audio/AudioComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/audio/SoundManager.h"
#include "game/audio/SoundTriggerScript.h"

void RegisterAudioComponents()
{
    eng::ComponentRegistry::Register<SoundManager>("SoundManager");
    eng::ComponentRegistry::Register<SoundTriggerScript>("SoundTriggerScript");
}
