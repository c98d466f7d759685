// The race screen's pieces on their own, and a screen with most of its widgets missing, which
// plays a race through all the same.
#include "RaceScreenWorld.h"

#include "engine/store/SettingsStore.h"
#include "engine/ui/Canvas.h"
#include "engine/store/StoreService.h"
#include "game/common/PlayerData.h"
#include "game/common/StoredKeys.h"
#include "game/race/RankManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using race_ui_test::RaceScreenWorld;
using race_ui_test::Shown;
using race_ui_test::TextOf;

// A screen that brought only the texts a test gives it, in a world with a UI and no race.
class LoneScreenTest : public ::testing::Test {
public:
    // The services go in before a test makes its screen, because the screen's first frame runs
    // inside MakeScreen. There is no RaceManager in this world, so what the tests read comes from
    // the screen, its texts and the store alone.
    LoneScreenTest()
    {
        world.AddSubsystem<eng::StoreService>(*store);
        world.AddSubsystem<eng::Input>(world);
        world.AddSubsystem<eng::Ui>(world);
    }

    // Each text gets an object of its own, so a test can hand the screen one widget and leave out
    // the rest. The world owns the object, and the returned reference lasts as long as it does.
    eng::Text& MakeText(std::string_view name)
    {
        eng::Object& o = world.CreateObject(name);
        o.AddComponent<eng::RectTransform>();
        return o.AddComponent<eng::Text>();
    }

    // Created inactive so its widgets are in place when it comes to life: it builds no screen of its own.
    RaceUI& MakeScreen(void (*assign)(RaceUI&, LoneScreenTest&))
    {
        eng::Object& o = world.CreateObject("RaceUI");
        o.SetActive(false);
        RaceUI& ui = o.AddComponent<RaceUI>();
        assign(ui, *this);
        o.SetActive(true);
        // One frame runs before the screen is handed back, so a test meets it already running and
        // not merely created.
        world.Step(1);
        return ui;
    }

    // Declared before the world, so it is built first and destroyed last: the StoreService added
    // to the world is made from it and must not outlive it.
    std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    eng::World world{3};
};

// Three messages are asked for before a single frame passes, so the first takes the text and the
// other two have to wait in raceInfos. The waiting ones come out newest first, which gives first,
// third, second.
TEST_F(LoneScreenTest, OverlappingMessagesShowTheFirstThenTheNewestQueued)
{
    // The lambda must not capture anything, since MakeScreen takes a plain function pointer. That
    // is why the fixture comes in as the second argument.
    RaceUI& ui = MakeScreen([](RaceUI& s, LoneScreenTest& t) { s.racingUI.raceInfo = &t.MakeText("RaceInfo"); });
    EXPECT_EQ(world.FindObjectOfType<eng::Canvas>(), nullptr) << "a scene's own widgets get no built screen";
    ui.ShowRaceInfo("first", 1.0f, {1.0f, 0.0f, 0.0f, 0.5f});
    ui.ShowRaceInfo("second", 1.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    ui.ShowRaceInfo("third", 1.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    // The message was given an alpha of 0.5, yet the text must have 1.0, with the red kept as it
    // was.
    EXPECT_EQ(ui.racingUI.raceInfo->color, (eng::Vec4{1.0f, 0.0f, 0.0f, 1.0f})) << "shown opaque";
    std::vector<std::string> shown;
    // 480 frames leave room for three messages of 1.0 each and whatever gaps lie between them.
    for (int frame = 0; frame < 60 * 8; ++frame) {
        const std::string& now = ui.racingUI.raceInfo->text;
        // Blank frames are skipped and a message that stays up is recorded once, so the list holds
        // the order of the messages and not their length in frames.
        if (!now.empty() && (shown.empty() || shown.back() != now)) shown.push_back(now);
        world.Step(1);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "third", "second"}));
    EXPECT_EQ(TextOf(ui.racingUI.raceInfo), "");
    EXPECT_TRUE(ui.raceInfos.empty());
}

TEST_F(LoneScreenTest, LapTimesReadDashesUntilThereIsATimeAndTheStoredBestAfter)
{
    RaceUI& ui = MakeScreen([](RaceUI& s, LoneScreenTest& t) { s.racingUI.bestLapTime = &t.MakeText("Best"); });
    EXPECT_EQ(ui.GetPrevLapTime(), "Last --:--:--");
    EXPECT_EQ(ui.GetBestLapTime(), "Best --:--:--");
    // The best time is stored under the active scene's name, so another track's record would not
    // show here. It is written after the screen has started, so the next call has to pick it up
    // from the store and not from a value kept since the start.
    store->SetString(keys::BestTime(world.activeScene().name()), "01:02:03");
    EXPECT_EQ(ui.GetBestLapTime(), "Best 01:02:03");
}

TEST_F(LoneScreenTest, RewardTextsAreWrittenOnlyForWhatWasWon)
{
    RaceUI& ui = MakeScreen([](RaceUI& s, LoneScreenTest& t) {
        s.rewardTexts.rewardCurrency = &t.MakeText("Currency");
        s.rewardTexts.rewardVehicle = &t.MakeText("Vehicle");
        s.rewardTexts.rewardTrack = &t.MakeText("Track");
    });
    // Marker texts that a stray write would replace; they show that SetRewardText leaves a line
    // alone when there is nothing to report for it.
    ui.rewardTexts.rewardCurrency->text = "kept";
    ui.rewardTexts.rewardTrack->text = "kept too";
    ui.SetRewardText("", "Roadster", "");
    EXPECT_EQ(TextOf(ui.rewardTexts.rewardVehicle), "You Unlocked : Roadster");
    EXPECT_EQ(TextOf(ui.rewardTexts.rewardCurrency), "kept");
    EXPECT_EQ(TextOf(ui.rewardTexts.rewardTrack), "kept too");
    // The second call swaps the roles: currency and track are won, so both markers give way to
    // real lines.
    ui.SetRewardText("1,500", "", "Longmoor");
    EXPECT_EQ(TextOf(ui.rewardTexts.rewardCurrency), "You won : 1,500 Cr");
    EXPECT_EQ(TextOf(ui.rewardTexts.rewardTrack), "You Unlocked : Longmoor");
}

TEST_F(LoneScreenTest, TheBackKeyOpensNothingWithoutAQuitDialog)
{
    RaceUI& ui = MakeScreen([](RaceUI& s, LoneScreenTest& t) { s.racingUI.raceInfo = &t.MakeText("RaceInfo"); });
    eng::InputEvent e;
    e.key = eng::Key::Escape;
    // The event is queued and takes effect in the following step, so the checks have to come after
    // that frame.
    world.GetSubsystem<eng::Input>()->Push(e);
    world.Step(1);
    EXPECT_FALSE(ui.quitConfirmationOpen());
    EXPECT_FLOAT_EQ(world.time().timeScale(), 1.0f) << "a dialog that is not there could never give the time back";
}

// ---------------------------------------------------------------- a screen missing most of its widgets

TEST(MissingWidgetsTest, ARaceWithMostWidgetsMissingAndShortListsPlaysToTheMenu)
{
    RaceScreenWorld race;
    RaceUI& ui = race.screen();
    // What a scene could leave out: texts, gauges, the fade, dialogs, rows and rewards.
    ui.racingUI.lap = nullptr;
    ui.racingUI.countdown = nullptr;
    ui.racingUI.raceInfo = nullptr;
    // Four racers take part, three opponents and the player, so two rows are fewer than the
    // standings have to fill. The screen has to stop at the rows it has.
    ui.racingUI.inRaceStandings.resize(2);
    ui.vehicleUI.needle = nullptr;
    ui.vehicleUI.nitroBar = nullptr;
    ui.vehicleUI.currentSpeed = nullptr;
    ui.screenFade = nullptr;
    ui.pausePanel = nullptr;
    ui.ExitPanel = nullptr;
    ui.position = nullptr;
    ui.raceResults.resize(2);
    // With no entries left, every finishing place lies beyond the end of the list.
    ui.rewardsByPosition.clear();

    ASSERT_TRUE(race.StepToGo());
    race.Step(60);
    EXPECT_EQ(TextOf(ui.racingUI.rank), "Pos " + std::to_string(race.player().rank) + "/4");
    // The second row is the last one left, and it must still be switched on although the third and
    // fourth racers have no row.
    EXPECT_TRUE(ui.racingUI.inRaceStandings[1].position->object().parent()->activeSelf());
    race.PressKey(eng::Key::Escape);
    EXPECT_FLOAT_EQ(race.world().time().timeScale(), 1.0f);
    // Pausing has to work without a pause panel: the first call moves the race to Paused and the
    // second brings it back to Racing.
    ui.PauseResume();
    EXPECT_EQ(race.state(), RaceState::Paused);
    ui.PauseResume();
    EXPECT_EQ(race.state(), RaceState::Racing);

    // The race ends with the player in the field: two rows listed, no per-place reward to grant.
    const int before = PlayerData::currency;
    const int place = race.player().rank;
    // The place is read before this call and passed in, so the reward worked out below belongs to
    // the same place the race was ended with.
    race.race().EndRace(place);
    // Places count from 1 and the list from 0, so second place reads entry 1. A place past the end
    // of the list pays 0.
    const int raceReward = place <= static_cast<int>(race.race().raceRewards.size())
                               ? race.race().raceRewards[static_cast<std::size_t>(place - 1)].currency
                               : 0;
    ASSERT_TRUE(race.StepUntil([&] { return race.state() == RaceState::Complete; }, 5.0f));
    // Ten more frames give the results screen time to fill its rows before they are read.
    race.Step(10);
    EXPECT_FALSE(ui.isadded);
    EXPECT_EQ(PlayerData::currency - before, raceReward) << "no entry for the place: nothing more is added";
    EXPECT_EQ(TextOf(ui.rewards), "0");
    const RankManager& standings = *RankManager::instance;
    // The loop covers the two rows kept above, not the whole field, as raceResults has no more
    // entries than that.
    for (std::size_t a = 0; a < 2; ++a) {
        EXPECT_EQ(TextOf(ui.raceResults[a].vehicleName),
                  standings.racerRanks[a].racer->GetComponent<Statistics>()->racerDetails.vehicleName);
    }

    // Without a fade the exit loads at once.
    const eng::Handle<RaceUI> before_(&ui);
    // The ui reference must not be used after the next step, because loading the menu destroys the
    // screen. The handle taken above can still be asked, and it turns false once its object is
    // gone.
    ui.Exit();
    race.Step();
    EXPECT_FALSE(before_);
    EXPECT_EQ(race.world().activeScene().name(), "Menu");
}

} // namespace
