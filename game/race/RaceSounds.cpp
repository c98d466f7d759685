#include "game/race/RaceSounds.h"

#include "engine/audio/Audio.h"
#include "engine/core/World.h"
#include "engine/store/SettingsStore.h"
#include "game/common/GameStore.h"
#include "game/common/StoredKeys.h"

void RaceSounds::ApplyStoredVolume(eng::World& world)
{
    auto* audio = world.GetSubsystem<eng::Audio>();
    if (!audio) return;
    const eng::SettingsStore& store = GameStore::Of(world);
    audio->SetMasterVolume(store.HasKey(keys::MasterVolume) ? store.GetFloat(keys::MasterVolume) : 1.0f);
}
