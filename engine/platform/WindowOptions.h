#pragma once
#include <glm/vec2.hpp>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace eng {

/// A screenshot to take: the first frame drawn at or after `at` seconds of game time.
struct Shot {
    std::string file;
    double at = 0.0;
};

/// The options every windowed mode of the game takes, parsed in one place.
struct WindowOptions {
    bool offscreen = false;          // --offscreen: no visible window, no display needed
    glm::ivec2 size{1280, 720};      // --size WxH
    std::string quality;             // --quality LEVEL: a level's name or index; empty = default
    std::string script;              // --script FILE: input timeline to play
    std::string record;              // --record FILE: input timeline to write
    std::vector<Shot> shots;         // --shot FILE.png --at SECONDS, in time order; exits after the last

    /// Adds the options to `command`; Finish checks and pairs them after parsing.
    void AddTo(CLI::App& command);
    /// Pairs the shots with their times and checks the values; empty when all is well, else a
    /// message naming the option at fault.
    std::string Finish();
    /// The quality level to start on: from --quality (name or index), else `fallback`; -1
    /// when --quality names no level.
    int QualityLevel(int fallback) const;

private:
    std::string sizeText;
    std::vector<std::string> shotFiles;
    std::vector<double> shotTimes;
};

} // namespace eng
