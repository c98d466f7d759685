#pragma once
#include "engine/core/Fields.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// How a vehicle sounds, as its template sets it: the engine's layout of layered loops, their
// clips (resource paths; empty for none) and the pitch and volume ranges the layers follow.
// A vehicle controller carries these; DRV_CarSounds plays them.
struct DRV_CarSoundFields {
    // Stored by member name; never renumber.
    enum class AudioType : std::int32_t { OneSource = 0, TwoSource = 1, ThreeSource = 2, Off = 3 };

    AudioType audioType = AudioType::OneSource;
    // The off-throttle layers play the on-throttle clips through a low-pass filter.
    bool autoCreateEngineOffSounds = true;
    std::string engineClipHigh, engineClipMed, engineClipLow;
    std::string engineClipHighOff, engineClipMedOff, engineClipLowOff;
    std::string engineClipIdle;
    std::string engineStartClip;
    float minEngineSoundPitch = 0.75f;     // at standstill revs
    float maxEngineSoundPitch = 1.75f;     // at the maximum revs
    float maxEngineSoundVolume = 0.85f;    // a fully open layer
    float idleEngineSoundVolume = 0.85f;   // the idle loop at 0 rpm

    void Describe(eng::FieldVisitor& v);
};

template <>
struct eng::EnumNames<DRV_CarSoundFields::AudioType> {
    static constexpr std::array<std::string_view, 4> names{"OneSource", "TwoSource", "ThreeSource", "Off"};
};
