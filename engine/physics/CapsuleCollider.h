#pragma once
#include "engine/core/Fields.h"
#include "engine/physics/Collider.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <string_view>

namespace eng {

// Stored by member name; values are persisted, never renumber.
enum class Axis : std::int32_t { X = 0, Y = 1, Z = 2 };

template <>
struct EnumNames<Axis> {
    static constexpr std::array<std::string_view, 3> names{"X", "Y", "Z"};
};

/// A capsule along one local axis: `height` is the full length, caps included (never less than
/// the diameter). The radius scales with the larger of the two other axes' scales.
class CapsuleCollider final : public Collider {
public:
    glm::vec3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f;
    Axis direction = Axis::Y;

    CapsuleCollider() : Collider(ColliderShape::Capsule) {}
    Bounds bounds() const override;
    void Describe(FieldVisitor& visitor) override;
};

} // namespace eng
