#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/math/Vector.h"
#include "game/race/RaceScreen.h"

#include <string>
#include <string_view>

// The race screen: what the race shows (RaceScreen). The panels, texts and fades are not part of
// this class yet, so the operations show nothing. They stay overridable so that a screen can be
// stood in for where none is built.
class RaceUI : public eng::Component, public RaceScreen {
public:
    /// The race screen of the running scene; null when there is none.
    static inline thread_local RaceUI* instance = nullptr;

    void SetCountDownText(std::string_view /*value*/) override {}
    void SetFinishedText(std::string_view /*word*/) override {}
    void DisableRacePanelChildren() override {}
    void SetRewardText(std::string_view /*currency*/, std::string_view /*vehicleUnlock*/,
                       std::string_view /*trackUnlock*/) override {}
    void SetFailRace(std::string_view /*title*/, std::string_view /*reason*/) override {}
    void RefreshInRaceStandings() override {}
    void UpdateUIPanels() override {}
    /// Starts the race-message routine on this screen.
    void ShowRaceInfo(std::string_view info, float time, eng::Vec4 c) override;
    /// Starts the fade routine on this screen.
    void FadeOut(float speed) override;

    // Timed routines; run them on this component.
    virtual eng::Routine RaceInfo(std::string info, float time, eng::Vec4 c);
    virtual eng::Routine ScreenFadeOut(float speed);

protected:
    void OnCreate() override;
    void OnDestroy() override;
};
