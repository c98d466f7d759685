#pragma once
#include <glm/vec2.hpp>

#include <cstdint>

namespace eng {

/// One pointer's event: the mouse is pointer 0, each finger its own id.
struct PointerEvent {
    int pointerId = 0;
    glm::vec2 position{0.0f};        // screen pixels, origin bottom left, y up
    glm::vec2 delta{0.0f};           // movement since the last event of this pointer
    glm::vec2 pressPosition{0.0f};   // where the press began
};

/// Which pointer events a handler takes; the Ui service hands each kind to the nearest object,
/// from the one under the pointer up through its parents, whose handler takes it.
// GCC's -Wshadow takes `Up` and `Down` for shadows of eng::Up and eng::Down (engine/math/Vector.h)
// when that comes first; scoped enumerators are only ever named through their enum.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class PointerEvents : std::uint32_t {
    None = 0,
    Enter = 1u << 0, Exit = 1u << 1,
    Down = 1u << 2, Up = 1u << 3, Click = 1u << 4,
    BeginDrag = 1u << 5, Drag = 1u << 6, EndDrag = 1u << 7,
    Scroll = 1u << 8,
    Hover = Enter | Exit,
    Press = Down | Up | Click,
    Dragging = BeginDrag | Drag | EndDrag,
};
#pragma GCC diagnostic pop
constexpr PointerEvents operator|(PointerEvents a, PointerEvents b)
{
    return static_cast<PointerEvents>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool Has(PointerEvents set, PointerEvents kind)
{
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(kind)) != 0;
}

/// How a UI component receives pointers: it implements this interface next to Component and
/// says which kinds it takes. Components that do not implement it never see a pointer, so no
/// pointer virtuals weigh on every component. Several pointers may be down at once; each
/// event names its pointer.
class PointerHandler {
public:
    virtual PointerEvents pointerEvents() const = 0;
    virtual void OnPointerEnter(const PointerEvent&) {}
    virtual void OnPointerExit(const PointerEvent&) {}
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    /// Down and up on the same handler.
    virtual void OnPointerClick(const PointerEvent&) {}
    /// The pointer moved past the drag threshold while pressed.
    virtual void OnBeginDrag(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    virtual void OnEndDrag(const PointerEvent&) {}
    /// Mouse wheel over the handler; notches, up positive.
    virtual void OnScroll(const PointerEvent&, float /*notches*/) {}

protected:
    ~PointerHandler() = default;
};

} // namespace eng
