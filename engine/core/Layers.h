#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace eng {

/// The 32 physics layers by name and the matrix of which layers collide. Layers 0..3 are
/// always "Default", "IgnoreCollision", "Ground" and "Water"; scenes declare the rest.
class Layers {
public:
    static constexpr int kCount = 32;
    static constexpr int kDefault = 0;
    static constexpr std::uint32_t kAll = 0xFFFFFFFFu;

    Layers();

    /// The layer with this name, or -1.
    int NameToLayer(std::string_view name) const;
    /// The name of a layer; empty for unnamed or out-of-range layers.
    std::string_view LayerToName(int layer) const;
    /// Names the first free layer (or returns the existing one); -1 when all 32 are named.
    int Declare(std::string_view name);

    /// A mask with the named layers set; unknown names are skipped.
    std::uint32_t Mask(std::initializer_list<std::string_view> names) const;

    bool Collides(int a, int b) const;
    /// The layers `layer` collides with, one bit each; none for a layer out of range.
    std::uint32_t CollidesWith(int layer) const;
    void SetCollides(int a, int b, bool collide);

private:
    std::array<std::string, kCount> names;
    std::array<std::uint32_t, kCount> matrix;   // bit b of matrix[a]: a and b collide
};

} // namespace eng
