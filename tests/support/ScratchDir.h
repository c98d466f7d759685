/*
 * Gives a test an empty folder on construction and deletes it with its contents on destruction.
 * The folder is named after the running test, so create it inside a test, and only once: a second
 * one would take the same path and empty the first.
 */
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace eng::test {

// A fresh folder for one test, unique across test processes running side by side; removed
// afterwards, write permission restored first so read-only folders go too.
class ScratchDir {
public:
    ScratchDir()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            // Parameterised tests have slashes in their names, which would make nested folders.
            if (c == '/') c = '_';
        }
        path = std::filesystem::temp_directory_path() / ("racer-test-" + std::to_string(getpid()) + "-" + name);
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }

    ~ScratchDir()
    {
        namespace fs = std::filesystem;
        // Collects errors so that nothing throws out of the destructor.
        std::error_code error;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
        for (auto it = fs::recursive_directory_iterator(path, error); it != fs::recursive_directory_iterator();
             it.increment(error)) {
            // increment() is what descends, so a folder needs its permissions back before the loop
            // moves on.
            if (it->is_directory(error)) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
            }
        }
        fs::remove_all(path, error);
    }

    // A copy's destructor would delete the folder while the other still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::filesystem::path operator/(std::string_view name) const { return path / name; }
    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

} // namespace eng::test
