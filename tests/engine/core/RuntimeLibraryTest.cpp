/*
 * Checks that a shared library can be opened at run time, its functions bound into typed pointers,
 * and the outcome judged once at the end. A failed Bind is not reported where it happens but kept
 * until Complete, so Complete belongs after the last Bind and before a call through a bound
 * pointer.
 */
#include "engine/core/RuntimeLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

namespace eng {
namespace {

TEST(RuntimeLibraryTest, FindsALibrarysFunctionsAndCallsThem)
{
    Result<RuntimeLibrary> libc = RuntimeLibrary::Open("libc.so.6");
    ASSERT_TRUE(libc) << libc.error().ToString();
    decltype(&std::strlen) length = nullptr;
    libc->Bind("strlen", length);
    ASSERT_TRUE(libc->Complete());
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("seven ch"), 8u);
}

TEST(RuntimeLibraryTest, AMissingLibraryIsAnErrorNamingIt)
{
    const Result<RuntimeLibrary> missing = RuntimeLibrary::Open("libracer-no-such-library.so.9");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, Error::Kind::Missing);
    EXPECT_NE(missing.error().ToString().find("libracer-no-such-library.so.9"), std::string::npos);
}

TEST(RuntimeLibraryTest, AMissingFunctionIsNamedAndTheFirstOneWins)
{
    Result<RuntimeLibrary> libc = RuntimeLibrary::Open("libc.so.6");
    ASSERT_TRUE(libc) << libc.error().ToString();
    decltype(&std::strlen) first = nullptr;
    decltype(&std::strlen) present = nullptr;
    decltype(&std::strlen) second = nullptr;
    // The absent names sit on both sides of a good one. This shows that a failed Bind leaves its
    // pointer null and does not stop a later Bind from working.
    libc->Bind("racer_no_such_function", first);
    libc->Bind("strlen", present);
    libc->Bind("racer_nor_this_one", second);
    EXPECT_EQ(first, nullptr);
    EXPECT_NE(present, nullptr);
    const Status complete = libc->Complete();
    ASSERT_FALSE(complete);
    EXPECT_NE(complete.error().ToString().find("libc.so.6"), std::string::npos);
    EXPECT_NE(complete.error().ToString().find("racer_no_such_function"), std::string::npos);
    // The second absent name stays out of the error because the first failure is the one kept.
    EXPECT_EQ(complete.error().ToString().find("racer_nor_this_one"), std::string::npos);
}

} // namespace
} // namespace eng
