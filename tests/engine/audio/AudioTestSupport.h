#pragma once
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/World.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace audio_test {

/// A mono sine tone at 44.1 kHz; `amplitude` 0..1 of full scale.
std::shared_ptr<const eng::AudioClip> Tone(std::string_view name, float seconds, float hz, float amplitude = 0.5f);

/// Where OpenAL Soft's wave writer leaves the mix when the device tests run on it (the file is
/// written again each time a device opens); empty when another driver was chosen from outside.
std::filesystem::path CaptureFile();

/// A world with the audio service on the chosen output and a clock to move it on: silent output
/// steps virtual frames; a device plays in real time, so its frames wait for the wall clock.
struct AudioWorld {
    explicit AudioWorld(eng::AudioOutput output);
    void Advance(float seconds);

    eng::AudioOutput output;
    std::unique_ptr<eng::World> world;
    eng::Audio* audio = nullptr;
};

} // namespace audio_test
