#include "engine/store/StoreLocation.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace eng {
namespace {

// An unset variable and one set to "" mean the same: shells export empty values by accident.
std::optional<std::filesystem::path> FromEnvironment(std::string_view name)
{
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> HomeDirectory()
{
    if (auto home = FromEnvironment("HOME")) return home;
    // Services started without a login shell may lack $HOME; the account database still knows.
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr &&
                                                  *entry->pw_dir != '\0') {
        return std::filesystem::path(entry->pw_dir);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> ChosenStorePath(const std::optional<std::filesystem::path>& option,
                                                     std::string_view variable)
{
    if (option && !option->empty()) return *option;
    return FromEnvironment(variable);
}

std::filesystem::path ResolveStorePath(const std::optional<std::filesystem::path>& option, std::string_view variable,
                                       const std::filesystem::path& dataFile)
{
    if (auto chosen = ChosenStorePath(option, variable)) return *chosen;
    // XDG says a relative $XDG_DATA_HOME is invalid and must be ignored.
    if (auto data = FromEnvironment("XDG_DATA_HOME"); data && data->is_absolute()) return *data / dataFile;
    if (auto home = HomeDirectory()) return *home / ".local" / "share" / dataFile;
    return {};
}

} // namespace eng
