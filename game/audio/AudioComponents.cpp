#include "game/audio/AudioComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/audio/SoundManager.h"

void RegisterAudioComponents() { eng::ComponentRegistry::Register<SoundManager>("SoundManager"); }
