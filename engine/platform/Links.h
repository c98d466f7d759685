#pragma once
#include "engine/core/World.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

/// Opens web links in the desktop's browser (through `xdg-open`), but only the links the
/// application's configuration lists: nothing else the game or a save file holds is ever handed
/// to the system.
class Links final : public Subsystem {
public:
    /// Hands a URL to the system; true when it was handed over.
    using Launcher = std::function<bool(const std::string& url)>;

    explicit Links(std::map<std::string, std::string, std::less<>> allowed, Launcher launcher = XdgOpen);

    /// Opens `url` if it is one of the configured links; false (with a log line) otherwise.
    bool Open(std::string_view url);
    /// The configured link of this name.
    std::optional<std::string> Link(std::string_view name) const;

    /// Starts `xdg-open URL` without a shell and without waiting for it.
    static bool XdgOpen(const std::string& url);

private:
    std::map<std::string, std::string, std::less<>> links;
    Launcher launch;
};

} // namespace eng
