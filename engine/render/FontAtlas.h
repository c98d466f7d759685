#pragma once
#include "engine/core/Image.h"

#include <array>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <string_view>
#include <vector>

namespace eng {

/// The printable ASCII characters of one TrueType face baked into an image (white, coverage
/// in alpha), and text laid out as quads over it. Loaded on first use; without the font file
/// it logs once and lays out nothing.
class FontAtlas {
public:
    static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    explicit FontAtlas(std::filesystem::path file = kDefaultFont) : fontFile(std::move(file)) {}

    /// Whether the atlas is there, loading it on the first call.
    bool Ready();
    const Image& atlas() const { return image; }

    /// Appends quads for `text` (lines split at '\n', each centred, the block centred on the
    /// origin) in the x-y plane, carried by `model`: vertices of position (3) and uv (2) floats,
    /// and triangle indices. `lineHeight` in model units.
    void Layout(std::string_view text, float lineHeight, const glm::mat4& model, std::vector<float>& vertices,
                std::vector<std::uint32_t>& indices) const;

    /// The width of one line of text in units of the line height.
    float LineWidth(std::string_view line) const;

private:
    struct Glyph {
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;   // atlas uv
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // quad in pixels from the pen, y down
        float advance = 0;
    };
    static constexpr int kFirst = 32;
    static constexpr int kCount = 95;
    static constexpr float kPixelHeight = 48.0f;

    std::filesystem::path fontFile;
    Image image;
    std::array<Glyph, kCount> glyphs{};
    float ascent = 0.0f;
    bool tried = false;
};

} // namespace eng
