#pragma once
#include <string_view>

namespace eng {
class AudioSource;
class Object;
} // namespace eng

// The one way a vehicle's sounds are made: each is an object of its own under the vehicle's
// "All Audio Sources", placed where the vehicle is, so every source of a car is found in one
// place and moves with it.
class DRV_CreateAudioSource {
public:
    static constexpr std::string_view kAllAudioSources = "All Audio Sources";
    static constexpr float kDopplerLevel = 0.5f;

    /// A new object `audioName` under `go`'s "All Audio Sources" (made at `go`'s origin when
    /// missing), at `go`'s world pose, with a source for `audioClip` (a resource path; empty for
    /// none): 3D between the two distances, 2D when both are 0. With `playNow` it plays now and
    /// each time it is enabled again; with `destroyAfterFinished` the object goes once the clip
    /// has played through (at once when there is no clip to play).
    static eng::AudioSource& NewAudioSource(eng::Object& go, std::string_view audioName, float minDistance,
                                            float maxDistance, float volume, std::string_view audioClip, bool loop,
                                            bool playNow, bool destroyAfterFinished);
    /// A high-pass filter on the source's object: cutoff `freq` hertz, resonance `level`.
    /// Nothing without a source.
    static void NewHighPassFilter(eng::AudioSource* source, float freq, int level);
    /// A low-pass filter on the source's object with cutoff `freq` hertz. Nothing without a source.
    static void NewLowPassFilter(eng::AudioSource* source, float freq);
};
