#pragma once
#include "engine/core/Image.h"
#include "game/looks/Colour.h"

#include <cstdint>

// The layers textures are painted from, each a step of a recipe. A canvas knows how many metres
// of the world it covers, so every layer takes its sizes in metres and a texture keeps its
// scale whatever its resolution. Every layer tiles: what leaves one edge comes back at the other,
// so a texture repeats along a road or across a field without seams. u runs across the canvas
// (its width), v along it (its length, image rows from the top).
struct Canvas {
    eng::Image image;
    float widthMetres = 1.0f;
    float lengthMetres = 1.0f;

    /// A canvas of `widthPixels` x `lengthPixels` covering `widthMetres` x `lengthMetres`,
    /// painted `base` and opaque.
    static Canvas Make(int widthPixels, int lengthPixels, float widthMetres, float lengthMetres, Colour base);

    Colour ColourAt(int x, int y) const;
    void Paint(int x, int y, Colour colour, float opacity = 1.0f);
    void SetAlpha(int x, int y, float alpha);
    /// Pixels per metre across and along.
    float PixelsPerMetreAcross() const { return static_cast<float>(image.width) / widthMetres; }
    float PixelsPerMetreAlong() const { return static_cast<float>(image.height) / lengthMetres; }
};

/// Tiling value noise in [0, 1] at (u, v) in cells of a `cellsAcross` x `cellsAlong` lattice
/// that wraps; `seed` picks the pattern.
float TilingNoise(float u, float v, int cellsAcross, int cellsAlong, std::uint32_t seed);

/// Fine grain of light and dark stones in a binder: each pixel darkened or lightened by up to
/// `contrast` with speckles about `grainMetres` across.
void AsphaltNoise(Canvas& canvas, float grainMetres, float contrast, std::uint32_t seed);
/// Soft patches about `featureMetres` across, blending towards `patch` by up to `amount`.
void Mottle(Canvas& canvas, float featureMetres, Colour patch, float amount, std::uint32_t seed);
/// Scattered dots `dotMetres` across in `colour`, `density` of them per square metre.
void Speckle(Canvas& canvas, float dotMetres, float density, Colour colour, std::uint32_t seed);
/// Lines `widthMetres` wide painted along both long edges, `insetMetres` in from them.
void EdgeLines(Canvas& canvas, float insetMetres, float widthMetres, Colour paint);
/// A dashed line down the middle: `dashMetres` painted from the canvas's top, the rest of its
/// length left bare (the gap), so one canvas length is one dash and one gap.
void CentreDashes(Canvas& canvas, float widthMetres, float dashMetres, Colour paint);
/// Bands across the canvas every `bandMetres` along, alternating `first` and `second`.
void CrossBands(Canvas& canvas, float bandMetres, Colour first, Colour second);
/// Stripes along the canvas every `stripeMetres` across, alternately lightened by `amount`
/// (mown grass).
void MowingStripes(Canvas& canvas, float stripeMetres, float amount);
/// Squares `squareMetres` across in two colours (a chequered flag).
void Chequers(Canvas& canvas, float squareMetres, Colour first, Colour second);
/// Darkens towards the canvas's long edges over `widthMetres`, by up to `amount` (worn edges,
/// dirt at a wall's foot).
void EdgeShade(Canvas& canvas, float widthMetres, float amount);
/// Darkens by up to `amount` from the top of the canvas (v = 0) to its bottom, linearly.
void VerticalShade(Canvas& canvas, float amount);
/// A rectangle from (`leftMetres`, `topMetres`), `widthMetres` x `lengthMetres`, in `colour`.
void Rectangle(Canvas& canvas, float leftMetres, float topMetres, float widthMetres, float lengthMetres, Colour colour,
               float opacity = 1.0f);
/// Alpha falling from 1 at the centre to 0 at the edge of the largest inscribed ellipse,
/// smoothly, reaching `centreAlpha` in the middle (a soft shadow).
void RadialFade(Canvas& canvas, float centreAlpha);
