/*
 * Checks how eng::Resources finds, reads and reports asset files, and how it picks the assets
 * directory. The loading tests share a fixture that puts a Resources over a temporary directory;
 * they write their files there first, then ask for them by path, with or without an extension, and
 * look at the value or the kind of error. The directory tests instead lay out candidates under a
 * temporary root, set or clear GAME_ASSETS and call the static FindAssetsDir. That variable
 * belongs to the whole process, so their fixture saves it before a test and puts it back
 * afterwards.
 */
#include "engine/resources/Resources.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh directory per test, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        // The process id in the name keeps test processes running side by side apart; the counter
        // does the same for several directories within one process.
        static std::atomic<int> counter{0};
        path = fs::temp_directory_path() /
               ("racer-resources-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids are reused, so an earlier run that crashed may have left a directory of this
        // name. Its files would otherwise turn up in this test.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    // A copy would delete the directory while the first owner still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Parent directories are made on demand, so nested paths work directly. Binary mode keeps line
    // endings and byte order marks exactly as given. The stream is a temporary, so the file is
    // flushed and closed when the statement ends, before a test reads it.
    void Write(const fs::path& relative, std::string_view bytes) const
    {
        fs::create_directories((path / relative).parent_path());
        std::ofstream(path / relative, std::ios::binary) << bytes;
    }

    fs::path path;
};

class ResourcesTest : public ::testing::Test {
protected:
    TempDir assets;
    // Must stay below assets: members are initialised in the order they are declared, and this one
    // needs the finished path.
    eng::Resources resources{assets.path};
};

struct LinesCase {
    std::string_view name;
    std::string_view bytes;
    std::vector<std::string> lines;
};

class LoadLinesTest : public ResourcesTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(LoadLinesTest, SplitsLikeTheFileReads)
{
    assets.Write("RacerNames.txt", GetParam().bytes);
    const eng::Result<std::vector<std::string>> lines = resources.LoadLines("RacerNames");
    ASSERT_TRUE(lines.ok()) << lines.error().ToString();
    EXPECT_EQ(*lines, GetParam().lines);
}

// A newline ends a line rather than separating two, so "\n" gives one empty line while an empty
// file gives none. A carriage return is dropped only in front of a newline. The byte order mark is
// a literal of its own because a hex escape swallows all hex digits that follow, and "Ada"
// consists of nothing else.
INSTANTIATE_TEST_SUITE_P(Texts, LoadLinesTest, ::testing::Values(
    LinesCase{"FinalNewline", "Ada\nBo\n", {"Ada", "Bo"}},
    LinesCase{"NoFinalNewline", "Ada\nBo", {"Ada", "Bo"}},
    LinesCase{"CrLf", "Ada\r\nBo\r\n", {"Ada", "Bo"}},
    LinesCase{"EmptyLinesKept", "Ada\n\n\nBo\n\n", {"Ada", "", "", "Bo", ""}},
    LinesCase{"EmptyFile", "", {}},
    LinesCase{"OnlyANewline", "\n", {""}},
    LinesCase{"ByteOrderMarkDropped", "\xEF\xBB\xBF" "Ada\r\nBo", {"Ada", "Bo"}},
    LinesCase{"LoneCarriageReturnIsText", "Ada\rBo\n", {"Ada\rBo"}}),
    [](const ::testing::TestParamInfo<LinesCase>& test) { return std::string(test.param.name); });

TEST_F(ResourcesTest, FindsTheExactPathFirstThenTheTypesExtension)
{
    // Both files exist with different contents, so the text that comes back shows which one was
    // opened.
    assets.Write("Notes", "exact");
    assets.Write("Notes.txt", "with extension");
    assets.Write("RacerNames.txt", "\xEF\xBB\xBF" "Ada\n");
    assets.Write("DRV Assets/DRV_Settings.json", "{\"grip\": 1.5}");

    EXPECT_EQ(resources.LoadText("Notes").value(), "exact");
    EXPECT_EQ(resources.LoadText("Notes.txt").value(), "with extension");
    // The mark is dropped by LoadText too, not only when the text is split into lines.
    EXPECT_EQ(resources.LoadText("RacerNames").value(), "Ada\n");

    const eng::Result<eng::JsonDocument> settings = resources.LoadJson("DRV Assets/DRV_Settings");
    ASSERT_TRUE(settings.ok()) << settings.error().ToString();
    EXPECT_EQ(settings->Root().at("grip"), 1.5);

    // Text is not looked for as JSON, nor JSON as text.
    EXPECT_EQ(resources.LoadText("DRV Assets/DRV_Settings").error().kind, eng::Error::Kind::Missing);
    EXPECT_EQ(resources.LoadJson("RacerNames").error().kind, eng::Error::Kind::Missing);
}

TEST_F(ResourcesTest, ExistsForFilesOfAnyTypeButNotForDirectories)
{
    assets.Write("RacerNames.txt", "Ada\n");
    assets.Write("DRV Assets/DRV_Settings.json", "{}");
    EXPECT_TRUE(resources.Exists("RacerNames"));
    EXPECT_TRUE(resources.Exists("DRV Assets/DRV_Settings"));
    EXPECT_TRUE(resources.Exists("DRV Assets/DRV_Settings.json"));
    EXPECT_FALSE(resources.Exists("DRV Assets"));
    EXPECT_FALSE(resources.Exists("DRV Assets/Missing"));
    // The extension goes on the end of the whole path, so RacerNames.txt does not make
    // "RacerNames" a directory to look in.
    EXPECT_FALSE(resources.Exists("RacerNames/Inside"));
}

TEST_F(ResourcesTest, MissingIsReportedAsAbsentWithoutLogging)
{
    // Has to be alive before the loads, or what they log would not be caught.
    eng::log::Capture log;
    const eng::Result<std::string> text = resources.LoadText("DRV Assets/Nothing");
    const eng::Result<eng::JsonDocument> json = resources.LoadJson("Nothing");
    ASSERT_FALSE(text.ok());
    ASSERT_FALSE(json.ok());
    EXPECT_EQ(text.error().kind, eng::Error::Kind::Missing);
    // No file was found, so the error carries the path as it was asked for. Once a file has been
    // found, errors carry its full path instead, as the malformed and unreadable cases below
    // expect.
    EXPECT_EQ(text.error().file, "DRV Assets/Nothing");
    EXPECT_EQ(json.error().kind, eng::Error::Kind::Missing);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ResourcesTest, MalformedJsonNamesTheFileFoundAndTheLine)
{
    assets.Write("DRV Assets/DRV_Settings.json", "{\n  \"grip\": 1.5\n  \"drag\": 2\n}");
    const eng::Result<eng::JsonDocument> settings = resources.LoadJson("DRV Assets/DRV_Settings");
    ASSERT_FALSE(settings.ok());
    EXPECT_EQ(settings.error().kind, eng::Error::Kind::Malformed);
    EXPECT_EQ(settings.error().file, (assets.path / "DRV Assets/DRV_Settings.json").string());
    EXPECT_EQ(settings.error().line, 2);
}

TEST_F(ResourcesTest, ByteOrderMarkDoesNotShiftJsonLines)
{
    assets.Write("Scene.json", "\xEF\xBB\xBF{\n  \"objects\": [\n    {}\n  ]\n}");
    const eng::Result<eng::JsonDocument> scene = resources.LoadJson("Scene");
    ASSERT_TRUE(scene.ok()) << scene.error().ToString();
    EXPECT_EQ(scene->LineOf(scene->Root().at("objects").at(0)), 3);
}

TEST_F(ResourcesTest, UnreadableIsAnIoError)
{
    // The target is relative to the link's own directory, so the link points at itself. The entry
    // is there but cannot be opened, which has to be reported as Io and not as Missing.
    fs::create_symlink("Loop.txt", assets.path / "Loop.txt");   // resolving it never ends
    const eng::Result<std::string> text = resources.LoadText("Loop");
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().kind, eng::Error::Kind::Io);
    EXPECT_EQ(text.error().file, (assets.path / "Loop.txt").string());
}

class ResourcePathTest : public ResourcesTest, public ::testing::WithParamInterface<std::string_view> {};

TEST_P(ResourcePathTest, PathsLeavingTheAssetsDirectoryAreRejected)
{
    // This file exists, so "Inside/../Inside/Secret" would load if only the place it resolves to
    // counted. A path containing ".." is refused even when it ends up inside the assets directory.
    assets.Write("Inside/Secret.txt", "no");
    const eng::Result<std::string> text = resources.LoadText(GetParam());
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().kind, eng::Error::Kind::Invalid);
    EXPECT_FALSE(resources.Exists(GetParam()));
    EXPECT_FALSE(resources.LoadJson(GetParam()).ok());
}

INSTANTIATE_TEST_SUITE_P(Paths, ResourcePathTest,
                         ::testing::Values("", "/etc/hostname", "../RacerNames", "Inside/../Inside/Secret",
                                           "Inside/.."));

// Candidates for the assets directory, each made to exist or not.
struct SearchCase {
    std::string_view name;
    // The has flags say whether the option or variable is given at all, the Exists flags whether
    // the directory is really made. Given but not made is the pair that must end in a refusal.
    bool hasOption;
    bool optionExists;
    bool hasVariable;
    bool variableExists;
    bool besideExists;
    bool installedExists;
    std::string_view expected;   // "option", "variable", "beside", "installed"; or the refusal: "no option", "no variable", "none"
};

// Restores GAME_ASSETS after the test.
class AssetsVariableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied into a string because a later setenv may invalidate the pointer from getenv. If
        // the variable was unset, saved stays empty and TearDown removes the variable instead of
        // giving it an empty value.
        if (const char* value = std::getenv("GAME_ASSETS")) saved = value;
    }
    void TearDown() override
    {
        if (saved) {
            ::setenv("GAME_ASSETS", saved->c_str(), 1);
        } else {
            ::unsetenv("GAME_ASSETS");
        }
    }

    eng::Resources::Search Searching(std::optional<fs::path> option) const { return {std::move(option), "--assets", "GAME_ASSETS", "game"}; }

    TempDir root;
    std::optional<std::string> saved;
};

class FindAssetsDirTest : public AssetsVariableTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(FindAssetsDirTest, FollowsOptionThenVariableThenBesideThenInstalledAndNeverPassesOverANamedOne)
{
    const SearchCase& c = GetParam();
    const fs::path option = root.path / "option";
    const fs::path variable = root.path / "variable";
    const fs::path executable = root.path / "prefix/bin/racer";
    const fs::path beside = root.path / "prefix/bin/assets";
    const fs::path installed = root.path / "prefix/share/game/assets";
    // Only the folder is made. The executable itself never exists here, so the search has to work
    // from its path alone.
    fs::create_directories(executable.parent_path());
    if (c.optionExists) fs::create_directories(option);
    if (c.variableExists) fs::create_directories(variable);
    if (c.besideExists) fs::create_directories(beside);
    if (c.installedExists) fs::create_directories(installed);
    if (c.hasVariable) {
        ::setenv("GAME_ASSETS", variable.c_str(), 1);
    } else {
        ::unsetenv("GAME_ASSETS");
    }

    const eng::Result<fs::path> found =
        eng::Resources::FindAssetsDir(Searching(c.hasOption ? std::optional<fs::path>(option) : std::nullopt), executable);

    // All three refusals become nullopt here; the message checked further down tells them apart.
    const std::optional<fs::path> expected = c.expected == "option"      ? std::optional<fs::path>(option)
                                             : c.expected == "variable"  ? std::optional<fs::path>(variable)
                                             : c.expected == "beside"    ? std::optional<fs::path>(beside)
                                             : c.expected == "installed" ? std::optional<fs::path>(installed)
                                                                         : std::nullopt;
    ASSERT_EQ(found.ok(), expected.has_value()) << (found ? "" : found.error().ToString());
    if (expected) {
        EXPECT_EQ(*found, *expected);
        return;
    }
    // A refusal names what was asked for and could not be had.
    const std::string message = found.error().ToString();
    const std::string_view said = c.expected == "no option"     ? "--assets names no directory"
                                  : c.expected == "no variable" ? "GAME_ASSETS names no directory"
                                                                : "give one with --assets or GAME_ASSETS";
    EXPECT_NE(message.find(said), std::string::npos) << message;
}

// The two missing cases leave later candidates in place, so falling through to one of them would
// be noticed: a mistyped option must not quietly load other assets.
INSTANTIATE_TEST_SUITE_P(Candidates, FindAssetsDirTest, ::testing::Values(
    SearchCase{"OptionWins", true, true, true, true, true, true, "option"},
    SearchCase{"VariableBeatsExecutable", false, false, true, true, true, true, "variable"},
    SearchCase{"MissingOptionIsAnError", true, false, true, true, true, true, "no option"},
    SearchCase{"BesideExecutable", false, false, false, false, true, true, "beside"},
    SearchCase{"MissingVariableIsAnError", false, false, true, false, true, true, "no variable"},
    SearchCase{"InstallPrefix", false, false, false, false, false, true, "installed"},
    SearchCase{"NothingFound", false, false, false, false, false, false, "none"}),
    [](const ::testing::TestParamInfo<SearchCase>& test) { return std::string(test.param.name); });

TEST_F(AssetsVariableTest, ReadsTheVariableWhenSearchingFromThisExecutable)
{
    ::setenv("GAME_ASSETS", root.path.c_str(), 1);
    // Without a second argument the search starts from the running test binary. The variable is
    // set and comes first, so the result does not depend on where that binary lies.
    const eng::Result<fs::path> found = eng::Resources::FindAssetsDir(Searching(std::nullopt));
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(*found, root.path);
}

} // namespace
