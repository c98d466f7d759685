/*
 * Scrolls by changing the content's anchoredPosition, which is the one record of the scroll state;
 * the normalized position is worked out from it on demand. Drags, the wheel and scroll bar
 * listeners all change that offset and then go through Sync, which clamps it and writes the result
 * back to the bars. The `syncing` flag keeps the listeners from acting on values that Sync itself
 * is writing.
 */
#include "engine/ui/ScrollView.h"

#include "engine/ui/UiPainter.h"

#include <algorithm>

namespace eng {

void ScrollView::Describe(FieldVisitor& visitor)
{
    Graphic::Describe(visitor);
    Field(visitor, "content", content);
    Field(visitor, "horizontal", horizontal);
    Field(visitor, "vertical", vertical);
    Field(visitor, "horizontalScrollbar", horizontalScrollbar);
    Field(visitor, "verticalScrollbar", verticalScrollbar);
    Field(visitor, "scrollSensitivity", scrollSensitivity);
    Field(visitor, "cornerRadius", cornerRadius);
}

void ScrollView::OnEnable()
{
    // Moving a linked scroll bar scrolls the content.
    if (Scrollbar* bar = horizontalScrollbar.Get()) {
        // Each listener replaces its own axis and passes the other one's present value, so the
        // bars work independently.
        hSubscription = bar->onValueChanged.AddListener([this](float v) {
            if (!syncing) SetNormalizedPosition({v, normalizedPosition().y});
        });
    }
    if (Scrollbar* bar = verticalScrollbar.Get()) {
        vSubscription = bar->onValueChanged.AddListener([this](float v) {
            if (!syncing) SetNormalizedPosition({normalizedPosition().x, v});
        });
    }
}

// The listeners capture `this`, so they are removed here, using the ids kept by OnEnable.
void ScrollView::OnDisable()
{
    if (Scrollbar* bar = horizontalScrollbar.Get()) bar->onValueChanged.RemoveListener(hSubscription);
    if (Scrollbar* bar = verticalScrollbar.Get()) bar->onValueChanged.RemoveListener(vSubscription);
}

// Content 1000 high in a viewport 400 high can move 600; content smaller than the viewport gives
// 0, not a negative range.
glm::vec2 ScrollView::Overflow() const
{
    const RectTransform* view = GetComponent<RectTransform>();
    const RectTransform* inner = content.Get();
    if (!view || !inner) return glm::vec2(0.0f);
    return glm::max(inner->size() - view->size(), glm::vec2(0.0f));
}

glm::vec2 ScrollView::normalizedPosition() const
{
    const RectTransform* inner = content.Get();
    if (!inner) return {0.0f, 1.0f};
    const glm::vec2 overflow = Overflow();
    // The content hangs from the viewport's top left: x moves it left, y moves it up.
    const float x = overflow.x > 0.0f ? -inner->anchoredPosition.x / overflow.x : 0.0f;
    // With an overflow of 600, an offset of 150 gives 1 - 0.25 = 0.75. Content that fits reports
    // 1, its top, which also avoids dividing by zero.
    const float y = overflow.y > 0.0f ? 1.0f - inner->anchoredPosition.y / overflow.y : 1.0f;
    return glm::clamp(glm::vec2(x, y), glm::vec2(0.0f), glm::vec2(1.0f));
}

void ScrollView::SetNormalizedPosition(glm::vec2 position)
{
    RectTransform* inner = content.Get();
    if (!inner) return;
    const glm::vec2 overflow = Overflow();
    position = glm::clamp(position, glm::vec2(0.0f), glm::vec2(1.0f));
    // This inverts normalizedPosition: x runs from 0 down to -overflow, while y 0.75 with an
    // overflow of 600 gives back 150.
    if (horizontal) inner->anchoredPosition.x = -position.x * overflow.x;
    if (vertical) inner->anchoredPosition.y = (1.0f - position.y) * overflow.y;
    Sync();
}

void ScrollView::MoveContent(glm::vec2 by)
{
    RectTransform* inner = content.Get();
    if (!inner) return;
    // Only enabled axes move, and the new offset may be out of bounds until Sync clamps it.
    if (horizontal) inner->anchoredPosition.x += by.x;
    if (vertical) inner->anchoredPosition.y += by.y;
    Sync();
}

void ScrollView::Sync()
{
    RectTransform* inner = content.Get();
    const RectTransform* view = GetComponent<RectTransform>();
    if (!inner || !view) return;
    const glm::vec2 overflow = Overflow();
    // Both axes are clamped, even one that is not enabled for scrolling. Where the content fits,
    // both limits are 0 and it is pinned to the top left.
    inner->anchoredPosition.x = std::clamp(inner->anchoredPosition.x, -overflow.x, 0.0f);
    inner->anchoredPosition.y = std::clamp(inner->anchoredPosition.y, 0.0f, overflow.y);
    syncing = true;
    // Read after the clamp, so the bars get the position the content really has.
    const glm::vec2 at = normalizedPosition();
    // The visible share becomes the handle size: 400 of 1000 gives 0.4. The floor of 1 prevents
    // division by zero for empty content.
    const glm::vec2 shown = glm::clamp(view->size() / glm::max(inner->size(), glm::vec2(1.0f)), glm::vec2(0.0f), glm::vec2(1.0f));
    if (Scrollbar* bar = horizontalScrollbar.Get()) {
        bar->SetSize(shown.x);
        bar->SetValueWithoutNotify(at.x);
    }
    if (Scrollbar* bar = verticalScrollbar.Get()) {
        bar->SetSize(shown.y);
        bar->SetValueWithoutNotify(at.y);
    }
    syncing = false;
}

void ScrollView::OnDrag(const PointerEvent& e)
{
    const RectTransform* view = GetComponent<RectTransform>();
    if (!view) return;
    // Pointer movement is in pixels and offsets are in canvas units: at scale 2, a drag of 10
    // pixels moves the content by 5. The floor keeps a zero scale from dividing.
    const float scale = std::max(view->screenScale(), 1e-6f);
    MoveContent(e.delta / scale);
}

// One notch up at sensitivity 60 lowers the content by 60 and reveals what is above; in the
// horizontal case it moves the content right.
void ScrollView::OnScroll(const PointerEvent&, float notches)
{
    // The wheel scrolls vertically when it can, else horizontally.
    if (vertical) MoveContent({0.0f, -notches * scrollSensitivity});
    else MoveContent({notches * scrollSensitivity, 0.0f});
}

void ScrollView::Draw(UiPainter& painter, const RectTransform& rect)
{
    // Hit does not look at the colour, so a view that draws nothing can still take drags.
    if (color.a > 0.0f) painter.Rect(rect, rect.localMin(), rect.localMax(), drawColor(), cornerRadius);
}

} // namespace eng
