/*
 * Paints the looks' images in code. A recipe makes a Canvas from a size in pixels, a size in
 * metres and a base colour, lays further layers over it and hands out the finished image. Later
 * layers go over earlier ones, so the order of calls is part of the result: a marking laid before
 * the noise or shading is worn with the rest, one laid after it stays plain. The functions keep no
 * state and paint a new image at each call, so a caller that wants to share one must hold on to
 * it.
 */
#include "game/looks/LookTextures.h"

#include "game/looks/TextureLayers.h"

#include <algorithm>
#include <cmath>

namespace LookTextures {

namespace {

constexpr Colour kAsphalt = Hex(0x55585e);
constexpr Colour kRoadPaint = Hex(0xf4f1e8);
constexpr Colour kKerbRed = Hex(0xd8281e);
constexpr Colour kKerbWhite = Hex(0xf2f0ea);
constexpr Colour kGrass = Hex(0x5c9a36);
constexpr Colour kGravel = Hex(0xc9b48c);
constexpr Colour kDirt = Hex(0x9c6b41);

} // namespace

eng::Image Asphalt(float roadWidthMetres)
{
    // Only the width follows the argument; the length is one 12 m repeat over 512 pixels, about
    // 2.3 cm a pixel.
    Canvas road = Canvas::Make(512, 512, roadWidthMetres, kRoadRepeatMetres, kAsphalt);
    AsphaltNoise(road, 0.03f, 0.18f, 11);
    Mottle(road, 1.5f, kAsphalt * 0.82f, 0.35f, 12);   // darker where the cars run
    // The lines go on after the noise and mottling, so their paint stays plain, but before the
    // edge shade, which is laid over them too.
    EdgeLines(road, 0.25f, 0.2f, kRoadPaint);
    CentreDashes(road, 0.15f, 4.0f, kRoadPaint);
    EdgeShade(road, 0.6f, 0.12f);
    // The image is a member of a local, which a plain return would copy; hence the explicit move
    // here and in the other recipes.
    return std::move(road.image);
}

eng::Image PlainAsphalt()
{
    // 6 m over 256 pixels is again about 2.3 cm a pixel, the same sharpness as the marked road has
    // along its length.
    Canvas road = Canvas::Make(256, 256, 6.0f, 6.0f, kAsphalt);
    AsphaltNoise(road, 0.03f, 0.18f, 13);
    return std::move(road.image);
}

eng::Image Kerb()
{
    Canvas kerb = Canvas::Make(64, 128, 1.5f, kKerbRepeatMetres, kKerbRed);
    // Half of the 2 m repeat makes blocks of 1 m, so one red and one white fill the image and the
    // colours keep alternating from one repeat to the next.
    CrossBands(kerb, 0.5f * kKerbRepeatMetres, kKerbRed, kKerbWhite);
    AsphaltNoise(kerb, 0.04f, 0.06f, 21);
    EdgeShade(kerb, 0.25f, 0.25f);
    return std::move(kerb.image);
}

eng::Image Grass()
{
    Canvas grass = Canvas::Make(256, 256, kGroundRepeatMetres, kGroundRepeatMetres, kGrass);
    Mottle(grass, 2.0f, Hex(0x4c8a2c), 0.6f, 31);
    Mottle(grass, 0.7f, Hex(0x74ad45), 0.35f, 32);
    AsphaltNoise(grass, 0.05f, 0.1f, 33);
    // 2 m goes into the 8 m tile a whole number of times, so the stripes join up where tiles meet.
    // Another width should divide the repeat as well.
    MowingStripes(grass, 2.0f, 0.06f);
    return std::move(grass.image);
}

eng::Image Gravel()
{
    Canvas gravel = Canvas::Make(256, 256, kGroundRepeatMetres, kGroundRepeatMetres, kGravel);
    Mottle(gravel, 1.2f, Hex(0xb59f78), 0.5f, 41);
    AsphaltNoise(gravel, 0.04f, 0.22f, 42);
    Speckle(gravel, 0.06f, 120.0f, Hex(0x8e7f66), 43);
    Speckle(gravel, 0.05f, 80.0f, Hex(0xe6dcc6), 44);
    return std::move(gravel.image);
}

eng::Image Dirt()
{
    Canvas dirt = Canvas::Make(256, 256, kGroundRepeatMetres, kGroundRepeatMetres, kDirt);
    Mottle(dirt, 2.5f, Hex(0x7f5532), 0.55f, 51);
    Mottle(dirt, 0.8f, Hex(0xb0825a), 0.3f, 52);
    AsphaltNoise(dirt, 0.05f, 0.12f, 53);
    Speckle(dirt, 0.05f, 30.0f, Hex(0x5f412a), 54);
    return std::move(dirt.image);
}

eng::Image Terrain()
{
    Canvas field = Canvas::Make(256, 256, kTerrainRepeatMetres, kTerrainRepeatMetres, Hex(0x679f3c));
    Mottle(field, 6.0f, Hex(0x55893a), 0.7f, 61);
    Mottle(field, 3.0f, Hex(0x8db25a), 0.35f, 62);
    AsphaltNoise(field, 0.15f, 0.08f, 63);
    return std::move(field.image);
}

eng::Image Barrier()
{
    // u along two panels, v from the top of the wall down.
    Canvas wall = Canvas::Make(256, 64, 2.0f * kBarrierPanelMetres, 1.2f, Hex(0xe8e6e0));
    // Only the first panel, 0 to 4 m, is painted red; the second keeps the canvas's off-white. The
    // coping then covers the top 8 cm of both.
    Rectangle(wall, 0.0f, 0.0f, kBarrierPanelMetres, 1.2f, Hex(0xd63a2f));
    Rectangle(wall, 0.0f, 0.0f, 2.0f * kBarrierPanelMetres, 0.08f, Hex(0xb9b7b2));   // coping
    // A seam is drawn at the start of each panel only: the one that closes the second panel, at 8
    // m, is the seam at 0 of the next repeat.
    for (const float seam : {0.0f, kBarrierPanelMetres}) Rectangle(wall, seam, 0.0f, 0.04f, 1.2f, Hex(0x6d6b68));
    AsphaltNoise(wall, 0.03f, 0.06f, 71);
    VerticalShade(wall, 0.25f);
    return std::move(wall.image);
}

eng::Image LinePaint()
{
    Canvas paint = Canvas::Make(64, 64, 1.0f, 1.0f, kRoadPaint);
    AsphaltNoise(paint, 0.03f, 0.08f, 81);
    return std::move(paint.image);
}

eng::Image Chequered()
{
    Canvas flag = Canvas::Make(128, 128, 1.0f, 1.0f, kKerbWhite);
    // Squares of 0.25 m make four by four to the image; the even number keeps the colours
    // alternating across repeats.
    Chequers(flag, 0.25f, Hex(0x1b1b1d), kKerbWhite);
    return std::move(flag.image);
}

eng::Image Surface(std::string_view groundMaterial)
{
    // Names are compared exactly, including case. "Grass" needs no test of its own, since it falls
    // through to the last line.
    if (groundMaterial == "Asphalt") return PlainAsphalt();
    if (groundMaterial == "Kerb") return Kerb();
    if (groundMaterial == "Gravel") return Gravel();
    if (groundMaterial == "Dirt") return Dirt();
    return Grass();
}

eng::Image Bark()
{
    Canvas bark = Canvas::Make(32, 64, 1.0f, 2.0f, Hex(0x6e4a2e));
    Mottle(bark, 0.3f, Hex(0x523420), 0.6f, 91);
    AsphaltNoise(bark, 0.05f, 0.15f, 92);
    return std::move(bark.image);
}

eng::Image Foliage(Colour leaf)
{
    Canvas leaves = Canvas::Make(64, 64, 2.0f, 2.0f, leaf);
    // Shade and highlights are multiples of the leaf colour, so they keep its hue: a green
    // component of 0.6 gives 0.45 in the patches and 0.72 in the specks.
    Mottle(leaves, 0.5f, leaf * 0.75f, 0.6f, 101);
    Speckle(leaves, 0.12f, 12.0f, leaf * 1.2f, 102);
    return std::move(leaves.image);
}

eng::Image PaintedSteel(Colour paint)
{
    Canvas steel = Canvas::Make(64, 64, 1.0f, 1.0f, paint);
    AsphaltNoise(steel, 0.05f, 0.05f, 111);
    EdgeShade(steel, 0.1f, 0.2f);
    return std::move(steel.image);
}

eng::Image BuildingWall(Colour wall)
{
    // One bay of 6 m along and the full height of a storey, 3.5 m.
    Canvas bay = Canvas::Make(128, 64, 6.0f, 3.5f, wall);
    AsphaltNoise(bay, 0.05f, 0.05f, 121);
    // Window of 4.8 m with 0.6 m of wall on either side, so neighbouring bays leave 1.2 m between
    // their windows.
    Rectangle(bay, 0.6f, 0.9f, 4.8f, 1.6f, Hex(0x2d3b4a));
    Rectangle(bay, 0.6f, 0.9f, 4.8f, 0.35f, Hex(0x6e8aa5), 0.6f);   // sky in the glass
    // The 10 cm bar is centred on the bay's 3 m and drawn after glass and sky, so it divides both.
    // The darker band below fills the last 0.2 m, up to 3.5 m.
    Rectangle(bay, 2.95f, 0.9f, 0.1f, 1.6f, wall * 0.8f);
    Rectangle(bay, 0.0f, 3.3f, 6.0f, 0.2f, wall * 0.7f);
    return std::move(bay.image);
}

eng::Image Crowd()
{
    // One row of seats, 0.8 m deep, with people in many shirts.
    Canvas rows = Canvas::Make(128, 32, 4.0f, 1.0f, Hex(0x3a6fb0));
    constexpr Colour shirts[] = {Hex(0xe94b3c), Hex(0xf2f2f2), Hex(0xf5c242), Hex(0x2e8b57), Hex(0x1d1d24),
                                 Hex(0xff7f2a), Hex(0x6fa8dc), Hex(0xb4457a)};
    for (int seat = 0; seat < 8; ++seat) {
        const float x = 0.5f * static_cast<float>(seat);
        // The shirt index steps by 5 through 8 colours, giving 3, 0, 5, 2, 7, 4, 1, 6: no colour
        // comes twice and neighbours differ. Step and count must share no factor for this to hold.
        Rectangle(rows, x + 0.08f, 0.25f, 0.34f, 0.55f, shirts[(seat * 5 + 3) % 8]);
        // The head spans 0.16 to 0.34 and the shirt 0.08 to 0.42, both centred on 0.25, the middle
        // of a 0.5 m seat; the head ends at 0.25 down, where the shirt begins.
        Rectangle(rows, x + 0.16f, 0.05f, 0.18f, 0.2f, Hex(0xe0b08a));
    }
    Rectangle(rows, 0.0f, 0.85f, 4.0f, 0.15f, Hex(0xbfc3c7));   // the step in front
    return std::move(rows.image);
}

eng::Image Roof()
{
    Canvas roof = Canvas::Make(64, 64, 2.0f, 2.0f, Hex(0xdfe3e6));
    MowingStripes(roof, 0.25f, -0.08f);
    AsphaltNoise(roof, 0.05f, 0.04f, 131);
    return std::move(roof.image);
}

eng::Image Boards()
{
    // Each board 8 m by 1.6 m: bold colour fields and stripes a driver reads at a glance.
    Canvas boards = Canvas::Make(512, 64, 32.0f, 1.6f, Hex(0xf4f4f4));
    Rectangle(boards, 0.0f, 0.0f, 8.0f, 1.6f, Hex(0xe8462a));
    Rectangle(boards, 0.6f, 0.5f, 4.5f, 0.6f, Hex(0xffffff));
    Rectangle(boards, 5.6f, 0.35f, 1.8f, 0.9f, Hex(0xffd23f));
    Rectangle(boards, 8.0f, 0.0f, 8.0f, 1.6f, Hex(0x1d3557));
    // Stripes start at 8.6, 10.1, 11.6, 13.1 and 14.6 m; the last ends at 15.3 m, inside the
    // second board, which ends at 16 m.
    for (int k = 0; k < 5; ++k) Rectangle(boards, 8.6f + 1.5f * static_cast<float>(k), 0.3f, 0.7f, 1.0f, Hex(0x4fb3d9));
    Rectangle(boards, 16.0f, 0.0f, 8.0f, 1.6f, Hex(0xffd23f));
    Rectangle(boards, 16.5f, 0.45f, 7.0f, 0.7f, Hex(0x1b1b1d));
    // This yellow block lies on the dark bar just painted, so the three calls of this board must
    // keep their order.
    Rectangle(boards, 17.0f, 0.6f, 2.5f, 0.4f, Hex(0xffd23f));
    Rectangle(boards, 24.0f, 0.0f, 8.0f, 1.6f, Hex(0x2e9e5b));
    Rectangle(boards, 24.6f, 0.4f, 3.0f, 0.8f, Hex(0xffffff));
    Rectangle(boards, 28.2f, 0.4f, 3.2f, 0.8f, Hex(0x1b1b1d));
    // Drawn last, so the strip along the foot covers all four colour fields.
    for (int k = 0; k < 4; ++k) Rectangle(boards, 8.0f * static_cast<float>(k), 1.5f, 8.0f, 0.1f, Hex(0x3a3d42));
    return std::move(boards.image);
}

eng::Image Paint(Colour paint)
{
    // Nothing here varies along u, so 16 pixels across are enough; the shading has 64 to run down.
    Canvas body = Canvas::Make(16, 64, 1.0f, 1.0f, paint * 1.08f);
    VerticalShade(body, 0.22f);
    return std::move(body.image);
}

eng::Image Glass()
{
    Canvas glass = Canvas::Make(64, 64, 1.0f, 1.0f, Hex(0x1c2a38));
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // A soft diagonal streak of reflected sky.
            const float d = std::abs(static_cast<float>(x - y) / 64.0f - 0.15f);
            // The streak is strongest where x - y is about 10 pixels and fades out some 11.5
            // pixels to either side. On the diagonal x = y, d is 0.15 and the strength 0.45 * (1 -
            // 0.83), about 0.075. Without the max the strength would turn negative outside the
            // streak.
            glass.Paint(x, y, Hex(0x7d9bb8), 0.45f * std::max(0.0f, 1.0f - d / 0.18f));
        }
    }
    VerticalShade(glass, 0.3f);
    return std::move(glass.image);
}

eng::Image Trim()
{
    Canvas trim = Canvas::Make(32, 32, 1.0f, 1.0f, Hex(0x2a2b2e));
    AsphaltNoise(trim, 0.05f, 0.08f, 141);
    return std::move(trim.image);
}

eng::Image Interior()
{
    Canvas lining = Canvas::Make(32, 32, 1.0f, 1.0f, Hex(0x6b6d70));
    AsphaltNoise(lining, 0.04f, 0.06f, 143);
    return std::move(lining.image);
}

eng::Image HeadLight()
{
    Canvas lamp = Canvas::Make(64, 32, 1.0f, 0.5f, Hex(0xd8dde2));
    // The two lamps span 0.08 to 0.42 and 0.58 to 0.92, mirror images about the middle, so the
    // texture may be mirrored without a visible change.
    Rectangle(lamp, 0.08f, 0.1f, 0.34f, 0.3f, Hex(0xfffbe8));
    Rectangle(lamp, 0.58f, 0.1f, 0.34f, 0.3f, Hex(0xfffbe8));
    EdgeShade(lamp, 0.1f, 0.3f);
    return std::move(lamp.image);
}

eng::Image TailLight()
{
    Canvas lamp = Canvas::Make(64, 32, 1.0f, 0.5f, Hex(0xc4121a));
    Rectangle(lamp, 0.0f, 0.2f, 1.0f, 0.1f, Hex(0xff3b30));
    EdgeShade(lamp, 0.1f, 0.3f);
    return std::move(lamp.image);
}

eng::Image Indicator()
{
    Canvas lamp = Canvas::Make(32, 32, 0.5f, 0.5f, Hex(0xf08a10));
    Rectangle(lamp, 0.1f, 0.15f, 0.3f, 0.2f, Hex(0xffc45a));
    EdgeShade(lamp, 0.1f, 0.3f);
    return std::move(lamp.image);
}

eng::Image ReverseLight()
{
    Canvas lamp = Canvas::Make(32, 32, 0.5f, 0.5f, Hex(0xdfe3e6));
    Rectangle(lamp, 0.1f, 0.15f, 0.3f, 0.2f, Hex(0xffffff));
    EdgeShade(lamp, 0.1f, 0.3f);
    return std::move(lamp.image);
}

eng::Image Tyre()
{
    // u round the tyre, v across it: sidewall, tread, sidewall.
    Canvas tyre = Canvas::Make(256, 32, 2.0f, 1.0f, Hex(0x232326));
    for (int block = 0; block < 32; ++block) {
        // 32 blocks over 2 units of u put a groove every 0.0625, which is 8 pixels. The whole
        // number of blocks lets the tread close on itself round the wheel.
        const float u = 2.0f * static_cast<float>(block) / 32.0f;
        Rectangle(tyre, u, 0.3f, 0.035f, 0.4f, Hex(0x131315));
        // A short cut from the groove into the block, centred on v = 0.5; it starts 0.005 inside
        // the groove so that no gap shows.
        Rectangle(tyre, u + 0.03f, 0.48f, 0.02f, 0.04f, Hex(0x131315));
    }
    // The sidewalls take v 0 to 0.2 and 0.8 to 1, leaving a plain shoulder of 0.1 between each and
    // the grooves.
    Rectangle(tyre, 0.0f, 0.0f, 2.0f, 0.2f, Hex(0x2e2e31));
    Rectangle(tyre, 0.0f, 0.8f, 2.0f, 0.2f, Hex(0x2e2e31));
    AsphaltNoise(tyre, 0.02f, 0.05f, 151);
    return std::move(tyre.image);
}

eng::Image Rim(Colour finish)
{
    Canvas rim = Canvas::Make(64, 16, 1.0f, 1.0f, finish);
    Rectangle(rim, 0.0f, 0.0f, 0.25f, 1.0f, finish * 0.25f);
    // Pixel 16 of 64 is u = 0.25, where the dark inside ends. Meshes map to either side of that
    // line, so this start and the rectangle's width must change together.
    for (int x = 16; x < 64; ++x) {
        // Brushed metal: lighter towards the outer lip.
        const float t = static_cast<float>(x - 16) / 48.0f;
        // Brightness climbs from 0.8 of the finish at pixel 16 through 0.975 at pixel 40 to about
        // 1.14 at pixel 63.
        for (int y = 0; y < 16; ++y) rim.Paint(x, y, finish * (0.8f + 0.35f * t));
    }
    AsphaltNoise(rim, 0.02f, 0.04f, 161);
    return std::move(rim.image);
}

eng::Image ShadowBlob()
{
    Canvas blob = Canvas::Make(64, 64, 1.0f, 1.0f, Hex(0x101418));
    RadialFade(blob, 0.6f);
    return std::move(blob.image);
}

} // namespace LookTextures
