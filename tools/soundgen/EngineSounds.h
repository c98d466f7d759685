#pragma once
#include "Dsp.h"

#include <string>
#include <vector>

namespace soundgen {

/// What makes one vehicle class sound like itself: how its cylinders fire and what its
/// exhaust does with each firing.
struct EngineVoice {
    std::string name;                    // folder under sounds/engine/
    std::vector<float> firing;           // each cylinder's firing point, as a fraction of the cycle
    std::vector<float> cylinderLevel;    // per cylinder: unevenness gives a lumpy idle
    float resonanceHz;                   // the exhaust's ring after each firing
    float decaySeconds;                  // how long that ring lasts
    float brightnessHz;                  // low-pass on the whole voice when on throttle
    float roughness;                     // combustion noise riding on each firing, 0..1
    float clatter;                       // diesel knock, 0..1
    float whine;                         // gear and belt whine above the firing, 0..1
    float idleRpm, lowRpm, midRpm, highRpm;
};

/// The five classes: hatchback, muscle, rally, sports, van.
std::vector<EngineVoice> EngineVoices();

/// A steady loop of the engine at `rpm`, about a second long, that joins itself exactly.
Signal EngineLoop(const EngineVoice& voice, float rpm, bool onThrottle, std::uint64_t seed);
/// Starter motor cranking, the engine catching, revving up and settling to idle.
Signal EngineStart(const EngineVoice& voice, std::uint64_t seed);

} // namespace soundgen
