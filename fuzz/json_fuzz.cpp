// Any bytes: parsing and reading them as a document never crashes, and every error names a line.
#include "engine/resources/Json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {
// Scalars are read both as a number and as a string, so mismatched types are exercised too.
void Walk(const eng::JsonValue& value, int depth)
{
    // The depth limit bounds the recursion on deeply nested input: the root is depth 0, and values
    // below depth 64 are left unread.
    if (depth > 64 || !value.IsPresent()) return;
    const auto* node = value.Json();
    if (node->is_object()) {
        for (const auto& [name, member] : value.AsObject().Members()) Walk(member, depth + 1);
    } else if (node->is_array()) {
        for (const eng::JsonValue& element : value.AsArray()) Walk(element, depth + 1);
    } else {
        (void)value.AsNumber();
        (void)value.AsString();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto document = eng::JsonDocument::Parse(text, "fuzz.json");
    if (!document) {
        // Lines count from 1, so a smaller number means the error names no place; aborting makes
        // the fuzzer report that input.
        if (document.error().line < 1) std::abort();
        return 0;
    }
    eng::JsonReader reader(*document);
    Walk(reader.Root(), 0);
    return 0;
}
