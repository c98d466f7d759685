#pragma once

namespace eng {
class World;
}

// The race's sound cues: the calls the race manager and the racer records make. The scene's
// sound manager (SoundManager) implements it and publishes itself as the current one; which clip
// each cue plays, and when the music starts, are its own.
class RaceSounds {
public:
    /// The sounds of the race running on this thread; null when there is none.
    static inline thread_local RaceSounds* current = nullptr;

    virtual ~RaceSounds() = default;

    /// The countdown is about to begin.
    virtual void CountdownStarting() = 0;
    /// The countdown shows `step` (3, 2, 1 for a count from 3).
    virtual void CountdownStep(int step) = 0;
    /// "GO!": the cars are about to be released.
    virtual void StartSignal() = 0;
    /// The cars have been released.
    virtual void RaceStarted() = 0;
    /// The player passed a time checkpoint.
    virtual void CheckpointPassed() = 0;
    /// The race resumed from a pause: the stored volume applies again.
    virtual void SetVolume() = 0;

    /// Sets `world`'s listener volume to the stored "MasterVolume" (1.0 when absent): what
    /// SetVolume does, for a scene without sounds.
    static void ApplyStoredVolume(eng::World& world);
};
