/*
 * Filters each line by level, then under one lock copies it to every registered Capture and, when
 * the console is on, passes it to the stderr logger. Captures are listed by address from
 * constructor to destructor. The level and console switch are atomics, so setting them takes no
 * lock.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace eng::log {
namespace {

// One log for the process: worlds on other threads write to it too, so every write holds the lock.
struct State {
    std::mutex lock;
    std::atomic<Level> level = Level::Info;
    std::atomic<bool> console = true;
    std::vector<Capture*> captures;
    // The single-threaded sink does no locking of its own and relies on the lock above.
    std::shared_ptr<spdlog::logger> logger = spdlog::stderr_color_st("racer");

    // The logger's own threshold is opened fully, since spdlog's default of info would swallow
    // Debug lines that Write had let through.
    State() { logger->set_pattern("[%L] %v"); logger->set_level(spdlog::level::trace); }
};

State& Get()
{
    static State state;
    return state;
}

spdlog::level::level_enum ToSpd(Level level)
{
    switch (level) {
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warning: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
    case Level::Off: break;
    }
    return spdlog::level::off;
}

} // namespace

void Write(Level level, std::string_view line)
{
    State& state = Get();
    // Off is the highest value, so a line written at Off would pass the first test at any
    // threshold; the second drops it.
    if (level < state.level || level == Level::Off) return;
    const std::lock_guard<std::mutex> hold(state.lock);
    for (Capture* capture : state.captures) capture->lines.push_back({level, std::string(line)});
    if (state.console) state.logger->log(ToSpd(level), "{}", line);
}

void SetLevel(Level level) { Get().level = level; }
Level GetLevel() { return Get().level; }
void SetConsoleEnabled(bool enabled) { Get().console = enabled; }

Capture::Capture()
{
    const std::lock_guard<std::mutex> hold(Get().lock);
    Get().captures.push_back(this);
}

Capture::~Capture()
{
    const std::lock_guard<std::mutex> hold(Get().lock);
    auto& captures = Get().captures;
    captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

bool Capture::Contains(std::string_view text) const { return Count(text) > 0; }

// Counts lines, not occurrences: a line holding the text twice adds one, and an empty text matches
// every line.
std::size_t Capture::Count(std::string_view text) const
{
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const Line& l) {
        return l.text.find(text) != std::string::npos;
    }));
}

bool Capture::Contains(Level level, std::string_view text) const
{
    return std::any_of(lines.begin(), lines.end(), [&](const Line& l) {
        return l.level == level && l.text.find(text) != std::string::npos;
    });
}

} // namespace eng::log
