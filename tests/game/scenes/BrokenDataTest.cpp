/*
 * Spoils one asset file at a time and checks that a headless race refuses to run, with an error
 * that says where the trouble is. A table of cases drives a single test body, which copies the
 * assets to a scratch directory, edits or cuts the chosen file there, and starts a race from the
 * copy. The order matters: the file must be written and closed before the resources are opened.
 * The shipped assets themselves are not touched.
 */
#include "engine/resources/Resources.h"
#include "engine/store/SettingsStore.h"
#include "game/scenes/HeadlessRace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// Read in binary so that the bytes come through unchanged, which keeps the cut sizes and the line
// count true to the file. A file that cannot be opened gives an empty string, and the search for
// the text to replace then fails the test.
std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A copy of the shipped assets with one file spoiled: `from` (its first occurrence) becomes
// `to`, or the file is cut to `cutTo` bytes when that is set.
struct Spoil {
    std::string_view name;
    std::string file;          // inside the assets
    std::string from;
    std::string to;
    // When set, from and to are ignored and the line number stays 0, so such a case must leave
    // hasLine false.
    std::size_t cutTo;         // 0: no cut
    std::string blamed;        // the file the error must name ...
    std::string what;          // ... and what it must say
    bool hasLine;              // the error names the line where `from` was
};

// Owns a private copy of the assets for one test and removes it at the end. The directory name
// holds the process id and the test's name, so tests running side by side in several processes do
// not share a copy.
class ScratchAssets {
public:
    ScratchAssets()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->name());
        for (char& c : name) {
            // Names of parameterised tests contain a slash, which would otherwise be taken for a
            // subdirectory in the path.
            if (c == '/') c = '_';
        }
        dir = fs::temp_directory_path() / ("racer-assets-" + std::to_string(getpid()) + "-" + name);
        // A run that was cut short can leave a directory of the same name, and the copy below
        // reports an error when a file is already there.
        fs::remove_all(dir);
        fs::copy(RACER_ASSETS_DIR, dir, fs::copy_options::recursive);
    }
    ~ScratchAssets() { fs::remove_all(dir); }
    // Copying is ruled out because two owners would both remove the same directory.
    ScratchAssets(const ScratchAssets&) = delete;
    ScratchAssets& operator=(const ScratchAssets&) = delete;

    fs::path dir;
};

class BrokenDataTest : public ::testing::TestWithParam<Spoil> {};

TEST_P(BrokenDataTest, IsAnErrorNamingTheFileTheLineAndTheRangeNeverAnotherCarOrTheDefaults)
{
    const Spoil& spoil = GetParam();
    // Declared before the resources, so the directory is still there for as long as they exist.
    ScratchAssets assets;
    const fs::path file = assets.dir / spoil.file;
    std::string text = ReadText(file);
    int line = 0;
    if (spoil.cutTo > 0) {
        text.resize(spoil.cutTo);
    } else {
        const std::size_t at = text.find(spoil.from);
        ASSERT_NE(at, std::string::npos) << spoil.from << " is no longer in " << spoil.file;
        line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        text.replace(at, spoil.from.size(), spoil.to);
    }
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before the resources are opened.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

    const eng::Resources resources(assets.dir);
    HeadlessRaceSetup setup;
    // This has to be the track whose file kTrack names, or the spoiled prop would not be loaded.
    setup.track = "Ridgeback";
    setup.laps = 1;
    setup.opponents = 4;
    const std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    const eng::Result<HeadlessRaceOutcome> ran = RunHeadlessRace(resources, *store, setup);
    // Stops the test here if the race ran, since there would be no error to read below.
    ASSERT_FALSE(ran.ok()) << "a spoiled " << spoil.file << " raced";
    const std::string message = ran.error().ToString();
    const std::string where = spoil.hasLine ? spoil.blamed + ":" + std::to_string(line) + ":" : spoil.blamed;
    EXPECT_NE(message.find(where), std::string::npos) << message;
    EXPECT_NE(message.find(spoil.what), std::string::npos) << message;
}

const std::string kHatchback = "vehicles/Hatchback.json";
const std::string kSettings = "DRV Assets/DRV_Settings.json";
const std::string kGround = "DRV Assets/DRV_GroundMaterials.json";
const std::string kTrack = "tracks/Ridgeback.json";

// Most edits put the bad value in front and give the old one to a made-up key: "totalGears": N
// becomes "totalGears": 1000000000, "x": N, so the file still parses and the range check is what
// fails. The search for "mass": 1 matches just the start of the number, so any further digits stay
// behind the replacement. The cut files lose their end instead and are expected to name the file
// without a line.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenDataTest,
    ::testing::Values(
        Spoil{"GearsByTheBillion", kHatchback, "\"totalGears\": ", "\"totalGears\": 1000000000, \"x\": ", 0, kHatchback,
              "expected \"totalGears\" from 1 to 20, found 1e+09", true},
        Spoil{"MasslessBody", kHatchback, "\"mass\": 1", "\"mass\": 0, \"y\": 1", 0, kHatchback,
              "expected \"mass\" from 0.001 to 1e+06, found 0", true},
        Spoil{"NegativeMass", kHatchback, "\"mass\": 1", "\"mass\": -1", 0, kHatchback, "expected \"mass\" from 0.001", true},
        Spoil{"NoFinalRatio", kHatchback, "\"finalRatio\": ", "\"finalRatio\": 0, \"z\": ", 0, kHatchback,
              "expected \"finalRatio\" from 0.5 to 20, found 0", true},
        Spoil{"TorqueOfAStar", kHatchback, "\"engineTorque\": ", "\"engineTorque\": 1e30, \"w\": ", 0, kHatchback,
              "expected \"engineTorque\" from 1 to 10000, found 1e+30", true},
        Spoil{"InvertedRpmLimits", kHatchback, "\"maxEngineRPM\": ", "\"maxEngineRPM\": 600, \"v\": ", 0, kHatchback,
              "expected \"maxEngineRPM\" above \"minEngineRPM\"", true},
        Spoil{"WheelTheSizeOfAHouse", kHatchback, "\"radius\": ", "\"radius\": 40, \"u\": ", 0, kHatchback,
              "expected \"radius\" from 0.05 to 3, found 40", true},
        Spoil{"BodyOfAPlanet", kHatchback, "\"size\": [", "\"size\": [1e30, 1, 1], \"t\": [", 0, kHatchback,
              "expected \"size\" from 0.001 to 100000, found 1e+30", true},
        Spoil{"PartFarAway", kHatchback, "\"position\": [", "\"position\": [1e30, 0, 0], \"s\": [", 0, kHatchback,
              "expected \"position\" from -100000 to 100000, found 1e+30", true},
        Spoil{"TruncatedTemplate", kHatchback, "", "", 400, kHatchback, "", false},
        Spoil{"StepThatNeverEnds", kSettings, "\"fixedTimeStep\": 0.02", "\"fixedTimeStep\": 1e-7", 0, kSettings,
              "expected \"fixedTimeStep\" from 0.001 to 0.1, found 1e-07", true},
        Spoil{"BrokenSettings", kSettings, "", "", 300, kSettings, "", false},
        Spoil{"PresetBeyondTheList", kSettings, "\"behaviorSelectedIndex\": 1", "\"behaviorSelectedIndex\": 40", 0,
              kSettings, "expected \"behaviorSelectedIndex\" to name one of \"behaviorTypes\"", true},
        Spoil{"NegativeGrip", kGround, "\"forwardStiffness\": 1.0", "\"forwardStiffness\": -1", 0, kGround,
              "expected \"forwardStiffness\" from 0 to 10, found -1", true},
        Spoil{"BrokenGroundTable", kGround, "", "", 200, kGround, "", false},
        Spoil{"PropOfAContinent", kTrack, "\"size\": [60, 9, 12]", "\"size\": [1e30, 9, 12]", 0, kTrack,
              "expected three sizes above 0 and at most 500 m for \"size\"", true}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
