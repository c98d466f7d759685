#pragma once
#include <cstdint>
#include <vector>

namespace eng {

/// An 8-bit RGBA image in rows from the top, free of any graphics API: what texture generators
/// make, PNG files load into, offscreen captures write, and UI sprites and font atlases are.
/// The renderer uploads an image once and again only when `version` changes.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;   // width * height * 4 bytes
    std::uint32_t version = 0;        // bump after changing the pixels

    bool empty() const { return width <= 0 || height <= 0; }
    std::uint8_t* pixel(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    const std::uint8_t* pixel(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

} // namespace eng
