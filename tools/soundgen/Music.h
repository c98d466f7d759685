#pragma once
#include "Dsp.h"

#include <string>
#include <vector>

namespace soundgen {

/// A piece of race music: a tempo, a key and four chords, arranged over `bars` bars.
struct Tune {
    std::string name;            // file name under sounds/music/
    double bpm;
    int root;                    // MIDI note of the key's root
    bool minor;
    std::vector<int> chords;     // scale degrees (0-based), one per bar, repeating
    int bars;                    // the loop's length; at least a minute
    std::uint64_t seed;
};

/// The game's three tracks.
std::vector<Tune> Tunes();

/// The tune rendered as one loop: every note's tail carries over the loop point into the
/// start, so the track plays on round without a seam.
Signal RenderTune(const Tune& tune);

} // namespace soundgen
