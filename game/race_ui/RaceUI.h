#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/math/Vector.h"

#include <string>
#include <string_view>

// The race screen as the race core sees it: the operations the race manager and the racer
// records call. The panels, texts and fades are not part of this class yet, so the operations
// show nothing. They are virtual so that a screen can be stood in for where none is built.
class RaceUI : public eng::Component {
public:
    /// The race screen of the running scene; null when there is none.
    static inline thread_local RaceUI* instance = nullptr;

    virtual void SetCountDownText(std::string_view /*value*/) {}
    virtual void SetFinishedText(std::string_view /*word*/) {}
    virtual void DisableRacePanelChildren() {}
    virtual void SetRewardText(std::string_view /*currency*/, std::string_view /*vehicleUnlock*/,
                               std::string_view /*trackUnlock*/) {}
    virtual void SetFailRace(std::string_view /*title*/, std::string_view /*reason*/) {}
    virtual void RefreshInRaceStandings() {}
    /// Switches the panels for the race manager's current state.
    virtual void UpdateUIPanels() {}
    /// Starts the race-message routine on this screen.
    virtual void ShowRaceInfo(std::string_view info, float time, eng::Vec4 c);

    // Timed routines; run them on this component.
    virtual eng::Routine RaceInfo(std::string info, float time, eng::Vec4 c);
    virtual eng::Routine ScreenFadeOut(float speed);

protected:
    void OnCreate() override;
    void OnDestroy() override;
};
