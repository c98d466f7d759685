#pragma once
#include "engine/core/Result.h"

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace eng {

// A parsed JSON file that remembers the line where each of its values starts, so loaders can
// say where a value they reject came from. Read-only once parsed: node addresses are its keys.
class JsonDocument {
public:
    /// Parses `text`; a syntax error becomes a Malformed error naming `fileName`, the line and
    /// what was expected. Never throws.
    static Result<JsonDocument> Parse(std::string_view text, std::string fileName);

    JsonDocument(JsonDocument&&) noexcept;
    JsonDocument& operator=(JsonDocument&&) noexcept;
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;
    ~JsonDocument();

    /// The parsed value. Its nodes keep their addresses while the document lives, moves included
    /// (a moved-from document has no root).
    const nlohmann::json& Root() const { return *root; }
    const std::string& FileName() const { return fileName; }

    /// The 1-based line where `node` starts; 0 for a node that is not part of this document.
    int LineOf(const nlohmann::json& node) const;

    /// An error of `kind` in this file at the line of `node`.
    Error ErrorAt(const nlohmann::json& node, std::string what,
                  Error::Kind kind = Error::Kind::Malformed) const;

private:
    JsonDocument();

    std::string fileName;
    std::unique_ptr<nlohmann::json> root;   // on the heap so a move keeps node addresses
    std::unordered_map<const nlohmann::json*, int> lines;
};

class JsonValue;
class JsonObject;

// Reads a document for a loader. Reads never throw and never stop the loader: a value of the
// wrong type, a missing field or a name outside a list records the first such problem (with
// file and line) and reads as a fallback. The loader checks `ok()` once, after reading.
//
// Views (JsonValue, JsonObject) point at their reader and document: both must outlive them.
class JsonReader {
public:
    explicit JsonReader(const JsonDocument& document);
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    /// The document's top-level value.
    JsonValue Root();

    /// Whether every read so far succeeded.
    bool ok() const { return !firstError.has_value(); }
    /// The first problem found; only when !ok().
    const Error& error() const { return *firstError; }
    /// Success, or the first problem found.
    Status status() const { return ok() ? Status{} : Status{*firstError}; }

private:
    friend class JsonValue;
    friend class JsonObject;

    void Fail(const nlohmann::json& node, std::string what, Error::Kind kind);

    const JsonDocument& document;
    std::optional<Error> firstError;
    std::unordered_set<const nlohmann::json*> known;   // member values a loader asked for
};

// One value of a document. A value that is absent (a missing field, or one inside a value that
// already failed) reads as the type's zero without reporting again.
class JsonValue {
public:
    /// Whether the value exists in the document.
    bool IsPresent() const { return node != nullptr; }
    /// The line where the value starts; 0 when absent.
    int Line() const;

    /// A number in float range.
    float AsNumber() const;
    /// An integer in the 32-bit range (written with or without a fraction of zero).
    std::int32_t AsInt() const;
    /// true or false.
    bool AsBool() const;
    /// A string.
    std::string AsString() const;
    /// [x, y, z].
    glm::vec3 AsVec3() const;
    /// An array of exactly `out.size()` numbers, written into `out`; false (and `out` kept) otherwise.
    bool AsNumbers(std::span<float> out) const;
    /// A string that is one of `names`; its index (0 on failure).
    std::size_t AsIndexOf(std::span<const std::string_view> names) const;
    /// An enumerator stored by name, `names[i]` naming the enumerator with value i.
    template <typename E>
    E AsEnum(std::span<const std::string_view> names) const
    {
        return static_cast<E>(AsIndexOf(names));
    }
    /// An object (absent on failure).
    JsonObject AsObject() const;
    /// The elements of an array (none on failure).
    std::vector<JsonValue> AsArray() const;

    /// Records a problem with this value that the loader found (kind Invalid, at its line).
    void Fail(std::string_view what) const;

    /// The node itself, for loaders that read it directly; null when absent.
    const nlohmann::json* Json() const { return node; }

private:
    friend class JsonReader;
    friend class JsonObject;

    JsonValue(JsonReader* reader, const nlohmann::json* node, std::string label);

    std::optional<float> ReadNumber() const;
    std::optional<std::int32_t> ReadInt() const;
    std::optional<bool> ReadBool() const;
    std::optional<std::string> ReadString() const;
    std::optional<glm::vec3> ReadVec3() const;
    std::optional<std::size_t> ReadIndexOf(std::span<const std::string_view> names) const;
    void Expected(std::string_view what) const;
    void Expected(std::string_view what, std::string_view found) const;

    JsonReader* reader;
    const nlohmann::json* node;
    std::string label;   // how messages name the value: "\"mass\"", "\"gears\"[2]"; empty at the top
};

// The fields of one object. With one argument a field is required; with a second, the field is
// optional and the second argument is what an absent field reads as.
class JsonObject {
public:
    /// Whether the object exists in the document (false after it failed to read as one).
    bool IsPresent() const { return node != nullptr; }
    /// The line where the object starts; 0 when absent.
    int Line() const;

    /// Whether the field is there; asking counts the field as known.
    bool Has(std::string_view field) const;
    /// The field's value; a missing field is reported and reads as absent.
    JsonValue Get(std::string_view field) const;
    /// The field's value, or nothing when the object lacks it.
    std::optional<JsonValue> Find(std::string_view field) const;

    /// A number in float range.
    float Number(std::string_view field) const { return Get(field).AsNumber(); }
    float Number(std::string_view field, float fallback) const;
    /// An integer in the 32-bit range.
    std::int32_t Int(std::string_view field) const { return Get(field).AsInt(); }
    std::int32_t Int(std::string_view field, std::int32_t fallback) const;
    /// true or false.
    bool Bool(std::string_view field) const { return Get(field).AsBool(); }
    bool Bool(std::string_view field, bool fallback) const;
    /// A string.
    std::string String(std::string_view field) const { return Get(field).AsString(); }
    std::string String(std::string_view field, std::string fallback) const;
    /// [x, y, z].
    glm::vec3 Vec3(std::string_view field) const { return Get(field).AsVec3(); }
    glm::vec3 Vec3(std::string_view field, glm::vec3 fallback) const;
    /// An enumerator stored by name, `names[i]` naming the enumerator with value i.
    template <typename E>
    E Enum(std::string_view field, std::span<const std::string_view> names) const
    {
        return Get(field).AsEnum<E>(names);
    }
    template <typename E>
    E Enum(std::string_view field, std::span<const std::string_view> names, E fallback) const
    {
        const std::optional<std::size_t> index = FindIndexOf(field, names);
        return index ? static_cast<E>(*index) : fallback;
    }
    /// A nested object; a missing or mistyped one is reported and reads as absent.
    JsonObject Object(std::string_view field) const;
    /// The elements of an array.
    std::vector<JsonValue> Array(std::string_view field) const { return Get(field).AsArray(); }
    std::vector<JsonValue> Array(std::string_view field, std::vector<JsonValue> fallback) const;
    /// An array whose elements must all be objects.
    std::vector<JsonObject> Objects(std::string_view field) const;
    std::vector<JsonObject> Objects(std::string_view field, std::vector<JsonObject> fallback) const;

    /// Every field in name order, all counted as known; for loaders that dispatch on names.
    std::vector<std::pair<std::string_view, JsonValue>> Members() const;

    /// Logs a warning for each field no read or Has() asked for (call after reading).
    void WarnUnknownFields() const;
    /// Reports the first field no read or Has() asked for as an error (call after reading).
    void RejectUnknownFields() const;

    /// Records a problem with the object as a whole (kind Invalid, at its line).
    void Fail(std::string_view what) const;

private:
    friend class JsonValue;

    JsonObject(JsonReader* reader, const nlohmann::json* node);

    std::optional<std::size_t> FindIndexOf(std::string_view field,
                                           std::span<const std::string_view> names) const;
    std::vector<JsonObject> ToObjects(const std::vector<JsonValue>& values) const;

    JsonReader* reader;
    const nlohmann::json* node;
};

} // namespace eng
