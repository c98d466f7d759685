/*
 * Checks the UI's output as ImGui draw data, without rendering it. The fixture tests add widgets
 * to a ready canvas, call Draw with a screen size and inspect the returned commands, vertices and
 * log. The gallery test builds its own world and draws it at several screen ratios, and the last
 * test reads the default font files from disk. Log captures are opened just before the calls whose
 * messages matter.
 */
#include "UiFixture.h"

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiGallery.h"
#include "engine/ui/UiFonts.h"

#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using ui_test::UiFixture;

TEST_F(UiFixture, DrawingEmitsDrawListsOnTheScreenFromTheFontAtlasAndSprites)
{
    auto sprite = std::make_shared<eng::Image>();
    sprite->width = sprite->height = 2;
    // 2 x 2 pixels at 4 bytes each make 16 bytes, all opaque white.
    sprite->rgba.assign(16, 255);
    auto& picture = Widget<eng::UiImage>("Picture", {-400, 0}, {200, 200});
    picture.sprite = sprite;
    auto& label = world.CreateObject("Label", canvasObject);
    label.AddComponent<eng::RectTransform>().Place({0.5f, 0.5f}, {300, 0}, {600, 100});
    auto& text = label.AddComponent<eng::Text>();
    text.text = "LAP 2/3";
    text.effect = eng::TextEffect::Outline;

    // Drawn at another size first, so the checks on the second result also show that nothing
    // sticks to the earlier size.
    EXPECT_EQ(ui.Draw(1920, 1080) != nullptr, true);
    const ImDrawData* data = ui.Draw(1280, 720);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(ui.fontAtlas(), nullptr);
    EXPECT_GT(ui.fontAtlas()->width, 0);
    EXPECT_EQ(data->DisplaySize.x, 1280.0f);
    bool usedAtlas = false, usedSprite = false;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            // Commands carry the address of the image as their texture id, so comparing pointers
            // tells which image each one draws.
            usedAtlas |= cmd.TextureId == static_cast<const void*>(ui.fontAtlas());
            usedSprite |= cmd.TextureId == static_cast<const void*>(sprite.get());
        }
        // At 1280x720 the canvas scale is 2/3, so the label's centre lies at x = 640 + 200 = 840
        // and its box spans 640 to 1040. Both widgets fit well inside, and a vertex outside would
        // mean wrong scaling.
        for (const ImDrawVert& v : list->VtxBuffer) {
            EXPECT_GE(v.pos.x, 0.0f);
            EXPECT_LE(v.pos.x, 1280.0f);
            EXPECT_GE(v.pos.y, 0.0f);
            EXPECT_LE(v.pos.y, 720.0f);
        }
    }
    EXPECT_TRUE(usedAtlas);
    EXPECT_TRUE(usedSprite);
}

TEST_F(UiFixture, AMissingOrDamagedFontFileIsNamedAndTheBuiltInFontStandsIn)
{
    const auto dir = std::filesystem::temp_directory_path() / "racer_font_test";
    std::filesystem::create_directories(dir);
    const auto damaged = dir / "Broken.ttf";
    {
        std::ofstream out(damaged, std::ios::binary);
        // The length is given because the literal begins with a zero byte; without it the string
        // would be empty.
        out << std::string("\x00\x01\x00\x00\x00\x09", 6) << std::string(40, 'x');
    }
    ui.SetFontFile(eng::FontFace::Display, damaged);
    // No object made in this test uses the Icons face, yet its missing file must be logged too.
    ui.SetFontFile(eng::FontFace::Icons, dir / "NoSuchFont.ttf");
    auto& label = world.CreateObject("Speed", canvasObject);
    label.AddComponent<eng::RectTransform>().Place({0.5f, 0.5f}, {0, 0}, {600, 200});
    auto& text = label.AddComponent<eng::Text>();
    text.text = "187";
    text.font = eng::FontFace::Display;

    eng::log::Capture capture;
    EXPECT_NE(ui.Draw(1920, 1080), nullptr);
    EXPECT_TRUE(capture.Contains(eng::log::Level::Error, damaged.string()));
    EXPECT_TRUE(capture.Contains((dir / "NoSuchFont.ttf").string()));
    std::string why;
    // A rejected font must also fill in a reason, which callers can show.
    std::vector<unsigned char> bytes(10, 0);
    EXPECT_FALSE(eng::UiFonts::LooksLikeFont(bytes, why));
    EXPECT_FALSE(why.empty());
    std::filesystem::remove_all(dir);
}

TEST(UiGallery, ShowsEveryWidgetAndDrawsCleanlyAtEveryRatio)
{
    // There is no fixture here, so the test adds the input and UI subsystems itself.
    eng::World world(1);
    world.AddSubsystem<eng::Input>(world);
    auto& ui = world.AddSubsystem<eng::Ui>(world);
    eng::Object& gallery = eng::BuildUiGallery(world);
    // Lower bounds let the gallery grow without changing this test; only the scroll view is
    // counted exactly.
    EXPECT_GE(gallery.GetComponentsInChildren<eng::Button>().size(), 6u);
    EXPECT_GE(gallery.GetComponentsInChildren<eng::Toggle>().size(), 2u);
    EXPECT_GE(gallery.GetComponentsInChildren<eng::Slider>().size(), 2u);
    EXPECT_GE(gallery.GetComponentsInChildren<eng::Scrollbar>().size(), 2u);
    EXPECT_GE(gallery.GetComponentsInChildren<eng::InputField>().size(), 2u);
    EXPECT_EQ(gallery.GetComponentsInChildren<eng::ScrollView>().size(), 1u);
    const auto dropdowns = gallery.GetComponentsInChildren<eng::Dropdown>();
    // An open list and a visible focus mark must be there from the start, so that the draws below
    // cover those states too.
    EXPECT_TRUE(std::any_of(dropdowns.begin(), dropdowns.end(), [](const eng::Dropdown* d) { return d->expanded(); }));
    EXPECT_TRUE(ui.focusVisible());

    eng::log::Capture capture;
    // The ratios are 16:9, 19.5:9 and 4:3, so the canvas is drawn at its reference shape, wider
    // and narrower.
    for (glm::ivec2 size : {glm::ivec2(1920, 1080), glm::ivec2(2340, 1080), glm::ivec2(1440, 1080)}) {
        world.Step(1);
        const ImDrawData* data = ui.Draw(size.x, size.y);
        ASSERT_NE(data, nullptr);
        // Guards against a frame that draws almost nothing and therefore logs nothing either.
        EXPECT_GT(data->TotalVtxCount, 1000);
    }
    EXPECT_FALSE(capture.Contains(eng::log::Level::Warning, "")) << "the gallery logged a warning";
    EXPECT_FALSE(capture.Contains(eng::log::Level::Error, ""));
}

TEST(UiFonts, TheDebianFontFilesAreRealFonts)
{
    eng::UiFonts fonts;
    for (int f = 0; f < eng::kFontFaceCount; ++f) {
        std::ifstream in(fonts.file(static_cast<eng::FontFace>(f)), std::ios::binary);
        // Stops at the first face whose file cannot be opened, so the test needs the default fonts
        // installed on the machine.
        ASSERT_TRUE(in) << fonts.file(static_cast<eng::FontFace>(f));
        // Stream buffer iterators read raw bytes without skipping whitespace; the empty braces
        // stand for the end of the stream.
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::string why;
        EXPECT_TRUE(eng::UiFonts::LooksLikeFont(bytes, why)) << fonts.file(static_cast<eng::FontFace>(f)) << ": " << why;
    }
}

} // namespace
