#include "game/race/RaceSounds.h"

#include "engine/audio/Audio.h"
#include "engine/core/World.h"
#include "engine/store/SettingsStore.h"
#include "game/common/GameStore.h"
#include "game/common/StoredKeys.h"

#include <optional>

void RaceSounds::ApplyStoredVolume(eng::World& world)
{
    auto* audio = world.GetSubsystem<eng::Audio>();
    if (!audio) return;
    const eng::SettingsStore& store = GameStore::Of(world);
    // A stored volume that is no volume (another type, not finite, outside 0..1) reads as absent.
    const std::optional<float> stored = store.FindFloat(keys::MasterVolume);
    audio->SetMasterVolume(stored && *stored >= 0.0f && *stored <= 1.0f ? *stored : 1.0f);
}
