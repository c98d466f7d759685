/*
 * Checks the function that makes text printable, one table row per case with input, limit and
 * expected output. Well-formed printable characters pass through whole, control characters and
 * malformed bytes are replaced, and the result is cut at the limit.
 */
#include "engine/core/PrintableText.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct TextCase {
    std::string_view name;
    std::string_view text;
    // Counts characters, not bytes: a limit of 2 keeps two two-byte letters out of three, which is
    // four bytes.
    std::size_t maxCharacters;
    std::string_view printable;
};

class PrintableTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(PrintableTextTest, KeepsPrintableUtf8AndReplacesTheRest)
{
    EXPECT_EQ(eng::PrintableText(GetParam().text, GetParam().maxCharacters), GetParam().printable);
}

// A malformed sequence gives one replacement per byte, a well-formed control character just one.
// Some literals are split because a following b, c or 2 would be read as part of the hex escape.
// The NUL case passes its length, or the text would end there.
INSTANTIATE_TEST_SUITE_P(
    Texts, PrintableTextTest,
    ::testing::Values(
        TextCase{"Plain", "Ayrton", 24, "Ayrton"}, TextCase{"Empty", "", 24, ""},
        TextCase{"AccentsAndWideCharacters", "Kimi R\xC3\xA4ikk\xC3\xB6nen \xE6\x9D\xB1", 24, "Kimi R\xC3\xA4ikk\xC3\xB6nen \xE6\x9D\xB1"},
        TextCase{"FourByteCharacter", "\xF0\x9F\x8F\x81", 24, "\xF0\x9F\x8F\x81"},
        TextCase{"InvalidBytes", "\xff\xfe", 24, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        TextCase{"TruncatedSequence", "ab\xE6\x9D", 24, "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
        TextCase{"Overlong", "\xC0\xAF", 24, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        TextCase{"Surrogate", "\xED\xA0\x80", 24, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        TextCase{"AboveUnicode", "\xF4\x90\x80\x80", 24, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        TextCase{"EscapeSequence", "\x1b[31mred", 24, "\xEF\xBF\xBD[31mred"},
        TextCase{"NewlineTabAndDelete", "a\nb\tc\x7f", 24, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD"},
        TextCase{"C1ControlSequenceIntroducer", "\xC2\x9B" "2J", 24, "\xEF\xBF\xBD" "2J"},
        TextCase{"CutAtTheLimit", "abcdef", 4, "abcd"},
        TextCase{"CutBetweenCodePoints", "\xC3\xA4\xC3\xA4\xC3\xA4", 2, "\xC3\xA4\xC3\xA4"},
        TextCase{"NulInside", std::string_view("a\0b", 3), 24, "a\xEF\xBF\xBD" "b"}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
