/*
 * Loads the application's settings from a JSON resource, checking types as it goes. The first
 * missing or mistyped field ends the load with an error tied to a place in the document, so a
 * caller gets either a filled AppConfig or an error, not a partial result. Fields it does not look
 * up are ignored.
 */
#include "engine/platform/AppConfig.h"

#include "engine/resources/Resources.h"

#include <nlohmann/json.hpp>

namespace eng {

Result<AppConfig> AppConfig::Load(const Resources& resources, std::string_view path)
{
    Result<JsonDocument> document = resources.LoadJson(path);
    if (!document) return document.error();
    const nlohmann::json& root = document->Root();
    if (!root.is_object()) return document->ErrorAt(root, "expected an object");
    AppConfig config;
    const auto text = [&](const char* field, std::string& out) -> Status {
        const auto it = root.find(field);
        if (it == root.end() || !it->is_string()) {
            // A missing field has no node of its own, so its error points at the root; a mistyped
            // one points at the value found.
            return document->ErrorAt(it == root.end() ? root : *it, std::string("expected a string for \"") + field + "\"");
        }
        out = it->get<std::string>();
        return {};
    };
    if (Status s = text("applicationId", config.applicationId); !s) return s.error();
    if (Status s = text("connectivityCheckHost", config.connectivityCheckHost); !s) return s.error();
    const auto links = root.find("links");
    if (links == root.end() || !links->is_object()) return document->ErrorAt(root, "expected an object for \"links\"");
    for (const auto& [name, url] : links->items()) {
        if (!url.is_string()) return document->ErrorAt(url, "expected a string for link \"" + name + "\"");
        config.links.emplace(name, url.get<std::string>());
    }
    return config;
}

} // namespace eng
