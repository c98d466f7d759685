#pragma once
#include <cstdint>

namespace eng {

/// The seeded random source everything the game draws goes through. Its sequence depends only
/// on the seed (xoshiro128** seeded through splitmix64), never on the platform or library.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }

    void Seed(std::uint64_t seed);

    /// Uniform integer in [min, max); min itself when the range is empty.
    int Range(int min, int max);
    /// Uniform float in [min, max], both ends included.
    float Range(float min, float max);
    /// Uniform float in [0, 1], both ends included.
    float Value();

    std::uint32_t NextU32();

private:
    std::uint32_t s[4] = {};
};

} // namespace eng
