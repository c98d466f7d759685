#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Tests capture the lines they assert on; the console stays quiet unless asked.
    eng::log::SetConsoleEnabled(std::getenv("RACER_TEST_LOG") != nullptr);
    eng::log::SetLevel(eng::log::Level::Debug);
    // Races run through the command line bake into a folder of this run's own, never into the
    // user's cache; it goes when the tests end. A death test's fresh process shares its parent's.
    constexpr std::string_view kBakes = "racer-test-bakes-";
    const char* inherited = std::getenv("RACER_CACHE");
    std::string bakes = (std::filesystem::temp_directory_path() / (std::string(kBakes) + "XXXXXX")).string();
    const bool ownsBakes = !(inherited && std::string_view(inherited).find(kBakes) != std::string_view::npos) &&
                           mkdtemp(bakes.data()) != nullptr;
    if (ownsBakes) setenv("RACER_CACHE", bakes.c_str(), 1);
    const int failed = RUN_ALL_TESTS();
    std::error_code error;
    if (ownsBakes) std::filesystem::remove_all(bakes, error);
    return failed;
}
