/*
 * Checks where the settings file is placed, given an explicit option and the variables GAME_STORE,
 * XDG_DATA_HOME and HOME. Each case puts the three variables into a known state through ScopedEnv
 * and then asks two functions: ResolveStorePath must give the final path, while ChosenStorePath
 * must give one only when the option or GAME_STORE decided it. The environment belongs to the
 * whole process, so these cases must not share it with other threads.
 */
#include "engine/store/StoreLocation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Sets or unsets one environment variable for its lifetime, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* variable, std::optional<std::string> value) : name(variable)
    {
        // Copied into a string before the change, because setenv may invalidate the pointer getenv
        // returned. A null leaves saved empty, which keeps "was unset" apart from "was set to
        // nothing".
        if (const char* old = std::getenv(name)) saved = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        if (saved) {
            setenv(name, saved->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // A copy would restore the variable a second time, possibly after someone else had changed it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard; the test passes literals.
    const char* name;
    std::optional<std::string> saved;
};

// For the three variables nullopt means unset, while "" means set but empty; the cases use both.
struct LocationCase {
    std::string_view name;
    std::optional<fs::path> option;
    std::optional<std::string> racerStore;
    std::optional<std::string> xdgDataHome;
    std::optional<std::string> home;
    fs::path expected;
};

class ResolveStorePathTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(ResolveStorePathTest, PicksOptionThenEnvironmentThenXdgThenHome)
{
    const LocationCase& c = GetParam();
    // The guards live until the test body ends, so both calls below see the same environment.
    const ScopedEnv racerStore("GAME_STORE", c.racerStore);
    const ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
    const ScopedEnv home("HOME", c.home);
    EXPECT_EQ(eng::ResolveStorePath(c.option, "GAME_STORE", "racer/settings.db"), c.expected);
    // An empty optional never equals a path, so a missing option cannot match. With GAME_STORE set
    // to "" and /xdg/racer/settings.db expected, neither side matches and nullopt is wanted.
    const bool isChosen = c.expected == c.option || (c.racerStore && c.expected == *c.racerStore);
    EXPECT_EQ(eng::ChosenStorePath(c.option, "GAME_STORE"), isChosen ? std::optional<fs::path>(c.expected) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ResolveStorePathTest,
    ::testing::Values(
        LocationCase{"OptionBeatsAll", fs::path("/opt/o.db"), "/env/e.db", "/xdg", "/home/p", "/opt/o.db"},
        LocationCase{"EnvironmentBeatsXdg", std::nullopt, "/env/e.db", "/xdg", "/home/p", "/env/e.db"},
        LocationCase{"EmptyOptionIsNoOption", fs::path(), "/env/e.db", "/xdg", "/home/p", "/env/e.db"},
        LocationCase{"EmptyEnvironmentIsUnset", std::nullopt, "", "/xdg", "/home/p", "/xdg/racer/settings.db"},
        LocationCase{"XdgBeatsHome", std::nullopt, std::nullopt, "/xdg", "/home/p", "/xdg/racer/settings.db"},
        LocationCase{"RelativeXdgIsIgnored", std::nullopt, std::nullopt, "data", "/home/p",
                     "/home/p/.local/share/racer/settings.db"},
        LocationCase{"HomeLast", std::nullopt, std::nullopt, std::nullopt, "/home/p",
                     "/home/p/.local/share/racer/settings.db"}),
    [](const auto& source) { return std::string(source.param.name); });

} // namespace
