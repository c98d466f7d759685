/*
 * Checks two promises of JSON parsing: malformed text gives an error with the right file, line and
 * wording, and a parsed document can tell the line of its nodes. The syntax cases are rows of a
 * table run through one parameterised test. The line tests parse a shared vehicle text, walk its
 * tree and pass node references back to the document.
 */
#include "engine/resources/Json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>

namespace {

// One malformed text with the error it must give. The text is matched against the whole message,
// so rewording a parser message means changing its row here.
struct BrokenCase {
    std::string_view name;
    std::string_view text;
    int line;
    std::string_view what;
};

class JsonSyntaxErrorTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(JsonSyntaxErrorTest, NamesFileLineAndWhatWasExpected)
{
    // The path only labels the error; the text parsed is the one passed in.
    const eng::Result<eng::JsonDocument> parsed = eng::JsonDocument::Parse(GetParam().text, "cars/sparrow.json");
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().kind, eng::Error::Kind::Malformed);
    EXPECT_EQ(parsed.error().file, "cars/sparrow.json");
    EXPECT_EQ(parsed.error().line, GetParam().line);
    EXPECT_EQ(parsed.error().what, GetParam().what);
}

// A missing separator is reported where it belongs: after the previous value, not at the next.
INSTANTIATE_TEST_SUITE_P(Documents, JsonSyntaxErrorTest, ::testing::Values(
    BrokenCase{"MissingCommaOnLine3", "{\n  \"name\": \"Sparrow\",\n  \"mass\": 1200\n  \"drag\": 0.3\n}", 3,
               "expected ',' or '}' after an object member, found \"drag\" on line 4"},
    BrokenCase{"MissingCommaInArray", "[1\n 2]", 1, "expected ',' or ']' after an array element, found 2 on line 2"},
    BrokenCase{"MissingColon", "{\n\"mass\" 1200}", 2, "expected ':' after \"mass\", found 1200"},
    BrokenCase{"UnterminatedStringAtLineEnd", "{\n  \"name\": \"Sparrow,\n  \"mass\": 1200\n}", 2, "unterminated string"},
    BrokenCase{"UnterminatedStringAtFileEnd", "[\n\"Sparrow", 2, "unterminated string"},
    BrokenCase{"UnclosedObject", "{\n\"mass\": 1200\n\n", 2,
               "expected ',' or '}' after an object member, found the end of the file"},
    BrokenCase{"MissingValue", "{\n\"mass\":\n  ", 2, "expected a value for \"mass\", found the end of the file"},
    BrokenCase{"TrailingBracket", "{\n  \"mass\": 1\n}\n}", 4, "unexpected '}' after the end of the document"},
    BrokenCase{"TrailingWord", "{}\n\nnope", 3, "unexpected 'nope' after the end of the document"},
    BrokenCase{"EmptyFile", "", 1, "the file is empty; expected a JSON value"},
    BrokenCase{"TrailingCommaInObject", "{\n  \"mass\": 1,\n}", 2, "trailing ',' before '}'"},
    BrokenCase{"TrailingCommaInArray", "[1,\n 2,\n]", 2, "trailing ',' before ']'"},
    BrokenCase{"UnquotedFieldName", "{\n  mass: 3\n}", 2, "expected a field name in double quotes, found 'mass'"},
    BrokenCase{"MisspeltLiteral", "[\n tru\n]", 2, "expected a value, found 'tru'"},
    BrokenCase{"NonUtf8InString", "{\n\"name\": \"\xff\"\n}", 2, "invalid string: ill-formed UTF-8 byte"},
    BrokenCase{"NonUtf8OutsideString", "[1,\n\xff]", 2, "expected a value, found byte 0xFF"},
    BrokenCase{"DuplicateField", "{\n\"mass\": 1,\n\"mass\": 2\n}", 3, "duplicate field \"mass\" (first on line 2)"},
    BrokenCase{"NumberOutOfRange", "[\n1e999]", 2, "number 1e999 is out of range"},
    BrokenCase{"CrLfLineEndings", "{\r\n\"a\": 1\r\n\"b\": 2}", 2,
               "expected ',' or '}' after an object member, found \"b\" on line 3"}),
    [](const ::testing::TestParamInfo<BrokenCase>& test) { return std::string(test.param.name); });

TEST(JsonDocumentTest, RejectsNestingTooDeepInsteadOfExhaustingTheStack)
{
    // The brackets balance, so depth is the only thing wrong with this text. With 100000 levels it
    // lies far beyond the 256 named in the message.
    const std::string text = std::string(100000, '[') + std::string(100000, ']');
    const eng::Result<eng::JsonDocument> parsed = eng::JsonDocument::Parse(text, "deep.json");
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().what, "values nested deeper than 256 levels");
}

// Members are listed out of name order so a line table matched by position would fail.
constexpr std::string_view kVehicle = R"({
  "name": "Sparrow",
  "wheels": [
    {"radius": 0.3},
    {
      "radius": 0.35
    }
  ],
  "gears": [3.2,
            2.1, 1.4],
  "body": {"size": [1.8, 1.2, 4.1]}
})";

TEST(JsonDocumentTest, LineOfFindsEveryNestedObjectAndArrayElement)
{
    const eng::Result<eng::JsonDocument> parsed = eng::JsonDocument::Parse(kVehicle, "sparrow.json");
    ASSERT_TRUE(parsed.ok()) << parsed.error().ToString();
    const eng::JsonDocument& document = *parsed;
    // nlohmann::json keeps object members sorted by name by default, so walking this root gives
    // body, gears, name, wheels, unlike the order in the text.
    const nlohmann::json& root = document.Root();
    EXPECT_EQ(root.at("name"), "Sparrow");

    EXPECT_EQ(document.LineOf(root), 1);
    EXPECT_EQ(document.LineOf(root.at("name")), 2);
    EXPECT_EQ(document.LineOf(root.at("wheels")), 3);
    EXPECT_EQ(document.LineOf(root.at("wheels").at(0)), 4);
    EXPECT_EQ(document.LineOf(root.at("wheels").at(0).at("radius")), 4);
    EXPECT_EQ(document.LineOf(root.at("wheels").at(1)), 5);
    EXPECT_EQ(document.LineOf(root.at("wheels").at(1).at("radius")), 6);
    EXPECT_EQ(document.LineOf(root.at("gears").at(0)), 9);
    EXPECT_EQ(document.LineOf(root.at("gears").at(1)), 10);
    EXPECT_EQ(document.LineOf(root.at("gears").at(2)), 10);
    EXPECT_EQ(document.LineOf(root.at("body").at("size").at(2)), 11);
}

TEST(JsonDocumentTest, LinesSurviveAMoveAndForeignNodesHaveNone)
{
    eng::Result<eng::JsonDocument> parsed = eng::JsonDocument::Parse(kVehicle, "sparrow.json");
    ASSERT_TRUE(parsed.ok());
    // Taken before the move on purpose: the checks below use this same reference to show that it
    // still points into the document.
    const nlohmann::json& radius = parsed->Root().at("wheels").at(1).at("radius");

    const eng::JsonDocument moved = std::move(parsed).value();
    EXPECT_EQ(moved.LineOf(radius), 6);
    // Equal addresses prove that the move handed over the tree without relocating its nodes.
    // References held by callers depend on this.
    EXPECT_EQ(&moved.Root().at("wheels").at(1).at("radius"), &radius);

    const nlohmann::json copy = moved.Root().at("wheels");
    EXPECT_EQ(moved.LineOf(copy), 0);
}

} // namespace
