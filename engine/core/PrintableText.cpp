#include "engine/core/PrintableText.h"

#include <cstdint>

namespace eng {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";   // U+FFFD

// The code point starting at `text[at]` and its length in bytes; length 0 when the bytes there
// are not valid UTF-8 (overlong forms, surrogates and values above U+10FFFF included).
struct Decoded {
    std::uint32_t codePoint = 0;
    std::size_t length = 0;
};

Decoded Decode(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    std::uint32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1Fu, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0Fu, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07u, smallest = 0x10000;
    } else {
        return {};
    }
    if (at + length > text.size()) return {};
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return {};
        codePoint = (codePoint << 6) | (byte(k) & 0x3Fu);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return {};
    return {codePoint, length};
}

bool IsControl(std::uint32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0); }

} // namespace

std::string PrintableText(std::string_view text, std::size_t maxCharacters)
{
    std::string printable;
    printable.reserve(text.size() < 64 ? text.size() : 64);
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size() && characters < maxCharacters; ++characters) {
        const Decoded decoded = Decode(text, at);
        if (decoded.length == 0) {
            printable += kReplacement;
            ++at;   // one replacement per bad byte: the next byte may start a good character
            continue;
        }
        if (IsControl(decoded.codePoint)) {
            printable += kReplacement;
        } else {
            printable.append(text.substr(at, decoded.length));
        }
        at += decoded.length;
    }
    return printable;
}

} // namespace eng
