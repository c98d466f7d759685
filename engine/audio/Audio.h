#pragma once
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/World.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class AudioClip;
class AudioSource;

/// One sound as it was last committed to the output.
struct PlayingSound {
    std::string clip;
    float volume;          // source volume times one-shot scale; 0 when muted
    float pitch;
    bool loop;
    bool spatial;
    glm::vec3 position;    // world position (3D sounds)
    float minDistance;
    float maxDistance;
    bool filtered;
    FilterGains filter;    // what the low-pass and high-pass filters leave
    double time;           // seconds into the clip
};

/// Where the audio service sends its mix. Stored in settings by member name; never renumber.
enum class AudioOutput : std::int32_t {
    Silent = 0,   // headless: playback is tracked exactly, nothing is mixed
    Device = 1,   // the default OpenAL device; silent, with one log line, when none opens
};

/// The audio service: every playing sound, the listener, the master volume (0..1) that every
/// sound is played under, and the clips by resource path. Sources and the listener are
/// components that register here; the frame's sound is committed when the frame is presented.
///
/// Silent and device output keep the same state: a sound plays until its clip has played
/// through at its pitch (forever when it loops), and stops when its source stops, is disabled
/// or is destroyed. Playback runs on real time, not on the scaled game time.
class Audio final : public Subsystem {
public:
    explicit Audio(World& world, AudioOutput output = AudioOutput::Silent);
    ~Audio() override;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    float masterVolume() const { return volume; }
    /// Clamped to 0..1; non-finite values are ignored.
    void SetMasterVolume(float value);

    /// Moves every sound to another output (a windowed run opens the device once its window
    /// is up); sounds that play go on from where they were.
    void SetOutput(AudioOutput output);
    /// Whether the mix reaches an OpenAL device.
    bool hasDevice() const { return device; }
    /// "Silent" or the device's name.
    const char* outputName() const;

    /// Clips are read from "<dir>/<path>.ogg", "<dir>/<path>.wav" or "<dir>/<path>".
    void SetAssetsDir(std::filesystem::path dir);
    /// The clip at a resource path, loaded once and kept. A missing or damaged file is named on
    /// the log once and gives null (silence).
    std::shared_ptr<const AudioClip> Clip(std::string_view path);

    /// Plays a clip once at a world position, 3D, owned by no object.
    void PlayClipAtPoint(std::shared_ptr<const AudioClip> clip, glm::vec3 position, float volumeScale = 1.0f);
    void PlayClipAtPoint(std::string_view clipPath, glm::vec3 position, float volumeScale = 1.0f);
    /// Sounds playing now, one-shots and sounds at points included.
    std::size_t playingCount() const { return active.size(); }
    /// Every sound playing, in start order, as of the last presented frame (for tests and
    /// debug overlays; it allocates).
    std::vector<PlayingSound> PlayingSounds() const;

    void Present() override;
    void SceneUnloading(Scene& scene) override;

private:
    friend class AudioSource;
    friend class AudioListener;
    using Voice = audio_detail::Voice;

    void StartMain(AudioSource& source, std::shared_ptr<const AudioClip> clip);
    void StartOneShot(AudioSource& source, std::shared_ptr<const AudioClip> clip, float volumeScale);
    void StopAll(AudioSource& source);
    const Voice* MainVoice(const AudioSource& source) const;
    void AttachListener(AudioListener& listener);
    void DetachListener(AudioListener& listener);

    std::int32_t Allocate();
    void Free(std::int32_t slot);
    void Gather(Voice& voice, float dt) const;
    void GatherListener(float dt);

    World& world;
    std::unique_ptr<audio_detail::Backend> backend;
    bool device = false;
    float volume = 1.0f;
    bool listenerDirty = true;
    Handle<AudioListener> listener;
    audio_detail::Listener listenerState;
    std::vector<Voice> voices;              // slots; freed ones are reused
    std::vector<std::int32_t> freeSlots;
    std::vector<std::int32_t> active;       // live slots in start order
    std::vector<Voice*> committing;         // scratch, kept to commit without allocating
    std::filesystem::path assetsDir;
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips;   // null = failed, logged
};

} // namespace eng
