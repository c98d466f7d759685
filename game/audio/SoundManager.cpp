#include "game/audio/SoundManager.h"

SoundManager* SoundManager::instance = nullptr;

void SoundManager::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "defaultSounds", defaultSounds);
    eng::Field(v, "musicStart", musicStart);
}

void SoundManager::OnCreate() { instance = this; }

void SoundManager::OnDestroy()
{
    if (instance == this) instance = nullptr;
}
