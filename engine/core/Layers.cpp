/*
 * Keeps layer names in a fixed table and collisions in a matrix with one 32-bit row per layer.
 * Names become indices by linear search, and indices become bits in masks and rows.
 */
#include "engine/core/Layers.h"

namespace eng {

Layers::Layers()
{
    names[0] = "Default";
    names[1] = "IgnoreCollision";
    names[2] = "Ground";
    names[3] = "Water";
    // Every pair starts out colliding, layer 1 included, until SetCollides clears it.
    matrix.fill(kAll);
}

int Layers::NameToLayer(std::string_view name) const
{
    // Unnamed layers hold empty strings, so an empty query would otherwise match the first free
    // one, layer 4 in a new table.
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i) {
        if (names[static_cast<std::size_t>(i)] == name) return i;
    }
    return -1;
}

std::string_view Layers::LayerToName(int layer) const
{
    if (layer < 0 || layer >= kCount) return {};
    return names[static_cast<std::size_t>(layer)];
}

int Layers::Declare(std::string_view name)
{
    if (name.empty()) return -1;
    if (const int existing = NameToLayer(name); existing >= 0) return existing;
    for (int i = 0; i < kCount; ++i) {
        if (names[static_cast<std::size_t>(i)].empty()) {
            names[static_cast<std::size_t>(i)] = name;
            return i;
        }
    }
    return -1;
}

std::uint32_t Layers::Mask(std::initializer_list<std::string_view> layerNames) const
{
    std::uint32_t mask = 0;
    for (std::string_view name : layerNames) {
        if (const int layer = NameToLayer(name); layer >= 0) mask |= 1u << layer;
    }
    return mask;
}

std::uint32_t Layers::CollidesWith(int layer) const
{
    return layer >= 0 && layer < kCount ? matrix[static_cast<std::size_t>(layer)] : 0u;
}

bool Layers::Collides(int a, int b) const
{
    if (a < 0 || a >= kCount || b < 0 || b >= kCount) return false;
    return (matrix[static_cast<std::size_t>(a)] >> b) & 1u;
}

void Layers::SetCollides(int a, int b, bool collide)
{
    if (a < 0 || a >= kCount || b < 0 || b >= kCount) return;
    const auto ua = static_cast<std::size_t>(a);
    const auto ub = static_cast<std::size_t>(b);
    // Both rows change together to keep the matrix symmetric: SetCollides(2, 3, false) clears bit
    // 3 of row 2 and bit 2 of row 3.
    if (collide) {
        matrix[ua] |= 1u << b;
        matrix[ub] |= 1u << a;
    } else {
        matrix[ua] &= ~(1u << b);
        matrix[ub] &= ~(1u << a);
    }
}

} // namespace eng
