// The dialogs of the race screen: pause, results, knock-out, the quit confirmation, the advert
// notice, and the fade over everything.
#include "game/race_ui/RaceScreenBuilder.h"

// Before the maths headers: their eng::Up, eng::Down and eng::Back would shadow these enumerators.
#include "game/race_ui/HudKit.h"


#include "engine/core/World.h"
#include "game/race_ui/RaceUI.h"
#include "game/race_ui/ScreenFit.h"

#include <fmt/format.h>

#include <string>
#include <utility>

namespace {

using namespace hud;
using eng::FontFace;
using eng::TextAlign;
using namespace eng::ui_style;

constexpr glm::vec2 kWideButton{420.0f, 96.0f};
constexpr glm::vec2 kButton{300.0f, 92.0f};

// A dialog's panel: the race dimmed behind it (taking every touch, so nothing under it is
// pressed) and a card in the middle named "Dialog", which a narrow screen shrinks to fit.
eng::Object& DialogPanel(eng::World& world, eng::Object& area, std::string_view name, glm::vec2 size, eng::Object*& card)
{
    // Callers hang their widgets on `card`, which is set here and must not be used before this
    // call, and they switch the returned panel on and off. The dim layer is the panel's child, so
    // hiding the panel also removes the layer that catches touches.
    eng::Object& panel = Fill(world, area, name);
    eng::Object& dim = world.CreateObject("Dim", &panel);
    dim.AddComponent<eng::RectTransform>().Stretch({0, 0}, {1, 1}, {-400, -400}, {-400, -400});   // past the safe area to the screen edges
    auto& shade = dim.AddComponent<eng::UiImage>();
    shade.color = kDim;
    shade.raycastTarget = true;
    card = &Card(world, panel, "Dialog", kCentre, {0, 0}, size, kPanelRaised);
    return panel;
}

// A click listener that reaches the screen only while it lives.
template <typename F>
void OnClick(eng::Button& button, RaceUI& screen, F action)
{
    // The action is copied into the listener, since a click comes long after this call has
    // returned. The handle gives null once the screen is gone, and the click then does nothing.
    button.onClick.AddListener([owner = eng::Handle<RaceUI>(&screen), action] {
        if (RaceUI* s = owner.Get()) action(*s);
    });
}

// Caption for a place counted from 1. Places from 4 on share the default text. The strings are
// literals, so the returned pointer stays valid for the whole run.
const char* Ordinal(int place)
{
    switch (place) {
    case 1: return "WINNER BONUS";
    case 2: return "2ND PLACE BONUS";
    case 3: return "3RD PLACE BONUS";
    default: return "FINISHER BONUS";
    }
}

} // namespace

// ---------------------------------------------------------------- pause

void RaceScreenBuilder::PausePanel(eng::Object& area)
{
    eng::Object* card = nullptr;
    eng::Object& panel = DialogPanel(world, area, "PausePanel", {560, 560}, card);
    screen.pausePanel = &panel;
    Number(world, *card, "Title", kTop, {0, -36}, {480, 90}, kTitle + 8.0f, TextAlign::MiddleCenter).text = "PAUSED";
    // The three buttons step down by 116 (-168, -284, -400). Each is 96 high, which leaves 20
    // between neighbours. A fourth would sit at -516 and need a card higher than 560.
    OnClick(MakeButton(world, *card, "ResumeButton", "RESUME", eng::icons::Play, kTop, {0, -168}, kWideButton, kAccent), screen,
            [](RaceUI& s) { s.PauseResume(); });
    OnClick(MakeButton(world, *card, "RestartButton", "RESTART", eng::icons::Restart, kTop, {0, -284}, kWideButton, kPanel),
            screen, [](RaceUI& s) { s.Restart(); });
    OnClick(MakeButton(world, *card, "ExitButton", "EXIT", eng::icons::Back, kTop, {0, -400}, kWideButton, kPanel), screen,
            [](RaceUI& s) { s.Exit(); });
    // The dialog starts hidden; left on, its dim layer would darken the race and take every touch
    // from the start.
    panel.SetActive(false);
}

// ---------------------------------------------------------------- results

void RaceScreenBuilder::ResultsPanel(eng::Object& area)
{
    // Side by side, a row is one line of five columns; upright, the car and the best lap go on a
    // second line under the driver and the time, so the text keeps its size on a narrow screen.
    constexpr float kWidth = 1500.0f, kRowHeight = 50.0f;
    constexpr float kUprightWidth = 1000.0f, kUprightRow = 84.0f, kUprightFooter = 330.0f;
    constexpr float kTable = kRowHeight * static_cast<float>(kListRows);
    constexpr float kUprightTable = kUprightRow * static_cast<float>(kListRows);
    eng::Object* card = nullptr;
    eng::Object& panel = DialogPanel(world, area, "RaceCompletePanel", {kWidth, 200.0f + kTable + 230.0f}, card);
    // Upright, the height adds up to 172 + 840 + 24 + 330 + 28 = 1394: the space above the table,
    // ten rows of 84, a gap, the footer and the margin under it. The 172 and the 28 must match the
    // offsets given to the table and the footer further down.
    fit.AddUpright(*card->GetComponent<eng::RectTransform>(),
                   {kCentre, {0, 0}, {kUprightWidth, 172.0f + kUprightTable + 24.0f + kUprightFooter + 28.0f}});
    screen.raceCompletePanel = &panel;
    Image(world, *card, "Accent", kTopLeft, {40, -40}, {10, 64}, kAccent, 5.0f);
    Number(world, *card, "Title", kTopLeft, {66, -28}, {800, 88}, kTitle).text = "RACE RESULTS";

    // Columns: place, driver, car, best lap, total time; upright: place, driver and car, time and best lap.
    const float columns[] = {40.0f, 150.0f, 720.0f, 1020.0f, 1230.0f};
    constexpr float kUprightTimes = 740.0f;
    const char* headers[] = {"POS", "DRIVER", "CAR", "BEST LAP", "TIME"};
    const auto header = [&](const char* text, float x) -> eng::Text& {
        eng::Text& label = Label(world, *card, "Header", kTopLeft, {x, -130}, {260, 40}, kSmall - 4.0f, FontFace::SansBold,
                                 TextAlign::MiddleLeft, kTextDim);
        label.text = text;
        return label;
    };
    for (int c = 0; c < 5; ++c) {
        eng::Text& label = header(headers[c], columns[c]);
        // POS stays in both layouts. The other four carry `false` in their upright placement,
        // which hides them there in favour of the two joint captions below.
        if (c > 0) fit.AddUpright(*label.GetComponent<eng::RectTransform>(), {kTopLeft, {columns[c], -130}, {260, 40}, false});
    }
    for (const auto& [text, x] : {std::pair{"DRIVER / CAR", columns[1]}, std::pair{"TIME / BEST LAP", kUprightTimes}}) {
        eng::RectTransform& rect = *header(text, x).GetComponent<eng::RectTransform>();
        // The joint captions begin hidden, as the side-by-side layout has its own five; the `true`
        // in their upright placement brings them back when the screen is upright.
        rect.object().SetActive(false);
        fit.AddUpright(rect, {kTopLeft, {x, -130}, {260, 40}, true});
    }
    eng::Object& table = Node(world, *card, "ResultsTable", kTopLeft, {0, -172}, {kWidth, kTable});
    fit.AddUpright(*table.GetComponent<eng::RectTransform>(), {kTopLeft, {0, -172}, {kUprightWidth, kUprightTable}});
    screen.raceResultsPanel = &table;
    // A race of fewer racers than rows gets a shorter card.
    fit.listCard = card->GetComponent<eng::RectTransform>();
    fit.listRows = &table;
    // The height one row takes in each layout, side by side first. With six racers, four of the
    // ten rows are spare, which is 200 of height side by side and 336 upright.
    fit.listRowPitch = {kRowHeight, kUprightRow};
    // Rows are made from the top down and pushed to raceResults in that order, so the list index
    // follows the place on the card. Index 2 is named "Row 3" and hangs at -100 side by side, or
    // at -168 upright.
    for (std::size_t a = 0; a < kListRows; ++a) {
        const float row = static_cast<float>(a);
        eng::Object& line = Node(world, table, fmt::format("Row {}", a + 1), kTopLeft, {24, -kRowHeight * row},
                                 {kWidth - 48.0f, kRowHeight - 6.0f});
        fit.AddUpright(*line.GetComponent<eng::RectTransform>(),
                       {kTopLeft, {24, -kUprightRow * row}, {kUprightWidth - 48.0f, kUprightRow - 8.0f}});
        auto& back = line.AddComponent<eng::UiImage>();
        back.color = a % 2 == 0 ? kRow : glm::vec4{1, 1, 1, 0.02f};
        back.cornerRadius = 10.0f;
        back.raycastTarget = false;
        RacerInfoUI info;
        const glm::vec2 left{0.0f, 0.5f};
        // Upright: the first line above the row's middle, the second below it.
        const auto upright = [&](const eng::Text& text, glm::vec2 position, glm::vec2 size) {
            fit.AddUpright(*text.GetComponent<eng::RectTransform>(), {left, position, size});
        };
        const float x = -24.0f;   // the row starts at the card's left plus 24
        // Captions are placed from the card's edge but cells from the row's, so the shift lines
        // them up: the driver column at 150 becomes 126 inside a row that starts at 24.
        info.position = &Number(world, line, "Position", left, {columns[0] + x, 0}, {70, kRowHeight}, kBody, TextAlign::MiddleCenter);
        upright(*info.position, {columns[0] + x, 0}, {70, kUprightRow});
        info.name = &Label(world, line, "Name", left, {columns[1] + x, 0}, {550, kRowHeight}, kBody - 2.0f, FontFace::SansBold);
        // The driver's line is 40 high at 18 and the car's is 36 high at -20. The offsets are 38
        // apart, half of both heights together, so the two lines meet without overlapping and fill
        // the row's 76.
        upright(*info.name, {columns[1] + x, 18}, {560, 40});
        info.vehicleName = &Label(world, line, "Vehicle", left, {columns[2] + x, 0}, {290, kRowHeight}, kBody - 4.0f,
                                  FontFace::Sans, TextAlign::MiddleLeft, kTextDim);
        upright(*info.vehicleName, {columns[1] + x, -20}, {420, 36});
        info.bestLapTime = &Label(world, line, "BestLap", left, {columns[3] + x, 0}, {200, kRowHeight}, kBody - 4.0f,
                                  FontFace::Sans, TextAlign::MiddleLeft, kTextDim);
        upright(*info.bestLapTime, {kUprightTimes + x, -20}, {220, 36});
        info.totalTime = &Label(world, line, "Total", left, {columns[4] + x, 0}, {230, kRowHeight}, kBody - 2.0f, FontFace::SansBold);
        upright(*info.totalTime, {kUprightTimes + x, 18}, {220, 40});
        screen.raceResults.push_back(info);
    }

    // The player's place and what it earned, over the buttons.
    eng::Object& footer = Node(world, *card, "Footer", {0.5f, 0.0f}, {0, 28}, {kWidth - 80.0f, 200});
    // Upright, the buttons go under the place and the reward.
    fit.AddUpright(*footer.GetComponent<eng::RectTransform>(), {{0.5f, 0.0f}, {0, 28}, {kUprightWidth - 60.0f, kUprightFooter}});
    Label(world, footer, "PlaceCaption", kTopLeft, {0, 0}, {220, 36}, kSmall - 2.0f, FontFace::SansBold, TextAlign::MiddleLeft,
          kTextDim).text = "YOUR PLACE";
    screen.position = &Number(world, footer, "Place", kTopLeft, {0, -30}, {220, 150}, 130.0f, TextAlign::MiddleLeft, kAccent);
    screen.addOn = &Label(world, footer, "RewardCaption", kTopLeft, {240, 0}, {420, 36}, kSmall - 2.0f, FontFace::SansBold,
                          TextAlign::MiddleLeft, kTextDim);
    Label(world, footer, "Coin", kTopLeft, {240, -52}, {64, 72}, 56.0f, FontFace::Icons, TextAlign::MiddleCenter, kFocus).text =
        eng::icons::Coin;
    screen.rewards = &Number(world, footer, "Reward", kTopLeft, {314, -44}, {330, 88}, kTitle, TextAlign::MiddleLeft, kFocus);
    RaceUI::Rewards& texts = screen.rewardTexts;
    texts.rewardCurrency = &Label(world, footer, "RewardCurrency", kTopLeft, {240, -132}, {460, 34}, kSmall, FontFace::Sans,
                                  TextAlign::MiddleLeft, kPositive);
    texts.rewardVehicle = &Label(world, footer, "RewardVehicle", kTopLeft, {240, -166}, {460, 34}, kSmall, FontFace::Sans,
                                 TextAlign::MiddleLeft, kPositive);
    // Side by side the footer is 200 high and has no room for another line below -166, so the
    // track's text goes to the right of the vehicle's. Upright it becomes a third line at -200, a
    // step of 34 like the others.
    texts.rewardTrack = &Label(world, footer, "RewardTrack", kTopLeft, {700, -166}, {300, 34}, kSmall, FontFace::Sans,
                               TextAlign::MiddleLeft, kPositive);
    fit.AddUpright(*texts.rewardTrack->GetComponent<eng::RectTransform>(), {kTopLeft, {240, -200}, {460, 34}});

    // The buttons are laid out from the footer's right end: TRACKS at 0, RESTART one button and
    // one gap to the left, MENU two of each. With buttons 300 wide, a step is 300 + kGap.
    OnClick(MakeButton(world, footer, "MenuButton", "MENU", eng::icons::Back, {1.0f, 0.0f}, {-2 * (kButton.x + kGap), 0}, kButton,
                       kPanel),
            screen, [](RaceUI& s) { s.Exit(); });
    OnClick(MakeButton(world, footer, "RestartButton", "RESTART", eng::icons::Restart, {1.0f, 0.0f}, {-(kButton.x + kGap), 0},
                       kButton, kPanel),
            screen, [](RaceUI& s) { s.Restart(); });
    OnClick(MakeButton(world, footer, "NextButton", "TRACKS", eng::icons::ChevronRight, {1.0f, 0.0f}, {0, 0}, kButton, kAccent),
            screen, [](RaceUI& s) {
                // TRACKS leaves by the same Exit as MENU and differs by this call, which comes
                // first so that the choice is made before leaving.
                s.selectScreenSelection();
                s.Exit();
            });
    // The results open on the race again, the main way on.
    if (eng::Object* next = footer.Find("NextButton")) next->SetSiblingIndex(0);

    // Drift results, for a player with a drift scorer: medals and four lines, over the footer.
    eng::Object& drift = Node(world, *card, "DriftResults", kTopRight, {-40, -28}, {560, 88});
    RaceUI::DriftResults& d = screen.driftResults;
    d.totalPoints = &Label(world, drift, "TotalPoints", kTopLeft, {0, 0}, {280, 30}, kSmall - 4.0f);
    d.driftRaceTime = &Label(world, drift, "DriftRaceTime", kTopLeft, {0, -30}, {280, 30}, kSmall - 4.0f);
    d.bestDrift = &Label(world, drift, "BestDrift", kTopLeft, {280, 0}, {280, 30}, kSmall - 4.0f);
    d.longestDrift = &Label(world, drift, "LongestDrift", kTopLeft, {280, -30}, {280, 30}, kSmall - 4.0f);
    // The three medals lie on the same spot, so showing more than one would stack them. A corner
    // radius of 30 on a square of 60 makes a disc.
    d.gold = &Image(world, drift, "Gold", kTopRight, {0, 0}, {60, 60}, {1.0f, 0.80f, 0.25f, 1.0f}, 30.0f);
    d.silver = &Image(world, drift, "Silver", kTopRight, {0, 0}, {60, 60}, {0.80f, 0.84f, 0.90f, 1.0f}, 30.0f);
    d.bronze = &Image(world, drift, "Bronze", kTopRight, {0, 0}, {60, 60}, {0.80f, 0.50f, 0.28f, 1.0f}, 30.0f);
    drift.SetActive(false);
    panel.SetActive(false);
}

// ---------------------------------------------------------------- knock-out

void RaceScreenBuilder::FailPanel(eng::Object& area)
{
    eng::Object* card = nullptr;
    eng::Object& panel = DialogPanel(world, area, "FailRacePanel", {940, 520}, card);
    screen.failRacePanel = &panel;
    Image(world, *card, "Band", kTop, {0, 0}, {940, 12}, kWarning, 6.0f);
    screen.failTitle = &Number(world, *card, "FailTitle", kTop, {0, -48}, {860, 110}, kTitle + 16.0f, TextAlign::MiddleCenter, kWarning);
    screen.failReason = &Label(world, *card, "FailReason", kTop, {0, -176}, {820, 120}, kBody + 2.0f, FontFace::Sans,
                               TextAlign::MiddleCenter);
    screen.failReason->wrap = true;
    // Each button stands half its width plus one kGap from the middle, at -150 - kGap and 150 +
    // kGap, so the pair is centred with two gaps between.
    OnClick(MakeButton(world, *card, "RestartButton", "RETRY", eng::icons::Restart, {0.5f, 0.0f}, {-0.5f * kButton.x - kGap, 48},
                       kButton, kAccent),
            screen, [](RaceUI& s) { s.Restart(); });
    OnClick(MakeButton(world, *card, "MenuButton", "MENU", eng::icons::Back, {0.5f, 0.0f}, {0.5f * kButton.x + kGap, 48}, kButton,
                       kPanel),
            screen, [](RaceUI& s) { s.Exit(); });
    panel.SetActive(false);
}

// ---------------------------------------------------------------- quit confirmation and advert notice

void RaceScreenBuilder::QuitDialog(eng::Object& area)
{
    eng::Object* card = nullptr;
    eng::Object& panel = DialogPanel(world, area, "ExitPanel", {800, 420}, card);
    screen.ExitPanel = &panel;
    Number(world, *card, "Title", kTop, {0, -40}, {720, 90}, kTitle, TextAlign::MiddleCenter).text = "QUIT GAME?";
    Label(world, *card, "Question", kTop, {0, -140}, {720, 60}, kBody, FontFace::Sans, TextAlign::MiddleCenter, kTextDim).text =
        "This race will not be saved.";
    // "No" first: a stray press of the pad's A keeps the player in the game.
    OnClick(MakeButton(world, *card, "NoButton", "NO", nullptr, {0.5f, 0.0f}, {-0.5f * kButton.x - kGap, 48}, kButton, kPanel),
            screen, [](RaceUI& s) { s.appQuit_choiced("No"); });
    // Both answers go to the same method and differ only in the word passed, so the spelling here
    // has to match what that method expects.
    OnClick(MakeButton(world, *card, "YesButton", "YES", nullptr, {0.5f, 0.0f}, {0.5f * kButton.x + kGap, 48}, kButton, kWarning),
            screen, [](RaceUI& s) { s.appQuit_choiced("Yes"); });
    panel.SetActive(false);
}

// This is a notice, not a question: the card hangs straight on the area without DialogPanel, so
// the race is neither dimmed nor covered by a layer that takes touches. The card itself is what
// gets switched on and off.
void RaceScreenBuilder::AdvertNotice(eng::Object& area)
{
    eng::Object& card = Card(world, area, "AdvertWarning", kBottom, {0, 40}, {700, 96}, kPanelRaised);
    Label(world, card, "Text", kCentre, {0, 0}, {660, 96}, kBody, FontFace::SansBold, TextAlign::MiddleCenter).text =
        "An advertisement is coming up...";
    screen.advert_warning = &card;
    card.SetActive(false);
}

void RaceScreenBuilder::Fade(eng::Object& canvas)
{
    eng::Object& cover = Fill(world, canvas, "ScreenFade");
    auto& fade = cover.AddComponent<eng::UiImage>();
    fade.color = {0.0f, 0.0f, 0.0f, 0.0f};   // authored transparent: the fades set the alpha
    // The image covers the whole canvas even at alpha 0; as a touch target it would block the
    // buttons under it.
    fade.raycastTarget = false;
    screen.screenFade = &fade;
}

// Gives the screen a reward for each of the ten places, unless it already has a list of its own;
// such a list is kept as it is and not topped up.
void RaceScreenBuilder::DefaultRewards()
{
    if (!screen.rewardsByPosition.empty()) return;
    // The array is sized by kListRows, so a larger grid would still compile with too few numbers
    // here, and the added places would pay 0.
    const int values[kListRows] = {500, 300, 200, 120, 100, 80, 60, 50, 40, 30};
    for (std::size_t a = 0; a < kListRows; ++a) {
        // Index 0 is place 1, hence the added one: the first entry is "WINNER BONUS" with 500, the
        // fourth "FINISHER BONUS" with 120.
        screen.rewardsByPosition.push_back({Ordinal(static_cast<int>(a) + 1), values[a]});
    }
}
