#pragma once
#include "engine/core/Handle.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace eng {

class Object;

/// What a reference field may point at: an object, or a component of a given kind found on the
/// referenced object. Loaders use `Find` to turn an object named by path into the target.
struct ReferenceTarget {
    const char* kind;                        // "Object" or the component's type name, for messages
    HandleBase (*Find)(Object& object);      // empty handle when the object lacks the component
};

/// The range a number set from a file must lie in, both ends included: what a real car, track or
/// physics set-up can have, so a value outside it is a mistake in the file.
struct Limits {
    double low;
    double high;
};

/// Visits the fields of a component (or of a record inside one): the designer-set ones (Field),
/// which scene and template files set and copies remap, and the references the component sets
/// itself while it runs (RuntimeField), which copies remap and files never set. State a component
/// only computes is not described at all: a copy takes it with the component. Leaves inside a
/// list are visited with an empty name.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void Value(std::string_view name, bool& value) = 0;
    virtual void Value(std::string_view name, std::int32_t& value) = 0;
    virtual void Value(std::string_view name, float& value) = 0;
    virtual void Value(std::string_view name, std::string& value) = 0;
    virtual void Value(std::string_view name, glm::vec2& value) = 0;
    virtual void Value(std::string_view name, glm::vec3& value) = 0;
    virtual void Value(std::string_view name, glm::vec4& value) = 0;
    virtual void Value(std::string_view name, glm::quat& value) = 0;
    /// An enumeration stored by member name; `names[i]` is the name of value i.
    virtual void Enum(std::string_view name, std::int32_t& value, std::span<const std::string_view> names) = 0;
    virtual void Reference(std::string_view name, HandleBase& handle, const ReferenceTarget& target) = 0;
    /// A reference set at run time. Loaders leave it alone (so a file naming it is refused as an
    /// unknown field); copies remap it.
    virtual void RuntimeReference(std::string_view /*name*/, HandleBase& /*handle*/, const ReferenceTarget& /*target*/) {}

    /// A nested record; returns false when the visitor wants to skip it.
    virtual bool BeginRecord(std::string_view name) = 0;
    virtual void EndRecord() = 0;
    /// A list; returns the size the list must have (loaders return the stored length).
    virtual std::size_t BeginList(std::string_view name, std::size_t currentSize) = 0;
    /// Called before visiting element `index` of the current list.
    virtual void Element(std::size_t index) = 0;
    virtual void EndList() = 0;

    /// After the number(s) of field `name` were visited: `values` must lie within `limits`.
    /// Loaders reject a value from the file outside them; other visitors ignore this.
    virtual void Within(std::string_view /*name*/, std::span<const double> /*values*/, Limits /*limits*/) {}
    /// A rule between fields, checked once they are visited: `holds` tells whether field `name`
    /// keeps it (`rule` says it, e.g. "above \"minEngineRPM\""). Loaders reject a file that breaks it.
    virtual void Require(std::string_view /*name*/, bool /*holds*/, std::string_view /*rule*/) {}
};

/// Names of a persisted enumeration, in value order: specialise for each enum used as a field.
template <typename E>
struct EnumNames;

template <typename T>
struct ReferenceTargetOf;

namespace detail {
template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <typename T>
struct IsHandle : std::false_type {};
template <typename T>
struct IsHandle<Handle<T>> : std::true_type {
    using Target = T;
};
template <typename T>
concept Record = requires(T& t, FieldVisitor& v) { t.Describe(v); };
} // namespace detail

/// Visits one field of any supported type: bools, 32-bit ints, floats, strings, glm vectors and
/// quaternions, enums with `EnumNames`, handles, records with `Describe`, and vectors of these.
template <typename T>
void Field(FieldVisitor& v, std::string_view name, T& value)
{
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> || std::is_same_v<T, float> ||
                  std::is_same_v<T, std::string> || std::is_same_v<T, glm::vec2> ||
                  std::is_same_v<T, glm::vec3> || std::is_same_v<T, glm::vec4> || std::is_same_v<T, glm::quat>) {
        v.Value(name, value);
    } else if constexpr (std::is_enum_v<T>) {
        static_assert(sizeof(T) == sizeof(std::int32_t), "persisted enums are 32-bit");
        auto raw = static_cast<std::int32_t>(value);
        v.Enum(name, raw, std::span<const std::string_view>(EnumNames<T>::names));
        value = static_cast<T>(raw);
    } else if constexpr (detail::IsHandle<T>::value) {
        v.Reference(name, value, ReferenceTargetOf<typename detail::IsHandle<T>::Target>::value);
    } else if constexpr (detail::IsVector<T>::value) {
        const std::size_t size = v.BeginList(name, value.size());
        if (size != value.size()) value.resize(size);
        for (std::size_t i = 0; i < value.size(); ++i) {
            v.Element(i);
            if constexpr (std::is_same_v<typename T::value_type, bool>) {
                bool element = value[i];
                Field(v, std::string_view{}, element);
                value[i] = element;
            } else {
                Field(v, std::string_view{}, value[i]);
            }
        }
        v.EndList();
    } else if constexpr (detail::Record<T>) {
        if (v.BeginRecord(name)) {
            value.Describe(v);
            v.EndRecord();
        }
    } else {
        static_assert(sizeof(T) == 0, "unsupported field type");
    }
}

/// Visits a number (or each number of a glm vector, or of a list of either) that a file may set
/// only within `limits`.
template <typename T>
void Field(FieldVisitor& v, std::string_view name, T& value, Limits limits)
{
    if constexpr (detail::IsVector<T>::value) {
        const std::size_t size = v.BeginList(name, value.size());
        if (size != value.size()) value.resize(size);
        for (std::size_t i = 0; i < value.size(); ++i) {
            v.Element(i);
            Field(v, std::string_view{}, value[i], limits);
        }
        v.EndList();
    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, std::int32_t>) {
        Field(v, name, value);
        const double number = static_cast<double>(value);
        v.Within(name, std::span<const double>(&number, 1), limits);
    } else if constexpr (std::is_same_v<T, glm::vec2> || std::is_same_v<T, glm::vec3> || std::is_same_v<T, glm::vec4>) {
        Field(v, name, value);
        std::array<double, T::length()> numbers{};
        for (int k = 0; k < T::length(); ++k) numbers[static_cast<std::size_t>(k)] = static_cast<double>(value[k]);
        v.Within(name, numbers, limits);
    } else {
        static_assert(sizeof(T) == 0, "limits apply to numbers only");
    }
}

/// Visits a reference, or a list of them, that the component sets itself while it runs: remapped
/// when its hierarchy is copied, never read from a file.
template <typename T>
void RuntimeField(FieldVisitor& v, std::string_view name, T& value)
{
    if constexpr (detail::IsHandle<T>::value) {
        v.RuntimeReference(name, value, ReferenceTargetOf<typename detail::IsHandle<T>::Target>::value);
    } else if constexpr (detail::IsVector<T>::value) {
        static_assert(detail::IsHandle<typename T::value_type>::value, "runtime fields are references");
        for (auto& element : value) RuntimeField(v, name, element);
    } else {
        static_assert(sizeof(T) == 0, "runtime fields are references; computed state is not described");
    }
}

/// A visitor that ignores everything but references; remapping and reference checks build on it.
class ReferenceVisitor : public FieldVisitor {
public:
    void Value(std::string_view, bool&) override {}
    void Value(std::string_view, std::int32_t&) override {}
    void Value(std::string_view, float&) override {}
    void Value(std::string_view, std::string&) override {}
    void Value(std::string_view, glm::vec2&) override {}
    void Value(std::string_view, glm::vec3&) override {}
    void Value(std::string_view, glm::vec4&) override {}
    void Value(std::string_view, glm::quat&) override {}
    void Enum(std::string_view, std::int32_t&, std::span<const std::string_view>) override {}
    bool BeginRecord(std::string_view) override { return true; }
    void EndRecord() override {}
    std::size_t BeginList(std::string_view, std::size_t currentSize) override { return currentSize; }
    void Element(std::size_t) override {}
    void EndList() override {}
};

} // namespace eng
