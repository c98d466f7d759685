// The race screen outside racing: the panels of the other race states, the results table with
// its per-place reward, pausing, restarting and leaving with the fades, and the quit confirmation.
// Before the maths headers: their eng::Up, eng::Down and eng::Back would shadow these enumerators.
#include "engine/input/Input.h"
#include "engine/ui/Button.h"

#include "game/race_ui/RaceUI.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Network.h"
#include "engine/platform/QuitRequest.h"
#include "engine/ui/Ui.h"
#include "game/common/GameStore.h"
#include "game/common/PlayerData.h"
#include "game/common/SceneNames.h"
#include "game/common/StoredKeys.h"
#include "game/race/RaceManager.h"
#include "game/race/RankManager.h"
#include "game/race/ReplayManager.h"
#include "game/race/Statistics.h"
#include "game/race_ui/RaceUiText.h"
#include "game/services/AdsManagerWrapper.h"
#include "game/vehicle/DRV_Settings.h"

#include <algorithm>
#include <cmath>
#include <exception>

using race_ui::Show;
using race_ui::Write;

namespace {

constexpr float kAdvertNoticeSeconds = 2.0f;   // real time: the notice stays up while the game is paused

// A call into the ad and analytics facade never stops the screen: what it throws is logged.
template <typename F>
void AskAds(F&& call)
{
    AdsManagerWrapper* ads = AdsManagerWrapper::Instance;
    if (!ads) return;
    try {
        call(*ads);
    } catch (const std::exception& e) {
        eng::log::Error("The ad service failed: {}", e.what());
    } catch (...) {
        eng::log::Error("The ad service failed.");
    }
}

// Real seconds of this frame for the fades, no more than a frame may count: the first frame of a
// scene can follow a long load, and a fade must not jump over its first second.
float FadeStep(const eng::World& world)
{
    return std::min(world.time().unscaledDeltaTime(), eng::Time::kMaximumDeltaTime);
}

} // namespace

// ---------------------------------------------------------------- panels

void RaceUI::UpdateUIPanels()
{
    RaceManager* race = RaceManager::instance;
    if (!race || !hasUi) return;
    if (race->_raceState != RaceState::Racing) {
        StartRoutine(PanelRoutine(race->_raceState));
        return;
    }
    Show(startingGridPanel, false);
    Show(racePanel, true);
    Show(pausePanel, false);
    Show(failRacePanel, false);
    Show(raceCompletePanel, false);
    Show(replayPanel, false);
    // Driving again: no button keeps the focus, or the gamepad's A would press it.
    if (auto* ui = world().GetSubsystem<eng::Ui>()) ui->Select(nullptr, false);
}

void RaceUI::HideHud(bool startingGridOn)
{
    Show(startingGridPanel, startingGridOn);
    Show(racePanel, false);
    Show(pausePanel, false);
}

eng::Routine RaceUI::PanelRoutine(RaceState state)
{
    switch (state) {
    case RaceState::StartingGrid:
        eng::log::Debug("StartingGrid");
        HideHud(true);
        Show(failRacePanel, false);
        Show(raceCompletePanel, false);
        Show(replayPanel, false);
        FocusFirstButton(startingGridPanel.Get());
        break;
    case RaceState::Paused:
        eng::log::Debug("Paused");
        AskAds([](AdsManagerWrapper& ads) { ads.Onpausepressed(); });
        Show(startingGridPanel, false);
        Show(racePanel, false);
        if (pausePanel) {
            Show(pausePanel, true);
            FocusFirstButton(pausePanel.Get());
            co_await AdvertStep();
        }
        Show(failRacePanel, false);
        Show(raceCompletePanel, false);
        Show(replayPanel, false);
        break;
    case RaceState::Complete:
        eng::log::Debug("Complete");
        HideHud(false);
        Show(failRacePanel, false);
        if (raceCompletePanel) {
            Show(raceCompletePanel, true);
            FocusFirstButton(raceCompletePanel.Get());
            AskAds([](AdsManagerWrapper& ads) { ads.LevelWinAnalytics(); });
            co_await AdvertStep();
        }
        Show(replayPanel, false);
        break;
    case RaceState::KnockedOut:
        eng::log::Debug("KnockedOut");
        HideHud(false);
        if (failRacePanel) {
            Show(failRacePanel, true);
            FocusFirstButton(failRacePanel.Get());
            AskAds([](AdsManagerWrapper& ads) { ads.LevelFailAnalytics(); });
            co_await AdvertStep();
        }
        Show(raceCompletePanel, false);
        Show(replayPanel, false);
        break;
    case RaceState::Replay:
        HideHud(false);
        Show(failRacePanel, false);
        Show(raceCompletePanel, false);
        Show(replayPanel, true);
        break;
    case RaceState::Racing: break;
    }
}

eng::Routine RaceUI::AdvertStep()
{
    const auto* network = world().GetSubsystem<eng::Network>();
    if (network && network->reachability() != eng::NetworkReachability::NotReachable) {
        Show(advert_warning, true);
        co_await eng::WaitRealSeconds{kAdvertNoticeSeconds};
    }
    AskAds([](AdsManagerWrapper& ads) {
        if (ads.IsInterstitialAvailable()) {
            ads.ShowInterstitial();
        } else {
            ads.ShowRewardedInterStitial({});
        }
    });
    Show(advert_warning, false);
}

void RaceUI::FocusFirstButton(eng::Object* panel)
{
    auto* ui = world().GetSubsystem<eng::Ui>();
    if (!ui || !panel) return;
    // Focus without the ring: the ring appears once the player navigates with keys or a pad.
    if (auto* button = panel->GetComponentInChildren<eng::Button>()) ui->Select(button, false);
}

// ---------------------------------------------------------------- results

bool RaceUI::PlayerWasGranted(int place)
{
    isadded = false;
    Write(position, std::to_string(place));
    const auto index = static_cast<std::size_t>(place - 1);
    if (index >= rewardsByPosition.size()) {
        // A place with no reward entry earns nothing more; the table still shows it.
        if (!warnedReward) eng::log::Warning("There is no reward for finishing in place {}.", place);
        warnedReward = true;
        Write(addOn, "");
        Write(rewards, "0");
        return false;
    }
    const RacerRewardInfoUI& reward = rewardsByPosition[index];
    Write(addOn, reward.addOn);
    Write(rewards, std::to_string(reward.RewardValue));
    PlayerData::AddCurrency(GameStore::Of(world()), reward.RewardValue);
    return true;
}

void RaceUI::ShowRaceResults()
{
    const RankManager* standings = RankManager::instance;
    if (raceResults.empty() || !standings) return;
    const std::string_view unit = eng::EnumNames<DRV_Settings::Units>::names[static_cast<std::size_t>(
        DRV_Settings::Of(world()).units)];
    const auto racers = static_cast<std::size_t>(std::max(standings->totalRacers, 0));
    std::size_t filled = 0;
    for (std::size_t a = 0; a < racers && a < standings->racerRanks.size(); ++a) {
        const RankManager::Ranker& ranker = standings->racerRanks[a];
        const eng::Object* vehicle = ranker.racer.Get();
        const Statistics* racer = vehicle ? vehicle->GetComponent<Statistics>() : nullptr;
        if (!racer) break;
        if (isadded && vehicle->CompareTag(tags::Player)) PlayerWasGranted(static_cast<int>(a) + 1);
        if (a >= raceResults.size()) {
            if (!warnedRows) eng::log::Warning("The results table has {} rows for {} racers; the rest are not listed.", raceResults.size(), racers);
            warnedRows = true;
            continue;   // the player's reward may still be further down
        }
        RacerInfoUI& row = raceResults[a];
        Write(row.position, std::to_string(racer->rank));
        race_ui::Compose(scratch, "{} [{} {}", racer->racerDetails.racerName, eng::FormatFloat(ranker.speedRecord), unit);
        Write(row.name, scratch);
        if (racer->knockedOut) {
            Write(row.totalTime, "Knocked Out");
        } else if (racer->finishedRace) {
            Write(row.totalTime, racer->totalRaceTime());
        } else {
            Write(row.totalTime, "Running...");
        }
        Write(row.bestLapTime, racer->bestLapTime.empty() ? std::string_view("--:--:--") : std::string_view(racer->bestLapTime));
        Write(row.vehicleName, racer->racerDetails.vehicleName);
        // The player's row in the player's colour, as in the standings.
        const eng::Vec4 colour = vehicle->CompareTag(tags::Player) ? racingUI.playerColor : racingUI.normalColor;
        race_ui::Colour(row.position, colour);
        race_ui::Colour(row.name, colour);
        race_ui::Colour(row.totalTime, colour);
        filled = a + 1;
    }
    // Rows without a racer stay out of the table.
    for (std::size_t a = 0; a < raceResults.size(); ++a) race_ui::ShowParentOf(raceResults[a].position, a < filled);
}

void RaceUI::ShowReplayUI()
{
    const ReplayManager* replay = ReplayManager::instance;
    if (eng::UiImage* bar = progressBar.Get(); bar && replay) bar->SetFillAmount(replay->ReplayPercent);
}

void RaceUI::SetRewardText(std::string_view currency, std::string_view vehicleUnlock, std::string_view trackUnlock)
{
    if (!currency.empty()) Write(rewardTexts.rewardCurrency, "You won : " + std::string(currency) + " Cr");
    if (!vehicleUnlock.empty()) Write(rewardTexts.rewardVehicle, "You Unlocked : " + std::string(vehicleUnlock));
    if (!trackUnlock.empty()) Write(rewardTexts.rewardTrack, "You Unlocked : " + std::string(trackUnlock));
}

void RaceUI::SetFailRace(std::string_view title, std::string_view reason)
{
    Write(failTitle, title);
    Write(failReason, reason);
}

// ---------------------------------------------------------------- pause, restart, exit

void RaceUI::PauseResume()
{
    if (RaceManager* race = RaceManager::instance) race->PauseRace();
}

void RaceUI::Restart()
{
    if (leaving) return;   // a second press while the screen covers changes nothing
    if (RaceManager::instance && RaceManager::instance->_raceState == RaceState::Paused) PauseResume();
    const std::string scene = world().activeScene().name();
    if (fadeOnExit && screenFade) {
        leaving = true;
        StartRoutine(ScreenFadeIn(2.0f * fadeSpeed, scene));
        return;
    }
    leaving = true;
    LeaveAtNormalSpeed();
    if (!world().LoadScene(scene)) eng::log::Error("The race scene \"{}\" cannot be loaded again.", scene);
}

void RaceUI::Exit()
{
    if (leaving) return;
    if (RaceManager::instance && RaceManager::instance->_raceState == RaceState::Paused) PauseResume();
    if (fadeOnExit && screenFade) {
        leaving = true;
        StartRoutine(ScreenFadeIn(2.0f * fadeSpeed, menuScene));
        return;
    }
    leaving = true;
    LoadingScene(menuScene);
}

void RaceUI::selectScreenSelection() { GameStore::Of(world()).SetInt(keys::SelectedScreen, 1); }

void RaceUI::LeaveAtNormalSpeed()
{
    // The time scale belongs to the world, not the scene: a race left paused (or with a replay
    // stopped at 0) would freeze every timed wait of the next scene.
    world().time().SetTimeScale(1.0f);
}

void RaceUI::LoadingScene(std::string_view sceneName)
{
    GameStore::Of(world()).SetInt(keys::IsGamePlay, 1);
    LeaveAtNormalSpeed();
    if (!world().LoadScene(sceneName)) eng::log::Error("There is no scene named \"{}\" to load.", sceneName);
}

// ---------------------------------------------------------------- fades

eng::Routine RaceUI::ScreenFadeIn(float speed, std::string scene)
{
    leaving = true;
    // Fades run on real time: a race left while frozen (time scale 0) must still get out.
    if (eng::UiImage* fade = screenFade.Get(); fade && speed > 0.0f) {
        fade->color.a = 0.0f;
        fade->raycastTarget = true;   // on the way out, nothing under the cover takes a touch
        for (;;) {
            fade = screenFade.Get();
            if (!fade || fade->color.a >= 1.0f) break;
            fade->color.a += FadeStep(world()) * speed;
            co_await eng::NextFrame{};
        }
    }
    LoadingScene(scene);
}

eng::Routine RaceUI::ScreenFadeOut(float speed)
{
    eng::UiImage* fade = screenFade.Get();
    if (!fade || fade->color.a > 0.0f) co_return;
    if (!(speed > 0.0f)) co_return;   // no speed: the screen stays uncovered
    fade->color.a = 1.0f;
    for (;;) {
        co_await eng::NextFrame{};
        fade = screenFade.Get();
        if (!fade) co_return;
        fade->color.a -= FadeStep(world()) * speed;
        if (fade->color.a <= 0.0f) {
            fade->color.a = 0.0f;
            co_return;
        }
    }
}

void RaceUI::FadeOut(float speed) { StartRoutine(ScreenFadeOut(speed)); }

// ---------------------------------------------------------------- quit confirmation

void RaceUI::BackKey()
{
    const auto* input = world().GetSubsystem<eng::Input>();
    if (!input) return;
    bool back = input->GetKeyDown(eng::Key::Escape);
    bool cancel = false;
    // A gamepad's Back is the back key; its B too, except while driving, where it is the handbrake.
    const RaceManager* race = RaceManager::instance;
    const bool driving = race && race->_raceState == RaceState::Racing;
    for (int i = 0; i < input->padCount(); ++i) {
        const eng::Pad* pad = input->GetPad(i);
        if (!pad) continue;
        back = back || pad->down[static_cast<std::size_t>(eng::PadButton::Back)];
        const bool b = pad->down[static_cast<std::size_t>(eng::PadButton::B)];
        cancel = cancel || b;
        if (!driving) back = back || b;
    }
    if (!isbannercall) {
        // Open: B answers "No", as it backs out of any dialog.
        if (cancel) appQuit_choiced("No");
        return;
    }
    // Without the dialog there would be nothing to answer, and the game would stay frozen.
    if (!back || !ExitPanel) return;
    isbannercall = false;
    Show(ExitPanel, true);
    FocusFirstButton(ExitPanel.Get());
    timeScaleBeforeQuit = world().time().timeScale();
    world().time().SetTimeScale(0.0f);
}

void RaceUI::appQuit_choiced(std::string_view option)
{
    // The game goes on at the speed it had when the dialog opened: a paused race stays paused.
    if (!isbannercall) world().time().SetTimeScale(timeScaleBeforeQuit);
    isbannercall = true;
    eng::SettingsStore& store = GameStore::Of(world());
    if (option == "Yes") {
        store.SetInt(keys::SelectedScreen, 0);
        store.SetInt(keys::IsGamePlay, 0);
        if (auto* quit = world().GetSubsystem<eng::QuitRequest>()) {
            quit->Request();
        } else {
            eng::log::Warning("Nothing here can end the game; the quit confirmation only closes.");
            Show(ExitPanel, false);
        }
        return;
    }
    store.SetInt(keys::IsGamePlay, 0);
    Show(ExitPanel, false);
    if (RaceManager* race = RaceManager::instance; race && race->_raceState == RaceState::Racing) {
        if (auto* ui = world().GetSubsystem<eng::Ui>()) ui->Select(nullptr, false);
    }
}

void RaceUI::OnApplicationQuit()
{
    GameStore::Of(world()).SetInt(keys::SelectedScreen, 0);
    Show(ExitPanel, true);
}
