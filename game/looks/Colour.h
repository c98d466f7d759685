#pragma once
#include "engine/math/Vector.h"

#include <cstdint>

// Colours of the looks: sRGB components in [0, 1], as painted into textures and written in
// materials; alpha where it matters is a separate number.
using Colour = eng::Vec3;

/// The colour written 0xRRGGBB.
constexpr Colour Hex(std::uint32_t rgb)
{
    return {static_cast<float>((rgb >> 16) & 0xffu) / 255.0f, static_cast<float>((rgb >> 8) & 0xffu) / 255.0f,
            static_cast<float>(rgb & 0xffu) / 255.0f};
}
