/*
 * Exercises a cache that keeps baked data in files: an equal key finds what was stored, another
 * key does not, and a damaged file costs a warning and a fresh bake. The tests that touch the disk
 * work in a scratch directory and make keys and payloads with small helpers. They go behind the
 * cache's back through FileFor, ReadFile and WriteFile to damage, age or compare its files. The
 * test of the default directory changes environment variables instead, which the whole process
 * shares, so its fixture puts them back.
 */
#include "engine/core/BakeCache.h"

#include "engine/core/Log.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Copies the characters without a terminating null, so the result does not depend on the text
// staying alive.
std::vector<std::byte> Bytes(std::string_view text)
{
    const auto bytes = std::as_bytes(std::span(text.data(), text.size()));
    return {bytes.begin(), bytes.end()};
}

// Kind, format and program build are the same for each call, so within a run two keys are equal
// exactly when their inputs are. Tests can therefore build a key afresh wherever they need one.
eng::BakeKey Key(std::string_view input)
{
    eng::BakeKey key("test", 1);
    key.Add(input).AddProgramBuild();
    return key;
}

// Gives an empty string when the file cannot be opened.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the bytes
// can be read back straight away.
void WriteFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(BakeCacheTest, GivesBackWhatWasStoredUnderTheSameKey)
{
    eng::test::ScratchDir dir;
    // Two levels that do not exist yet, so Store has to create the directories itself.
    const eng::BakeCache cache(dir / "nested" / "cache");
    cache.Store(Key("track A"), Bytes("the baked mesh"));
    const auto loaded = cache.Load(Key("track A"));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, Bytes("the baked mesh"));
    EXPECT_FALSE(cache.Load(Key("track B")).has_value()) << "other inputs must never find it";
}

TEST(BakeCacheTest, ReplacesAnEarlierBakeAndLeavesNoTemporaryFiles)
{
    eng::test::ScratchDir dir;
    const eng::BakeCache cache(dir.Path());
    cache.Store(Key("track"), Bytes("first"));
    cache.Store(Key("track"), Bytes("second, longer"));
    // An empty optional never equals a vector, so this checks both that a bake was found and what
    // it holds.
    EXPECT_EQ(cache.Load(Key("track")), Bytes("second, longer"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path())) names.push_back(entry.path().filename().string());
    // One file is left after two stores: the second took the place of the first, and no temporary
    // file stayed behind.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], cache.FileFor(Key("track")).filename().string());
}

TEST(BakeCacheTest, TheFirstStoreOfARunClearsOutWeekOldBakesAndDeadTemporaryFiles)
{
    eng::test::ScratchDir dir;
    {
        // The bakes to be aged come from a separate cache object, because clearing out happens on
        // an object's first store. The cache under test must not have stored anything before the
        // files have their old dates.
        const eng::BakeCache earlier(dir.Path());
        earlier.Store(Key("old track"), Bytes("old"));
        earlier.Store(Key("recent track"), Bytes("recent"));
    }
    const eng::BakeCache cache(dir.Path());
    const auto now = fs::file_time_type::clock::now();
    // Eight days is past the week and six days is within it, so the pair brackets the limit.
    fs::last_write_time(cache.FileFor(Key("old track")), now - std::chrono::hours(24 * 8));
    fs::last_write_time(cache.FileFor(Key("recent track")), now - std::chrono::hours(24 * 6));
    // Temporary files carry the name of the bake they are for plus a suffix. One is made two hours
    // old and counts as abandoned; the other keeps its fresh date, as another process may still be
    // writing it.
    const fs::path deadWrite = cache.FileFor(Key("x")).string() + ".tmp-99999-0";
    const fs::path liveWrite = cache.FileFor(Key("y")).string() + ".tmp-99998-0";
    WriteFile(deadWrite, "half");
    WriteFile(liveWrite, "being written");
    fs::last_write_time(deadWrite, now - std::chrono::hours(2));
    // Older than either bake but not named like a cache file, so it must be left alone.
    WriteFile(dir / "notes.txt", "not ours");
    fs::last_write_time(dir / "notes.txt", now - std::chrono::hours(24 * 30));

    cache.Store(Key("new track"), Bytes("new"));
    EXPECT_FALSE(fs::exists(cache.FileFor(Key("old track"))));
    EXPECT_FALSE(fs::exists(deadWrite));
    EXPECT_EQ(cache.Load(Key("recent track")), Bytes("recent"));
    EXPECT_EQ(cache.Load(Key("new track")), Bytes("new"));
    EXPECT_TRUE(fs::exists(liveWrite));
    EXPECT_TRUE(fs::exists(dir / "notes.txt"));
}

// The damage function gets the whole stored file and returns what to write in its place. A plain
// function pointer is enough because the lambdas below capture nothing.
struct DamageCase {
    const char* name;
    std::string (*damage)(std::string file);
    const char* said;
};

class BakeCacheDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(BakeCacheDamageTest, PassesOverABadFileWithOneLogLineAndBakesAfresh)
{
    eng::test::ScratchDir dir;
    const eng::BakeCache cache(dir.Path());
    cache.Store(Key("track"), Bytes("a payload long enough to damage somewhere in its middle"));
    const fs::path file = cache.FileFor(Key("track"));
    WriteFile(file, GetParam().damage(ReadFile(file)));

    // Capturing starts after the store and the damage, so the count covers the load alone.
    eng::log::Capture log;
    EXPECT_FALSE(cache.Load(Key("track")).has_value());
    EXPECT_EQ(log.Count("baked data"), 1u);
    EXPECT_TRUE(log.Contains(eng::log::Level::Warning, GetParam().said));

    // A bad file must not block its key: the next store replaces it and loads normally.
    cache.Store(Key("track"), Bytes("baked again"));
    EXPECT_EQ(cache.Load(Key("track")), Bytes("baked again"));
}

// Each kind of damage has its own message. Foreign keeps the file's length, so it has to be
// recognised by content, while OtherDigest flips one bit in the header, so that the file seems to
// belong to another key.
INSTANTIATE_TEST_SUITE_P(
    Files, BakeCacheDamageTest,
    ::testing::Values(
        DamageCase{"FlippedPayloadByte", [](std::string f) { f[f.size() - 10] ^= 0x20; return f; }, "is damaged"},
        DamageCase{"CutShort", [](std::string f) { return f.substr(0, f.size() - 5); }, "cut short"},
        DamageCase{"HeaderOnlyHalf", [](std::string f) { return f.substr(0, 20); }, "cut short"},
        DamageCase{"Empty", [](std::string) { return std::string(); }, "cut short"},
        DamageCase{"Foreign", [](std::string f) { return std::string(f.size(), 'x'); }, "not a cache file"},
        DamageCase{"OtherDigest", [](std::string f) { f[20] ^= 0x01; return f; }, "other inputs"}),
    [](const auto& param) { return std::string(param.param.name); });

std::size_t FilesIn(const fs::path& dir)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++count;
    return count;
}

TEST(BakeCacheTest, ReadsTheBuildsBakesWhenItHasNoneOfItsOwnAndNeverWritesThere)
{
    eng::test::ScratchDir dir;
    const fs::path built = dir / "built";
    // The build's bakes are written by an ordinary cache pointed at that directory, so names and
    // format match what the second cache looks for.
    eng::BakeCache(built).Store(Key("track A"), Bytes("baked by the build"));
    const std::string builtFile = ReadFile(eng::BakeCache(built).FileFor(Key("track A")));

    const eng::BakeCache cache(dir / "cache", built);
    EXPECT_EQ(cache.Load(Key("track A")), Bytes("baked by the build"));
    EXPECT_FALSE(cache.Load(Key("track B")).has_value()) << "other inputs must never find it";

    // Track A exists in the build's directory and track B does not; storing both checks that
    // neither an existing nor a new bake is written there.
    cache.Store(Key("track A"), Bytes("baked here"));
    cache.Store(Key("track B"), Bytes("baked here too"));
    EXPECT_EQ(cache.Load(Key("track A")), Bytes("baked here")) << "the cache's own copy comes first";
    EXPECT_EQ(cache.Load(Key("track B")), Bytes("baked here too"));
    EXPECT_EQ(FilesIn(built), 1u);
    // The count alone would miss a file overwritten in place, so the bytes are compared with the
    // copy taken at the start.
    EXPECT_EQ(ReadFile(eng::BakeCache(built).FileFor(Key("track A"))), builtFile);
}

TEST(BakeCacheTest, ADamagedBakeOfTheBuildIsPassedOverWithOneLogLine)
{
    eng::test::ScratchDir dir;
    const fs::path built = dir / "built";
    const eng::BakeCache builder(built);
    builder.Store(Key("track"), Bytes("a payload long enough to damage somewhere in its middle"));
    std::string file = ReadFile(builder.FileFor(Key("track")));
    file[file.size() - 10] ^= 0x20;
    WriteFile(builder.FileFor(Key("track")), file);

    const eng::BakeCache cache(dir / "cache", built);
    eng::log::Capture log;
    // The cache's own directory has no bake yet, and that adds no line; the one warning is about
    // the build's file.
    EXPECT_FALSE(cache.Load(Key("track")).has_value());
    EXPECT_EQ(log.Count("baked data"), 1u);
    EXPECT_TRUE(log.Contains(eng::log::Level::Warning, "is damaged"));

    cache.Store(Key("track"), Bytes("baked again"));
    EXPECT_EQ(cache.Load(Key("track")), Bytes("baked again"));
}

TEST(BakeCacheTest, AnUnwritableDirectoryIsSaidOnceAndNothingIsKept)
{
    eng::test::ScratchDir dir;
    // A plain file stands where a parent directory is needed, so creating the cache directory
    // fails whatever rights the user running the tests has.
    WriteFile(dir / "file", "not a directory");
    const eng::BakeCache cache(dir / "file" / "cache");
    eng::log::Capture log;
    cache.Store(Key("one"), Bytes("x"));
    cache.Store(Key("two"), Bytes("y"));
    EXPECT_EQ(log.Count("cannot be kept"), 1u);
    EXPECT_FALSE(cache.Load(Key("one")).has_value());
}

// Saves the variables that decide the default directory and restores them afterwards, so later
// tests in the process see the real environment.
class BakeCacheDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"RACER_CACHE", "XDG_CACHE_HOME", "HOME"}) {
            // The value is copied into a string because a later setenv may invalidate the pointer.
            // An unset variable is kept as nullopt, apart from one set to an empty text.
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            // The 1 lets setenv overwrite what the test left there; variables that were unset
            // before are removed again.
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(BakeCacheDirectoryTest, TheVariableWinsThenXdgThenHome)
{
    setenv("HOME", "/home/player", 1);
    setenv("XDG_CACHE_HOME", "/xdg/cache", 1);
    setenv("RACER_CACHE", "/chosen/cache", 1);
    EXPECT_EQ(eng::BakeCache::DefaultDirectory(), fs::path("/chosen/cache"));
    // An empty variable counts as unset. The directory from RACER_CACHE is used as it stands,
    // while the other two get a racer folder added.
    setenv("RACER_CACHE", "", 1);
    EXPECT_EQ(eng::BakeCache::DefaultDirectory(), fs::path("/xdg/cache/racer"));
    setenv("XDG_CACHE_HOME", "relative/cache", 1);   // XDG says to ignore a relative one
    EXPECT_EQ(eng::BakeCache::DefaultDirectory(), fs::path("/home/player/.cache/racer"));
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(eng::BakeCache::DefaultDirectory(), fs::path("/home/player/.cache/racer"));
}

} // namespace
