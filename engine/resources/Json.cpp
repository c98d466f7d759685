/*
 * Parses JSON into an nlohmann tree that knows each value's source line, then reads typed values
 * from it and records the first error. TrackingIterator counts lines as the parser consumes bytes,
 * TreeBuilder notes them per value, and RecordLines maps the finished nodes to them. JsonValue and
 * JsonObject are light handles that report to a shared JsonReader, which also remembers the
 * members asked for. A handle with a null node stands for something already reported, so reading
 * it yields defaults without a second error. Check for unknown fields last, after the reads that
 * mark fields as known.
 */
#include "engine/resources/Json.h"

#include "engine/core/Log.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace eng {

using nlohmann::json;

namespace {

// Deeper documents are rejected: the line table is built and freed recursively.
constexpr int kMaxDepth = 256;

// Follows the bytes the parser consumes. nlohmann reports values without positions, but it reads
// its input strictly in order, and when it hands over a value it has just read the value's last
// character (or, after a number, the whitespace or bracket that ended it, never a line later).
struct LineTracker {
    int line = 1;        // line of the next byte
    int tokenLine = 1;   // line of the last byte read that is not whitespace
};

// Copies share one tracker, so the text can be walked just once per tracker; a second pass would
// count its lines again.
class TrackingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackingIterator(const char* position, LineTracker* lineTracker) : at(position), tracker(lineTracker) {}

    reference operator*() const { return *at; }
    TrackingIterator& operator++()
    {
        // Counting happens when a byte is passed, not when it is read. After the newline in "{\n
        // \"a\"" `line` is 2, while `tokenLine` stays 1 until the quote is passed.
        if (*at == '\n') {
            ++tracker->line;
        } else if (*at != ' ' && *at != '\t' && *at != '\r') {
            tracker->tokenLine = tracker->line;
        }
        ++at;
        return *this;
    }
    TrackingIterator operator++(int)
    {
        TrackingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const TrackingIterator& other) const { return at == other.at; }

private:
    const char* at;
    LineTracker* tracker;
};

// The start line of every value, shaped like the tree being built. Object members are kept in
// file order here; the tree orders them by name, so they are matched by key afterwards.
struct LineTree {
    int line = 0;
    std::vector<std::string> keys;    // objects: the name of each child
    std::vector<LineTree> children;   // object members or array elements, in file order
};

std::string Shorten(std::string_view text)
{
    // Counted in bytes, not characters. If a two-byte character fills bytes 39 and 40, the cut
    // moves from 40 to 39 and drops it whole.
    constexpr std::size_t kLongest = 40;
    if (text.size() <= kLongest) return std::string(text);
    std::size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;   // whole UTF-8 characters
    return std::string(text.substr(0, cut)) + "...";
}

// nlohmann's token names, as a designer reads them; strings and numbers show their text.
std::string FoundToken(std::string_view name, std::string_view text)
{
    if (name == "string literal" || name == "number literal") return Shorten(text);
    if (name == "true literal") return "'true'";
    if (name == "false literal") return "'false'";
    if (name == "null literal") return "'null'";
    // Explain compares against this exact text, and FoundWord returns it too, so change all three
    // together.
    if (name == "end of input") return "the end of the file";
    // Punctuation arrives with its quotes, as in "'}'", and Explain tests for it in that form.
    return std::string(name);
}

// The lexer stops on the first byte that cannot continue a word such as `true`; shows the word.
std::string FoundWord(std::string_view text, std::size_t position)
{
    if (text.empty()) return "the end of the file";
    const auto isWordByte = [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && std::strchr(",:[]{}\"", c) == nullptr;
    };
    // `position` counts the bytes read, so the offending byte is one before it. In "[trux]" the
    // parser stops at 5, `stop` is 4, and the search both ways finds "trux".
    const std::size_t stop = std::min(position, text.size()) - (position > 0 ? 1 : 0);
    std::size_t begin = stop;
    while (begin > 0 && isWordByte(text[begin - 1])) --begin;
    std::size_t end = stop;
    while (end < text.size() && isWordByte(text[end])) ++end;
    // No word on either side: show the single byte the parser stopped on.
    if (end == begin) end = std::min(begin + 1, text.size());
    const std::string_view word = text.substr(begin, end - begin);
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        // Control and non-ASCII bytes are shown in hex, since a lone one may not be printable
        // text.
        if (byte < 0x20 || byte >= 0x7F) return fmt::format("byte 0x{:02X}", byte);
    }
    return fmt::format("'{}'", Shorten(word));
}

// Builds the tree through nlohmann's SAX interface, noting where each value starts.
class TreeBuilder {
public:
    // Keeps references to both arguments, which must outlive the builder. The text serves error
    // messages; the values come from the parser.
    TreeBuilder(std::string_view source, const LineTracker& lineTracker) : text(source), tracker(lineTracker) {}

    // Each callback tells the parser whether to go on; a false, which comes from Fail, ends the
    // parse.
    bool null() { return Add(nullptr); }
    bool boolean(bool value) { return Add(value); }
    bool number_integer(json::number_integer_t value) { return Add(value); }
    bool number_unsigned(json::number_unsigned_t value) { return Add(value); }
    bool number_float(json::number_float_t value, const json::string_t&) { return Add(value); }
    bool string(json::string_t& value) { return Add(std::move(value)); }
    bool binary(json::binary_t& value) { return Add(json::binary(std::move(value))); }
    bool start_object(std::size_t) { return Open(json::object()); }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(json::string_t& name)
    {
        lastEventLine = tracker.tokenLine;
        const Frame& top = stack.back();
        // Without this check the later value would silently replace the earlier one, and `keys`
        // would hold the name twice.
        if (top.node->contains(name)) {
            int firstLine = 0;
            // `keys` and `children` run in parallel: by the time a new key arrives, each earlier
            // member has added one entry to both.
            for (std::size_t i = 0; i < top.lines->keys.size(); ++i) {
                if (top.lines->keys[i] == name) firstLine = top.lines->children[i].line;
            }
            return Fail(tracker.tokenLine, fmt::format("duplicate field \"{}\" (first on line {})", name, firstLine));
        }
        pendingKey = std::move(name);
        return true;
    }

    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& ex)
    {
        const auto [line, what] = Explain(position, token, ex);
        return Fail(line, what);
    }

    json root;
    LineTree rootLines;
    int failureLine = 0;
    std::string failure;   // empty while the text is well-formed

private:
    // An open container and its line record, which grow side by side.
    struct Frame {
        json* node;
        LineTree* lines;
    };

    bool Fail(int line, std::string what)
    {
        failureLine = line;
        failure = std::move(what);
        return false;
    }

    // Places a value where the parser is: the top, the next array element or the pending member.
    Frame Insert(json value)
    {
        const int line = tracker.tokenLine;
        lastEventLine = line;
        hasStarted = true;
        if (stack.empty()) {
            root = std::move(value);
            rootLines.line = line;
            return {&root, &rootLines};
        }
        // Just the innermost open container grows, and its earlier children are closed by then, so
        // a reallocation moves nothing that a Frame on the stack points to.
        const Frame& top = stack.back();
        LineTree& lines = top.lines->children.emplace_back();
        lines.line = line;
        if (top.node->is_array()) {
            top.node->push_back(std::move(value));
            return {&top.node->back(), &lines};
        }
        json& slot = (*top.node)[pendingKey];
        slot = std::move(value);
        // Moved out last, because the slot above is looked up by this name.
        top.lines->keys.push_back(std::move(pendingKey));
        return {&slot, &lines};
    }

    // For values that hold no others: nothing goes on the stack, so the next value lands in the
    // same container.
    bool Add(json value)
    {
        Insert(std::move(value));
        return true;
    }

    bool Open(json container)
    {
        // Checked before inserting: 256 containers may be open at once and the next one fails.
        if (stack.size() >= kMaxDepth) {
            return Fail(tracker.tokenLine, fmt::format("values nested deeper than {} levels", kMaxDepth));
        }
        stack.push_back(Insert(std::move(container)));
        return true;
    }

    bool Close()
    {
        // The closing bracket now counts as the end of the previous value, so a comma missing
        // after a multi-line object is reported at its '}'.
        lastEventLine = tracker.tokenLine;
        stack.pop_back();
        return true;
    }

    // Rewrites nlohmann's message ("[json.exception.parse_error.101] parse error at line 4,
    // column 3: syntax error while parsing object - unexpected string literal; expected '}'")
    // into what the designer has to fix, at the line where the fix goes.
    std::pair<int, std::string> Explain(std::size_t position, std::string_view token,
                                        const nlohmann::detail::exception& ex) const
    {
        const int here = tracker.tokenLine;
        const std::string_view message = ex.what();
        // nlohmann's id for a number too large for a double, such as 1e999.
        if (ex.id == 406) return {here, fmt::format("number {} is out of range", token)};

        const std::size_t contextAt = message.find("while parsing ");
        const std::size_t detailAt = message.find(" - ", contextAt);
        // A message without both parts is passed on, minus the prefix up to its first ": ".
        if (contextAt == std::string_view::npos || detailAt == std::string_view::npos) {
            const std::size_t colon = message.find(": ");
            return {here, std::string(colon == std::string_view::npos ? message : message.substr(colon + 2))};
        }
        // For the message quoted above, `context` is "object" and `detail` is "unexpected string
        // literal; expected '}'". The 14 is the length of "while parsing ".
        const std::string_view context = message.substr(contextAt + 14, detailAt - contextAt - 14);
        const std::string_view detail = message.substr(detailAt + 3);

        std::string found;
        if (detail.starts_with("unexpected ")) {
            // If no "; expected " follows, find gives npos and the name runs to the end of the
            // detail.
            const std::string_view name = detail.substr(11, detail.find("; expected ") - 11);
            found = FoundToken(name, token);
        } else {
            // The lexer's own complaints end with the text it last read, which is cut off here.
            const std::string_view problem = detail.substr(0, detail.find("; last read: '"));
            // A raw line feed inside a string means the closing quote is missing. The line feed
            // does not move `tokenLine`, so `here` is still the line of the string.
            if (problem == "invalid string: missing closing quote" || problem.find("(LF)") != std::string_view::npos) {
                return {here, "unterminated string"};
            }
            if (problem.starts_with("invalid number")) {
                // Keeps the lexer's reason if it gave one: from "invalid number; expected digit
                // after '-'" the part after "; " follows the number's text.
                const std::size_t reason = problem.find("; ");
                return {here, fmt::format("invalid number {}{}", token,
                                          reason == std::string_view::npos ? "" : ": " + std::string(problem.substr(reason + 2)))};
            }
            // Other lexer messages are shown as they are; a bad literal does not name the word, so
            // that is looked up in the text.
            if (problem != "invalid literal") return {here, std::string(problem)};
            found = FoundWord(text, position);
        }

        const bool isEnd = found == "the end of the file";
        // A missing separator is fixed after the previous value, which may be lines earlier.
        const auto afterPrevious = [&](std::string what) -> std::pair<int, std::string> {
            if (!isEnd && here != lastEventLine) what += fmt::format(" on line {}", here);
            return {lastEventLine, std::move(what)};
        };
        if (context == "object") return afterPrevious("expected ',' or '}' after an object member, found " + found);
        if (context == "array") return afterPrevious("expected ',' or ']' after an array element, found " + found);
        if (context == "object separator") {
            return afterPrevious(fmt::format("expected ':' after \"{}\", found {}", pendingKey, found));
        }
        if (context == "object key") {
            // An empty object closes before a key is looked for, so a '}' found here must follow a
            // comma.
            if (found == "'}'") return {lastEventLine, "trailing ',' before '}'"};
            return {here, "expected a field name in double quotes, found " + found};
        }
        // The document was complete and something other than whitespace follows it.
        if (detail.ends_with("; expected end of input")) {
            return {here, fmt::format("unexpected {} after the end of the document", found)};
        }
        // `hasStarted` tells a blank file from one that breaks off inside a value.
        if (!hasStarted && isEnd) return {1, "the file is empty; expected a JSON value"};
        if (!stack.empty() && stack.back().node->is_array()) {
            // As with objects, an empty array closes before a value is expected, so this ']'
            // follows a comma.
            if (found == "']'") return {lastEventLine, "trailing ',' before ']'"};
            return {here, "expected a value, found " + found};
        }
        // The key was read but its value not yet inserted, so `pendingKey` still names the member
        // at fault.
        if (!stack.empty()) return {here, fmt::format("expected a value for \"{}\", found {}", pendingKey, found)};
        return {here, "expected a value, found " + found};
    }

    std::string_view text;
    const LineTracker& tracker;
    std::vector<Frame> stack;   // open containers; their addresses hold until they close
    std::string pendingKey;
    int lastEventLine = 1;      // where the last value, key or bracket the parser handed over ends
    bool hasStarted = false;
};

// Walks the tree and its line record together, pairing array elements by position and object
// members by key. The map is keyed by node address, so the tree must already be in its final
// place.
void RecordLines(const json& node, const LineTree& lines, std::unordered_map<const json*, int>& out)
{
    out.emplace(&node, lines.line);
    if (node.is_array()) {
        for (std::size_t i = 0; i < lines.children.size(); ++i) RecordLines(node[i], lines.children[i], out);
    } else if (node.is_object()) {
        for (std::size_t i = 0; i < lines.children.size(); ++i) {
            // The key is found without a check, since Insert added the name together with its
            // member.
            RecordLines(*node.find(lines.keys[i]), lines.children[i], out);
        }
    }
}

// Names the kind of a value rather than its content; callers that want the content shown use
// dump().
std::string Describe(const json& node)
{
    switch (node.type()) {
    case json::value_t::string: return "a string";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "a number";
    case json::value_t::boolean: return node.get<bool>() ? "true" : "false";
    case json::value_t::null: return "null";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "a value of another kind";
    }
}

std::string Quoted(std::string_view field) { return fmt::format("\"{}\"", field); }

} // namespace

// ---------------------------------------------------------------------------------------------

JsonDocument::JsonDocument() : root(std::make_unique<json>()) {}
// A move hands over the root pointer, so the nodes keep their addresses and the line map stays
// valid.
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;
JsonDocument::~JsonDocument() = default;

// Gives either a whole document or one error with its line; a partly built tree is dropped.
Result<JsonDocument> JsonDocument::Parse(std::string_view text, std::string fileName)
{
    LineTracker tracker;
    TreeBuilder builder(text, tracker);
    bool parsed = false;
    try {
        const char* begin = text.data();
        parsed = json::sax_parse(TrackingIterator(begin, &tracker),
                                 TrackingIterator(begin + text.size(), &tracker), &builder);
    } catch (const std::exception& ex) {
        // The SAX parser reports through the builder; this is only out-of-memory and the like.
        return Error{Error::Kind::Malformed, std::move(fileName), tracker.tokenLine, ex.what()};
    }
    if (!parsed) {
        std::string what = builder.failure.empty() ? "not valid JSON" : std::move(builder.failure);
        return Error{Error::Kind::Malformed, std::move(fileName), builder.failureLine, std::move(what)};
    }

    JsonDocument document;
    document.fileName = std::move(fileName);
    *document.root = std::move(builder.root);
    // Done after the root has moved into the document, as its address there is the one LineOf will
    // be asked about.
    RecordLines(*document.root, builder.rootLines, document.lines);
    return document;
}

// Gives 0 for a node that is not in this document's tree.
int JsonDocument::LineOf(const json& node) const
{
    const auto found = lines.find(&node);
    return found == lines.end() ? 0 : found->second;
}

Error JsonDocument::ErrorAt(const json& node, std::string what, Error::Kind kind) const
{
    return Error{kind, fileName, LineOf(node), std::move(what)};
}

// ---------------------------------------------------------------------------------------------

JsonReader::JsonReader(const JsonDocument& doc) : document(doc) {}

// The empty label marks the top value, and messages about it leave out the "for ..." part.
JsonValue JsonReader::Root() { return JsonValue(this, &document.Root(), ""); }

void JsonReader::Fail(const json& node, std::string what, Error::Kind kind)
{
    // Later failures are dropped, so reading can go on after an error and the earliest one
    // reported is kept.
    if (!firstError) firstError = document.ErrorAt(node, std::move(what), kind);
}

// ---------------------------------------------------------------------------------------------

JsonValue::JsonValue(JsonReader* owner, const json* value, std::string name)
    : reader(owner), node(value), label(std::move(name))
{
}

int JsonValue::Line() const { return node ? reader->document.LineOf(*node) : 0; }

// Needs a node; the readers return early on a null one before they get here.
void JsonValue::Expected(std::string_view what) const { Expected(what, Describe(*node)); }

void JsonValue::Expected(std::string_view what, std::string_view found) const
{
    // Labels carry their own quotes, which gives messages such as: expected a number for "mass",
    // found a string.
    const std::string subject = label.empty() ? "" : " for " + label;
    reader->Fail(*node, fmt::format("expected {}{}, found {}", what, subject, found), Error::Kind::Malformed);
}

// Nothing is returned for a null handle or after an error has been reported; the other Read
// methods follow the same pattern.
std::optional<float> JsonValue::ReadNumber() const
{
    if (!node) return std::nullopt;
    if (!node->is_number()) {
        Expected("a number");
        return std::nullopt;
    }
    const double value = node->get<double>();
    // 1e39 is a valid double but beyond the largest float, and converting it would be undefined.
    if (std::abs(value) > std::numeric_limits<float>::max()) {
        Expected("a number within float range", node->dump());
        return std::nullopt;
    }
    return static_cast<float>(value);
}

std::optional<std::int32_t> JsonValue::ReadInt() const
{
    if (!node) return std::nullopt;
    if (!node->is_number()) {
        Expected("an integer");
        return std::nullopt;
    }
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    bool inRange = false;
    // Tested first because nlohmann counts unsigned values as integers too, and one above the
    // signed 64-bit range would turn negative in the branch below.
    if (node->is_number_unsigned()) {
        inRange = node->get<std::uint64_t>() <= static_cast<std::uint64_t>(kMax);
    } else if (node->is_number_integer()) {
        const std::int64_t value = node->get<std::int64_t>();
        inRange = value >= kMin && value <= kMax;
    } else {
        const double value = node->get<double>();
        // A whole number written with a fraction is accepted: 3.0 reads as 3, while 3.5 is
        // refused.
        if (value != std::floor(value)) {
            Expected("an integer", node->dump());
            return std::nullopt;
        }
        inRange = value >= kMin && value <= kMax;
    }
    if (!inRange) {
        Expected(fmt::format("an integer from {} to {}", kMin, kMax), node->dump());
        return std::nullopt;
    }
    // The range check has passed, so neither conversion loses anything, even from a floating-point
    // node.
    return static_cast<std::int32_t>(node->get<std::int64_t>());
}

std::optional<bool> JsonValue::ReadBool() const
{
    if (!node) return std::nullopt;
    if (!node->is_boolean()) {
        Expected("true or false");
        return std::nullopt;
    }
    return node->get<bool>();
}

std::optional<std::string> JsonValue::ReadString() const
{
    if (!node) return std::nullopt;
    if (!node->is_string()) {
        Expected("a string");
        return std::nullopt;
    }
    return node->get<std::string>();
}

// The length must match exactly. `out` is written after the last element has been read, so a
// failure leaves it untouched.
bool JsonValue::AsNumbers(std::span<float> out) const
{
    if (!node) return false;
    if (!node->is_array() || node->size() != out.size()) {
        const std::string found = node->is_array()
            ? fmt::format("an array of {} value{}", node->size(), node->size() == 1 ? "" : "s")
            : Describe(*node);
        Expected(fmt::format("an array of {} numbers", out.size()), found);
        return false;
    }
    std::vector<float> values(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Each element gets its own label, such as "position"[1], so the message says which one is
        // wrong.
        const std::optional<float> value = JsonValue(reader, &(*node)[i], fmt::format("{}[{}]", label, i)).ReadNumber();
        if (!value) return false;
        values[i] = *value;
    }
    std::copy(values.begin(), values.end(), out.begin());
    return true;
}

std::optional<glm::vec3> JsonValue::ReadVec3() const
{
    glm::vec3 value{};
    // Treats x, y and z as three adjacent floats, which is how glm lays out a vec3.
    if (!AsNumbers(std::span<float>(&value.x, 3))) return std::nullopt;
    return value;
}

std::optional<std::size_t> JsonValue::ReadIndexOf(std::span<const std::string_view> names) const
{
    if (!node) return std::nullopt;
    // An unknown name and a value that is no string both end in the error below. For "mid" against
    // "low" and "high" it reads: expected one of "low", "high", found "mid", with the field named
    // before the comma.
    if (node->is_string()) {
        const std::string& name = node->get_ref<const std::string&>();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return i;
        }
    }
    std::string allowed = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        allowed += fmt::format("{}\"{}\"", i == 0 ? "" : ", ", names[i]);
    }
    Expected(allowed, node->is_string() ? node->dump() : Describe(*node));
    return std::nullopt;
}

// The As readers give zero, false or empty on failure, so the result alone does not show that an
// error was recorded.
float JsonValue::AsNumber() const { return ReadNumber().value_or(0.0f); }
std::int32_t JsonValue::AsInt() const { return ReadInt().value_or(0); }
bool JsonValue::AsBool() const { return ReadBool().value_or(false); }
std::string JsonValue::AsString() const { return ReadString().value_or(std::string{}); }
glm::vec3 JsonValue::AsVec3() const { return ReadVec3().value_or(glm::vec3{}); }
// 0 is also the first name's index; the reader's error is what sets a failure apart.
std::size_t JsonValue::AsIndexOf(std::span<const std::string_view> names) const
{
    return ReadIndexOf(names).value_or(0);
}

// On failure the object has a null node: its lookups find nothing and add no further errors.
JsonObject JsonValue::AsObject() const
{
    if (!node) return JsonObject(reader, nullptr);
    if (!node->is_object()) {
        Expected("an object");
        return JsonObject(reader, nullptr);
    }
    return JsonObject(reader, node);
}

// An empty list can mean an empty array, a null handle or a reported error. The elements point
// into the document's tree, so they must not outlive it.
std::vector<JsonValue> JsonValue::AsArray() const
{
    std::vector<JsonValue> elements;
    if (!node) return elements;
    if (!node->is_array()) {
        Expected("an array");
        return elements;
    }
    elements.reserve(node->size());
    for (std::size_t i = 0; i < node->size(); ++i) {
        elements.push_back(JsonValue(reader, &(*node)[i], fmt::format("{}[{}]", label, i)));
    }
    return elements;
}

// For rules the caller checks itself: the error kind is Invalid, where a wrong type gives
// Malformed.
void JsonValue::Fail(std::string_view what) const
{
    if (node) reader->Fail(*node, std::string(what), Error::Kind::Invalid);
}

// ---------------------------------------------------------------------------------------------

JsonObject::JsonObject(JsonReader* owner, const json* object) : reader(owner), node(object) {}

int JsonObject::Line() const { return node ? reader->document.LineOf(*node) : 0; }

std::optional<JsonValue> JsonObject::Find(std::string_view field) const
{
    if (!node) return std::nullopt;
    const auto member = node->find(field);
    if (member == node->end()) return std::nullopt;
    // Looking a field up is what marks it as known, whether or not its value then reads correctly.
    reader->known.insert(&*member);
    return JsonValue(reader, &*member, Quoted(field));
}

// Goes through Find, so asking about a field also marks it as known.
bool JsonObject::Has(std::string_view field) const { return Find(field).has_value(); }

// A missing field is reported at the object's line. The handle returned then has a null node, so
// chained reads yield defaults.
JsonValue JsonObject::Get(std::string_view field) const
{
    if (std::optional<JsonValue> value = Find(field)) return *value;
    if (node) reader->Fail(*node, fmt::format("missing required field {}", Quoted(field)), Error::Kind::Malformed);
    return JsonValue(reader, nullptr, Quoted(field));
}

// The fallback serves both a missing field, which is no error, and a value of the wrong type,
// which is reported first. Int, Bool, String and Vec3 work alike.
float JsonObject::Number(std::string_view field, float fallback) const
{
    const std::optional<JsonValue> value = Find(field);
    return value ? value->ReadNumber().value_or(fallback) : fallback;
}

std::int32_t JsonObject::Int(std::string_view field, std::int32_t fallback) const
{
    const std::optional<JsonValue> value = Find(field);
    return value ? value->ReadInt().value_or(fallback) : fallback;
}

bool JsonObject::Bool(std::string_view field, bool fallback) const
{
    const std::optional<JsonValue> value = Find(field);
    return value ? value->ReadBool().value_or(fallback) : fallback;
}

std::string JsonObject::String(std::string_view field, std::string fallback) const
{
    const std::optional<JsonValue> value = Find(field);
    if (!value) return fallback;
    std::optional<std::string> text = value->ReadString();
    return text ? std::move(*text) : std::move(fallback);
}

glm::vec3 JsonObject::Vec3(std::string_view field, glm::vec3 fallback) const
{
    const std::optional<JsonValue> value = Find(field);
    return value ? value->ReadVec3().value_or(fallback) : fallback;
}

// Nothing is returned for a missing field or an unlisted name; just the second records an error.
std::optional<std::size_t> JsonObject::FindIndexOf(std::string_view field,
                                                   std::span<const std::string_view> names) const
{
    const std::optional<JsonValue> value = Find(field);
    return value ? value->ReadIndexOf(names) : std::nullopt;
}

JsonObject JsonObject::Object(std::string_view field) const { return Get(field).AsObject(); }

// Here the fallback is for a missing field alone: a value that is not an array is reported and
// gives an empty list.
std::vector<JsonValue> JsonObject::Array(std::string_view field, std::vector<JsonValue> fallback) const
{
    const std::optional<JsonValue> value = Find(field);
    return value ? value->AsArray() : fallback;
}

// An element that is not an object still takes its place, as a null handle, so positions match the
// array.
std::vector<JsonObject> JsonObject::ToObjects(const std::vector<JsonValue>& values) const
{
    std::vector<JsonObject> objects;
    objects.reserve(values.size());
    for (const JsonValue& value : values) objects.push_back(value.AsObject());
    return objects;
}

std::vector<JsonObject> JsonObject::Objects(std::string_view field) const { return ToObjects(Array(field)); }

std::vector<JsonObject> JsonObject::Objects(std::string_view field, std::vector<JsonObject> fallback) const
{
    const std::optional<JsonValue> value = Find(field);
    return value ? ToObjects(value->AsArray()) : fallback;
}

// Lists the members in name order, not file order, and marks them all as known, so a later check
// for unknown fields finds none here. The names are views into the document's tree.
std::vector<std::pair<std::string_view, JsonValue>> JsonObject::Members() const
{
    std::vector<std::pair<std::string_view, JsonValue>> members;
    if (!node) return members;
    for (auto member = node->begin(); member != node->end(); ++member) {
        const std::string& name = member.key();
        reader->known.insert(&*member);
        members.emplace_back(name, JsonValue(reader, &*member, Quoted(name)));
    }
    return members;
}

// Covers this object's own members; nested objects need their own call. Fields not yet looked up
// would be warned about, so call it after reading.
void JsonObject::WarnUnknownFields() const
{
    if (!node) return;
    for (auto member = node->begin(); member != node->end(); ++member) {
        if (reader->known.contains(&*member)) continue;
        const Error unknown = reader->document.ErrorAt(*member, fmt::format("unknown field {} is ignored", Quoted(member.key())));
        log::Warning(unknown.ToString());
    }
}

void JsonObject::RejectUnknownFields() const
{
    if (!node) return;
    const json* first = nullptr;   // the earliest in the file, which is where a reader looks first
    std::string_view firstName;
    for (auto member = node->begin(); member != node->end(); ++member) {
        if (reader->known.contains(&*member)) continue;
        // Members come in name order, so lines are compared to find the earliest; on the same line
        // the first by name is kept.
        if (!first || reader->document.LineOf(*member) < reader->document.LineOf(*first)) {
            first = &*member;
            firstName = member.key();
        }
    }
    // Like any failure, this is recorded just when no earlier error is held.
    if (first) reader->Fail(*first, fmt::format("unknown field {}", Quoted(firstName)), Error::Kind::Malformed);
}

void JsonObject::Fail(std::string_view what) const
{
    if (node) reader->Fail(*node, std::string(what), Error::Kind::Invalid);
}

} // namespace eng
