#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/math/Vector.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "game/common/RaceEnums.h"
#include "game/race/RaceScreen.h"
#include "game/race/Statistics.h"
#include "game/race_ui/RacerInfoUI.h"
#include "game/race_ui/RacerRewardInfoUI.h"

#include <string>
#include <string_view>
#include <vector>


// The race screen: every panel and text of a race scene, refreshed once per frame from the
// player's racer record, the standings, the race manager and the player's vehicle, and the flow
// at the end of a race (results and their reward, knock-out, pause, restart, exit with fades, the
// quit confirmation behind the back key).
//
// Every widget field may be left empty: a write to an empty one is skipped. The screen shows only
// in a world with the UI service; a world without one (the headless race) gets no per-frame work
// from it. Such a world that left every widget empty gets the game's own race screen, built
// when the component is created (RaceScreenBuilder).
//
// Every frame: the back key, then (once the player's record is known) the texts of the race type
// and state, then the gauges.
class RaceUI : public eng::Component, public RaceScreen {
public:
    struct RacingUI {
        eng::Handle<eng::Text> rank, lap, currentLapTime, previousLapTime, bestLapTime, totalTime;
        eng::Handle<eng::Text> countdown, raceInfo, finishedText;
        std::vector<RacerInfoUI> inRaceStandings;
        eng::Vec4 playerColor{0.0f, 1.0f, 0.0f, 1.0f};
        eng::Vec4 normalColor{1.0f, 1.0f, 1.0f, 1.0f};
        eng::Handle<eng::Text> wrongwayText;
        eng::Handle<eng::UiImage> wrongwayImage;

        void Describe(eng::FieldVisitor& v);
    };

    struct DriftingUI {
        eng::Handle<eng::Object> driftPanel;
        eng::Handle<eng::Text> totalDriftPoints, currentDriftPoints, driftMultiplier, driftStatus;
        eng::Handle<eng::Text> goldPoints, silverPoints, bronzePoints;

        void Describe(eng::FieldVisitor& v);
    };

    struct VehicleUI {
        eng::Handle<eng::Text> currentSpeed, currentGear;
        eng::Handle<eng::UiImage> nitroBar;
        eng::Handle<eng::TextMesh> speedText3D, gearText3D;
        eng::Handle<eng::RectTransform> needle;
        float minNeedleAngle = -20.0f;
        float maxNeedleAngle = 220.0f;
        float rotationMultiplier = 0.85f;
        float needleRotation = 0.0f;   // degrees, the last computed angle

        void Describe(eng::FieldVisitor& v);
    };

    struct DriftResults {
        eng::Handle<eng::Text> totalPoints, driftRaceTime, bestDrift, longestDrift;
        eng::Handle<eng::UiImage> gold, silver, bronze;

        void Describe(eng::FieldVisitor& v);
    };

    struct Rewards {
        eng::Handle<eng::Text> rewardCurrency, rewardVehicle, rewardTrack;

        void Describe(eng::FieldVisitor& v);
    };

    /// The race screen of the running scene; null when there is none.
    static inline thread_local RaceUI* instance = nullptr;

    eng::Handle<Statistics> player;   // found at run time
    eng::Handle<eng::Object> startingGridPanel;
    std::vector<RacerInfoUI> startingGrid;
    eng::Handle<eng::Object> racePanel;
    eng::Handle<eng::Object> pausePanel;
    RacingUI racingUI;
    DriftingUI driftUI;
    VehicleUI vehicleUI;
    eng::Handle<eng::Object> failRacePanel;
    eng::Handle<eng::Text> failTitle, failReason;
    eng::Handle<eng::Object> raceCompletePanel;
    eng::Handle<eng::Object> raceResultsPanel;
    std::vector<RacerInfoUI> raceResults;
    DriftResults driftResults;
    Rewards rewardTexts;
    eng::Handle<eng::Object> replayPanel;
    eng::Handle<eng::UiImage> progressBar;
    eng::Handle<eng::UiImage> screenFade;   // authored transparent
    float fadeSpeed = 0.5f;                 // alpha per second
    bool fadeOnStart = true;
    bool fadeOnExit = true;
    bool iscalled = true;                   // the standings rows are still to be revealed once
    std::string menuScene = "Menu";
    std::vector<RacerRewardInfoUI> rewardsByPosition;   // index = finishing place - 1
    eng::Handle<eng::Text> position, addOn, rewards;
    eng::Handle<eng::Object> ExitPanel;
    eng::Handle<eng::Object> advert_warning;
    bool isbannercall = true;   // the quit confirmation may be opened by the back key
    bool isadded = true;        // the per-place reward is still to be granted
    std::vector<std::string> raceInfos;

    // --- what the race calls (RaceScreen)
    void SetCountDownText(std::string_view value) override;
    void SetFinishedText(std::string_view word) override;
    void DisableRacePanelChildren() override;
    void SetRewardText(std::string_view currency, std::string_view vehicleUnlock, std::string_view trackUnlock) override;
    void SetFailRace(std::string_view title, std::string_view reason) override;
    void RefreshInRaceStandings() override;
    void UpdateUIPanels() override;
    /// Starts the race-message routine on this screen.
    void ShowRaceInfo(std::string_view info, float time, eng::Vec4 c) override;
    /// Starts the fade from a covered screen.
    void FadeOut(float speed) override;

    // --- the race screen's own operations, for its buttons
    void ShowDriftRaceInfo(std::string_view info, eng::Vec4 c);
    /// Starts the race manager's countdown after `time` seconds, once, from the starting grid.
    void StartCountDown(float time);
    /// "Last " and the player's previous lap, or "Last --:--:--".
    std::string GetPrevLapTime() const;
    /// "Best " and the best lap stored for this track, or "Best --:--:--".
    std::string GetBestLapTime() const;
    void ShowRaceResults();
    void ShowReplayUI();
    void PauseResume();
    void Restart();
    void Exit();
    void selectScreenSelection();
    /// The quit confirmation's answer: "Yes" quits the game, anything else closes it.
    void appQuit_choiced(std::string_view option);
    void LoadingScene(std::string_view sceneName);

    // --- timed routines; run them on this component
    virtual eng::Routine RaceInfo(std::string info, float time, eng::Vec4 c);
    eng::Routine DriftRaceInfo(std::string info, eng::Vec4 c);
    /// Covers the screen at `speed` alpha per second of real time, then loads `scene`.
    eng::Routine ScreenFadeIn(float speed, std::string scene);
    /// Uncovers the screen at `speed` alpha per second of real time.
    eng::Routine ScreenFadeOut(float speed);

    /// Whether the quit confirmation is open.
    bool quitConfirmationOpen() const { return !isbannercall; }
    /// Whether this screen has a UI to show on: without one it does no per-frame work.
    bool showing() const { return hasUi; }

    void Describe(eng::FieldVisitor& v) override;

protected:
    void OnCreate() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

private:
    void ClearTexts();
    void FindPlayer();
    void RaceTypeTexts(const Statistics& racer);
    void FillStartingGrid();
    void RefreshStandings(const Statistics& racer);
    void RevealStandings();
    void WrongWay(const Statistics& racer);
    void VehicleGauges(const Statistics& racer);
    void BackKey();
    eng::Routine PanelRoutine(RaceState state);
    eng::Routine AdvertStep();
    /// Hides the race HUD, with the starting grid on or off.
    void HideHud(bool startingGridOn);
    /// Gives keyboard and gamepad focus to the first button of a panel just shown.
    void FocusFirstButton(eng::Object* panel);
    /// Leaves a race that may be paused or frozen: the next scene starts at normal speed.
    void LeaveAtNormalSpeed();
    bool PlayerWasGranted(int place);

    std::string scratch;         // reused for per-frame texts, so they allocate only when they grow
    bool hasUi = false;
    bool warnedRows = false;     // a list shorter than the racers was reported once
    bool warnedReward = false;   // a place without a reward entry was reported once
    bool countdownAsked = false;
    bool leaving = false;        // a fade to another scene is under way
    float timeScaleBeforeQuit = 1.0f;
    bool looked3DTexts = false;
    int bestReadAtLap = -1;      // the player's lap and best lap when the stored best was last read
    std::string bestReadWith;
};
