#pragma once
#include "Dsp.h"

#include <string_view>

// The sounds a car makes besides its engine. Loops join themselves; one-shots start and end in silence.
namespace soundgen {

/// Tyres sliding on a surface: "asphalt", "grass", "gravel" or "dirt". Loops.
Signal Skid(std::string_view surface, std::uint64_t seed);
/// Air past the body at speed. Loops.
Signal Wind(std::uint64_t seed);
/// An impact: 0 light, 1 medium, 2 heavy.
Signal Crash(int weight, std::uint64_t seed);
/// The gearbox clunking into the next gear; `variant` gives a slightly different clunk.
Signal GearShift(int variant, std::uint64_t seed);
/// Nitrous rushing into the intake. Loops.
Signal Nitro(std::uint64_t seed);
/// The turbo's whistle. Loops.
Signal Turbo(std::uint64_t seed);
/// The blow-off valve venting on a lift.
Signal BlowOff(int variant, std::uint64_t seed);
/// Pads on discs, a hiss with a faint squeal. Loops.
Signal Brake(std::uint64_t seed);
/// The straight-cut whine of reverse gear. Loops.
Signal Reversing(std::uint64_t seed);
/// A pop from the exhaust on the overrun.
Signal ExhaustPop(int variant, std::uint64_t seed);
/// The indicator relay's tick and tock.
Signal Indicator(std::uint64_t seed);

} // namespace soundgen
