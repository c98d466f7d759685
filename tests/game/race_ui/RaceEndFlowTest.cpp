// Leaving a race through the race screen: the knock-out screen, pause and resume, restart and
// exit with their fades (which finish even when the game is frozen), and the quit confirmation
// behind the back key.
#include "RaceScreenWorld.h"

#include "game/common/GameStore.h"
#include "game/common/StoredKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using race_ui_test::RaceScreenWorld;
using race_ui_test::Shown;
using race_ui_test::TextOf;

// Each test builds its own RaceScreenWorld, steps it to the start signal, presses what a player
// would press and reads back the panels, the race state, the time scale and the stored keys.
// Leaving destroys the RaceUI along with its scene, so those tests keep a handle to it and step
// until the handle empties. Pausing slows time to the hundredth below, while the quit dialog stops
// it at 0, so the scale alone tells which of the two holds the game.
constexpr float kPausedScale = 0.01f;

// The fallback of -1 keeps a key that was never written apart from the 0 and 1 the tests expect.
int StoredInt(RaceScreenWorld& race, std::string_view key) { return race.store().GetInt(key, -1); }

TEST(RaceEndFlowTest, KnockedOutShowsTheFailScreenAndRetryFadesAndLoadsTheTrackAgain)
{
    RaceScreenWorld race;
    ASSERT_TRUE(race.StepToGo());
    race.Step(30);
    race.race().KnockoutRacer(&race.player());
    // The knock-out is called on the race itself; this frame lets the screen react before its
    // panels are read.
    race.Step();
    RaceUI& ui = race.screen();
    EXPECT_EQ(race.state(), RaceState::KnockedOut);
    EXPECT_TRUE(Shown(ui.failRacePanel));
    EXPECT_FALSE(Shown(ui.racePanel));
    EXPECT_FALSE(Shown(ui.raceCompletePanel));
    EXPECT_FALSE(TextOf(ui.failTitle).empty());
    EXPECT_FALSE(TextOf(ui.failReason).empty());

    // Taken while the screen still lives: ui is a plain reference and must not be used once the
    // old scene has gone.
    const eng::Handle<RaceUI> before(&ui);   // empty once its scene is gone
    race.Tap(*ui.failRacePanel, "RestartButton");
    EXPECT_GT(ui.screenFade->color.a, 0.0f);
    int frames = 0;
    // The comma counts the call first and then yields whether the handle is empty, so frames holds
    // how often the condition was asked.
    ASSERT_TRUE(race.StepUntil([&] { return ++frames, !before; }, 3.0f));
    EXPECT_NEAR(frames, 60, 3) << "the fade covers the screen in one second";
    // A retry loads the track it left, so the name alone can't show a reload; the emptied handle
    // above does.
    EXPECT_EQ(race.world().activeScene().name(), "Coastway");
    EXPECT_EQ(StoredInt(race, keys::IsGamePlay), 1);
    race.Step();
    EXPECT_EQ(race.state(), RaceState::Racing);   // the countdown of the new race
    // The new scene has its own RaceUI, reached through the instance and no longer through ui.
    EXPECT_TRUE(Shown(RaceUI::instance->racePanel));
}

TEST(RaceEndFlowTest, PauseShowsThePanelSlowsTimeAndResumeGoesBackToTheRace)
{
    RaceScreenWorld race;
    ASSERT_TRUE(race.StepToGo());
    RaceUI& ui = race.screen();
    race.Tap(*ui.racePanel, "PauseButton");
    EXPECT_EQ(race.state(), RaceState::Paused);
    EXPECT_FLOAT_EQ(race.world().time().timeScale(), kPausedScale);
    EXPECT_TRUE(Shown(ui.pausePanel));
    EXPECT_FALSE(Shown(ui.racePanel));
    race.Tap(*ui.pausePanel, "ResumeButton");
    EXPECT_EQ(race.state(), RaceState::Racing);
    EXPECT_FLOAT_EQ(race.world().time().timeScale(), 1.0f);
    EXPECT_FALSE(Shown(ui.pausePanel));
    EXPECT_TRUE(Shown(ui.racePanel));
}

// ---------------------------------------------------------------- leaving, whatever the time scale

struct LeaveCase {
    // Becomes the test's suffix, so it must be unique and made of letters and digits.
    const char* name;
    bool knockOut;        // leave from the fail screen, else from the pause panel
    float frozenScale;    // a time scale forced before the press (a replay stopped at 0); < 0 = none
    const char* button;
    const char* scene;    // what is loaded
};

class LeaveRaceTest : public ::testing::TestWithParam<LeaveCase> {};

// The frame count is the same for every case, which ties the fade to real time: a one-second fade
// on scaled time would take about 6000 frames at 0.01 and would never end at 0.
TEST_P(LeaveRaceTest, FadesForOneSecondOfRealTimeAndLoadsTheNextSceneAtNormalSpeed)
{
    const LeaveCase& c = GetParam();
    RaceScreenWorld race;
    ASSERT_TRUE(race.StepToGo());
    race.Step(30);
    RaceUI& ui = race.screen();
    eng::Object* panel = nullptr;
    if (c.knockOut) {
        race.race().KnockoutRacer(&race.player());
        race.Step();
        panel = ui.failRacePanel.Get();
    } else {
        race.Tap(*ui.racePanel, "PauseButton");
        panel = ui.pausePanel.Get();
    }
    ASSERT_NE(panel, nullptr);
    // Set after the panel is open, so it replaces whatever scale the panel left; a negative value
    // keeps the pause's own 0.01.
    if (c.frozenScale >= 0.0f) race.world().time().SetTimeScale(c.frozenScale);

    const eng::Handle<RaceUI> before(&ui);   // empty once its scene is gone
    race.Tap(*panel, c.button);
    int frames = 0;
    ASSERT_TRUE(race.StepUntil([&] { return ++frames, !before; }, 5.0f)) << "the fade never finished";
    EXPECT_NEAR(frames, 60, 3);
    EXPECT_EQ(race.world().activeScene().name(), c.scene);
    // The time scale is read from the world, which outlives the scene: left at 0 or 0.01, it would
    // carry over into the menu or the new race.
    EXPECT_FLOAT_EQ(race.world().time().timeScale(), 1.0f);
    EXPECT_EQ(StoredInt(race, keys::IsGamePlay), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, LeaveRaceTest,
                         ::testing::Values(LeaveCase{"ExitFromPause", false, -1.0f, "ExitButton", "Menu"},
                                           LeaveCase{"RestartFromPause", false, -1.0f, "RestartButton", "Coastway"},
                                           LeaveCase{"MenuWhileFrozen", true, 0.0f, "MenuButton", "Menu"},
                                           LeaveCase{"RetryWhileFrozen", true, 0.0f, "RestartButton", "Coastway"}),
                         [](const ::testing::TestParamInfo<LeaveCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- the quit confirmation

struct OpenCase {
    const char* name;
    bool pad;   // the gamepad's Back, else the keyboard's Escape
};

class QuitConfirmationTest : public ::testing::TestWithParam<OpenCase> {
protected:
    // Both devices go through here, so each test of this fixture runs once with Escape and once
    // with the pad's Back.
    void Back(RaceScreenWorld& race) const
    {
        if (GetParam().pad) {
            race.PressPad(eng::PadButton::Back);
        } else {
            race.PressKey(eng::Key::Escape);
        }
    }
};

TEST_P(QuitConfirmationTest, OpensOnceFreezesTheGameAndNoGivesItsSpeedBack)
{
    RaceScreenWorld race;
    ASSERT_TRUE(race.StepToGo());
    RaceUI& ui = race.screen();
    Back(race);
    EXPECT_TRUE(Shown(ui.ExitPanel));
    EXPECT_TRUE(ui.quitConfirmationOpen());
    EXPECT_FLOAT_EQ(race.world().time().timeScale(), 0.0f);
    // If this press saved the scale again it would remember 0, and No would then hand back a
    // frozen game; the 1 expected after No rules that out.
    Back(race);   // a second press while it is open changes nothing
    EXPECT_TRUE(Shown(ui.ExitPanel));
    EXPECT_FLOAT_EQ(race.world().time().timeScale(), 0.0f);

    race.Tap(*ui.ExitPanel, "NoButton");
    EXPECT_FALSE(Shown(ui.ExitPanel));
    EXPECT_FALSE(ui.quitConfirmationOpen());
    EXPECT_FLOAT_EQ(race.world().time().timeScale(), 1.0f);
    // A real 0 was written, as a missing key would read -1.
    EXPECT_EQ(StoredInt(race, keys::IsGamePlay), 0);
    EXPECT_FALSE(race.quitRequested());
    Back(race);
    EXPECT_TRUE(Shown(ui.ExitPanel)) << "it opens again once answered";
}

// The dialog opens over a scale of 0.01, so No has to return to that and not to 1, with the pause
// panel still shown beneath.
TEST_P(QuitConfirmationTest, AnsweredDuringAPauseTheRaceStaysPaused)
{
    RaceScreenWorld race;
    ASSERT_TRUE(race.StepToGo());
    RaceUI& ui = race.screen();
    race.Tap(*ui.racePanel, "PauseButton");
    Back(race);
    ASSERT_TRUE(Shown(ui.ExitPanel));
    race.Tap(*ui.ExitPanel, "NoButton");
    EXPECT_FLOAT_EQ(race.world().time().timeScale(), kPausedScale);
    EXPECT_EQ(race.state(), RaceState::Paused);
    EXPECT_TRUE(Shown(ui.pausePanel));
}

TEST_P(QuitConfirmationTest, YesEndsTheGameWithTheMenuKeysCleared)
{
    RaceScreenWorld race;
    // Starts at 1 so that the 0 found after Yes proves the key was cleared.
    race.store().SetInt(keys::SelectedScreen, 1);
    ASSERT_TRUE(race.StepToGo());
    Back(race);
    race.Tap(*race.screen().ExitPanel, "YesButton");
    EXPECT_TRUE(race.quitRequested());
    EXPECT_EQ(StoredInt(race, keys::SelectedScreen), 0);
    EXPECT_EQ(StoredInt(race, keys::IsGamePlay), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, QuitConfirmationTest,
                         ::testing::Values(OpenCase{"Escape", false}, OpenCase{"PadBack", true}),
                         [](const ::testing::TestParamInfo<OpenCase>& p) { return std::string(p.param.name); });

TEST(QuitConfirmationPadTest, BIsTheHandbrakeWhileDrivingAndClosesTheOpenDialog)
{
    RaceScreenWorld race;
    ASSERT_TRUE(race.StepToGo());
    RaceUI& ui = race.screen();
    // With no dialog open, B must neither open one nor touch the time scale.
    race.PressPad(eng::PadButton::B);
    EXPECT_FALSE(Shown(ui.ExitPanel));
    EXPECT_FLOAT_EQ(race.world().time().timeScale(), 1.0f);
    race.PressPad(eng::PadButton::Back);
    ASSERT_TRUE(Shown(ui.ExitPanel));
    // The same button now answers the dialog as No does: it closes and time runs at 1 again.
    race.PressPad(eng::PadButton::B);
    EXPECT_FALSE(Shown(ui.ExitPanel));
    EXPECT_FLOAT_EQ(race.world().time().timeScale(), 1.0f);
}

} // namespace
