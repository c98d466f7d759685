#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Tests capture the lines they assert on; the console stays quiet unless asked.
    eng::log::SetConsoleEnabled(std::getenv("RACER_TEST_LOG") != nullptr);
    eng::log::SetLevel(eng::log::Level::Debug);
    // Races run through the command line bake into a folder of this run's own, never into the
    // user's cache; it goes when the tests end.
    std::string bakes = (std::filesystem::temp_directory_path() / "racer-test-bakes-XXXXXX").string();
    const bool hasBakes = mkdtemp(bakes.data()) != nullptr;
    if (hasBakes) setenv("RACER_CACHE", bakes.c_str(), 1);
    const int failed = RUN_ALL_TESTS();
    std::error_code error;
    if (hasBakes) std::filesystem::remove_all(bakes, error);
    return failed;
}
