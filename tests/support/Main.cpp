#include "engine/core/Log.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Tests capture the lines they assert on; the console stays quiet unless asked.
    eng::log::SetConsoleEnabled(std::getenv("RACER_TEST_LOG") != nullptr);
    eng::log::SetLevel(eng::log::Level::Debug);
    return RUN_ALL_TESTS();
}
