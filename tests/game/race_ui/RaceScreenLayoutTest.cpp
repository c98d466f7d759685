// The race screen laid out on the screens a phone or a desktop gives it: every card of the HUD
// on the screen, none over another or over the driving controls, and every dialog whole.
#include "RaceScreenWorld.h"

#include "game/vehicle/DRV.h"
#include "game/vehicle/DRV_Settings.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

namespace {

using race_ui_test::RaceScreenWorld;
using race_ui_test::RaceSetup;

// Lays the race screen out at several screen sizes and compares the pixel rectangles of its
// objects. BoxOf turns an object into a Box, Overlap compares two of them, and Describe names them
// in failure messages. The first group of tests runs on each ScreenCase and checks that cards,
// dialogs and driving controls stay on the screen and apart. The second measures text heights and
// control sizes on a sideways screen and on the same screen held upright, and compares the two.
// Screen y grows upward, so a row further down a table has the smaller y.
struct Box {
    std::string name;
    glm::vec2 min, max;
};

// Takes the smallest and largest coordinates over all the corners, so a turned rectangle gets the
// upright box around it. The object must have a RectTransform.
Box BoxOf(const eng::Object& o)
{
    const auto corners = o.GetComponent<eng::RectTransform>()->ScreenCorners();
    Box box{o.name(), corners[0], corners[0]};
    for (const glm::vec2& c : corners) {
        box.min = glm::min(box.min, c);
        box.max = glm::max(box.max, c);
    }
    return box;
}

// Boxes overlap only when they share more than a pixel on both axes. With a ending at x = 100, a b
// starting at 99 only touches it (99 + 1 < 100 is false), while one starting at 98 covers it if
// their heights meet too. The order of the arguments makes no difference.
bool Overlap(const Box& a, const Box& b)
{
    constexpr float kTouch = 1.0f;   // pixels: cards may meet, not cover each other
    return a.min.x + kTouch < b.max.x && b.min.x + kTouch < a.max.x && a.min.y + kTouch < b.max.y && b.min.y + kTouch < a.max.y;
}

// Coordinates are rounded to whole pixels, so a failure by a fraction of a pixel can print as
// boxes that seem to fit.
std::string Describe(const Box& b) { return fmt::format("{} [{:.0f},{:.0f} - {:.0f},{:.0f}]", b.name, b.min.x, b.min.y, b.max.x, b.max.y); }

// The HUD's cards shown: the place, the lap, the pause button, the minimap, the speed gauge and
// the standings' rows.
std::vector<Box> HudCards(eng::World& world)
{
    std::vector<Box> hud;
    const eng::Object* canvas = world.Find("RaceScreen");
    // No canvas gives an empty list, not a failure; the first layout test rules that out by its
    // minimum count.
    if (!canvas) return hud;
    for (const eng::Object* o : canvas->Descendants()) {
        // Tests the whole chain of parents, so a card under a hidden panel is left out.
        if (!o->activeInHierarchy()) continue;
        const std::string& n = o->name();
        // The parent is checked as well as the prefix, since other lists, such as the results,
        // also name their rows this way.
        const bool row = n.rfind("Row ", 0) == 0 && o->parent()->name() == "Standings";
        if (row || n == "PlaceCard" || n == "LapCard" || n == "PauseButton" || n == "MinimapFrame" || n == "Dial" ||
            n == "NitroTrack" || n == "NitroIcon") {
            hud.push_back(BoxOf(*o));
        }
    }
    return hud;
}

struct ScreenCase {
    const char* name;
    glm::ivec2 size;
};

class RaceScreenLayoutTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(RaceScreenLayoutTest, HudCardsStayOnScreenApartAndClearOfTheDrivingControls)
{
    const glm::vec2 screen = GetParam().size;
    // Nine opponents and the player make ten racers, the fullest standings these tests lay out.
    RaceScreenWorld race(RaceSetup{RaceType::Circuit, 1, 9, GetParam().size});
    ASSERT_TRUE(race.StepToGo());
    race.Step(3);
    eng::World& world = race.world();

    ASSERT_NE(world.Find("RaceScreen"), nullptr);
    const std::vector<Box> hud = HudCards(world);
    // Stops here if cards are missing: the loops below would pass on an empty list.
    ASSERT_GE(hud.size(), 17u) << "ten standings rows and seven cards";
    for (const Box& b : hud) {
        EXPECT_GE(b.min.x, 0.0f) << Describe(b);
        EXPECT_GE(b.min.y, 0.0f) << Describe(b);
        EXPECT_LE(b.max.x, screen.x) << Describe(b);
        EXPECT_LE(b.max.y, screen.y) << Describe(b);
    }
    // Overlap is symmetric, so each pair is tested once: 17 boxes make 136 pairs.
    for (std::size_t i = 0; i < hud.size(); ++i) {
        for (std::size_t j = i + 1; j < hud.size(); ++j) {
            EXPECT_FALSE(Overlap(hud[i], hud[j])) << Describe(hud[i]) << " covers " << Describe(hud[j]);
        }
    }

    // The driving controls: whatever takes a touch there, short of a whole-screen area.
    const eng::Object* controls = world.Find("DRV_MobileButtons");
    // The HUD checks above have already run by now, so a scene without controls skips only the
    // rest.
    if (!controls) GTEST_SKIP() << "no driving controls in this scene";
    int checked = 0;
    for (const eng::Object* o : controls->Descendants()) {
        const auto* graphic = o->GetComponent<eng::Graphic>();
        if (!o->activeInHierarchy() || !graphic || !graphic->isActiveAndEnabled() || !graphic->raycastTarget) continue;
        const Box control = BoxOf(*o);
        const glm::vec2 extent = control.max - control.min;
        // Areas larger than a quarter of the screen, 518,400 square pixels at 1920 by 1080, are
        // left out, because the cards may lie over them.
        if (extent.x * extent.y > 0.25f * screen.x * screen.y) continue;
        ++checked;
        for (const Box& b : hud) EXPECT_FALSE(Overlap(b, control)) << Describe(b) << " covers the control " << Describe(control);
    }
    // Without this the loop could filter out every control and still pass.
    EXPECT_GT(checked, 0);
}

TEST_P(RaceScreenLayoutTest, EveryDialogFitsWhole)
{
    const glm::vec2 screen = GetParam().size;
    RaceScreenWorld race(RaceSetup{RaceType::Circuit, 1, 9, GetParam().size});
    // The race isn't taken to the start signal, because the dialogs are opened by hand below.
    race.Step(3);
    eng::World& world = race.world();
    std::vector<eng::Object*> dialogs;
    for (const char* canvas : {"RaceScreen", "RaceScreenPanels"}) {
        for (eng::Object* o : world.Find(canvas)->Descendants()) {
            if (o->name() == "Dialog" || o->name() == "AdvertWarning" || o->name() == "ReplayBar") dialogs.push_back(o);
        }
    }
    ASSERT_EQ(dialogs.size(), 7u) << "grid, replay, pause, results, knock-out, advert notice, quit";
    for (eng::Object* dialog : dialogs) {
        // Shown one at a time, as the race shows them.
        std::vector<eng::Object*> opened;
        // Climbs to the root and opens only what was closed, remembering it, so that closing
        // afterwards restores the earlier state and leaves a canvas that was already active alone.
        for (eng::Object* o = dialog; o; o = o->parent()) {
            if (!o->activeSelf()) {
                o->SetActive(true);
                opened.push_back(o);
            }
        }
        // The newly shown dialog gets a frame to be laid out before its corners are read.
        race.Step();
        const Box b = BoxOf(*dialog);
        // Many of these objects are simply called Dialog, so the parent's name tells which one
        // failed.
        const std::string where = dialog->parent()->name() + "/" + Describe(b);
        EXPECT_GE(b.min.x, 0.0f) << where;
        EXPECT_GE(b.min.y, 0.0f) << where;
        EXPECT_LE(b.max.x, screen.x) << where;
        EXPECT_LE(b.max.y, screen.y) << where;
        for (eng::Object* o : opened) o->SetActive(false);
    }
}

TEST_P(RaceScreenLayoutTest, DrivingControlsOfEverySteeringModeStayOnScreenApartAndClearOfTheHud)
{
    using Mode = DRV_Settings::MobileController;
    const glm::vec2 screen = GetParam().size;
    // Ridgeback's first car has nitro: the wheel brings a nitro button of its own.
    RaceScreenWorld race(RaceSetup{RaceType::Circuit, 1, 9, GetParam().size}, "Ridgeback");
    ASSERT_TRUE(race.StepToGo());
    const eng::Object* controls = race.world().Find("DRV_MobileButtons");
    ASSERT_NE(controls, nullptr);
    // All four modes are switched in one running race, so each layout also has to replace the one
    // before it.
    for (const Mode mode : {Mode::TouchScreen, Mode::SteeringWheel, Mode::Joystick, Mode::Gyro}) {
        DRV::SetMobileController(race.world(), mode);
        race.Step(3);
        // Used in messages only; the enum's value serves as the index into its names.
        const std::string name(eng::EnumNames<Mode>::names[static_cast<std::size_t>(mode)]);
        // The controls the thumbs press: whatever takes a touch, short of a whole-screen panel.
        std::vector<Box> pressed;
        for (const eng::Object* o : controls->Descendants()) {
            const auto* graphic = o->GetComponent<eng::Graphic>();
            if (!o->activeInHierarchy() || !graphic || !graphic->isActiveAndEnabled() || !graphic->raycastTarget) continue;
            const Box control = BoxOf(*o);
            const glm::vec2 extent = control.max - control.min;
            // The same quarter-screen limit as in the HUD test separates buttons from broad touch
            // areas.
            if (extent.x * extent.y < 0.25f * screen.x * screen.y) pressed.push_back(control);
        }
        // Steering (none for tilt), nitro, gas, brake, handbrake, view and respawn.
        ASSERT_GE(pressed.size(), mode == Mode::Gyro ? 6u : 7u) << name;
        for (const Box& b : pressed) {
            EXPECT_GE(b.min.x, 0.0f) << name << " " << Describe(b);
            EXPECT_GE(b.min.y, 0.0f) << name << " " << Describe(b);
            EXPECT_LE(b.max.x, screen.x) << name << " " << Describe(b);
            EXPECT_LE(b.max.y, screen.y) << name << " " << Describe(b);
        }
        for (std::size_t i = 0; i < pressed.size(); ++i) {
            for (std::size_t j = i + 1; j < pressed.size(); ++j) {
                EXPECT_FALSE(Overlap(pressed[i], pressed[j])) << name << ": " << Describe(pressed[i]) << " covers " << Describe(pressed[j]);
            }
        }
        // The cards are measured again for each mode, in the same frame as the controls they are
        // compared with.
        for (const Box& card : HudCards(race.world())) {
            for (const Box& b : pressed) EXPECT_FALSE(Overlap(card, b)) << name << ": " << Describe(card) << " covers " << Describe(b);
        }
    }
}

TEST_P(RaceScreenLayoutTest, TheResultsCardFitsTheRacersItLists)
{
    const glm::vec2 screen = GetParam().size;
    RaceScreenWorld race(RaceSetup{RaceType::Circuit, 1, 3, GetParam().size});
    ASSERT_TRUE(race.StepToGo());
    eng::Object* panels = race.world().Find("RaceScreenPanels");
    ASSERT_NE(panels, nullptr);
    eng::Object* card = panels->Find("SafeArea/RaceCompletePanel/Dialog");
    ASSERT_NE(card, nullptr);
    const eng::Object* table = card->Find("ResultsTable");
    const eng::Object* footer = card->Find("Footer");
    ASSERT_TRUE(table && footer);
    // Ends the race at once with the player's present place instead of driving it; the results
    // open some frames later, hence the wait.
    race.race().EndRace(race.player().rank);
    ASSERT_TRUE(race.StepUntil([&] { return race.state() == RaceState::Complete; }, 5.0f));
    race.Step(3);

    std::vector<Box> rows;
    for (std::size_t k = 0; k < table->childCount(); ++k) {
        // Hidden rows are left out, so the count is of the racers listed, not of the rows built.
        if (table->child(k)->activeSelf()) rows.push_back(BoxOf(*table->child(k)));
    }
    ASSERT_EQ(rows.size(), 4u) << "the player and three opponents";
    const Box whole = BoxOf(*card), below = BoxOf(*footer);
    // Pixels of the card per row of the table: the card is no taller than its rows need.
    const float pitch = rows[0].min.y - rows[1].min.y;
    // With the next check this keeps the gap between the last row and the footer from 0 up to less
    // than one row. For rows 40 pixels apart, a gap of 39 passes and one of 40, room for another
    // row, fails.
    EXPECT_GE(rows.back().min.y, below.max.y) << "the last row above the place and the buttons";
    EXPECT_LT(rows.back().min.y - below.max.y, pitch) << "and no empty rows between";
    EXPECT_GE(whole.min.x, 0.0f) << Describe(whole);
    EXPECT_GE(whole.min.y, 0.0f) << Describe(whole);
    EXPECT_LE(whole.max.x, screen.x) << Describe(whole);
    EXPECT_LE(whole.max.y, screen.y) << Describe(whole);
    EXPECT_GE(below.min.y, whole.min.y) << "the buttons on the card";
}

// SmallPortrait is Portrait9by19 at half the pixels each way, so the same shape is tested at two
// scales.
INSTANTIATE_TEST_SUITE_P(Screens, RaceScreenLayoutTest,
                         ::testing::Values(ScreenCase{"Landscape16by9", {1920, 1080}}, ScreenCase{"Landscape19by9", {2340, 1080}},
                                           ScreenCase{"Portrait9by19", {1080, 2340}}, ScreenCase{"SmallPortrait", {540, 1170}},
                                           ScreenCase{"Tablet4by3", {1440, 1080}}),
                         [](const ::testing::TestParamInfo<ScreenCase>& p) { return std::string(p.param.name); });

} // namespace

namespace {

// What a player reads and presses at one screen size, in pixels: the height of each text of the
// results, knock-out and pause cards (the results' first row among them) and the size of each
// driving control shown.
struct Measured {
    // Keyed by panel, parent and object, such as "RaceCompletePanel/Row 1/Name", so that the same
    // text can be found again at another screen size.
    std::map<std::string, float> textHeight;
    std::map<std::string, glm::vec2> controlSize;
    std::vector<std::string> cutOff;   // texts reaching past their card
};

// Doesn't remember what was closed, so the caller has to hide the panel again itself.
void OpenWithParents(eng::Object& o)
{
    for (eng::Object* p = &o; p; p = p->parent()) p->SetActive(true);
}

// Returns a value, which rules out the ASSERT macros, as they need a void function. A missing
// object is therefore reported with EXPECT and then stepped over by hand, and the measurements may
// come back incomplete.
Measured MeasureAt(glm::ivec2 size)
{
    Measured m;
    RaceScreenWorld race(RaceSetup{RaceType::Circuit, 1, 3, size});
    race.Step(3);
    eng::World& world = race.world();
    eng::Object* panels = world.Find("RaceScreenPanels");
    EXPECT_NE(panels, nullptr);
    if (!panels) return m;
    for (const char* panel : {"RaceCompletePanel", "FailRacePanel", "PausePanel"}) {
        eng::Object* card = panels->Find(fmt::format("SafeArea/{}/Dialog", panel));
        EXPECT_NE(card, nullptr) << panel;
        if (!card) continue;
        OpenWithParents(*card);
        race.Step();
        const Box bounds = BoxOf(*card);
        for (const eng::Object* o : card->Descendants()) {
            const auto* text = o->GetComponent<eng::Text>();
            if (!text || !o->activeInHierarchy()) continue;
            const std::string row = o->parent()->name();
            // Rows past the first repeat it.
            if (row.rfind("Row ", 0) == 0 && row != "Row 1") continue;
            // Rows after the first were skipped above, so the key doesn't depend on how many
            // racers are listed.
            const std::string key = fmt::format("{}/{}/{}", panel, row, o->name());
            const auto* rect = o->GetComponent<eng::RectTransform>();
            // The font size times the scale of the canvas is the height in screen pixels: a size
            // of 20 at a scale of 0.75 counts as 15.
            m.textHeight[key] = text->fontSize * rect->screenScale();
            const Box b = BoxOf(*o);
            // A pixel of slack on each side lets rounding pass without counting the text as cut
            // off.
            if (b.min.x < bounds.min.x - 1.0f || b.max.x > bounds.max.x + 1.0f || b.min.y < bounds.min.y - 1.0f ||
                b.max.y > bounds.max.y + 1.0f) {
                m.cutOff.push_back(Describe(b) + " in " + Describe(bounds));
            }
        }
        // Hides the panel, the card's parent, so that the next one is measured alone; the canvas
        // above it stays active.
        card->parent()->SetActive(false);
    }
    // A scene without controls leaves the map empty, which the caller catches by expecting seven
    // entries.
    if (const eng::Object* controls = world.Find("DRV_MobileButtons")) {
        for (const eng::Object* o : controls->Descendants()) {
            if (!o->activeInHierarchy()) continue;
            for (const char* name : {"Left", "Right", "Gas", "Brake", "Handbrake", "Camera", "Respawn"}) {
                // The name must match exactly, so parts inside a button with other names aren't
                // measured in its place.
                if (o->name() == name) m.controlSize[name] = BoxOf(*o).max - BoxOf(*o).min;
            }
        }
    }
    return m;
}

struct UprightCase {
    const char* name;
    // Only the orientation differs between the two, so any loss of size comes from the layout and
    // not from a smaller screen.
    glm::ivec2 sideways, upright;   // two screens with the same short side
};

class UprightScreenTest : public ::testing::TestWithParam<UprightCase> {};

TEST_P(UprightScreenTest, CardsAndControlsKeepTheirSizeAndNothingIsCutOff)
{
    const Measured sideways = MeasureAt(GetParam().sideways);
    const Measured upright = MeasureAt(GetParam().upright);
    // This and the next check keep the loops below from passing on empty measurements.
    ASSERT_FALSE(sideways.textHeight.empty());
    ASSERT_EQ(sideways.controlSize.size(), 7u);
    for (const auto& [key, height] : sideways.textHeight) {
        // The upright results write the car and the best lap under the driver and the time:
        // their header has two captions of its own; every other text is the same widget.
        if (!upright.textHeight.count(key)) continue;
        // Only shrinking fails, as upright text may be larger; the hundredth absorbs float
        // rounding.
        EXPECT_GE(upright.textHeight.at(key), height - 0.01f) << key;
    }
    // An absolute floor, since the comparison above would accept text that is equally tiny both
    // ways.
    EXPECT_GE(upright.textHeight.at("RaceCompletePanel/Row 1/Name"), 15.0f) << "readable at a glance";
    for (const auto& [name, extent] : sideways.controlSize) {
        ASSERT_TRUE(upright.controlSize.count(name)) << name;
        EXPECT_GE(upright.controlSize.at(name).x, extent.x - 0.5f) << name;
        EXPECT_GE(upright.controlSize.at(name).y, extent.y - 0.5f) << name;
    }
    // The message is evaluated only when the check fails, that is when the list has an entry, so
    // front() is never called on an empty one.
    EXPECT_TRUE(sideways.cutOff.empty()) << sideways.cutOff.front();
    EXPECT_TRUE(upright.cutOff.empty()) << upright.cutOff.front();
}

// Each pair swaps width and height, giving short sides of 540, 1080 and 1080 pixels.
INSTANTIATE_TEST_SUITE_P(Phones, UprightScreenTest,
                         ::testing::Values(UprightCase{"Small", {1170, 540}, {540, 1170}},
                                           UprightCase{"Large", {2340, 1080}, {1080, 2340}},
                                           UprightCase{"SixteenByNine", {1920, 1080}, {1080, 1920}}),
                         [](const ::testing::TestParamInfo<UprightCase>& p) { return std::string(p.param.name); });

} // namespace
