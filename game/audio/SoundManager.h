#pragma once
#include "engine/core/Component.h"
#include "game/race/RaceSounds.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// When the race starts the music; persisted in scene files, never renumber.
enum class MusicStart : std::int32_t { Immediate = 0, BeforeCountdown = 1, AfterCountdown = 2 };

template <>
struct eng::EnumNames<MusicStart> {
    static constexpr std::string_view names[] = {"Immediate", "BeforeCountdown", "AfterCountdown"};
};

// The scene's sound manager: the race's cues (RaceSounds), the clips they play and when music
// starts. Clips are named by their asset path. Playback is not part of this class yet, so the
// operations below play nothing.
class SoundManager : public eng::Component, public RaceSounds {
public:
    struct DefaultSounds {
        std::vector<std::string> countdownSound;   // one clip per countdown step; entry 0 is never played
        std::string startRaceSound;
        std::string checkpointSound;
        std::string speedTrapSound;

        void Describe(eng::FieldVisitor& v)
        {
            eng::Field(v, "countdownSound", countdownSound);
            eng::Field(v, "startRaceSound", startRaceSound);
            eng::Field(v, "checkpointSound", checkpointSound);
            eng::Field(v, "speedTrapSound", speedTrapSound);
        }
    };

    /// The manager of the running scene; null when there is none.
    static inline thread_local SoundManager* instance = nullptr;

    DefaultSounds defaultSounds;
    MusicStart musicStart = MusicStart::Immediate;

    void StartMusic() {}
    void PlayDefaultSound(std::string_view /*clip*/) {}

    /// Starts the music when it starts before the countdown.
    void CountdownStarting() override;
    /// Plays countdown clip `step`, when there is one.
    void CountdownStep(int step) override;
    void StartSignal() override;
    /// Starts the music when it starts after the countdown.
    void RaceStarted() override;
    void CheckpointPassed() override;
    /// Sets the listener's master volume to the stored "MasterVolume" (1.0 when absent).
    void SetVolume() override;

    void Describe(eng::FieldVisitor& v) override;

protected:
    void OnCreate() override;
    void OnDestroy() override;
};
