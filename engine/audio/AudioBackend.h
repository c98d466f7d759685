#pragma once
#include "engine/audio/FilterGains.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>

namespace eng {

class AudioClip;
class AudioSource;

namespace audio_detail {

/// A playing sound as the back-ends see it: the service fills in what to play each frame,
/// the back-end plays it and says when it has ended.
struct Voice {
    std::shared_ptr<const AudioClip> clip;
    AudioSource* owner = nullptr;     // null for a sound played at a point
    std::uint32_t generation = 1;     // moves on each time the slot is freed
    bool live = false;
    bool started = false;             // the back-end has begun playing it
    bool finished = false;            // set by the back-end when a clip that does not loop ends
    bool isMain = false;              // the owner's own clip, not a one-shot
    bool loop = false;
    bool spatial = false;             // 3D: attenuated by distance from the listener
    bool filtered = false;
    float volumeScale = 1.0f;         // one-shots: times the owner's volume
    float volume = 1.0f;              // what reaches the mix, mute and one-shot scale applied
    float pitch = 1.0f;               // 0 holds the sound where it is, silent
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    float rolloff = 1.0f;             // the spatial blend: 0 = no attenuation by distance
    float dopplerLevel = 1.0f;
    FilterGains filter;
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    double elapsed = 0.0;             // seconds into the clip
    std::uint32_t deviceSource = 0;   // the back-end's own name for its source
};

struct Listener {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    float gain = 1.0f;
};

/// Where the mix goes: nowhere (headless, or no device) or an OpenAL device.
class Backend {
public:
    virtual ~Backend() = default;
    /// "Silent" or the device's name.
    virtual const char* name() const = 0;
    /// Once per frame, only while something plays or the listener changed: starts new voices,
    /// updates the others and marks the ones that ended. `dt` is real seconds since the last frame.
    virtual void Commit(Voice* const* voices, std::size_t count, const Listener& listener, float dt) = 0;
    /// Stops a voice at once and frees what the back-end held for it.
    virtual void Release(Voice& voice) = 0;
};

std::unique_ptr<Backend> MakeSilentBackend();
/// The default OpenAL device, or null when none opens.
std::unique_ptr<Backend> OpenDeviceBackend();

} // namespace audio_detail
} // namespace eng
