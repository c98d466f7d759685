/*
 * Plays simulated fingers against the UI and checks which widget each touch reaches and what it
 * does there. Down, Move and Up take a finger number and a position, with At giving positions
 * relative to the screen centre, and Frame lets the UI process them. Tests that touch widgets run
 * one Frame first so that the new widgets are laid out. Those that only ask Raycast call Layout
 * themselves, and must do so again after a change.
 */
#include "UiFixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerEventTrigger.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"

namespace {

using ui_test::UiFixture;

TEST_F(UiFixture, OneFingerHoldsAButtonWhileAnotherDragsASlider)
{
    auto& gas = Widget<eng::Button>("Gas", {600, -300}, {200, 200});
    // Centred at -500 and 600 wide, the slider spans -800 to -200, so finger 2 presses its left
    // edge, before the track begins.
    auto& steer = Widget<eng::Slider>("Steer", {-500, -300}, {600, 80});
    int clicks = 0;
    gas.onClick.AddListener([&] { ++clicks; });
    Frame();

    Down(1, At(600, -300));
    Frame();
    EXPECT_TRUE(gas.isPressed());
    Down(2, At(-800, -300));
    Frame();
    EXPECT_NEAR(steer.value(), 0.0f, 1e-4f);
    for (int step = 1; step <= 10; ++step) {
        // Sixty units a step carry the finger from -800 to -200, the slider's right edge. Gas is
        // checked at each step because finger 2 must never disturb finger 1.
        Move(2, At(-800.0f + 60.0f * static_cast<float>(step), -300));
        Frame();
        EXPECT_TRUE(gas.isPressed()) << "step " << step;
    }
    // The track runs from 40 units in at each end: 600 units of drag across 520 of travel.
    EXPECT_NEAR(steer.value(), 1.0f, 1e-4f);
    // The track runs from -760 to -240, so -500 gives 260 / 520 = 0.5.
    Move(2, At(-500, -300));
    Frame();
    EXPECT_NEAR(steer.value(), 0.5f, 1e-4f);
    // Gas is still held, and a click is counted only on release.
    EXPECT_EQ(clicks, 0);

    // Lifting finger 2 must end the slider's drag alone; a release not matched to its finger would
    // let go of Gas here.
    Up(2, At(-500, -300));
    Frame();
    EXPECT_TRUE(gas.isPressed());
    Up(1, At(600, -300));
    Frame();
    EXPECT_FALSE(gas.isPressed());
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiFixture, ATouchThatSlidesOffAButtonReleasesItWithoutAClick)
{
    auto& nitro = Widget<eng::Button>("Nitro", {0, 0}, {200, 200});
    // Shares the object with the button but is added after it, which decides who gets the press.
    auto& events = nitro.object().AddComponent<eng::PointerEventTrigger>();
    int downs = 0, ups = 0, clicks = 0;
    events.onPointerDown.Subscribe([&](const eng::PointerEvent&) { ++downs; });
    events.onPointerUp.Subscribe([&](const eng::PointerEvent&) { ++ups; });
    nitro.onClick.AddListener([&] { ++clicks; });
    Frame();

    Down(3, At(0, 0));
    Frame();
    EXPECT_TRUE(nitro.isPressed());
    // The button reaches only 100 units from its centre, so 400 is clearly outside.
    Move(3, At(400, 0));
    Frame();
    EXPECT_FALSE(nitro.isPressed());   // held, but no longer over it
    Up(3, At(400, 0));
    Frame();
    EXPECT_FALSE(nitro.isPressed());
    EXPECT_EQ(clicks, 0);
    // The first handler on the object that takes presses is the button; the trigger gets none.
    EXPECT_EQ(downs + ups, 0);
}

TEST_F(UiFixture, HandlersRegisteredFromCodeSeeDownDragAndUpWithPositions)
{
    auto& wheelImage = Widget<eng::UiImage>("SteeringWheel", {-600, -250}, {300, 300});
    // Here the trigger sits beside a plain image instead of a button, so the presses do reach it.
    auto& events = wheelImage.object().AddComponent<eng::PointerEventTrigger>();
    std::vector<glm::vec2> seen;
    events.onPointerDown.Subscribe([&](const eng::PointerEvent& e) { seen.push_back(e.position); });
    // Stores the movement rather than the position, so seen mixes both: the middle entry is -560 -
    // (-600) = 40 across and 0 up.
    events.onDrag.Subscribe([&](const eng::PointerEvent& e) { seen.push_back(e.delta); });
    events.onPointerUp.Subscribe([&](const eng::PointerEvent& e) { seen.push_back(e.position); });
    Frame();
    Down(1, At(-600, -250));
    Frame();
    Move(1, At(-560, -250));
    Frame();
    Up(1, At(-560, -250));
    Frame();
    // Must stop here on a mismatch, since the lines below index three entries. One move in one
    // frame gives exactly one drag event.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], At(-600, -250));
    EXPECT_EQ(seen[1], glm::vec2(40, 0));
    EXPECT_EQ(seen[2], At(-560, -250));
}

TEST_F(UiFixture, CanvasGroupsFadeBlockAndDisable)
{
    auto& back = Widget<eng::Button>("Behind", {0, 0}, {400, 400});
    eng::Object& panel = world.CreateObject("Panel", canvasObject);
    panel.AddComponent<eng::RectTransform>().Stretch();
    auto& group = panel.AddComponent<eng::CanvasGroup>();
    // A child of the panel, so the group governs it, while Behind hangs directly off the canvas
    // and is unaffected. Both are centred on the same point, with Front on top.
    auto& front = Widget<eng::Button>("Front", {0, 0}, {200, 200}, &panel);
    int backClicks = 0, frontClicks = 0;
    back.onClick.AddListener([&] { ++backClicks; });
    front.onClick.AddListener([&] { ++frontClicks; });
    // A full click at the shared centre; the press and the release are each processed in their own
    // frame.
    auto tap = [&] {
        Down(1, At(0, 0));
        Frame();
        Up(1, At(0, 0));
        Frame();
    };

    Frame();
    tap();
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 0);

    group.blocksRaycasts = false;   // the panel lets pointers through to what lies behind
    tap();
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 1);

    group.blocksRaycasts = true;
    group.interactable = false;     // still in the way, but its buttons refuse
    tap();
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 1);
    // The button's own settings were never touched: the group above it is enough to disable it.
    EXPECT_FALSE(front.IsInteractable());
    EXPECT_EQ(front.state(), eng::Selectable::State::Disabled);
}

TEST_F(UiFixture, CanvasesStackBySortOrderNotByCreation)
{
    // Created without a parent, so this is a second root canvas, made after the fixture's own.
    eng::Object& overlayCanvas = world.CreateObject("PauseMenu");
    overlayCanvas.AddComponent<eng::RectTransform>();
    auto& overlay = overlayCanvas.AddComponent<eng::Canvas>();
    auto& front = Widget<eng::Button>("Resume", {0, 0}, {300, 300}, &overlayCanvas);
    // Created after Resume and still expected beneath it, because the order of the canvases counts
    // before that of the widgets.
    auto& back = Widget<eng::Button>("Gas", {0, 0}, {300, 300});
    ui.Layout({1920.0f, 1080.0f});
    EXPECT_EQ(ui.Raycast(At(0, 0)), &front.object());   // equal orders: the later canvas on top
    overlay.sortOrder = -1;   // now beneath the first canvas
    ui.Layout({1920.0f, 1080.0f});
    EXPECT_EQ(ui.Raycast(At(0, 0)), &back.object());
}

TEST_F(UiFixture, ClickActionsFromCodeComeAndGoWithoutTouchingTheScenes)
{
    auto& button = Widget<eng::Button>("Play", {0, 0}, {200, 100});
    std::vector<std::string> ran;
    // Stands for an action bound by a scene. RemoveAllListeners must keep it and drop only "old
    // code", so two entries remain, with the scene's first.
    button.onClick.AddPersistentListener([&] { ran.push_back("scene"); });
    button.onClick.AddListener([&] { ran.push_back("old code"); });
    button.onClick.RemoveAllListeners();
    button.onClick.AddListener([&] { ran.push_back("new code"); });
    Frame();
    Down(1, At(0, 0));
    Up(1, At(0, 0));   // a tap within one frame still clicks
    Frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"scene", "new code"}));
}

TEST_F(UiFixture, AScrollViewTakesTheDragFromAButtonInsideIt)
{
    eng::Object& viewObject = world.CreateObject("List", canvasObject);
    viewObject.AddComponent<eng::RectTransform>().Place({0.5f, 0.5f}, {0, 0}, {400, 300});
    auto& view = viewObject.AddComponent<eng::ScrollView>();
    eng::Object& contentObject = world.CreateObject("Content", &viewObject);
    auto& content = contentObject.AddComponent<eng::RectTransform>();
    // The content is 900 tall in a view of 300, which leaves 600 units to scroll. The view itself
    // spans y from -150 to 150.
    content.Place({0.0f, 1.0f}, {0, 0}, {400, 900});
    view.content = &content;
    auto& row = Widget<eng::Button>("Row", {0, 0}, {400, 100}, &contentObject);
    // Replaces the centred placement that Widget gave. The row's top edge now hangs 50 units below
    // the content's top, so it spans y from 0 to 100 and the press at 50 lands in its middle.
    row.GetComponent<eng::RectTransform>()->Place({0.5f, 1.0f}, {0, -50}, {400, 100});
    int clicks = 0;
    row.onClick.AddListener([&] { ++clicks; });
    Frame();

    // 1 means scrolled to the top; the value falls evenly to 0 at the bottom.
    EXPECT_NEAR(view.normalizedPosition().y, 1.0f, 1e-4f);
    Down(1, At(0, 50));
    Frame();
    Move(1, At(0, 170));
    Frame();
    Up(1, At(0, 170));
    Frame();
    EXPECT_EQ(clicks, 0);
    // Dragged up by 120 of its 600 units of overflow.
    EXPECT_NEAR(content.anchoredPosition.y, 120.0f, 1e-3f);
    // 1 - 120 / 600 = 0.8.
    EXPECT_NEAR(view.normalizedPosition().y, 0.8f, 1e-4f);
    // The row now straddles the viewport's top edge: hit inside it, clipped above it.
    EXPECT_EQ(ui.Raycast(At(0, 140)), &row.object());
    // The row now spans 120 to 220, so 180 lies on it but above the view's edge at 150.
    EXPECT_EQ(ui.Raycast(At(0, 180)), nullptr);
    // Never past the end.
    Down(1, At(0, 0));
    Frame();
    // Starting from 120, a further 1000 would give 1120, but the offset must stop at 900 - 300 =
    // 600.
    Move(1, At(0, 1000));
    Frame();
    Up(1, At(0, 1000));
    Frame();
    EXPECT_NEAR(content.anchoredPosition.y, 600.0f, 1e-3f);
}

} // namespace
