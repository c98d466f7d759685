/*
 * Keeps the race screen in step with the race. OnCreate notes whether there is a UI and has the
 * game's own widgets built when the scene assigned none. Start then empties the texts, and from
 * there on Update writes the player's place, times and gauges each frame and runs the view that
 * fits the race's state. The last part takes requests for the countdown, the messages and the
 * finish text; messages run as routines that outlast the call. The composed lines share one
 * scratch buffer, which holds a line only until the next one is made.
 */
#include "game/race_ui/RaceUI.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/math/MathUtil.h"
#include "engine/ui/Ui.h"
#include "game/common/GameStore.h"
#include "game/common/SceneNames.h"
#include "game/common/StoredKeys.h"
#include "game/common/TimeText.h"
#include "game/race/RaceManager.h"
#include "game/race/RankManager.h"
#include "game/race/Statistics.h"
#include "game/race_ui/RaceScreenBuilder.h"
#include "game/race_ui/RaceUiText.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_Settings.h"

#include <fmt/format.h>

#include <cmath>
#include <iterator>

using race_ui::Write;

// ---------------------------------------------------------------- fields

void RaceUI::RacingUI::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "rank", rank);
    eng::Field(v, "lap", lap);
    eng::Field(v, "currentLapTime", currentLapTime);
    eng::Field(v, "previousLapTime", previousLapTime);
    eng::Field(v, "bestLapTime", bestLapTime);
    eng::Field(v, "totalTime", totalTime);
    eng::Field(v, "countdown", countdown);
    eng::Field(v, "raceInfo", raceInfo);
    eng::Field(v, "finishedText", finishedText);
    eng::Field(v, "inRaceStandings", inRaceStandings);
    eng::Field(v, "playerColor", playerColor);
    eng::Field(v, "normalColor", normalColor);
    eng::Field(v, "wrongwayText", wrongwayText);
    eng::Field(v, "wrongwayImage", wrongwayImage);
}

void RaceUI::DriftingUI::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "driftPanel", driftPanel);
    eng::Field(v, "totalDriftPoints", totalDriftPoints);
    eng::Field(v, "currentDriftPoints", currentDriftPoints);
    eng::Field(v, "driftMultiplier", driftMultiplier);
    eng::Field(v, "driftStatus", driftStatus);
    eng::Field(v, "goldPoints", goldPoints);
    eng::Field(v, "silverPoints", silverPoints);
    eng::Field(v, "bronzePoints", bronzePoints);
}

void RaceUI::VehicleUI::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "currentSpeed", currentSpeed);
    eng::Field(v, "currentGear", currentGear);
    eng::Field(v, "nitroBar", nitroBar);
    eng::Field(v, "speedText3D", speedText3D);
    eng::Field(v, "gearText3D", gearText3D);
    eng::Field(v, "needle", needle);
    eng::Field(v, "minNeedleAngle", minNeedleAngle, eng::Limits{-360.0, 360.0});
    eng::Field(v, "maxNeedleAngle", maxNeedleAngle, eng::Limits{-360.0, 360.0});
    eng::Field(v, "rotationMultiplier", rotationMultiplier, eng::Limits{0.0, 100.0});
}

void RaceUI::DriftResults::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "totalPoints", totalPoints);
    eng::Field(v, "driftRaceTime", driftRaceTime);
    eng::Field(v, "bestDrift", bestDrift);
    eng::Field(v, "longestDrift", longestDrift);
    eng::Field(v, "gold", gold);
    eng::Field(v, "silver", silver);
    eng::Field(v, "bronze", bronze);
}

void RaceUI::Rewards::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "rewardCurrency", rewardCurrency);
    eng::Field(v, "rewardVehicle", rewardVehicle);
    eng::Field(v, "rewardTrack", rewardTrack);
}

void RaceUI::Describe(eng::FieldVisitor& v)
{
    eng::RuntimeField(v, "player", player);
    eng::Field(v, "startingGridPanel", startingGridPanel);
    eng::Field(v, "startingGrid", startingGrid);
    eng::Field(v, "racePanel", racePanel);
    eng::Field(v, "pausePanel", pausePanel);
    eng::Field(v, "racingUI", racingUI);
    eng::Field(v, "driftUI", driftUI);
    eng::Field(v, "vehicleUI", vehicleUI);
    eng::Field(v, "failRacePanel", failRacePanel);
    eng::Field(v, "failTitle", failTitle);
    eng::Field(v, "failReason", failReason);
    eng::Field(v, "raceCompletePanel", raceCompletePanel);
    eng::Field(v, "raceResultsPanel", raceResultsPanel);
    eng::Field(v, "raceResults", raceResults);
    eng::Field(v, "driftResults", driftResults);
    eng::Field(v, "rewardTexts", rewardTexts);
    eng::Field(v, "replayPanel", replayPanel);
    eng::Field(v, "progressBar", progressBar);
    eng::Field(v, "screenFade", screenFade);
    eng::Field(v, "fadeSpeed", fadeSpeed, eng::Limits{0.0, 1000.0});
    eng::Field(v, "fadeOnStart", fadeOnStart);
    eng::Field(v, "fadeOnExit", fadeOnExit);
    eng::Field(v, "iscalled", iscalled);
    eng::Field(v, "menuScene", menuScene);
    eng::Field(v, "rewardsByPosition", rewardsByPosition);
    eng::Field(v, "position", position);
    eng::Field(v, "addOn", addOn);
    eng::Field(v, "rewards", rewards);
    eng::Field(v, "ExitPanel", ExitPanel);
    eng::Field(v, "advert_warning", advert_warning);
    eng::Field(v, "isbannercall", isbannercall);
    eng::Field(v, "isadded", isadded);
}

// ---------------------------------------------------------------- life

void RaceUI::OnCreate()
{
    instance = this;
    current = this;
    hasUi = world().GetSubsystem<eng::Ui>() != nullptr;
    // A scene that brought no widgets of its own gets the game's race screen.
    if (hasUi && !RaceScreenBuilder::HasAnyWidget(*this)) RaceScreenBuilder::Build(*this);
}

void RaceUI::OnDestroy()
{
    // Cleared only if still pointing here: OnCreate of a newer screen takes over both pointers,
    // and the older one's end must not leave the race without a screen.
    if (instance == this) instance = nullptr;
    if (current == this) current = nullptr;
}

void RaceUI::Start()
{
    // Nothing is drawn without a UI (the headless race): the screen takes no frames of its own.
    if (!hasUi) {
        SetEnabled(false);
        return;
    }
    if (fadeOnStart && screenFade) StartRoutine(ScreenFadeOut(fadeSpeed));
    ClearTexts();
    if (RaceManager::instance) race_ui::Show(raceResultsPanel, true);
    UpdateUIPanels();
}

// Blanks the lists and messages before the first frame. The empty raceInfo matters beyond looks:
// RaceInfo takes any text there for a message still on show and would queue behind it, with
// nothing running to bring the queue up.
void RaceUI::ClearTexts()
{
    for (RacerInfoUI& row : startingGrid) {
        Write(row.position, "");
        Write(row.name, "");
        Write(row.vehicleName, "");
    }
    for (std::size_t a = 0; a < racingUI.inRaceStandings.size(); ++a) {
        RacerInfoUI& row = racingUI.inRaceStandings[a];
        // The live standings get their numbers here, "1" for index 0, and RefreshStandings later
        // changes just names and colours. The rows stay hidden until RevealStandings.
        Write(row.position, std::to_string(a + 1));
        race_ui::ShowParentOf(row.position, false);
    }
    for (RacerInfoUI& row : raceResults) {
        Write(row.position, "");
        Write(row.name, "");
        Write(row.totalTime, "");
        Write(row.vehicleName, "");
        Write(row.bestLapTime, "");
    }
    Write(racingUI.raceInfo, "");
    Write(racingUI.countdown, "");
    Write(racingUI.finishedText, "");
    Write(rewardTexts.rewardCurrency, "");
    Write(rewardTexts.rewardVehicle, "");
    Write(rewardTexts.rewardTrack, "");
}

// ---------------------------------------------------------------- every frame

void RaceUI::Update()
{
    BackKey();
    if (const Statistics* racer = player.Get()) {
        RaceTypeTexts(*racer);
        VehicleGauges(*racer);
    } else {
        FindPlayer();   // the HUD follows from the next frame
    }
}

void RaceUI::FindPlayer()
{
    if (eng::Object* vehicle = world().FindWithTag(tags::Player)) player = vehicle->GetComponent<Statistics>();
}

// Writes the lines that depend on the kind of race, then hands over to the race state's view.
// Without a race manager neither happens. Each Compose is followed by its Write before `scratch`
// is used again.
void RaceUI::RaceTypeTexts(const Statistics& racer)
{
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    const RankManager* standings = RankManager::instance;
    const int racers = standings ? standings->currentRacers : 0;

    race_ui::Compose(scratch, "Pos {}/{}", racer.rank, racers);
    Write(racingUI.rank, scratch);
    if (race->_raceType == RaceType::Checkpoints) {
        // The count runs over the whole race: 8 checkpoints and 3 laps make a total of 24. The
        // cast widens the first factor, so the product is worked out in long long.
        const auto total = static_cast<long long>(racer.checkpoints.size()) * race->totalLaps;
        race_ui::Compose(scratch, "CP {}/{}", racer.checkpoint, total);
        Write(racingUI.lap, scratch);
        race_ui::Compose(scratch, "Time : {}", racer.currentLapTime());
        Write(racingUI.currentLapTime, scratch);
        Write(racingUI.totalTime, "");
        Write(racingUI.previousLapTime, "");
    } else {
        race_ui::Compose(scratch, "Lap {}/{}", racer.lap, race->totalLaps);
        Write(racingUI.lap, scratch);
        if (race->_raceType == RaceType::Elimination) {
            race_ui::Compose(scratch, "Time : {}", RaceManager::FormatTime(race->eliminationCounter));
        } else {
            race_ui::Compose(scratch, "Current {}", racer.currentLapTime());
        }
        Write(racingUI.currentLapTime, scratch);
        race_ui::Compose(scratch, "Total {}", racer.totalRaceTime());
        Write(racingUI.totalTime, scratch);
        if (racer.prevLapTime.empty()) {
            Write(racingUI.previousLapTime, "Last --:--:--");
        } else {
            race_ui::Compose(scratch, "Last {}", racer.prevLapTime);
            Write(racingUI.previousLapTime, scratch);
        }
    }
    // The stored best changes only at the end of a lap: the store is read again only then.
    if (racingUI.bestLapTime && (racer.lap != bestReadAtLap || racer.bestLapTime != bestReadWith)) {
        // Both values are noted so that the test fails on the frames that follow. A change in
        // either one, the lap or the racer's best, causes one new read.
        bestReadAtLap = racer.lap;
        bestReadWith = racer.bestLapTime;
        Write(racingUI.bestLapTime, GetBestLapTime());
    }

    // Runs every frame, so the views below must stand being called again and again in the same
    // state. Paused and KnockedOut add nothing here, though the lines above are still refreshed.
    switch (race->_raceState) {
    case RaceState::StartingGrid: FillStartingGrid(); break;
    case RaceState::Racing:
        RefreshStandings(racer);
        WrongWay(racer);
        break;
    case RaceState::Complete: ShowRaceResults(); break;
    case RaceState::Replay: ShowReplayUI(); break;
    case RaceState::Paused:
    case RaceState::KnockedOut: break;
    }
}

std::string RaceUI::GetPrevLapTime() const
{
    const Statistics* racer = player.Get();
    if (!racer || racer->prevLapTime.empty()) return "Last --:--:--";
    return "Last " + racer->prevLapTime;
}

std::string RaceUI::GetBestLapTime() const
{
    // The best time is stored under the scene's name, so each track has its own. An empty answer
    // stands for no record and gives the dashes.
    const std::string stored = GameStore::Of(world()).GetString(keys::BestTime(world().activeScene().name()));
    return stored.empty() ? "Best --:--:--" : "Best " + stored;
}

// ---------------------------------------------------------------- racer lists

namespace {

// The racer record behind entry `a` of the standings, or null (no racer placed there yet).
const Statistics* RacerAt(const RankManager& standings, std::size_t a)
{
    // Null covers three cases: an index past the list, a vehicle that no longer exists, and one
    // without Statistics. Both callers stop at the first null.
    if (a >= standings.racerRanks.size()) return nullptr;
    const eng::Object* vehicle = standings.racerRanks[a].racer.Get();
    return vehicle ? vehicle->GetComponent<Statistics>() : nullptr;
}

} // namespace

void RaceUI::FillStartingGrid()
{
    const RankManager* standings = RankManager::instance;
    if (startingGrid.empty() || !standings) return;
    std::size_t filled = 0;
    // A negative total is raised to 0 first; cast as it stands, -1 would become a huge unsigned
    // count.
    for (std::size_t a = 0; a < static_cast<std::size_t>(std::max(standings->totalRacers, 0)); ++a) {
        const Statistics* racer = RacerAt(*standings, a);
        if (!racer) break;
        if (a >= startingGrid.size()) {
            // The grid is refilled every frame, so the flag keeps this to one line in the log.
            // With 12 racers and 10 rows, ten are written and the loop ends at index 10.
            if (!warnedRows) eng::log::Warning("The starting grid has {} rows for {} racers; the rest are not listed.", startingGrid.size(), standings->totalRacers);
            warnedRows = true;
            break;
        }
        RacerInfoUI& row = startingGrid[a];
        Write(row.position, std::to_string(racer->rank));
        Write(row.name, racer->racerDetails.racerName);
        Write(row.vehicleName, racer->racerDetails.vehicleName);
        filled = a + 1;
    }
    // Rows past the last one written are hidden with their parent: six racers on ten rows leave
    // indexes 0 to 5 showing. A racer that arrives later gets its row on a following frame.
    for (std::size_t a = 0; a < startingGrid.size(); ++a) race_ui::ShowParentOf(startingGrid[a].position, a < filled);
}

void RaceUI::RefreshStandings(const Statistics& racerShown)
{
    const RankManager* standings = RankManager::instance;
    std::vector<RacerInfoUI>& rows = racingUI.inRaceStandings;
    // A lone racer has no one to be ranked against. The test also keeps a zero or negative total
    // away from the cast on the next line.
    if (rows.empty() || !standings || standings->totalRacers < 2) return;
    const std::size_t count = std::min(rows.size(), static_cast<std::size_t>(standings->totalRacers));
    for (std::size_t a = 0; a < count; ++a) {
        const Statistics* racer = RacerAt(*standings, a);
        if (!racer) return;   // a pass that stopped early reveals nothing
        RacerInfoUI& row = rows[a];
        Write(row.name, racer->racerDetails.racerName);
        const eng::Vec4 colour = racer == &racerShown ? racingUI.playerColor : racingUI.normalColor;
        race_ui::Colour(row.position, colour);
        race_ui::Colour(row.name, colour);
    }
    // A reveal asked for through `iscalled` happens once, and only after a pass that reached its
    // last row; a pass that stopped early leaves the flag set for the next frame.
    if (iscalled) {
        iscalled = false;
        RevealStandings();
    }
}

void RaceUI::RefreshInRaceStandings() { RevealStandings(); }

void RaceUI::RevealStandings()
{
    const RankManager* standings = RankManager::instance;
    if (!standings || standings->totalRacers < 2) return;
    const std::vector<RacerInfoUI>& rows = racingUI.inRaceStandings;
    const std::size_t count = std::min(rows.size(), static_cast<std::size_t>(standings->totalRacers));
    for (std::size_t a = 0; a < count; ++a) race_ui::ShowParentOf(rows[a].position, true);
}

// ---------------------------------------------------------------- wrong way and gauges

void RaceUI::WrongWay(const Statistics& racer)
{
    Write(racingUI.wrongwayText, racer.goingWrongway ? "Wrong Way!" : "");
    if (eng::UiImage* image = racingUI.wrongwayImage.Get(); image && image->enabled() != racer.goingWrongway) {
        image->SetEnabled(racer.goingWrongway);
    }
}

void RaceUI::VehicleGauges(const Statistics& racer)
{
    const auto* controller = racer.GetComponent<DRV_CarControllerV3>();
    const float speed = controller ? controller->speed : 0.0f;
    const std::string_view unit = eng::EnumNames<DRV_Settings::Units>::names[static_cast<std::size_t>(
        DRV_Settings::Of(world()).units)];
    if (controller) {
        race_ui::Compose(scratch, "{}{}", static_cast<long long>(eng::RoundToEven(speed)), unit);
        Write(vehicleUI.currentSpeed, scratch);
        Write(vehicleUI.currentGear, std::to_string(controller->currentGear));
        // The vehicle's own nitro gauge: the bar under the dial shows what the nitro button shows.
        if (eng::UiImage* bar = vehicleUI.nitroBar.Get()) bar->SetFillAmount(controller->nosimage);
    }

    // The needle's share of its sweep is speed / maxNeedleAngle, times the multiplier. With angles
    // of -20 and 200, a multiplier of 1 and a speed of 100, the share is 0.5 and needleRotation
    // becomes 90. Without a controller the share is 0 and the needle rests at minNeedleAngle.
    const float a = controller ? speed / vehicleUI.maxNeedleAngle : 0.0f;
    vehicleUI.needleRotation = eng::Lerp(vehicleUI.minNeedleAngle, vehicleUI.maxNeedleAngle, a * vehicleUI.rotationMultiplier);
    // Our rectangles turn counter-clockwise for positive angles, as the needle's z rotation does.
    if (eng::RectTransform* needle = vehicleUI.needle.Get()) needle->rotation = -vehicleUI.needleRotation;

    // The 3D read-outs are looked up once: a name search every frame costs a walk of the scene.
    if (!looked3DTexts) {
        // Set before the search, whether or not it succeeds, so a scene without these objects is
        // not searched again. Texts that are already assigned are kept.
        looked3DTexts = true;
        if (!vehicleUI.speedText3D) {
            if (eng::Object* o = world().Find("3DSpeedText")) vehicleUI.speedText3D = o->GetComponent<eng::TextMesh>();
        }
        if (!vehicleUI.gearText3D) {
            if (eng::Object* o = world().Find("3DGearText")) vehicleUI.gearText3D = o->GetComponent<eng::TextMesh>();
        }
    }
    // Comes after the needle, which is set even without a controller; the 3D texts below then keep
    // what they last showed.
    if (!controller) return;
    if (eng::TextMesh* mesh = vehicleUI.speedText3D.Get()) {
        race_ui::Compose(scratch, "{}{}", eng::FormatFloat(speed), unit);
        if (mesh->text != scratch) mesh->text = scratch;
    }
    if (eng::TextMesh* mesh = vehicleUI.gearText3D.Get()) {
        const std::string gear = std::to_string(controller->currentGear);
        if (mesh->text != gear) mesh->text = gear;
    }
}

// ---------------------------------------------------------------- what the race calls

void RaceUI::SetCountDownText(std::string_view value)
{
    Write(racingUI.countdown, value);
    // The start signal in the game's colour for go; the numbers before it in white.
    if (value == "GO!") {
        race_ui::Colour(racingUI.countdown, racingUI.playerColor);
    } else {
        race_ui::Colour(racingUI.countdown, racingUI.normalColor);
    }
}

void RaceUI::SetFinishedText(std::string_view word) { Write(racingUI.finishedText, word); }

void RaceUI::DisableRacePanelChildren()
{
    eng::Text* finished = racingUI.finishedText.Get();
    eng::Object* panel = racePanel.Get();
    if (!finished || !panel) return;
    // The finish text's own parents stay on, or the one text meant to stay would go with them.
    eng::Object& keep = finished->object();
    // The walk reaches nested objects too. With the text inside a group, the group stays on and
    // its other children go off. Objects under the text itself are not spared.
    for (eng::Object* child : panel->Descendants()) {
        if (child != &keep && !child->IsSelfOrAncestorOf(keep)) child->SetActive(false);
    }
}

void RaceUI::ShowRaceInfo(std::string_view info, float time, eng::Vec4 c)
{
    // The text is copied into a string, since a view could point at memory that is gone before the
    // routine ends.
    StartRoutine(RaceInfo(std::string(info), time, c));
}

// Shows one message at a time. The first call becomes the runner: it shows, waits, fades, then
// takes waiting messages until none are left. A call made meanwhile only adds its text to
// raceInfos and ends. If A is on show when B and then C arrive, the order is A, C, B.
eng::Routine RaceUI::RaceInfo(std::string info, float time, eng::Vec4 c)
{
    if (!racingUI.raceInfo) co_return;
    if (eng::Text* shown = racingUI.raceInfo.Get(); !shown->text.empty()) {
        raceInfos.push_back(std::move(info));
        co_return;
    }
    for (;;) {
        // Fetched anew after each wait, as the widget may have been destroyed in between.
        if (eng::Text* shown = racingUI.raceInfo.Get()) {
            shown->text = info;
            shown->color = {c.r, c.g, c.b, 1.0f};
        }
        co_await eng::WaitSeconds{time};
        for (;;) {
            eng::Text* shown = racingUI.raceInfo.Get();
            if (!shown) co_return;
            // Alpha drops by 2 a second, so a message fades out in about half a second at any
            // usual frame rate: with frames of 0.02 seconds it loses 0.04 each time and takes some
            // 25 frames.
            shown->color.a -= 2.0f * world().time().deltaTime();
            if (shown->color.a <= 0.0f) break;
            co_await eng::NextFrame{};
        }
        // An empty line is the sign that the next caller may become the runner. With messages
        // waiting, the loop writes the next text without a pause, so no other call gets in
        // between.
        Write(racingUI.raceInfo, "");
        if (raceInfos.empty()) co_return;
        // The newest queued message goes next.
        info = std::move(raceInfos.back());
        raceInfos.pop_back();
        // Only the text was queued, so the time and colour given with it are gone: each waiting
        // message gets 2 seconds in white.
        time = 2.0f;
        c = {1.0f, 1.0f, 1.0f, 1.0f};
    }
}

void RaceUI::ShowDriftRaceInfo(std::string_view info, eng::Vec4 c) { StartRoutine(DriftRaceInfo(std::string(info), c)); }

eng::Routine RaceUI::DriftRaceInfo(std::string info, eng::Vec4 c)
{
    eng::Text* status = driftUI.driftStatus.Get();
    if (!status) co_return;
    status->text = std::move(info);
    status->color = c;
    co_await eng::WaitSeconds{2.0f};
    // Goes through the handle again, because the raw `status` pointer may no longer be valid after
    // the wait.
    Write(driftUI.driftStatus, "");
}

void RaceUI::StartCountDown(float time)
{
    RaceManager* race = RaceManager::instance;
    // Once: a second press of the start button must not run a second countdown.
    if (!race || countdownAsked || race->_raceState != RaceState::StartingGrid) return;
    // Set only once the checks have passed, so a press that comes before the race manager exists,
    // or outside the starting grid, does not use up the one start.
    countdownAsked = true;
    race->StartRoutine(race->Countdown(time));
}
