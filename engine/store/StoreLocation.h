#pragma once
#include <filesystem>
#include <optional>

namespace eng {

/// Where the settings store lives: `option` if given, else $RACER_STORE, else
/// $XDG_DATA_HOME/racer/settings.db, else ~/.local/share/racer/settings.db; empty if none is known.
std::filesystem::path ResolveStorePath(const std::optional<std::filesystem::path>& option);

} // namespace eng
