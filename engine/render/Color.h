#pragma once
#include <cmath>
#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace eng {

/// Materials, vertex colours, lights and the sky take linear colours; designers think in the
/// display (sRGB) colours of a colour picker. These carry one to the other.
inline float SrgbToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
inline float LinearToSrgb(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

/// A display colour written as 0xRRGGBB, as a linear colour with the given alpha.
inline glm::vec4 Rgb(std::uint32_t hex, float alpha = 1.0f)
{
    const auto channel = [hex](int shift) { return SrgbToLinear(static_cast<float>((hex >> shift) & 0xFFu) / 255.0f); };
    return {channel(16), channel(8), channel(0), alpha};
}

} // namespace eng
