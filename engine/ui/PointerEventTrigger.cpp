/*
 * Reports the pointer kinds whose events have at least one subscriber, counted afresh on each
 * call, so adding or removing a listener changes the answer. Scroll has no event here and is not
 * reported.
 */
#include "engine/ui/PointerEventTrigger.h"

namespace eng {

PointerEvents PointerEventTrigger::pointerEvents() const
{
    PointerEvents kinds = PointerEvents::None;
    auto add = [&](const Event<const PointerEvent&>& e, PointerEvents kind) {
        if (e.SubscriberCount() > 0) kinds = kinds | kind;
    };
    add(onPointerEnter, PointerEvents::Enter);
    add(onPointerExit, PointerEvents::Exit);
    add(onPointerDown, PointerEvents::Down);
    add(onPointerUp, PointerEvents::Up);
    add(onPointerClick, PointerEvents::Click);
    add(onBeginDrag, PointerEvents::BeginDrag);
    add(onDrag, PointerEvents::Drag);
    add(onEndDrag, PointerEvents::EndDrag);
    return kinds;
}

} // namespace eng
