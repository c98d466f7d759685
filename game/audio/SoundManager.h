#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "game/race/RaceSounds.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// When the race starts the music; persisted in scene files, never renumber.
enum class MusicStart : std::int32_t { Immediate = 0, BeforeCountdown = 1, AfterCountdown = 2 };
// How the next music track is chosen; persisted in scene files, never renumber.
enum class PlayMode : std::int32_t { Order = 0, Random = 1 };

template <>
struct eng::EnumNames<MusicStart> {
    static constexpr std::string_view names[] = {"Immediate", "BeforeCountdown", "AfterCountdown"};
};
template <>
struct eng::EnumNames<PlayMode> {
    static constexpr std::string_view names[] = {"Order", "Random"};
};

// The scene's sound manager: the master volume everything plays under, the race's cues, named
// extra sounds, one-off positioned clips and the background music, played in order or at
// random on a music player of its own. Clips are named by their asset path.
//
// Sounds are heard only in a world that shows the race (one with the UI service): elsewhere,
// as in a headless race, the manager applies the volume and answers the race's cues but builds
// no sound object and takes no frame time. Where it is heard it also lets the world's vehicles
// make their sounds (DRV_VehicleSoundService).
class SoundManager : public eng::Component, public RaceSounds {
public:
    // The fixed share of `musicVolume` the music plays at: the mix favours the cars.
    static constexpr float kMusicShare = 0.3f;

    struct DefaultSounds {
        std::vector<std::string> countdownSound;   // one clip per countdown step; entry 0 is never played
        std::string startRaceSound;
        std::string checkpointSound;
        std::string speedTrapSound;

        void Describe(eng::FieldVisitor& v);
    };
    struct AdditionalGameSounds {
        std::string soundName;
        std::string sound;

        void Describe(eng::FieldVisitor& v);
    };

    /// The manager of the running scene; null when there is none.
    static inline thread_local SoundManager* instance = nullptr;

    eng::Handle<eng::AudioSource> audioSource;   // plays the effects; the one on the manager's object
    DefaultSounds defaultSounds;
    std::vector<AdditionalGameSounds> additionalGameSounds;   // e.g. "Button", "Audience Noise"
    MusicStart musicStart = MusicStart::Immediate;
    PlayMode playMode = PlayMode::Order;
    float musicVolume = 0.25f;
    std::vector<std::string> backgroundMusic;
    eng::Handle<eng::AudioSource> bgmAudio;      // the music player, made by StartMusic
    std::int32_t trackIndex = 0;                 // last track played in Order mode
    std::int32_t lastIndex = 0;                  // last track played in any mode

    // What a track scene's manager plays: its cues, the audience and its music.
    static constexpr std::string_view kTrackSounds = "sounds/TrackSounds";

    /// Reads the designer-set fields from the world's JSON resource at `path`; a missing or
    /// malformed file is logged and leaves the fields as they were.
    void Load(std::string_view path);

    /// Whether the scene's sounds are heard: the world shows the race.
    bool heard() const { return audible; }

    /// Sets the listener's master volume to the stored "MasterVolume" (1.0 when absent).
    void SetVolume() override;
    /// Plays `clip` once as a 2D sound.
    void PlayDefaultSound(std::string_view clip);
    /// Plays once every extra sound named `name`, in list order; 2D when `sound2D`, else 3D at
    /// the manager.
    void PlaySound(std::string_view name, bool sound2D);
    /// Plays every extra sound named `name` once at `location`, 3D.
    void PlaySoundAtLocation(std::string_view name, glm::vec3 location);
    /// Plays `clip` once from a temporary object "One shot audio" at `position`, removed when
    /// the clip has played.
    void PlayClip(std::string_view clip, glm::vec3 position, float volume, float minDistance);
    /// Starts the music (once per scene; nothing without tracks or where sounds are not heard).
    void StartMusic();
    /// Puts track `index` on the music player and plays it; an index outside the list plays nothing.
    void PlayMusicTrack(int index);
    /// Plays a random track other than the last one; with fewer than two tracks, the one there is.
    void NewRandomTrack();

    /// Starts the music when it starts before the countdown.
    void CountdownStarting() override;
    /// Plays countdown clip `step`, when there is one.
    void CountdownStep(int step) override;
    void StartSignal() override;
    /// Starts the music when it starts after the countdown.
    void RaceStarted() override;
    void CheckpointPassed() override;

    void Describe(eng::FieldVisitor& v) override;

protected:
    void OnCreate() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    eng::AudioSource* EffectsSource();

    bool audible = false;
    int failedStarts = 0;   // starts in a row that did not play: as many as there are tracks, and the music gives up
    eng::Random random;
};
