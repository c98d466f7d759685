#pragma once
#include "Dsp.h"

// The race's and the menus' own sounds.
namespace soundgen {

/// One step of the countdown: a short beep.
Signal CountdownBeep(std::uint64_t seed);
/// The start: a longer, higher beep.
Signal RaceStart(std::uint64_t seed);
/// Passing a checkpoint: a rising two-note chime.
Signal Checkpoint(std::uint64_t seed);
/// Through a speed trap: a camera's flash and a bright ping.
Signal SpeedTrap(std::uint64_t seed);
/// A menu button: a short, soft click.
Signal ButtonClick(std::uint64_t seed);
/// The crowd along the track, murmuring and cheering now and then. Loops.
Signal AudienceNoise(std::uint64_t seed);

} // namespace soundgen
