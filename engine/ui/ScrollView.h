#pragma once
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"

namespace eng {

/// A viewport onto a larger `content` rectangle (a child placed from the viewport's top left):
/// dragging anywhere inside, the mouse wheel, or the linked scroll bars move the content, kept
/// within its bounds. What lies outside the viewport is clipped. Its own colour fills the
/// viewport (transparent by default) and catches pointers between the content's widgets.
class ScrollView : public Graphic, public PointerHandler {
public:
    Handle<RectTransform> content;
    bool horizontal = false;
    bool vertical = true;
    Handle<Scrollbar> horizontalScrollbar;
    Handle<Scrollbar> verticalScrollbar;
    float scrollSensitivity = 60.0f;   // canvas units per wheel notch
    float cornerRadius = 0.0f;

    ScrollView() { color = glm::vec4(0.0f); }
    void Describe(FieldVisitor& visitor) override;
    void Draw(UiPainter& painter, const RectTransform& rect) override;

    PointerEvents pointerEvents() const override { return PointerEvents::Dragging | PointerEvents::Scroll; }
    void OnDrag(const PointerEvent& e) override;
    void OnScroll(const PointerEvent& e, float notches) override;

    /// 0..1 along each axis; y 1 shows the top of the content.
    glm::vec2 normalizedPosition() const;
    void SetNormalizedPosition(glm::vec2 position);
    /// Keeps the content in bounds and the scroll bars in step; the Ui service calls it after
    /// each layout.
    void Sync();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    glm::vec2 Overflow() const;   // how far the content may move along each axis, canvas units
    void MoveContent(glm::vec2 by);

    Event<float>::Id hSubscription = 0, vSubscription = 0;
    bool syncing = false;
};

} // namespace eng
