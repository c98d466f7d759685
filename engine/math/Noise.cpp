#include "engine/math/Noise.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace eng {
namespace {

constexpr std::uint32_t Hash(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x9E3779B1u;
    x ^= x >> 13;
    x *= 0x85EBCA77u;
    x ^= x >> 16;
    return x;
}

// A shuffle of 0..255 drawn from a fixed hash, doubled so two lookups never need a wrap.
// Built at compile time: no table to keep in sync and no start-up order to worry about.
constexpr std::array<std::uint8_t, 512> MakePermutation()
{
    std::array<std::uint8_t, 256> shuffled{};
    for (int i = 0; i < 256; ++i) shuffled[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    for (std::uint32_t i = 255; i > 0; --i) {
        const std::uint32_t j = Hash(0x6E6F6973u + i) % (i + 1);
        const std::uint8_t held = shuffled[i];
        shuffled[i] = shuffled[j];
        shuffled[j] = held;
    }
    std::array<std::uint8_t, 512> doubled{};
    for (std::size_t i = 0; i < 512; ++i) doubled[i] = shuffled[i & 255];
    return doubled;
}

constexpr std::array<std::uint8_t, 512> kPermutation = MakePermutation();

// Eight gradients: the four diagonals (±1, ±1) and the four axes. With these the raw noise
// stays inside [−1, 1].
double Gradient(std::uint8_t hash, double x, double y)
{
    switch (hash & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
    }
}

// 6t⁵ − 15t⁴ + 10t³: zero first and second derivatives at the cell edges, so the noise is smooth
// across cells.
double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

double Mix(double a, double b, double t) { return a + (b - a) * t; }

// The lattice cell of a coordinate, wrapped onto the 256-entry table without any integer
// overflow for huge inputs.
std::size_t Cell(double floored)
{
    double wrapped = std::fmod(floored, 256.0);
    if (wrapped < 0.0) wrapped += 256.0;
    return static_cast<std::size_t>(wrapped);
}

} // namespace

float PerlinNoise(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    const double fx = std::floor(static_cast<double>(x));
    const double fy = std::floor(static_cast<double>(y));
    const std::size_t cx = Cell(fx);
    const std::size_t cy = Cell(fy);
    const double dx = x - fx;
    const double dy = y - fy;

    const std::size_t row0 = kPermutation[cx];
    const std::size_t row1 = kPermutation[cx + 1];
    const double n00 = Gradient(kPermutation[row0 + cy], dx, dy);
    const double n10 = Gradient(kPermutation[row1 + cy], dx - 1.0, dy);
    const double n01 = Gradient(kPermutation[row0 + cy + 1], dx, dy - 1.0);
    const double n11 = Gradient(kPermutation[row1 + cy + 1], dx - 1.0, dy - 1.0);

    const double u = Fade(dx);
    const double v = Fade(dy);
    const double noise = Mix(Mix(n00, n10, u), Mix(n01, n11, u), v);
    const double value = 0.5 + 0.5 * noise;
    return static_cast<float>(value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value));
}

} // namespace eng
