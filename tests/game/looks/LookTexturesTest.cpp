/*
 * Checks generated surface images by sampling single pixels at places where the pattern is known,
 * so no reference pictures are needed. Positions are worked out from each image's own width and
 * height, which keeps the checks valid at another resolution. The noise is tested at its borders,
 * because a repeated texture shows a seam wherever opposite edges disagree.
 */
#include "game/looks/LookTextures.h"

#include "game/looks/TextureLayers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Averages red, green and blue and leaves alpha out; three channels of 204 give 612 / 765 = 0.8.
float Brightness(const eng::Image& image, int x, int y)
{
    const std::uint8_t* p = image.pixel(x, y);
    return (static_cast<float>(p[0]) + static_cast<float>(p[1]) + static_cast<float>(p[2])) / (3.0f * 255.0f);
}

TEST(TilingNoiseTest, WrapsAtTheLatticeEdges)
{
    for (const float v : {0.0f, 0.3f, 0.77f}) {
        EXPECT_NEAR(TilingNoise(0.0f, v, 5, 3, 9), TilingNoise(1.0f, v, 5, 3, 9), 1e-5f);
        EXPECT_NEAR(TilingNoise(v, 0.0f, 5, 3, 9), TilingNoise(v, 1.0f, 5, 3, 9), 1e-5f);
    }
}

// Line widths are metres of road, whatever the texture's resolution.
TEST(AsphaltTest, EdgeLinesAndCentreDashesSitWhereTheRoadHasThem)
{
    const float width = 14.0f;
    const eng::Image road = LookTextures::Asphalt(width);
    const float perMetre = static_cast<float>(road.width) / width;
    const int edgeLine = static_cast<int>(0.35f * perMetre);   // 0.25 m in, 0.2 m wide
    // 2 m in lies past the edge line, which ends at 0.45 m, and well short of the centre at 7 m.
    const int bare = static_cast<int>(2.0f * perMetre);
    const int centre = road.width / 2;
    const int inDash = road.height / 8;                        // the dash is the first third
    // Two thirds along is past the dash, yet the edge lines must still show there.
    const int inGap = road.height * 2 / 3;
    EXPECT_GT(Brightness(road, edgeLine, inGap), 0.8f);
    EXPECT_GT(Brightness(road, road.width - 1 - edgeLine, inGap), 0.8f);
    EXPECT_GT(Brightness(road, centre, inDash), 0.8f);
    EXPECT_LT(Brightness(road, centre, inGap), 0.5f);
    EXPECT_LT(Brightness(road, bare, inDash), 0.5f);
}

TEST(KerbTest, AlternatesRedAndWhiteAlongItsLength)
{
    const eng::Image kerb = LookTextures::Kerb();
    const std::uint8_t* red = kerb.pixel(kerb.width / 2, kerb.height / 4);
    const std::uint8_t* white = kerb.pixel(kerb.width / 2, 3 * kerb.height / 4);
    EXPECT_GT(red[0], 2 * red[1]);
    EXPECT_GT(white[1], 180);
    EXPECT_GT(white[2], 180);
}

// Every ground material a track may use has a texture of its own.
TEST(SurfaceTexturesTest, EachGroundSurfaceLooksDifferent)
{
    const std::string surfaces[] = {"Asphalt", "Kerb", "Grass", "Gravel", "Dirt"};
    for (const std::string& a : surfaces) {
        for (const std::string& b : surfaces) {
            // Ordering the names compares each pair once and skips a surface against itself: 10
            // comparisons out of 25.
            if (a < b) {
                EXPECT_NE(LookTextures::Surface(a).rgba, LookTextures::Surface(b).rgba) << a << " and " << b;
            }
        }
    }
}

TEST(ShadowBlobTest, DarkInTheMiddleAndGoneAtTheEdges)
{
    const eng::Image blob = LookTextures::ShadowBlob();
    EXPECT_GT(blob.pixel(blob.width / 2, blob.height / 2)[3], 100);
    EXPECT_EQ(blob.pixel(0, 0)[3], 0);
    EXPECT_EQ(blob.pixel(blob.width - 1, blob.height / 2)[3], 0);
}

} // namespace
