// Any bytes as a name from outside: what is kept is valid UTF-8 without control characters,
// and no longer than asked.
#include "engine/core/PrintableText.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string printable = eng::PrintableText(text, 24);
    std::size_t characters = 0;
    for (const char c : printable) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) std::abort();
        if ((byte & 0xC0) != 0x80) ++characters;
    }
    if (characters > 24) std::abort();
    // The JSON writer throws on invalid UTF-8: it must take every name.
    (void)nlohmann::json(printable).dump();
    return 0;
}
