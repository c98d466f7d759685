#include "game/audio/SoundManager.h"


void SoundManager::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "defaultSounds", defaultSounds);
    eng::Field(v, "musicStart", musicStart);
}

void SoundManager::OnCreate()
{
    instance = this;
    current = this;
    SetVolume();
}

void SoundManager::CountdownStarting()
{
    if (musicStart == MusicStart::BeforeCountdown) StartMusic();
}

void SoundManager::CountdownStep(int step)
{
    const std::vector<std::string>& clips = defaultSounds.countdownSound;
    if (step >= 0 && static_cast<std::size_t>(step) < clips.size()) PlayDefaultSound(clips[static_cast<std::size_t>(step)]);
}

void SoundManager::StartSignal() { PlayDefaultSound(defaultSounds.startRaceSound); }

void SoundManager::RaceStarted()
{
    if (musicStart == MusicStart::AfterCountdown) StartMusic();
}

void SoundManager::CheckpointPassed() { PlayDefaultSound(defaultSounds.checkpointSound); }

void SoundManager::SetVolume() { ApplyStoredVolume(world()); }

void SoundManager::OnDestroy()
{
    if (instance == this) instance = nullptr;
    if (current == this) current = nullptr;
}
