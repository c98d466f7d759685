#pragma once
#include <fmt/format.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The debug log: every diagnostic line of the engine and the game goes through here.
namespace eng::log {

enum class Level : int { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

/// Writes one line at the given level; lines below the current level are dropped.
void Write(Level level, std::string_view line);

/// Lines below `level` are dropped from now on (captures included).
void SetLevel(Level level);
Level GetLevel();

inline void Debug(std::string_view line) { Write(Level::Debug, line); }
inline void Info(std::string_view line) { Write(Level::Info, line); }
inline void Warning(std::string_view line) { Write(Level::Warning, line); }
inline void Error(std::string_view line) { Write(Level::Error, line); }

template <typename... Args>
void Debug(fmt::format_string<Args...> format, Args&&... args)
{
    if (GetLevel() <= Level::Debug) Write(Level::Debug, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void Info(fmt::format_string<Args...> format, Args&&... args)
{
    if (GetLevel() <= Level::Info) Write(Level::Info, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void Warning(fmt::format_string<Args...> format, Args&&... args)
{
    Write(Level::Warning, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void Error(fmt::format_string<Args...> format, Args&&... args)
{
    Write(Level::Error, fmt::format(format, std::forward<Args>(args)...));
}

/// Silences the console output (captures still see every line), e.g. for headless tools
/// that print their own report on stdout.
void SetConsoleEnabled(bool enabled);

struct Line {
    Level level;
    std::string text;
};

/// Records every line written while it lives; tests assert on what was logged.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    const std::vector<Line>& Lines() const { return lines; }
    /// Whether some line contains `text`.
    bool Contains(std::string_view text) const;
    /// How many lines contain `text`.
    std::size_t Count(std::string_view text) const;
    /// Whether some line at `level` contains `text`.
    bool Contains(Level level, std::string_view text) const;
    void Clear() { lines.clear(); }

private:
    friend void Write(Level, std::string_view);
    std::vector<Line> lines;
};

} // namespace eng::log
