#pragma once
#include "engine/math/Vector.h"

#include <string_view>

// What the race shows on its screen: the calls the race manager and the racer records make. The
// race screen (RaceUI) implements it and publishes itself as the current screen, so the race
// reaches it without knowing anything of how it draws.
class RaceScreen {
public:
    /// The screen of the race running on this thread; null when there is none.
    static inline thread_local RaceScreen* current = nullptr;
    /// The colour of the race's own messages (knock-outs, time added, the last lap).
    static constexpr eng::Vec4 kMessageColour{1.0f, 1.0f, 1.0f, 1.0f};

    virtual ~RaceScreen() = default;

    virtual void SetCountDownText(std::string_view value) = 0;
    virtual void SetFinishedText(std::string_view word) = 0;
    virtual void DisableRacePanelChildren() = 0;
    virtual void SetRewardText(std::string_view currency, std::string_view vehicleUnlock, std::string_view trackUnlock) = 0;
    virtual void SetFailRace(std::string_view title, std::string_view reason) = 0;
    virtual void RefreshInRaceStandings() = 0;
    /// Switches the panels for the race manager's current state.
    virtual void UpdateUIPanels() = 0;
    /// Shows a race message for `time` seconds in colour `c`.
    virtual void ShowRaceInfo(std::string_view info, float time, eng::Vec4 c) = 0;
    /// Fades the screen out at `speed`.
    virtual void FadeOut(float speed) = 0;
};
