#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace eng {

/// The store the user named: `option` if given (and not empty), else the environment variable
/// `variable` if set (and not empty); nothing otherwise.
std::optional<std::filesystem::path> ChosenStorePath(const std::optional<std::filesystem::path>& option,
                                                     std::string_view variable);

/// Where the settings store lives: the chosen path (see above), else $XDG_DATA_HOME/`dataFile`,
/// else ~/.local/share/`dataFile`; empty if none is known. `dataFile` is relative, e.g.
/// "game/settings.db".
std::filesystem::path ResolveStorePath(const std::optional<std::filesystem::path>& option, std::string_view variable,
                                       const std::filesystem::path& dataFile);

} // namespace eng
