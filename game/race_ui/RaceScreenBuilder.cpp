/*
 * Builds the race screen's widgets in code and stores them in the handles of a RaceUI, which then
 * has them to drive. Build creates three canvases, stacked by sort order: the race HUD at the
 * bottom, the dialogs above it and the fade on top. Each builder method hangs its widgets under
 * the parent it is given and fills its own part of the screen's fields. Along the way Build
 * registers canvases, safe areas, dialogs and the gauge with a ScreenFit on the screen's object,
 * so the panels must exist before the dialogs are collected.
 */
#include "game/race_ui/RaceScreenBuilder.h"

// Before the maths headers: their eng::Up, eng::Down and eng::Back would shadow these enumerators.
#include "game/race_ui/HudKit.h"


#include "engine/core/World.h"
#include "engine/math/MathUtil.h"
#include "engine/ui/Canvas.h"
#include "game/race/RaceManager.h"
#include "game/race_ui/RaceUI.h"
#include "game/race_ui/ScreenFit.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

namespace {

using namespace hud;
using eng::FontFace;
using eng::TextAlign;
using namespace eng::ui_style;

constexpr float kStandingsRow = 38.0f;   // ten rows end above the buttons over the steering
// Diameter of the dial in canvas units. The gauge's root, the ring of ticks and the needle's
// length all follow from it.
constexpr float kDial = 330.0f;

// Whether a screen field holds any widget: the references a scene file would set.
class AnyReference final : public eng::ReferenceVisitor {
public:
    // Never reset, so one visitor answers for one screen.
    bool any = false;
    void Reference(std::string_view, eng::HandleBase& handle, const eng::ReferenceTarget&) override
    {
        if (handle.Raw()) any = true;
    }
};

// A higher sort order draws over a lower one; Build uses 0, 20 and 100, which leaves room for
// other canvases in between.
eng::Canvas& MakeCanvas(eng::World& world, std::string_view name, int sortOrder)
{
    eng::Object& o = world.CreateObject(name);
    o.AddComponent<eng::RectTransform>();
    auto& canvas = o.AddComponent<eng::Canvas>();
    canvas.sortOrder = sortOrder;
    return canvas;
}

// Where the needle points for `speed` km/h, as the screen turns it (degrees, counter-clockwise).
float NeedleTurn(const RaceUI::VehicleUI& v, float speed)
{
    // The speed is divided by maxNeedleAngle, which must not be zero. With angles from 0 to 240
    // and a multiplier of 1, 120 km/h is half the sweep and gives -120, a clockwise turn.
    return -eng::Lerp(v.minNeedleAngle, v.maxNeedleAngle, speed / v.maxNeedleAngle * v.rotationMultiplier);
}

} // namespace

// Describe hands each reference to the visitor, and a single filled handle of whatever type is
// enough for true. Build itself makes no such check: run on a screen that already has rows, it
// would append a second set.
bool RaceScreenBuilder::HasAnyWidget(RaceUI& screen)
{
    AnyReference visitor;
    screen.Describe(visitor);
    return visitor.any;
}

void RaceScreenBuilder::Build(RaceUI& screen)
{
    eng::World& world = screen.world();
    auto& fit = screen.object().AddComponent<ScreenFit>();
    RaceScreenBuilder builder(world, screen, fit);

    // The race HUD: under the driving controls' canvas, which the drive controls bring.
    eng::Canvas& hudCanvas = MakeCanvas(world, "RaceScreen", 0);
    // ScreenFit knows only what is put in its lists here, so another canvas or safe area has to be
    // registered in the same way.
    fit.canvases.emplace_back(&hudCanvas);
    eng::Object& hudArea = Fill(world, hudCanvas.object(), "SafeArea");
    fit.safeAreas.emplace_back(hudArea.GetComponent<eng::RectTransform>());

    eng::Object& race = Fill(world, hudArea, "RacePanel");
    // The starting grid and the replay bar hang beside this panel, not inside it, so hiding it
    // leaves them as they are.
    screen.racePanel = &race;
    builder.PlaceAndStandings(race);
    builder.LapAndTimes(race);
    builder.Messages(race);
    builder.SpeedGauge(race);
    builder.StartingGrid(hudArea);
    builder.Replay(hudArea);

    // The dialogs: over the driving controls, so a paused race takes no touches.
    eng::Canvas& panelCanvas = MakeCanvas(world, "RaceScreenPanels", 20);
    fit.canvases.emplace_back(&panelCanvas);
    eng::Object& panelArea = Fill(world, panelCanvas.object(), "SafeArea");
    fit.safeAreas.emplace_back(panelArea.GetComponent<eng::RectTransform>());
    builder.PausePanel(panelArea);
    builder.ResultsPanel(panelArea);
    builder.FailPanel(panelArea);
    builder.AdvertNotice(panelArea);
    builder.QuitDialog(panelArea);
    for (eng::Object* dialog : panelArea.Descendants()) {
        // Dialogs are recognised by node name alone; a card called anything else is left out of
        // the fit.
        if (dialog->name() == "Dialog") fit.dialogs.emplace_back(dialog->GetComponent<eng::RectTransform>());
    }
    // The starting grid lives on the HUD canvas, outside the loop above, so its card is fetched by
    // path. The path must match the names given in StartingGrid.
    if (eng::Object* grid = hudArea.Find("StartingGridPanel/Dialog")) fit.dialogs.emplace_back(grid->GetComponent<eng::RectTransform>());

    // The fade hangs straight on its canvas with no safe area between, so it can reach the edges
    // of the screen.
    eng::Canvas& fadeCanvas = MakeCanvas(world, "RaceScreenFade", 100);
    fit.canvases.emplace_back(&fadeCanvas);
    builder.Fade(fadeCanvas.object());

    // SpeedGauge sets this pointer, so it has to run before this line.
    fit.gauge = builder.gauge->GetComponent<eng::RectTransform>();
    // Upright, the driving controls stack up to about 620 canvas units: the gauge sits over them.
    fit.gaugeLift = 570.0f;
    fit.gaugeScale = 0.8f;
    builder.DefaultRewards();
    screen.racingUI.playerColor = kPositive;
    screen.racingUI.normalColor = kText;
}

// ---------------------------------------------------------------- top left: place and standings

void RaceScreenBuilder::PlaceAndStandings(eng::Object& area)
{
    eng::Object& card = Card(world, area, "PlaceCard", kTopLeft, {0, 0}, {400, 118});
    Image(world, card, "Accent", {0.0f, 0.5f}, {0, 0}, {8, 78}, kAccent, 4.0f);
    screen.racingUI.rank = &Number(world, card, "Rank", {0.0f, 0.5f}, {28, 0}, {360, 110}, kTitle + 8.0f);

    // The card above is 118 high, so starting at -134 leaves a gap of 16.
    eng::Object& list = Node(world, area, "Standings", kTopLeft, {0, -134},
                             {400, kStandingsRow * static_cast<float>(kStandingsRows)});
    // Rows step down by 38 and are 32 high, leaving 6 between them: the third starts at -76. They
    // are appended in order, so entry 0 of inRaceStandings is the top row.
    for (std::size_t a = 0; a < kStandingsRows; ++a) {
        eng::Object& row = Node(world, list, fmt::format("Row {}", a + 1), kTopLeft,
                                {0, -kStandingsRow * static_cast<float>(a)}, {330, kStandingsRow - 6.0f});
        auto& back = row.AddComponent<eng::UiImage>();
        back.color = kPanel;
        back.cornerRadius = 10.0f;
        back.raycastTarget = false;
        RacerInfoUI info;
        info.position = &Number(world, row, "Position", {0.0f, 0.5f}, {10, 0}, {44, kStandingsRow}, kSmall,
                                TextAlign::MiddleCenter);
        info.name = &Label(world, row, "Name", {0.0f, 0.5f}, {64, 0}, {256, kStandingsRow}, kSmall - 2.0f, FontFace::SansBold);
        screen.racingUI.inRaceStandings.push_back(info);
    }
}

// ---------------------------------------------------------------- top right: lap, times, pause, minimap

void RaceScreenBuilder::LapAndTimes(eng::Object& area)
{
    eng::Object& card = Card(world, area, "LapCard", kTopRight, {0, 0}, {400, 240});
    RaceUI::RacingUI& ui = screen.racingUI;
    ui.lap = &Number(world, card, "Lap", kTopRight, {-26, -10}, {360, 84}, kTitle, TextAlign::MiddleRight);
    // Ties each widget's name to the field that receives it and to its colour. The fields are held
    // by pointer because the loop assigns the new label through them.
    const struct {
        const char* name;
        eng::Handle<eng::Text>* field;
        glm::vec4 colour;
    } lines[] = {{"CurrentLap", &ui.currentLapTime, kText},
                 {"PreviousLap", &ui.previousLapTime, kTextDim},
                 {"BestLap", &ui.bestLapTime, kFocus},
                 {"Total", &ui.totalTime, kTextDim}};
    // The four lines start at -92, -126, -160 and -194; the last ends at -228, inside the card's
    // 240.
    float y = -92.0f;
    for (const auto& line : lines) {
        *line.field = &Label(world, card, line.name, kTopRight, {-26, y}, {360, 34}, kSmall + 2.0f, FontFace::SansBold,
                             TextAlign::MiddleRight, line.colour);
        y -= 34.0f;
    }

    // The listener holds a handle, not a reference, and looks the screen up at each press, so a
    // press after the screen is gone does nothing.
    const eng::Handle<RaceUI> owner(&screen);
    // The lap card beside it is 400 wide, so -420 leaves a gap of 20.
    eng::Button& pause = MakeButton(world, area, "PauseButton", "", eng::icons::Pause, kTopRight, {-420, 0}, {100, 100},
                                    kPanel, false);
    pause.onClick.AddListener([owner] {
        if (RaceUI* s = owner.Get()) s->PauseResume();
    });

    // The minimap camera's picture is shown in this image (by name), framed as a card.
    // Small enough to stay clear of the nitro button over the gas pedal.
    eng::Object& frame = Card(world, area, "MinimapFrame", kTopRight, {0, -254}, {196, 196});
    // The name must stay equal to RaceCameraRigs::kMinimapImage. At 182 inside a frame of 196, the
    // picture has a border of 7 on each side.
    auto& map = Node(world, frame, "Minimap", kCentre, {0, 0}, {182, 182}).AddComponent<eng::UiImage>();
    map.color = {1.0f, 1.0f, 1.0f, 0.95f};   // a tint of the camera's picture
    map.cornerRadius = 12.0f;
    map.raycastTarget = false;
    minimap = &map.object();
}

// ---------------------------------------------------------------- top and middle: messages

void RaceScreenBuilder::Messages(eng::Object& area)
{
    RaceUI::RacingUI& ui = screen.racingUI;
    ui.raceInfo = &Number(world, area, "RaceInfo", kTop, {0, -128}, {1000, 84}, kLarge, TextAlign::MiddleCenter);

    eng::Object& banner = Node(world, area, "WrongWay", kTop, {0, -226}, {620, 104});
    auto& red = banner.AddComponent<eng::UiImage>();
    red.color = kWarning;
    red.cornerRadius = kRadius;
    red.raycastTarget = false;
    // Only the image is switched off; the banner object and its text stay active, and the text has
    // a handle of its own.
    red.SetEnabled(false);
    ui.wrongwayImage = &red;
    ui.wrongwayText = &Number(world, banner, "WrongWayText", kCentre, {0, 0}, {600, 104}, kTitle - 8.0f, TextAlign::MiddleCenter);

    ui.countdown = &Number(world, area, "Countdown", kCentre, {0, 90}, {900, 300}, kHuge, TextAlign::MiddleCenter);
    ui.countdown->effect = eng::TextEffect::Outline;
    ui.countdown->effectColor = {0.0f, 0.0f, 0.0f, 0.7f};
    ui.countdown->effectDistance = {5.0f, -5.0f};
    // Shares its centre with the countdown, 90 units above the middle, so the two would overlap if
    // both showed text at once.
    ui.finishedText = &Number(world, area, "FinishedText", kCentre, {0, 90}, {1500, 180}, kHuge * 0.55f, TextAlign::MiddleCenter);
    ui.finishedText->effect = eng::TextEffect::Outline;
    ui.finishedText->effectColor = {0.0f, 0.0f, 0.0f, 0.7f};
    ui.finishedText->effectDistance = {4.0f, -4.0f};

    // Drift scoring shows a status line; the race types of this game never score drifts.
    eng::Object& drift = Node(world, area, "DriftPanel", kTop, {0, -350}, {800, 70});
    screen.driftUI.driftPanel = &drift;
    screen.driftUI.driftStatus = &Number(world, drift, "DriftStatus", kCentre, {0, 0}, {800, 70}, kLarge - 8.0f, TextAlign::MiddleCenter);
    // Built all the same, so the drift fields hold real widgets, but kept inactive.
    drift.SetActive(false);
}

// ---------------------------------------------------------------- bottom centre: the speed gauge

void RaceScreenBuilder::SpeedGauge(eng::Object& area)
{
    RaceUI::VehicleUI& v = screen.vehicleUI;
    // The dial fills the top 330 of the 380 units of height; the 50 left below it hold the nitro
    // bar, which spans 10 to 32 from the bottom.
    eng::Object& root = Node(world, area, "SpeedGauge", kBottom, {0, 0}, {kDial + 80.0f, kDial + 50.0f});
    gauge = &root;
    eng::Object& dial = Node(world, root, "Dial", kTop, {0, 0}, {kDial, kDial});
    // A corner radius of half the side makes the square a disc. It is 8 wider than the face, sits
    // 6 lower and is created first, so it shows as a rim behind the face.
    auto& shade = Node(world, dial, "Shadow", kCentre, {0, -6}, {kDial + 8, kDial + 8}).AddComponent<eng::UiImage>();
    shade.color = kShadow;
    shade.cornerRadius = 0.5f * (kDial + 8);
    shade.raycastTarget = false;
    Image(world, dial, "Face", kCentre, {0, 0}, {kDial, kDial}, kPanel, 0.5f * kDial);
    Image(world, dial, "Bezel", kCentre, {0, 0}, {kDial, kDial}, {1, 1, 1, 0.18f}, 0.5f * kDial).outlineWidth = 3.0f;

    // Ticks every 20 km/h, numbered every 40, the last stretch red.
    const float radius = 0.5f * kDial - 22.0f;
    constexpr double kPi = 3.14159265358979323846;
    // Gives 13 ticks, of which the seven multiples of 40 are long and numbered; 200, 220 and 240
    // are red.
    for (int speed = 0; speed <= 240; speed += 20) {
        // The needle's starting angle comes from the same function, so scale and needle agree. The
        // angles in v are read once, here, and changing them later would not move the ticks.
        const float turn = NeedleTurn(v, static_cast<float>(speed));
        const auto rad = static_cast<float>(turn * kPi / 180.0);
        // A turn of 0 gives (-1, 0), straight left, and -90 gives (0, 1), straight up, so rising
        // speed runs clockwise over the top.
        const glm::vec2 outward{-std::cos(rad), -std::sin(rad)};   // the needle's rest points left
        const bool major = speed % 40 == 0;
        const glm::vec4 colour = speed >= 200 ? kWarning : glm::vec4{1, 1, 1, 0.75f};
        // The tick is drawn as a flat bar and turned by the same angle, which lays its long side
        // along the radius.
        auto& tick = Image(world, dial, "Tick", kCentre, outward * radius, {major ? 24.0f : 12.0f, major ? 5.0f : 3.0f}, colour);
        tick.GetComponent<eng::RectTransform>()->rotation = turn;
        if (major) {
            Label(world, dial, "TickLabel", kCentre, outward * (radius - 40.0f), {64, 30}, 24.0f, FontFace::SansBold,
                  TextAlign::MiddleCenter, kTextDim).text = std::to_string(speed);
        }
    }

    // Speed and units low in the dial, where the needle never sweeps.
    v.currentSpeed = &Number(world, dial, "Speed", kCentre, {0, -66}, {300, 76}, 56.0f, TextAlign::MiddleCenter);

    // The needle turns about its right end, at the dial's centre.
    eng::Object& needle = world.CreateObject("Needle", &dial);
    auto& needleRect = needle.AddComponent<eng::RectTransform>();
    needleRect.anchorMin = needleRect.anchorMax = {0.5f, 0.5f};
    needleRect.pivot = {1.0f, 0.5f};
    needleRect.anchoredPosition = {0, 0};
    // The ring's radius is 165 - 22 = 143, so this rect is 137 long. The visible bar takes only
    // the outer 93, leaving 44 bare next to the centre.
    needleRect.sizeDelta = {radius - 6.0f, 8.0f};
    needleRect.rotation = NeedleTurn(v, 0.0f);
    // Drawn from a little way out, clear of the speed under the hub.
    Image(world, needle, "NeedleBar", {0.0f, 0.5f}, {0, 0}, {radius - 50.0f, 8.0f}, kAccent, 4.0f);
    // The screen gets the rect, not the bar's image: turning the rect swings the bar, its child,
    // about the dial's centre.
    v.needle = &needleRect;
    Image(world, dial, "Hub", kCentre, {0, 0}, {34, 34}, kPanelRaised, 17.0f);
    Image(world, dial, "HubCap", kCentre, {0, 0}, {14, 14}, kAccent, 7.0f);

    // The gear in a badge at the foot of the dial, below the speed.
    Image(world, dial, "GearBadge", kCentre, {0, -132}, {58, 58}, kAccent, 29.0f);
    // The speed's box ends 104 below the centre and the badge spans 103 to 161, just inside the
    // dial's edge at 165.
    v.currentGear = &Number(world, dial, "Gear", kCentre, {0, -130}, {58, 58}, 40.0f, TextAlign::MiddleCenter);

    // Nitro under the dial: a track and the player vehicle's own gauge over it.
    const glm::vec2 bar{300.0f, 22.0f};
    // The icon's centre is at -174 and it ends at -154; the bar, shifted right by 14, begins at
    // -136, so they stay 18 apart.
    Label(world, root, "NitroIcon", kBottom, {-0.5f * bar.x - 24.0f, 2.0f}, {40, 40}, 30.0f, FontFace::SansBold,
          TextAlign::MiddleCenter, kFocus).text = "N2O";
    Image(world, root, "NitroTrack", kBottom, {14.0f, 10.0f}, bar, kTrack, 0.5f * bar.y);
    // Same place and size as the track beneath, so the track shows wherever the bar is not filled.
    auto& nitro = Image(world, root, "NitroBar", kBottom, {14.0f, 10.0f}, bar, {0.25f, 0.72f, 1.0f, 1.0f}, 0.5f * bar.y);
    nitro.filled = true;
    nitro.fillMethod = eng::FillMethod::Horizontal;
    v.nitroBar = &nitro;
}

// ---------------------------------------------------------------- the starting grid and the replay bar

void RaceScreenBuilder::StartingGrid(eng::Object& area)
{
    eng::Object& panel = Fill(world, area, "StartingGridPanel");
    screen.startingGridPanel = &panel;
    constexpr float kGridRow = 52.0f;
    // 120 for the title, the rows, then 130 for the button, which needs 36 + 88 = 124 of it. Ten
    // rows, for instance, would give 770.
    const float height = 120.0f + kGridRow * static_cast<float>(kListRows) + 130.0f;
    eng::Object& card = Card(world, panel, "Dialog", kCentre, {0, 0}, {920, height});
    Number(world, card, "Title", kTopLeft, {40, -24}, {700, 80}, kTitle - 8.0f).text = "STARTING GRID";
    for (std::size_t a = 0; a < kListRows; ++a) {
        eng::Object& row = Node(world, card, fmt::format("Row {}", a + 1), kTopLeft, {40, -120.0f - kGridRow * static_cast<float>(a)},
                                {840, kGridRow - 6.0f});
        auto& back = row.AddComponent<eng::UiImage>();
        back.color = kRow;
        back.cornerRadius = 10.0f;
        back.raycastTarget = false;
        RacerInfoUI info;
        // The columns span 12 to 72, 96 to 496 and 520 to 820 of the row's 840, so widening one
        // means shifting the next.
        info.position = &Number(world, row, "Position", {0.0f, 0.5f}, {12, 0}, {60, kGridRow}, kBody, TextAlign::MiddleCenter);
        info.name = &Label(world, row, "Name", {0.0f, 0.5f}, {96, 0}, {400, kGridRow}, kBody, FontFace::SansBold);
        info.vehicleName = &Label(world, row, "Vehicle", {0.0f, 0.5f}, {520, 0}, {300, kGridRow}, kBody - 4.0f, FontFace::Sans,
                                  TextAlign::MiddleLeft, kTextDim);
        screen.startingGrid.push_back(info);
    }
    const eng::Handle<RaceUI> owner(&screen);
    eng::Button& start = MakeButton(world, card, "StartButton", "START", eng::icons::Play, {0.5f, 0.0f}, {0, 36}, {360, 88}, kAccent);
    start.onClick.AddListener([owner] {
        if (RaceUI* s = owner.Get()) s->StartCountDown(1.0f);
    });
    // Hidden last, once its contents are in place; startingGridPanel is the handle for showing it.
    panel.SetActive(false);
}

void RaceScreenBuilder::Replay(eng::Object& area)
{
    eng::Object& panel = Fill(world, area, "ReplayPanel");
    screen.replayPanel = &panel;
    eng::Object& card = Card(world, panel, "ReplayBar", kTop, {0, 0}, {900, 132});
    Number(world, card, "Title", kTopLeft, {32, -12}, {300, 64}, kLarge - 8.0f).text = "REPLAY";
    Image(world, card, "ProgressTrack", kBottomLeft, {32, 28}, {560, 20}, kTrack, 10.0f);
    auto& progress = Image(world, card, "Progress", kBottomLeft, {32, 28}, {560, 20}, kAccent, 10.0f);
    progress.filled = true;
    // Starts empty, so no progress shows before the first update.
    progress.SetFillAmount(0.0f);
    screen.progressBar = &progress;
    eng::Button& leave = MakeButton(world, card, "ExitReplayButton", "RESULTS", eng::icons::ChevronRight, {1.0f, 0.5f},
                                    {-24, 0}, {240, 84}, kPanelRaised);
    leave.onClick.AddListener([] {
        // The race is looked up at the press, and only a race still in its replay is moved on to
        // Complete. A second press after that change does nothing.
        if (RaceManager* race = RaceManager::instance; race && race->_raceState == RaceState::Replay) {
            race->SwitchRaceState(RaceState::Complete);
        }
    });
    panel.SetActive(false);
}
