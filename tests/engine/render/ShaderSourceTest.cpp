/*
 * Exercises shader loading and texture fallback against real files in a temporary folder. The
 * fixture creates the folder before a test and deletes it afterwards; the test writes small GLSL
 * or image files there, calls the loader and inspects the returned text, file list or error. The
 * test of compiler messages writes no files and fills in the file list by hand.
 */
#include "engine/render/ImageFile.h"
#include "engine/render/ShaderSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace eng {
namespace {

class ShaderSourceTest : public ::testing::Test {
protected:
    // One folder per test: ctest runs the tests side by side.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                (std::string("racer_shader_test_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(dir / "common"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // the file closed before a loader opens it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
};

TEST_F(ShaderSourceTest, IncludesExpandOnceWithLineMarkers)
{
    Write("common/A.glsl", "float a;\n");
    Write("common/B.glsl", "#include \"common/A.glsl\"\nfloat b;\n");
    // A is reached twice, directly and through B, so expanding it each time would leave two copies
    // of its text.
    Write("Thing.glsl", "#include \"common/A.glsl\"\n#include \"common/B.glsl\"\nvoid main() {}\n");
    const Result<ShaderSource> s = ShaderSource::Load(dir, "Thing", "VERTEX");
    ASSERT_TRUE(s) << s.error().ToString();
    EXPECT_EQ(s->text.rfind("#version 330 core\n#define VERTEX\n", 0), 0u);
    EXPECT_EQ(s->text.find("float a;"), s->text.rfind("float a;")) << "included once";
    EXPECT_NE(s->text.find("float b;"), std::string::npos);
    ASSERT_EQ(s->files.size(), 3u);
    EXPECT_EQ(s->files[0], "Thing.glsl");
    EXPECT_NE(s->text.find("#line 3 0\nvoid main"), std::string::npos) << "back in the shader after its includes";
}

TEST_F(ShaderSourceTest, CompilerMessagesNameTheFileAndLine)
{
    ShaderSource s;
    s.files = {"Standard.glsl", "common/Lighting.glsl"};
    // The leading number indexes the file list: "1:12(5)" becomes common/Lighting.glsl:12 with the
    // column dropped, and "0(3)" becomes Standard.glsl:3.
    EXPECT_EQ(s.NameFiles("1:12(5): error: `x' undeclared\n0(3) : error C0000: syntax"),
              "common/Lighting.glsl:12: error: `x' undeclared\nStandard.glsl:3 : error C0000: syntax");
    EXPECT_EQ(s.NameFiles("no reference here"), "no reference here");
}

TEST_F(ShaderSourceTest, MissingIncludeNamesTheIncludingFileAndLine)
{
    Write("Broken.glsl", "float x;\n#include \"common/Nope.glsl\"\n");
    const Result<ShaderSource> s = ShaderSource::Load(dir, "Broken", "FRAGMENT");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().file, "Broken.glsl");
    EXPECT_EQ(s.error().line, 2);
    EXPECT_NE(s.error().what.find("common/Nope.glsl"), std::string::npos);
    const Result<ShaderSource> escape = [&] {
        Write("Escape.glsl", "#include \"../secret\"\n");
        return ShaderSource::Load(dir, "Escape", "VERTEX");
    }();
    EXPECT_FALSE(escape);
}

TEST_F(ShaderSourceTest, DamagedTextureGetsAFlatStandIn)
{
    Write("bad.png", "this is not a png");
    // The fallback colour is given in floats and read back as bytes: 1.0 becomes 255 and 0.0 stays
    // 0.
    const auto texture = LoadTextureOr(dir / "bad.png", {1.0f, 0.0f, 1.0f, 1.0f});
    ASSERT_TRUE(texture);
    ASSERT_FALSE(texture->empty());
    EXPECT_EQ(texture->pixel(0, 0)[0], 255);
    EXPECT_EQ(texture->pixel(0, 0)[1], 0);
    const Result<Image> missing = LoadPng(dir / "none.png");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().ToString().find("none.png"), std::string::npos);
}

} // namespace
} // namespace eng
