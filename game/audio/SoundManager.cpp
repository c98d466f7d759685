#include "game/audio/SoundManager.h"

#include "engine/audio/Audio.h"
#include "engine/core/World.h"
#include "engine/store/SettingsStore.h"
#include "game/common/GameStore.h"
#include "game/common/StoredKeys.h"


void SoundManager::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "defaultSounds", defaultSounds);
    eng::Field(v, "musicStart", musicStart);
}

void SoundManager::OnCreate()
{
    instance = this;
    SetVolume();
}

void SoundManager::SetVolume() { ApplyStoredVolume(world()); }

void SoundManager::ApplyStoredVolume(eng::World& world)
{
    auto* audio = world.GetSubsystem<eng::Audio>();
    if (!audio) return;
    const eng::SettingsStore& store = GameStore::Of(world);
    audio->SetMasterVolume(store.HasKey(keys::MasterVolume) ? store.GetFloat(keys::MasterVolume) : 1.0f);
}

void SoundManager::OnDestroy()
{
    if (instance == this) instance = nullptr;
}
