#pragma once
#include <cstddef>

namespace eng {
class Object;
class World;
} // namespace eng
class RaceUI;
class ScreenFit;

// The game's own race screen, built in code for a race scene that brought none: three canvases
// (the race HUD; the dialogs over it; the fade over everything) with every panel, text and
// button the race screen drives, assigned to the screen's fields. The lists have a row for every
// racer a grid can hold; the bottom corners stay free for the driving controls, and an image
// named "Minimap" waits at the right for the minimap camera.
class RaceScreenBuilder {
public:
    /// Rows of the starting-grid and results lists: as many racers as a track's grid holds.
    static constexpr std::size_t kListRows = 10;
    /// Rows of the live standings.
    static constexpr std::size_t kStandingsRows = 10;

    /// Whether any widget of `screen` is assigned (the scene brought its own screen).
    static bool HasAnyWidget(RaceUI& screen);
    /// Builds the screen and assigns its widgets, its colours and the per-place rewards.
    static void Build(RaceUI& screen);

private:
    RaceScreenBuilder(eng::World& home, RaceUI& built, ScreenFit& fitter) : world(home), screen(built), fit(fitter) {}

    // The race HUD (RaceScreenBuilder.cpp).
    void PlaceAndStandings(eng::Object& area);
    void LapAndTimes(eng::Object& area);
    void Messages(eng::Object& area);
    void SpeedGauge(eng::Object& area);
    void StartingGrid(eng::Object& area);
    void Replay(eng::Object& area);
    // The dialogs over it (RaceScreenPanels.cpp).
    void PausePanel(eng::Object& area);
    void ResultsPanel(eng::Object& area);
    void FailPanel(eng::Object& area);
    void QuitDialog(eng::Object& area);
    void AdvertNotice(eng::Object& area);
    void Fade(eng::Object& canvas);
    void DefaultRewards();

    eng::World& world;
    RaceUI& screen;
    ScreenFit& fit;
    eng::Object* gauge = nullptr;
    eng::Object* minimap = nullptr;
};
