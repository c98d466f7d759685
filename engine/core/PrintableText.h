#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

/// `text` made safe to show and to print to a terminal: valid UTF-8 of at most `maxCharacters`
/// code points, with every byte that is not valid UTF-8 and every control character (C0, DEL, C1,
/// so no escape sequence survives) replaced by U+FFFD. Longer text is cut at a code point.
std::string PrintableText(std::string_view text, std::size_t maxCharacters);

} // namespace eng
