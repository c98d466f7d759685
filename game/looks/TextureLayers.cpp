/*
 * Paints procedural textures into byte images, one layer at a time. Canvas::Make starts from a
 * flat opaque colour, and each layer function then covers, blends or rescales what the layers
 * before it left, so the order of calls shapes the result. Colour goes through Canvas::Paint,
 * which wraps coordinates round the edges and rounds to bytes, while alpha is written apart by
 * SetAlpha. All irregularity comes from hashing integer coordinates or dot numbers with a seed, so
 * equal arguments give equal pixels.
 */
#include "game/looks/TextureLayers.h"

#include <algorithm>
#include <cmath>

namespace {

// Each input has its own multiplier, so swapping x and y changes the result. The arithmetic is
// unsigned and overflow simply wraps.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed)
{
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// Keeps the top 24 bits, which a float holds exactly, so the result lies in [0, 1) and cannot
// round up to 1.
float Unit(std::uint32_t h) { return static_cast<float>(h >> 8) / static_cast<float>(1u << 24); }

// Clamping comes before rounding, so an overbright value saturates at 255 instead of wrapping to a
// dark one; 0.5 gives 128.
std::uint8_t Byte(float value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

// Slope is zero at 0 and 1, and 0.25 becomes about 0.16. Callers keep t within [0, 1].
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// The % operator keeps the sign of i, hence the second step: for i = -1 and n = 8 it goes -1, 7,
// 7. n must be positive.
int Wrap(int i, int n) { return ((i % n) + n) % n; }

// A lattice wraps after a whole number of cells of about `cellMetres` over `metres`.
int Cells(float metres, float cellMetres) { return std::max(1, static_cast<int>(std::lround(metres / std::max(cellMetres, 1e-3f)))); }

// The shades passed in touch just the pixel they are given, so the visiting order does not affect
// the picture.
template <typename Shade>
void EachPixel(Canvas& canvas, Shade shade)
{
    for (int y = 0; y < canvas.image.height; ++y) {
        for (int x = 0; x < canvas.image.width; ++x) shade(x, y);
    }
}

} // namespace

Canvas Canvas::Make(int widthPixels, int lengthPixels, float widthMetres, float lengthMetres, Colour base)
{
    Canvas canvas;
    canvas.widthMetres = widthMetres;
    canvas.lengthMetres = lengthMetres;
    // At least one pixel each way keeps the divisions by the image size, and Wrap, away from zero.
    canvas.image.width = std::max(1, widthPixels);
    canvas.image.height = std::max(1, lengthPixels);
    canvas.image.rgba.resize(static_cast<std::size_t>(canvas.image.width) * static_cast<std::size_t>(canvas.image.height) * 4);
    EachPixel(canvas, [&](int x, int y) {
        // Paint leaves alpha alone, so opacity has to be set separately on the zeroed pixels.
        canvas.Paint(x, y, base);
        canvas.SetAlpha(x, y, 1.0f);
    });
    return canvas;
}

Colour Canvas::ColourAt(int x, int y) const
{
    // No wrapping here, unlike in Paint: the caller gives a pixel inside the image.
    const std::uint8_t* p = image.pixel(x, y);
    return Colour{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])} / 255.0f;
}

void Canvas::Paint(int x, int y, Colour colour, float opacity)
{
    // Wrapping is what lets shapes cross an edge: on a canvas 256 pixels wide, x = -3 lands on
    // 253.
    x = Wrap(x, image.width);
    y = Wrap(y, image.height);
    const Colour mixed = ColourAt(x, y) + (colour - ColourAt(x, y)) * std::clamp(opacity, 0.0f, 1.0f);
    std::uint8_t* p = image.pixel(x, y);
    p[0] = Byte(mixed.r);
    p[1] = Byte(mixed.g);
    p[2] = Byte(mixed.b);
}

void Canvas::SetAlpha(int x, int y, float alpha) { image.pixel(Wrap(x, image.width), Wrap(y, image.height))[3] = Byte(alpha); }

float TilingNoise(float u, float v, int cellsAcross, int cellsAlong, std::uint32_t seed)
{
    const float x = u * static_cast<float>(cellsAcross);
    const float y = v * static_cast<float>(cellsAlong);
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    // Easing the fraction removes the creases that straight blending would show along cell
    // borders.
    const float fx = Smooth(x - static_cast<float>(x0));
    const float fy = Smooth(y - static_cast<float>(y0));
    const auto at = [&](int i, int j) {
        // Corner indices wrap, so with 4 cells corner 4 reads the same value as corner 0 and the
        // noise at u = 1 meets the noise at u = 0.
        return Unit(Hash(static_cast<std::uint32_t>(Wrap(i, cellsAcross)), static_cast<std::uint32_t>(Wrap(j, cellsAlong)), seed));
    };
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
}

void AsphaltNoise(Canvas& canvas, float grainMetres, float contrast, std::uint32_t seed)
{
    const int across = Cells(canvas.widthMetres, grainMetres);
    const int along = Cells(canvas.lengthMetres, grainMetres);
    const int coarseAcross = Cells(canvas.widthMetres, grainMetres * 12.0f);
    const int coarseAlong = Cells(canvas.lengthMetres, grainMetres * 12.0f);
    EachPixel(canvas, [&](int x, int y) {
        // Sampled at the pixel's centre, so the first and last columns sit half a pixel from the
        // seam.
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(canvas.image.width);
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(canvas.image.height);
        // Stones: sharp per-pixel speckle over a finer noise, on a slow swell of wear.
        const float stone = Unit(Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed)) - 0.5f;
        // A shifted seed for each noise keeps the three patterns unrelated.
        const float grain = TilingNoise(u, v, across, along, seed + 1) - 0.5f;
        const float wear = TilingNoise(u, v, coarseAcross, coarseAlong, seed + 2) - 0.5f;
        // Each term spans about half a unit either way, so the brightness strays from 1 by at most
        // 1.45 times the contrast.
        const float shade = 1.0f + contrast * (0.9f * stone + 1.2f * grain + 0.8f * wear);
        canvas.Paint(x, y, canvas.ColourAt(x, y) * shade);
    });
}

void Mottle(Canvas& canvas, float featureMetres, Colour patch, float amount, std::uint32_t seed)
{
    const int across = Cells(canvas.widthMetres, featureMetres);
    const int along = Cells(canvas.lengthMetres, featureMetres);
    EachPixel(canvas, [&](int x, int y) {
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(canvas.image.width);
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(canvas.image.height);
        // The weights add to 1, keeping n in [0, 1], and tripling whole cell counts keeps the
        // finer noise tiling.
        const float n = 0.65f * TilingNoise(u, v, across, along, seed) + 0.35f * TilingNoise(u, v, across * 3, along * 3, seed + 7);
        // Noise below 0.35 leaves the pixel alone and above 0.75 gives the full amount; 0.55 gives
        // half of it.
        canvas.Paint(x, y, patch, amount * Smooth(std::clamp((n - 0.35f) / 0.4f, 0.0f, 1.0f)));
    });
}

void Speckle(Canvas& canvas, float dotMetres, float density, Colour colour, std::uint32_t seed)
{
    const float area = canvas.widthMetres * canvas.lengthMetres;
    const auto count = static_cast<std::uint32_t>(std::max(0.0f, density * area));
    // Separate radii keep a dot round on the ground when the two pixel densities differ, and the
    // half-pixel floor keeps tiny dots visible.
    const float radiusX = std::max(0.5f, 0.5f * dotMetres * canvas.PixelsPerMetreAcross());
    const float radiusY = std::max(0.5f, 0.5f * dotMetres * canvas.PixelsPerMetreAlong());
    for (std::uint32_t k = 0; k < count; ++k) {
        // The hash's second argument numbers the property, so one dot's position, size and tint
        // vary independently.
        const float cx = Unit(Hash(k, 1, seed)) * static_cast<float>(canvas.image.width);
        const float cy = Unit(Hash(k, 2, seed)) * static_cast<float>(canvas.image.height);
        const float size = 0.6f + 0.8f * Unit(Hash(k, 3, seed));
        const float tint = 0.85f + 0.3f * Unit(Hash(k, 4, seed));
        const int rx = static_cast<int>(std::ceil(radiusX * size));
        const int ry = static_cast<int>(std::ceil(radiusY * size));
        for (int dy = -ry; dy <= ry; ++dy) {
            for (int dx = -rx; dx <= rx; ++dx) {
                const float ex = static_cast<float>(dx) / (radiusX * size);
                const float ey = static_cast<float>(dy) / (radiusY * size);
                const float r = ex * ex + ey * ey;
                if (r > 1.0f) continue;
                // Opacity falls from 1 at the centre to 0.5 at the rim. Paint wraps dots that
                // overhang an edge.
                canvas.Paint(static_cast<int>(cx) + dx, static_cast<int>(cy) + dy, colour * tint, 1.0f - 0.5f * r);
            }
        }
    }
}

void EdgeLines(Canvas& canvas, float insetMetres, float widthMetres, Colour paint)
{
    Rectangle(canvas, insetMetres, 0.0f, widthMetres, canvas.lengthMetres, paint, 0.92f);
    Rectangle(canvas, canvas.widthMetres - insetMetres - widthMetres, 0.0f, widthMetres, canvas.lengthMetres, paint, 0.92f);
}

void CentreDashes(Canvas& canvas, float widthMetres, float dashMetres, Colour paint)
{
    // The cap stops a long dash from wrapping round and being blended twice over its own start.
    Rectangle(canvas, 0.5f * (canvas.widthMetres - widthMetres), 0.0f, widthMetres, std::min(dashMetres, canvas.lengthMetres), paint,
              0.9f);
}

void CrossBands(Canvas& canvas, float bandMetres, Colour first, Colour second)
{
    const float perPixel = canvas.lengthMetres / static_cast<float>(canvas.image.height);
    EachPixel(canvas, [&](int x, int y) {
        // The colours alternate across the seam only when the length holds an even number of
        // bands.
        const auto band = static_cast<int>(std::floor((static_cast<float>(y) + 0.5f) * perPixel / bandMetres));
        canvas.Paint(x, y, band % 2 == 0 ? first : second);
    });
}

void MowingStripes(Canvas& canvas, float stripeMetres, float amount)
{
    const float perPixel = canvas.widthMetres / static_cast<float>(canvas.image.width);
    EachPixel(canvas, [&](int x, int y) {
        const auto stripe = static_cast<int>(std::floor((static_cast<float>(x) + 0.5f) * perPixel / stripeMetres));
        // Scaling the existing colour, rather than painting a new one, keeps the grain of earlier
        // layers.
        if (stripe % 2 == 0) canvas.Paint(x, y, canvas.ColourAt(x, y) * (1.0f + amount));
    });
}

void Chequers(Canvas& canvas, float squareMetres, Colour first, Colour second)
{
    EachPixel(canvas, [&](int x, int y) {
        const auto i = static_cast<int>(std::floor((static_cast<float>(x) + 0.5f) / canvas.PixelsPerMetreAcross() / squareMetres));
        const auto j = static_cast<int>(std::floor((static_cast<float>(y) + 0.5f) / canvas.PixelsPerMetreAlong() / squareMetres));
        canvas.Paint(x, y, (i + j) % 2 == 0 ? first : second);
    });
}

void EdgeShade(Canvas& canvas, float widthMetres, float amount)
{
    EachPixel(canvas, [&](int x, int y) {
        const float metres = (static_cast<float>(x) + 0.5f) / canvas.PixelsPerMetreAcross();
        const float fromEdge = std::min(metres, canvas.widthMetres - metres);
        // The darkening grows with the square: a quarter of the way in from the edge, t is 0.75
        // and 56% of the amount applies.
        const float t = 1.0f - std::clamp(fromEdge / widthMetres, 0.0f, 1.0f);
        canvas.Paint(x, y, canvas.ColourAt(x, y) * (1.0f - amount * t * t));
    });
}

void VerticalShade(Canvas& canvas, float amount)
{
    EachPixel(canvas, [&](int x, int y) {
        // With 100 rows the top row loses 0.5% of the amount and the bottom row 99.5%.
        const float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(canvas.image.height);
        canvas.Paint(x, y, canvas.ColourAt(x, y) * (1.0f - amount * t));
    });
}

void Rectangle(Canvas& canvas, float leftMetres, float topMetres, float widthMetres, float lengthMetres, Colour colour, float opacity)
{
    const float px = canvas.PixelsPerMetreAcross();
    const float py = canvas.PixelsPerMetreAlong();
    const auto x0 = static_cast<int>(std::lround(leftMetres * px));
    // Both borders are rounded, not the width, so rectangles that touch in metres touch in pixels.
    // A line thinner than a pixel still gets one.
    const auto x1 = std::max(x0 + 1, static_cast<int>(std::lround((leftMetres + widthMetres) * px)));
    const auto y0 = static_cast<int>(std::lround(topMetres * py));
    const auto y1 = std::max(y0 + 1, static_cast<int>(std::lround((topMetres + lengthMetres) * py)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) canvas.Paint(x, y, colour, opacity);
    }
}

void RadialFade(Canvas& canvas, float centreAlpha)
{
    EachPixel(canvas, [&](int x, int y) {
        const float u = 2.0f * (static_cast<float>(x) + 0.5f) / static_cast<float>(canvas.image.width) - 1.0f;
        const float v = 2.0f * (static_cast<float>(y) + 0.5f) / static_cast<float>(canvas.image.height) - 1.0f;
        // r is 1 on the inscribed ellipse and about 1.41 in the corners, which the clamp makes
        // fully transparent. Colour stays untouched.
        const float r = std::sqrt(u * u + v * v);
        canvas.SetAlpha(x, y, centreAlpha * Smooth(std::clamp(1.0f - r, 0.0f, 1.0f) * 1.0f));
    });
}
