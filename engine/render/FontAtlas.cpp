/*
 * Bakes a font into a coverage image and lays text out as textured quads over it. Ready does the
 * loading and has to succeed before Layout adds anything, since Layout returns at once while the
 * image is empty. Layout works in font pixels with y down, using LineWidth to centre the lines,
 * then scales to the wanted line height, flips y and applies the model matrix.
 */
#include "engine/render/FontAtlas.h"

#include "engine/core/Log.h"

#include <stb/stb_truetype.h>

#include <fstream>
#include <glm/vec4.hpp>
#include <iterator>

namespace eng {

bool FontAtlas::Ready()
{
    if (tried) return !image.empty();
    // Set before loading, so a missing or damaged font is not read and logged again on later
    // calls.
    tried = true;
    std::ifstream in(fontFile, std::ios::binary);
    const std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (ttf.empty()) {
        log::Warning("render: font {} not found; world-space text is not drawn", fontFile.string());
        return false;
    }
    constexpr int kWidth = 512, kHeight = 256;
    std::vector<unsigned char> coverage(static_cast<std::size_t>(kWidth) * kHeight);
    std::array<stbtt_bakedchar, kCount> baked{};
    // A result of 0 or less means that not all characters fitted, so a partly filled atlas is
    // refused.
    if (stbtt_BakeFontBitmap(ttf.data(), 0, kPixelHeight, coverage.data(), kWidth, kHeight, kFirst, kCount, baked.data()) <= 0) {
        log::Warning("render: font {} does not fit its atlas or is damaged; world-space text is not drawn", fontFile.string());
        return false;
    }
    stbtt_fontinfo info;
    if (stbtt_InitFont(&info, ttf.data(), 0)) {
        int a = 0, d = 0, gap = 0;
        stbtt_GetFontVMetrics(&info, &a, &d, &gap);
        ascent = static_cast<float>(a) * stbtt_ScaleForPixelHeight(&info, kPixelHeight);
    }
    image.width = kWidth;
    image.height = kHeight;
    image.rgba.resize(coverage.size() * 4);
    for (std::size_t k = 0; k < coverage.size(); ++k) {
        // The colour is white even where coverage is 0, so filtering at a glyph's edge does not
        // darken it.
        image.rgba[k * 4 + 0] = image.rgba[k * 4 + 1] = image.rgba[k * 4 + 2] = 255;
        image.rgba[k * 4 + 3] = coverage[k];
    }
    ++image.version;
    for (int c = 0; c < kCount; ++c) {
        const stbtt_bakedchar& b = baked[static_cast<std::size_t>(c)];
        Glyph& g = glyphs[static_cast<std::size_t>(c)];
        g.u0 = static_cast<float>(b.x0) / kWidth;
        g.v0 = static_cast<float>(b.y0) / kHeight;
        g.u1 = static_cast<float>(b.x1) / kWidth;
        g.v1 = static_cast<float>(b.y1) / kHeight;
        g.x0 = b.xoff;
        g.y0 = b.yoff;
        g.x1 = b.xoff + static_cast<float>(b.x1 - b.x0);
        g.y1 = b.yoff + static_cast<float>(b.y1 - b.y0);
        g.advance = b.xadvance;
    }
    return true;
}

float FontAtlas::LineWidth(std::string_view line) const
{
    float width = 0.0f;
    for (const char ch : line) {
        // The unsigned cast keeps bytes above 127 from turning negative; they land past the table
        // and add no width.
        const int c = static_cast<unsigned char>(ch) - kFirst;
        if (c >= 0 && c < kCount) width += glyphs[static_cast<std::size_t>(c)].advance;
    }
    return width / kPixelHeight;
}

void FontAtlas::Layout(std::string_view text, float lineHeight, const glm::mat4& model, std::vector<float>& vertices,
                       std::vector<std::uint32_t>& indices) const
{
    if (image.empty()) return;
    const float scale = lineHeight / kPixelHeight;
    // Two lines of 48 pixels run from -48 to 48, which puts the first baseline at -48 + ascent.
    std::size_t lines = 1;
    for (const char ch : text) lines += ch == '\n' ? 1 : 0;
    // Pen y (pixels, down) of the first line's baseline, the block centred on the origin.
    float baseline = -0.5f * static_cast<float>(lines) * kPixelHeight + ascent;
    std::size_t start = 0;
    // With <=, a text ending in a newline gets its empty last line, matching the count above. On
    // the last line end is the text's size, so start moves past it and the loop stops.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        float pen = -0.5f * LineWidth(line) * kPixelHeight;
        for (const char ch : line) {
            const int c = static_cast<unsigned char>(ch) - kFirst;
            if (c < 0 || c >= kCount) continue;
            const Glyph& g = glyphs[static_cast<std::size_t>(c)];
            // Blank glyphs such as the space have no quad but still move the pen.
            if (g.x1 > g.x0) {
                // Five floats a vertex: with 40 floats already there, this quad starts at index 8.
                // A buffer passed in must hold whole vertices of this layout.
                const auto base = static_cast<std::uint32_t>(vertices.size() / 5);
                const float xs[2] = {(pen + g.x0) * scale, (pen + g.x1) * scale};
                const float ys[2] = {-(baseline + g.y0) * scale, -(baseline + g.y1) * scale};
                const float us[2] = {g.u0, g.u1};
                const float vs[2] = {g.v0, g.v1};
                const int corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                for (const auto& k : corner) {
                    const glm::vec4 p = model * glm::vec4(xs[k[0]], ys[k[1]], 0.0f, 1.0f);
                    vertices.insert(vertices.end(), {p.x, p.y, p.z, us[k[0]], vs[k[1]]});
                }
                indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            }
            pen += g.advance;
        }
        baseline += kPixelHeight;
        start = end + 1;
    }
}

} // namespace eng
