#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace eng {
class Resources;
struct WindowOptions;
} // namespace eng

// `racer play` (and `racer` alone): the game in a window. Until the menus exist it opens straight
// into a race with the stored set-up, each option given replacing its stored value; the set-up
// raced is written back to the store as the menu writes it. Leaving the race for the menu ends
// the program.
namespace racer {

struct PlayOptions {
    std::optional<std::string> track;        // --track NAME
    std::optional<std::string> type;         // --type Circuit|LapKnockout|Elimination|Checkpoints
    std::optional<int> laps;                 // --laps N
    std::optional<int> opponents;            // --opponents N
    std::optional<std::string> difficulty;   // --difficulty Easy|Medium|Hard
    std::optional<int> vehicle;              // --vehicle INDEX into the track's vehicle list
    bool autodrive = false;                  // --autodrive: the computer drives the player's car
    std::filesystem::path store;             // the settings file with the saved progress
    std::uint64_t seed = 1;
    bool asked = true;                       // false for `racer` alone: no display is then no error of the user's
};

/// Runs the game; returns the exit status (2 for bad arguments, 1 when the window, the renderer or
/// the race cannot start, or a shot or recording could not be written).
int RunPlay(const eng::Resources& resources, const PlayOptions& options, const eng::WindowOptions& window);

} // namespace racer
