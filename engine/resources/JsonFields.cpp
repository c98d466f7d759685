/*
 * Reads JSON into the caller's variables in step with a description callback that names the
 * fields. A stack of frames holds the object or list in which names are currently looked up, so
 * the Begin and End calls decide where a name resolves. Problems are recorded in the JsonReader
 * behind the JSON views, and reading carries on. ReadJsonResource runs the value pass before the
 * reference pass over the same top object, then returns the first recorded problem.
 */
#include "engine/resources/JsonFields.h"

#include "engine/math/Rotation.h"
#include "engine/resources/Resources.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>


#include <string>

namespace eng {

JsonFieldReader::JsonFieldReader(Pass which, JsonObject object, Resolver resolver)
    : pass(which), resolve(std::move(resolver))
{
    // The bottom frame keeps frames.back() valid before any Begin call.
    frames.push_back({object, {}, 0, false});
}

// Within a list only the empty name resolves, to the element chosen by Element(); within an object
// the empty name finds nothing. An index past the stored elements also finds nothing, so that
// element keeps its value.
std::optional<JsonValue> JsonFieldReader::Find(std::string_view name)
{
    Frame& top = frames.back();
    if (top.isList) {
        if (name.empty() && top.index < top.elements.size()) return top.elements[top.index];
        return std::nullopt;
    }
    if (name.empty()) return std::nullopt;
    return top.object.Find(name);
}

std::optional<JsonValue> JsonFieldReader::Read(std::string_view name)
{
    if (pass != Pass::Values) return std::nullopt;
    return Find(name);
}

// Leaves `out` untouched unless the array holds exactly `count` numbers, so a failed vector is not
// left half-written.
bool JsonFieldReader::Numbers(std::string_view name, float* out, std::size_t count)
{
    auto v = Read(name);
    if (!v) return false;
    if (!v->AsNumbers(std::span<float>(out, count))) {
        v->Fail("expected " + std::to_string(count) + " numbers");
        return false;
    }
    return true;
}

void JsonFieldReader::Value(std::string_view name, bool& value)
{
    if (auto v = Read(name)) value = v->AsBool();
}
void JsonFieldReader::Value(std::string_view name, std::int32_t& value)
{
    if (auto v = Read(name)) value = v->AsInt();
}
void JsonFieldReader::Value(std::string_view name, float& value)
{
    if (auto v = Read(name)) value = v->AsNumber();
}
void JsonFieldReader::Value(std::string_view name, std::string& value)
{
    if (auto v = Read(name)) value = v->AsString();
}
void JsonFieldReader::Value(std::string_view name, glm::vec2& value) { Numbers(name, &value.x, 2); }
void JsonFieldReader::Value(std::string_view name, glm::vec3& value) { Numbers(name, &value.x, 3); }
void JsonFieldReader::Value(std::string_view name, glm::vec4& value) { Numbers(name, &value.x, 4); }

void JsonFieldReader::Value(std::string_view name, glm::quat& value)
{
    glm::vec3 degrees{0.0f};
    if (Numbers(name, &degrees.x, 3)) value = Euler(degrees);
}

// With names {"low", "high"}, the string "high" stores 1; an unlisted name records an error and
// stores 0.
void JsonFieldReader::Enum(std::string_view name, std::int32_t& value, std::span<const std::string_view> names)
{
    if (auto v = Read(name)) value = static_cast<std::int32_t>(v->AsIndexOf(names));
}

void JsonFieldReader::Reference(std::string_view name, HandleBase& handle, const ReferenceTarget& target)
{
    // Looked up in both passes: asking marks the member as known to the unknown-field check.
    auto v = Find(name);
    if (!v || pass != Pass::References) return;
    if (!resolve) {
        v->Fail("references are not read from this file");
        return;
    }
    resolve(*v, handle, target);
}

bool JsonFieldReader::BeginRecord(std::string_view name)
{
    auto v = Find(name);
    if (!v) return false;
    frames.push_back({v->AsObject(), {}, 0, false});
    return frames.back().object.IsPresent();
}

void JsonFieldReader::EndRecord()
{
    // Must follow the lookups of the record's fields: each lookup marks its member as known, and
    // an unmarked one is rejected.
    if (pass == Pass::Values) frames.back().object.RejectUnknownFields();
    frames.pop_back();
}

// With 3 current elements, a stored list of 2 returns 2. An absent list returns 3 and pushes a
// frame without elements, so lookups in it find nothing and the 3 keep their values.
std::size_t JsonFieldReader::BeginList(std::string_view name, std::size_t currentSize)
{
    auto v = Find(name);
    // Carries the enclosing object along so that Require can report against it from inside the
    // list.
    Frame frame{frames.back().object, {}, 0, true};
    const bool present = v && v->IsPresent();
    if (present) frame.elements = v->AsArray();
    frames.push_back(std::move(frame));
    return present ? frames.back().elements.size() : currentSize;
}

void JsonFieldReader::Element(std::size_t index) { frames.back().index = index; }

void JsonFieldReader::EndList() { frames.pop_back(); }

void JsonFieldReader::Within(std::string_view name, std::span<const double> values, Limits limits)
{
    const std::optional<JsonValue> v = Read(name);
    if (!v || !v->IsPresent()) return;   // a default is in range by construction
    for (const double value : values) {
        // NaN fails both comparisons, so it is reported as out of range.
        if (value >= limits.low && value <= limits.high) continue;
        const std::string field = name.empty() ? std::string("a list element") : fmt::format("\"{}\"", name);
        v->Fail(fmt::format("expected {} from {:g} to {:g}, found {:g}", field, limits.low, limits.high, value));
        return;
    }
}

void JsonFieldReader::Require(std::string_view name, bool holds, std::string_view rule)
{
    if (holds || pass != Pass::Values) return;
    const std::string what = fmt::format("expected \"{}\" {}", name, rule);
    if (const std::optional<JsonValue> v = Find(name); v && v->IsPresent()) {
        v->Fail(what);
    } else {
        frames.back().object.Fail(what);   // the field kept its default, which the file's other values contradict
    }
}

Status ReadJsonResource(const Resources& resources, std::string_view path,
                        const std::function<void(FieldVisitor&)>& describe)
{
    Result<JsonDocument> document = resources.LoadJson(path);
    if (!document) return document.error();
    JsonReader reader(*document);
    const JsonObject top = reader.Root().AsObject();
    if (reader.ok()) {
        JsonFieldReader values(JsonFieldReader::Pass::Values, top);
        describe(values);
        JsonFieldReader references(JsonFieldReader::Pass::References, top);
        describe(references);
        // The top object gets no EndRecord from here, so its unknown members are checked once both
        // passes have marked what they asked for.
        top.RejectUnknownFields();
    }
    return reader.status();
}

} // namespace eng
