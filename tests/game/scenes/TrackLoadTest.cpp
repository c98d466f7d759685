/*
 * Loads one track four times through the same resources object from a scratch copy of the shipped
 * files, and checks that the result follows the disk: equal while the file is untouched, wider
 * after an edit, an error once the JSON is cut short. The loads build on one another, so their
 * order matters.
 */
#include "engine/resources/Resources.h"
#include "game/scenes/TrackBuilder.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A track is laid out once for the same files however often it is loaded; a file that changed
// between two loads is laid out afresh, never answered from the load before.
TEST(TrackLoadTest, AChangedTrackFileIsLaidOutAnew)
{
    eng::test::ScratchDir assets;
    fs::create_directories(assets / "DRV Assets");
    fs::create_directories(assets / "tracks");
    fs::copy_file(fs::path(RACER_ASSETS_DIR) / "DRV Assets" / "DRV_GroundMaterials.json",
                  assets / "DRV Assets" / "DRV_GroundMaterials.json");
    const std::string original = ReadFile(fs::path(RACER_ASSETS_DIR) / "tracks" / "Ridgeback.json");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the load reads it.
    std::ofstream(assets / "tracks" / "Ridgeback.json", std::ios::binary) << original;
    const eng::Resources resources(assets.Path());

    const eng::Result<Track> first = Track::Load(resources, "tracks/Ridgeback");
    ASSERT_TRUE(first) << first.error().ToString();
    const eng::Result<Track> again = Track::Load(resources, "tracks/Ridgeback");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->layout.length, first->layout.length);
    EXPECT_EQ(again->layout.sections.size(), first->layout.sections.size());
    // A width of 11 in the description gives a half width of 11 / 2 = 5.5.
    EXPECT_EQ(again->layout.sections.front().halfWidth, 5.5f);

    std::string wider = original;
    const std::string width = "\"width\": 11,";
    // Checked before the replace, which would throw on npos. The replace changes the first match,
    // so the first section should go from 5.5 to 13 / 2 = 6.5.
    ASSERT_NE(wider.find(width), std::string::npos);
    wider.replace(wider.find(width), width.size(), "\"width\": 13,");
    std::ofstream(assets / "tracks" / "Ridgeback.json", std::ios::binary | std::ios::trunc) << wider;
    const eng::Result<Track> changed = Track::Load(resources, "tracks/Ridgeback");
    ASSERT_TRUE(changed) << changed.error().ToString();
    EXPECT_EQ(changed->layout.sections.front().halfWidth, 6.5f);

    std::ofstream(assets / "tracks" / "Ridgeback.json", std::ios::binary | std::ios::trunc) << "{\"points\": [";
    const eng::Result<Track> broken = Track::Load(resources, "tracks/Ridgeback");
    EXPECT_FALSE(broken) << "a file broken since the last load fails, whatever loaded before";
}

} // namespace
