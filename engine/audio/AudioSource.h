#pragma once
#include "engine/audio/AudioHighPassFilter.h"
#include "engine/audio/AudioLowPassFilter.h"
#include "engine/core/Component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace eng {

class Audio;
class AudioClip;

/// Plays sounds from its object's position. The fields may change at any time: the audio
/// service reads them once a frame while the source plays. Disabling or destroying the source
/// stops everything it plays.
///
/// Spatial: 2D (heard at the listener at full volume) when `spatialBlend` is 0 or both
/// distances are 0; otherwise 3D, inverse-distance attenuation clamped between `minDistance`
/// (full volume within it) and `maxDistance` (no further fall beyond it), scaled by the blend.
class AudioSource final : public Component {
public:
    std::string clip;             // resource path, e.g. "sounds/ui/button"
    float volume = 1.0f;          // 0..1
    float pitch = 1.0f;           // playback rate; 0 holds the sound silent where it is
    bool loop = false;
    bool playOnStart = false;     // plays each time the source is enabled
    float minDistance = 1.0f;     // metres
    float maxDistance = 500.0f;   // metres
    float spatialBlend = 0.0f;    // 0 = 2D, 1 = 3D
    float dopplerLevel = 1.0f;    // 0 = no pitch shift from motion
    bool mute = false;

    /// Uses this clip from now on (`clip` becomes its name).
    void SetClip(std::shared_ptr<const AudioClip> value);
    /// The clip `clip` names, loaded on first use; null when it names nothing playable.
    std::shared_ptr<const AudioClip> LoadedClip();

    /// Plays the clip from the start (restarting it when it plays already). A missing clip
    /// plays nothing, after one log line naming it.
    void Play();
    /// Stops the clip and every one-shot of this source.
    void Stop();
    /// Plays `clip` once on top of whatever this source plays, at `volumeScale` times its volume.
    void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1.0f);
    void PlayOneShot(std::string_view clipPath, float volumeScale = 1.0f);
    /// The clip or a one-shot is playing (a source held at pitch 0 still counts).
    bool isPlaying() const { return voices.count > 0; }
    /// Seconds into the clip, as of the last frame; 0 when it does not play.
    float time() const;
    /// 3D once the blend and the distances say so.
    bool isSpatial() const;

    void Describe(FieldVisitor& visitor) override;
    /// Finds the filters on its object again; filters call it when they are enabled.
    void FindFilters();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Audio;

    // What the service keeps for this source; a copy of the component starts with none.
    struct VoiceLink {
        std::int32_t main = -1;        // slot of the clip's voice
        std::uint32_t generation = 0;
        std::int32_t count = 0;        // live voices, the clip's and the one-shots

        VoiceLink() = default;
        VoiceLink(const VoiceLink&) {}
        VoiceLink& operator=(const VoiceLink&) { return *this; }
    };

    Audio* service() const;
    void StartPlaying();

    std::shared_ptr<const AudioClip> loaded;
    Handle<AudioLowPassFilter> lowPass;
    Handle<AudioHighPassFilter> highPass;
    VoiceLink voices;
};

} // namespace eng
