#include "UiFixture.h"

#include <cmath>

namespace {

using ui_test::UiFixture;

struct Screen {
    int width, height;
};

class LayoutAtScreenSizes : public UiFixture, public ::testing::WithParamInterface<Screen> {};

// Canvas units scale so 1920x1080 fits the screen whole.
TEST_P(LayoutAtScreenSizes, AnchorsHoldTheirCornersAndStretchesFillTheCanvas)
{
    const Screen s = GetParam();
    const float scale = std::min(static_cast<float>(s.width) / 1920.0f, static_cast<float>(s.height) / 1080.0f);
    eng::Object& corner = world.CreateObject("TopRight", canvasObject);
    auto& badge = corner.AddComponent<eng::RectTransform>();
    badge.Place({1.0f, 1.0f}, {-40.0f, -30.0f}, {300.0f, 120.0f});
    eng::Object& strip = world.CreateObject("Bottom", canvasObject);
    auto& bar = strip.AddComponent<eng::RectTransform>();
    bar.Stretch({0.0f, 0.0f}, {1.0f, 0.0f}, {50.0f, 20.0f}, {50.0f, -100.0f});   // 80 units tall
    eng::Object& inner = world.CreateObject("Inner", &strip);
    auto& dot = inner.AddComponent<eng::RectTransform>();
    dot.Place({0.0f, 0.5f}, {10.0f, 0.0f}, {20.0f, 20.0f});

    ui.Layout({static_cast<float>(s.width), static_cast<float>(s.height)});

    const auto c = badge.ScreenCorners();
    EXPECT_NEAR(c[2].x, s.width - 40.0f * scale, 0.01f);            // top right corner
    EXPECT_NEAR(c[2].y, s.height - 30.0f * scale, 0.01f);
    EXPECT_NEAR(c[0].x, s.width - 340.0f * scale, 0.01f);           // bottom left corner
    EXPECT_NEAR(c[0].y, s.height - 150.0f * scale, 0.01f);

    const auto b = bar.ScreenCorners();
    EXPECT_NEAR(b[0].x, 50.0f * scale, 0.01f);
    EXPECT_NEAR(b[0].y, 20.0f * scale, 0.01f);
    EXPECT_NEAR(b[2].x, s.width - 50.0f * scale, 0.01f);
    EXPECT_NEAR(b[2].y, 100.0f * scale, 0.01f);
    EXPECT_NEAR(bar.width(), s.width / scale - 100.0f, 0.01f);

    // The child hangs off its parent's left edge, vertically centred.
    EXPECT_NEAR(dot.screenPosition().x, 60.0f * scale, 0.01f);
    EXPECT_NEAR(dot.screenPosition().y, 60.0f * scale, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Ratios, LayoutAtScreenSizes,
                         ::testing::Values(Screen{1920, 1080}, Screen{1280, 720}, Screen{2340, 1080}, Screen{1440, 1080},
                                           Screen{3840, 2160}, Screen{1080, 1920}),
                         [](const ::testing::TestParamInfo<Screen>& param) {
                             return std::to_string(param.param.width) + "x" + std::to_string(param.param.height);
                         });

TEST(CanvasScale, ExpandFitsTheReferenceAndMatchBlendsWidthAndHeight)
{
    eng::Canvas canvas;
    EXPECT_FLOAT_EQ(canvas.ScaleFor({2340.0f, 1080.0f}), 1.0f);                 // a tall phone gains width
    EXPECT_FLOAT_EQ(canvas.ScaleFor({1440.0f, 1080.0f}), 0.75f);                // a tablet gains height
    EXPECT_FLOAT_EQ(canvas.SizeFor({1440.0f, 1080.0f}).y, 1440.0f);
    canvas.scaleMode = eng::CanvasScaleMode::MatchWidthOrHeight;
    EXPECT_NEAR(canvas.ScaleFor({2340.0f, 1080.0f}), std::sqrt(2340.0f / 1920.0f), 1e-5f);
    canvas.matchWidthOrHeight = 1.0f;
    EXPECT_NEAR(canvas.ScaleFor({1440.0f, 1080.0f}), 1.0f, 1e-5f);
}

TEST_F(UiFixture, HitsFollowRotatedAndNestedRectangles)
{
    // A 400x100 bar turned 90 degrees stands upright; a child at its local right end follows.
    eng::Object& wheel = world.CreateObject("Wheel", canvasObject);
    auto& wheelRect = wheel.AddComponent<eng::RectTransform>();
    wheelRect.Place({0.5f, 0.5f}, {0.0f, 0.0f}, {400.0f, 100.0f});
    wheelRect.rotation = 90.0f;
    wheel.AddComponent<eng::UiImage>();
    eng::Object& tip = world.CreateObject("Tip", &wheel);
    auto& tipRect = tip.AddComponent<eng::RectTransform>();
    tipRect.Place({1.0f, 0.5f}, {-25.0f, 0.0f}, {50.0f, 50.0f});
    tipRect.scale = {2.0f, 2.0f};
    tip.AddComponent<eng::UiImage>();
    ui.Layout({1920.0f, 1080.0f});

    EXPECT_EQ(ui.Raycast(At(0.0f, -150.0f)), &wheel);   // inside the upright bar
    EXPECT_EQ(ui.Raycast(At(150.0f, 0.0f)), nullptr);   // where the bar lay before turning
    // The tip sits at the bar's local +x end, now straight up, and is drawn over the bar.
    EXPECT_NEAR(tipRect.screenPosition().x, 960.0f, 1e-3f);
    EXPECT_NEAR(tipRect.screenPosition().y, 540.0f + 175.0f, 1e-3f);
    EXPECT_EQ(ui.Raycast(At(0.0f, 160.0f)), &tip);
    // Scaled twice over, the tip reaches 50 units from its centre, past the bar's sides.
    EXPECT_EQ(ui.Raycast(At(45.0f, 160.0f)), &tip);
    EXPECT_EQ(ui.Raycast(At(55.0f, 160.0f)), nullptr);
    // Turned 30 degrees more, a point just off the turned edge misses.
    wheelRect.rotation = 120.0f;
    ui.Layout({1920.0f, 1080.0f});
    const glm::vec2 alongBar = glm::vec2(std::cos(glm::radians(120.0f)), std::sin(glm::radians(120.0f)));
    const glm::vec2 across = glm::vec2(-alongBar.y, alongBar.x);
    const eng::Object* hit = ui.Raycast(At(0, 0) + alongBar * -100.0f + across * 45.0f);
    EXPECT_EQ(hit, &wheel) << (hit ? hit->name() : "nothing");
    EXPECT_EQ(ui.Raycast(At(0, 0) + alongBar * -100.0f + across * 55.0f), nullptr);
}

TEST_F(UiFixture, AWidgetMovesOntoAnotherOnesScreenSpotAcrossParents)
{
    // The brake button takes the left button's spot, though they sit in different panels.
    eng::Object& left = world.CreateObject("LeftPanel", canvasObject);
    left.AddComponent<eng::RectTransform>().Place({0.0f, 0.0f}, {100.0f, 50.0f}, {600.0f, 400.0f});
    eng::Object& right = world.CreateObject("RightPanel", canvasObject);
    auto& rightRect = right.AddComponent<eng::RectTransform>();
    rightRect.Place({1.0f, 0.0f}, {-100.0f, 50.0f}, {600.0f, 400.0f});
    rightRect.scale = {0.5f, 0.5f};
    auto& steerLeft = Widget<eng::UiImage>("Left", {0, 0}, {150, 150}, &left);
    auto& brake = Widget<eng::UiImage>("Brake", {120, 0}, {150, 150}, &right);
    ui.Layout({2340.0f, 1080.0f});
    auto* brakeRect = brake.GetComponent<eng::RectTransform>();
    brakeRect->SetScreenPosition(steerLeft.GetComponent<eng::RectTransform>()->screenPosition());
    ui.Layout({2340.0f, 1080.0f});
    const glm::vec2 want = steerLeft.GetComponent<eng::RectTransform>()->screenPosition();
    EXPECT_NEAR(brakeRect->screenPosition().x, want.x, 1e-2f);
    EXPECT_NEAR(brakeRect->screenPosition().y, want.y, 1e-2f);
}

TEST_F(UiFixture, ImagesKeepTheirFillAmountInRange)
{
    auto& gauge = Widget<eng::UiImage>("Gauge", {0, 0}, {100, 20});
    gauge.SetFillAmount(1.7f);
    EXPECT_FLOAT_EQ(gauge.fillAmount(), 1.0f);
    gauge.SetFillAmount(-0.2f);
    EXPECT_FLOAT_EQ(gauge.fillAmount(), 0.0f);
    gauge.SetFillAmount(std::nanf(""));
    EXPECT_FLOAT_EQ(gauge.fillAmount(), 0.0f);
    gauge.SetFillAmount(0.35f);
    EXPECT_FLOAT_EQ(gauge.fillAmount(), 0.35f);
}

} // namespace
