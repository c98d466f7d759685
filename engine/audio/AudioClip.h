#pragma once
#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// A decoded sound: 16-bit samples, interleaved when it has two channels. Shared and never
/// changed once made, so any number of sources can play it at once.
class AudioClip {
public:
    /// Decodes an OGG (Vorbis) or WAV file through libsndfile. `name` is how the game names
    /// the clip (its resource path) and what errors and logs call it.
    static Result<std::shared_ptr<const AudioClip>> Load(const std::filesystem::path& file, std::string_view name);
    /// A clip from samples made in code (tests, generated cues). `channels` is 1 or 2.
    static std::shared_ptr<const AudioClip> FromSamples(std::string_view name, int sampleRate, int channels,
                                                        std::vector<std::int16_t> samples);

    const std::string& name() const { return clipName; }
    int sampleRate() const { return rate; }
    int channels() const { return channelCount; }
    /// Sample frames (one sample per channel each).
    std::int64_t frames() const { return static_cast<std::int64_t>(data.size()) / channelCount; }
    /// Seconds at pitch 1.
    float length() const { return static_cast<float>(frames()) / static_cast<float>(rate); }
    std::span<const std::int16_t> samples() const { return data; }
    /// Unique for the life of the process: what device back-ends key their buffers on.
    std::uint64_t id() const { return serial; }

private:
    AudioClip(std::string_view name, int sampleRate, int channels, std::vector<std::int16_t> samples);

    std::string clipName;
    int rate;
    int channelCount;
    std::vector<std::int16_t> data;
    std::uint64_t serial;
};

} // namespace eng
