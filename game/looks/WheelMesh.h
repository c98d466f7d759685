#pragma once
#include "engine/core/Fields.h"
#include "engine/render/MeshData.h"

#include <cstdint>
#include <string_view>

// Rim designs; stored by their member names.
enum class RimStyle : std::int32_t { FiveSpoke = 0, MultiSpoke = 1, Dish = 2, Split = 3 };

template <>
struct eng::EnumNames<RimStyle> {
    static constexpr std::string_view names[] = {"FiveSpoke", "MultiSpoke", "Dish", "Split"};
};

// The material slots of a wheel mesh, in sub-mesh order. Rim is the material the garage's rim
// choices retexture.
enum class WheelSlot : std::int32_t { Tyre = 0, Rim = 1 };
inline constexpr int kWheelSlots = 2;

// A wheel's sizes, metres.
struct WheelSize {
    float radius = 0.3f;
    float width = 0.21f;
    float rimRadius = 0.2f;   // where the tyre's sidewall meets the rim

    /// Proportions of a road wheel of `radius`.
    static WheelSize ForRadius(float radius);
};

/// A wheel centred on the origin with its axle along x, the rim's face towards +x (the right
/// side of the car; `faceLeft` mirrors it for the left side). Its bounds are centred on the
/// origin, so the wheel model's pivot is its axle.
eng::MeshData BuildWheelMesh(const WheelSize& size, RimStyle style, bool faceLeft);
