#pragma once
#include "engine/core/Result.h"

#include <map>
#include <string>
#include <string_view>

namespace eng {

class Resources;

/// The application's own configuration (assets/config/Application.json): its identifier, the
/// host a connectivity check contacts, and every link the game may open, by name.
struct AppConfig {
    static constexpr std::string_view kPath = "config/Application";

    std::string applicationId;
    std::string connectivityCheckHost;   // "host" or "host:port" (443 when none)
    std::map<std::string, std::string, std::less<>> links;

    /// Reads the configuration; errors name the file, the line and the field.
    static Result<AppConfig> Load(const Resources& resources, std::string_view path = kPath);
};

} // namespace eng
