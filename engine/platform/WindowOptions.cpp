/*
 * Binds the window options to a command line, then validates what was parsed. AddTo comes first,
 * the parser fills the raw text and lists, and Finish turns them into the size and the sorted
 * shots that the rest of the program reads. The quality text stays as typed and is resolved on
 * request, with Finish using the same lookup to reject an unknown level.
 */
#include "engine/platform/WindowOptions.h"

#include "engine/render/QualityLevels.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace eng {

// The parser keeps references to these members, so this object must stay in place until parsing is
// done.
void WindowOptions::AddTo(CLI::App& command)
{
    command.add_flag("--offscreen", offscreen, "draw without a visible window (no display needed)");
    command.add_option("--size", sizeText, "window size in pixels, WxH (default 1280x720)");
    command.add_option("--quality", quality, "graphics quality: a level's name (\"Very Low\" .. \"Ultra\") or index 0..5");
    command.add_option("--script", script, "input timeline (JSON) to play through the input path");
    command.add_option("--record", record, "write the session's input timeline (JSON) to this file");
    command.add_option("--shot", shotFiles, "capture a frame to this PNG file (pair each with --at)");
    command.add_option("--at", shotTimes, "game time in seconds of the matching --shot");
}

std::string WindowOptions::Finish()
{
    if (!sizeText.empty()) {
        const std::size_t x = sizeText.find_first_of("xX");
        int w = 0, h = 0;
        const char* text = sizeText.data();
        // Both numbers must use up their side of the x: "640x480" gives 640 and 480, while
        // "640x480px" stops early and fails.
        const bool parsed = x != std::string::npos &&
                            std::from_chars(text, text + x, w).ptr == text + x &&
                            std::from_chars(text + x + 1, text + sizeText.size(), h).ptr == text + sizeText.size();
        // A missing or overflowing number leaves its variable at 0, so the lower bound rejects
        // "x480" too.
        if (!parsed || w < 1 || h < 1 || w > 16384 || h > 16384) {
            return fmt::format("--size must be WIDTHxHEIGHT in pixels (1..16384 each), not \"{}\"", sizeText);
        }
        size = {w, h};
    }
    if (shotFiles.size() != shotTimes.size()) {
        return fmt::format("every --shot needs its --at SECONDS: {} shot(s), {} time(s)", shotFiles.size(), shotTimes.size());
    }
    // Starts afresh, so a second call does not add the shots twice.
    shots.clear();
    for (std::size_t k = 0; k < shotFiles.size(); ++k) {
        // NaN must not get through: it would break the ordering the sort below relies on.
        if (!std::isfinite(shotTimes[k]) || shotTimes[k] < 0.0) {
            return fmt::format("--at must be a time of 0 seconds or more, not {}", shotTimes[k]);
        }
        if (shotFiles[k].empty()) return "--shot needs a file name";
        shots.push_back({shotFiles[k], shotTimes[k]});
    }
    // Screenshots reads the list front to back, so times 5 and 2 must become 2 and 5. Shots with
    // equal times keep their command-line order.
    std::stable_sort(shots.begin(), shots.end(), [](const Shot& a, const Shot& b) { return a.at < b.at; });
    // With a fallback of 0, a negative answer can only mean that the text names no level.
    if (!quality.empty() && QualityLevel(0) < 0) {
        std::string names;
        for (const auto& level : QualityLevels()) names += fmt::format("{}\"{}\"", names.empty() ? "" : ", ", level.name);
        return fmt::format("--quality \"{}\" is no quality level; the levels are {} (or 0..{})", quality, names,
                           QualityLevels().size() - 1);
    }
    return {};
}

int WindowOptions::QualityLevel(int fallback) const
{
    if (quality.empty()) return fallback;
    // Names take precedence; the text is read as an index only when no level has that name.
    const int byName = QualityLevelByName(quality);
    if (byName >= 0) return byName;
    int index = -1;
    const char* text = quality.data();
    // The whole text must be a number: "3" is read as 3, but "3a" gives -1.
    if (std::from_chars(text, text + quality.size(), index).ptr != text + quality.size()) return -1;
    // Overflow leaves the index at -1, so it is refused here along with negative numbers and those
    // past the last level.
    return index >= 0 && index < static_cast<int>(QualityLevels().size()) ? index : -1;
}

} // namespace eng
