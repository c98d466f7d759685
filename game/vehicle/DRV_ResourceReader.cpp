/*
 * Fills records from JSON by acting as the field visitor their descriptions talk to. Read loads
 * the document, wraps its top object in a JsonFields and runs the description over it; each
 * visited field is looked up in the innermost open object or list. A stack of frames follows the
 * nesting, so Begin and End calls must pair up. Problems with values gather in the reader, whose
 * status Read returns at the end.
 */
#include "game/vehicle/DRV_ResourceReader.h"

#include "engine/resources/Json.h"
#include "engine/resources/Resources.h"

#include <optional>
#include <string>
#include <vector>

namespace drv_resources {
namespace {

class JsonFields final : public eng::FieldVisitor {
public:
    // The bottom frame is the top object and stays for the visitor's whole life, so lookups always
    // have a frame to use.
    explicit JsonFields(eng::JsonObject top) { frames.push_back({top, {}, 0, false}); }

    void Value(std::string_view name, bool& value) override
    {
        if (auto v = Find(name)) value = v->AsBool();
    }
    void Value(std::string_view name, std::int32_t& value) override
    {
        if (auto v = Find(name)) value = v->AsInt();
    }
    void Value(std::string_view name, float& value) override
    {
        if (auto v = Find(name)) value = v->AsNumber();
    }
    void Value(std::string_view name, std::string& value) override
    {
        if (auto v = Find(name)) value = v->AsString();
    }
    // The components of a glm vector are consecutive floats, so the address of x serves as an
    // array of two, three or four.
    void Value(std::string_view name, glm::vec2& value) override { Numbers(name, &value.x, 2); }
    void Value(std::string_view name, glm::vec3& value) override { Numbers(name, &value.x, 3); }
    void Value(std::string_view name, glm::vec4& value) override { Numbers(name, &value.x, 4); }
    void Value(std::string_view name, glm::quat&) override
    {
        // Only a field present in the resource is an error; a record may describe a rotation that
        // the resource leaves out.
        if (auto v = Find(name)) v->Fail("rotations are not read from this resource");
    }
    void Enum(std::string_view name, std::int32_t& value, std::span<const std::string_view> names) override
    {
        // The stored number is the position of the text in `names`, so the third name gives 2 and
        // reordering the names changes the meaning of values.
        if (auto v = Find(name)) value = static_cast<std::int32_t>(v->AsIndexOf(names));
    }
    void Reference(std::string_view name, eng::HandleBase&, const eng::ReferenceTarget&) override
    {
        if (auto v = Find(name)) v->Fail("scene references are not read from this resource");
    }
    bool BeginRecord(std::string_view name) override
    {
        auto v = Find(name);
        if (!v) return false;
        frames.push_back({v->AsObject(), {}, 0, false});
        return frames.back().object.IsPresent();
    }
    void EndRecord() override
    {
        // Unknown fields can be told only now, once the record has asked for the fields it knows.
        frames.back().object.RejectUnknownFields();
        frames.pop_back();
    }
    std::size_t BeginList(std::string_view name, std::size_t currentSize) override
    {
        // The lookup must come before the push, because it searches the enclosing frame. A frame
        // is pushed even for an absent list, so EndList has one to pop; its elements are empty, so
        // lookups find nothing and the current entries keep their values.
        auto v = Find(name);
        Frame frame{frames.back().object, {}, 0, true};
        const bool present = v.has_value();
        if (present) frame.elements = v->AsArray();
        frames.push_back(std::move(frame));
        return present ? frames.back().elements.size() : currentSize;
    }
    void Element(std::size_t index) override { frames.back().index = index; }
    void EndList() override { frames.pop_back(); }

private:
    struct Frame {
        eng::JsonObject object;
        std::vector<eng::JsonValue> elements;
        std::size_t index;
        bool isList;
    };

    std::optional<eng::JsonValue> Find(std::string_view name)
    {
        Frame& top = frames.back();
        if (top.isList) {
            // List elements have no name, so only an empty name matches. With two elements, index
            // 1 gives the second and index 2 gives nothing.
            if (name.empty() && top.index < top.elements.size()) return top.elements[top.index];
            return std::nullopt;
        }
        return top.object.Find(name);
    }
    void Numbers(std::string_view name, float* out, std::size_t count)
    {
        if (auto v = Find(name); v && !v->AsNumbers(std::span<float>(out, count))) {
            v->Fail("expected " + std::to_string(count) + " numbers");
        }
    }

    std::vector<Frame> frames;
};

} // namespace

eng::Status Read(const eng::Resources& resources, std::string_view path,
                 const std::function<void(eng::FieldVisitor&)>& describe)
{
    eng::Result<eng::JsonDocument> document = resources.LoadJson(path);
    if (!document) return document.error();
    eng::JsonReader reader(*document);
    const eng::JsonObject top = reader.Root().AsObject();
    // A root that is not an object has already failed in the reader, so the description is skipped
    // and the record stays untouched.
    if (reader.ok()) {
        JsonFields fields(top);
        describe(fields);
        // The top object is not closed by an EndRecord, so its unknown fields are rejected here,
        // after the description has run.
        top.RejectUnknownFields();
    }
    return reader.status();
}

} // namespace drv_resources
