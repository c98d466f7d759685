#pragma once
#include "engine/core/Fields.h"
#include "engine/core/Result.h"
#include "engine/resources/Json.h"

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace eng {

class Resources;

/// Reads the fields a `Describe` lists from a JSON object with the same member names. Absent
/// fields keep their values (absent lists their elements); a present list gets exactly its
/// stored elements; unknown members of nested records are errors. Errors go to the object's
/// JsonReader, with file and line.
///
/// The values pass reads everything but references. The references pass, run once everything
/// they may point at exists, hands each present reference to `resolve`; without a resolver a
/// reference in the file is an error.
class JsonFieldReader final : public FieldVisitor {
public:
    enum class Pass { Values, References };
    using Resolver = std::function<void(const JsonValue& value, HandleBase& handle, const ReferenceTarget& target)>;

    JsonFieldReader(Pass pass, JsonObject object, Resolver resolve = {});

    void Value(std::string_view name, bool& value) override;
    void Value(std::string_view name, std::int32_t& value) override;
    void Value(std::string_view name, float& value) override;
    void Value(std::string_view name, std::string& value) override;
    void Value(std::string_view name, glm::vec2& value) override;
    void Value(std::string_view name, glm::vec3& value) override;
    void Value(std::string_view name, glm::vec4& value) override;
    /// Rotations are written as Euler angles in degrees, [x, y, z].
    void Value(std::string_view name, glm::quat& value) override;
    void Enum(std::string_view name, std::int32_t& value, std::span<const std::string_view> names) override;
    void Reference(std::string_view name, HandleBase& handle, const ReferenceTarget& target) override;
    bool BeginRecord(std::string_view name) override;
    void EndRecord() override;
    std::size_t BeginList(std::string_view name, std::size_t currentSize) override;
    void Element(std::size_t index) override;
    void EndList() override;
    void Within(std::string_view name, std::span<const double> values, Limits limits) override;
    void Require(std::string_view name, bool holds, std::string_view rule) override;

private:
    struct Frame {
        JsonObject object;
        std::vector<JsonValue> elements;
        std::size_t index;
        bool isList;
    };

    std::optional<JsonValue> Find(std::string_view name);
    std::optional<JsonValue> Read(std::string_view name);
    bool Numbers(std::string_view name, float* out, std::size_t count);

    Pass pass;
    Resolver resolve;
    std::vector<Frame> frames;
};

/// Reads the JSON resource at `path` into whatever `describe` visits (both passes' value part:
/// references are errors). Unknown top-level members are errors too.
Status ReadJsonResource(const Resources& resources, std::string_view path,
                        const std::function<void(FieldVisitor&)>& describe);

template <typename T>
Status ReadJsonResource(const Resources& resources, std::string_view path, T& record)
{
    return ReadJsonResource(resources, path, [&record](FieldVisitor& v) { record.Describe(v); });
}

} // namespace eng
