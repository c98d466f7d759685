/*
 * Runs argument lists through the real command line parser and checks the resulting WindowOptions.
 * Parsing has two stages: AddTo ties the options to the parser, which fills them in, and Finish
 * then checks and completes them, returning a complaint or an empty string. Good lines are judged
 * by the fields, bad ones by the complaint.
 */
#include "engine/platform/WindowOptions.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace eng {
namespace {

// Parses a command line the way `racer view` does; returns Finish's complaint ("" when fine).
std::string Parse(WindowOptions& options, std::vector<std::string> args)
{
    CLI::App app;
    options.AddTo(app);
    // The parser skips the first entry as the program name. The pointers refer to strings in args,
    // which outlives the parse.
    std::vector<const char*> argv{"racer"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    app.parse(static_cast<int>(argv.size()), argv.data());
    return options.Finish();
}

TEST(WindowOptionsTest, EveryOptionParsesInOnePlace)
{
    WindowOptions o;
    EXPECT_EQ(Parse(o, {"--offscreen", "--size", "640x360", "--quality", "Ultra", "--script", "in.json", "--record",
                        "out.json", "--shot", "b.png", "--at", "3", "--shot", "a.png", "--at", "1.5"}),
              "");
    EXPECT_TRUE(o.offscreen);
    EXPECT_EQ(o.size, glm::ivec2(640, 360));
    // The argument is the fallback when no quality is given, so a named level must win over the 0
    // passed here.
    EXPECT_EQ(o.QualityLevel(0), 5);
    EXPECT_EQ(o.script, "in.json");
    EXPECT_EQ(o.record, "out.json");
    ASSERT_EQ(o.shots.size(), 2u);
    // Each --at belongs to the --shot at the same position: b.png at 3 s, a.png at 1.5 s. Sorting
    // by time must keep those pairs together.
    EXPECT_EQ(o.shots[0].file, "a.png") << "shots in time order";
    EXPECT_DOUBLE_EQ(o.shots[0].at, 1.5);
    EXPECT_EQ(o.shots[1].file, "b.png");
}

TEST(WindowOptionsTest, DefaultsWithoutOptions)
{
    WindowOptions o;
    EXPECT_EQ(Parse(o, {}), "");
    EXPECT_FALSE(o.offscreen);
    EXPECT_EQ(o.size, glm::ivec2(1280, 720));
    EXPECT_EQ(o.QualityLevel(3), 3);
    EXPECT_TRUE(o.shots.empty());
}

struct BadLine {
    std::vector<std::string> args;
    // Text the complaint must contain. For a shot without a time that is the absent --at, not the
    // --shot that was typed.
    std::string mentions;
};

class WindowOptionsBadTest : public ::testing::TestWithParam<BadLine> {};

TEST_P(WindowOptionsBadTest, BadValuesAreRefusedNamingTheOption)
{
    WindowOptions o;
    const std::string complaint = Parse(o, GetParam().args);
    EXPECT_NE(complaint.find(GetParam().mentions), std::string::npos) << complaint;
}

// These lines must get through the parser itself, since an exception from it would fail the test
// before Finish could complain.
INSTANTIATE_TEST_SUITE_P(Lines, WindowOptionsBadTest,
                         ::testing::Values(BadLine{{"--size", "0x10"}, "--size"}, BadLine{{"--size", "640"}, "--size"},
                                           BadLine{{"--size", "64x36x2"}, "--size"},
                                           BadLine{{"--shot", "a.png"}, "--at"},
                                           BadLine{{"--shot", "a.png", "--at", "-1"}, "--at"},
                                           BadLine{{"--quality", "Shiny"}, "--quality"},
                                           BadLine{{"--quality", "6"}, "--quality"}));

} // namespace
} // namespace eng
