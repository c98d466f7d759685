#pragma once
#include "engine/core/Component.h"

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

#include <array>

namespace eng {

/// The 2D placement of a UI object inside its parent's rectangle, in canvas units (the
/// canvas's reference resolution, scaled to the window). Anchors are fractions of the parent's
/// rectangle; when the two anchors meet, `sizeDelta` is the size, otherwise it is added to the
/// stretch between them. `anchoredPosition` moves the pivot from the anchors' point. Rotation
/// is in degrees, positive counter-clockwise, about the pivot.
///
/// The layout results (rectangle and screen mapping) are refreshed by the Ui service each frame
/// before pointer events go out and before drawing; screen positions are pixels from the bottom
/// left, y up.
class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f, 0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};
    float rotation = 0.0f;
    glm::vec2 scale{1.0f, 1.0f};

    void Describe(FieldVisitor& visitor) override;

    /// Anchors both at `anchor` with the pivot there too, at `position`, of `size`.
    void Place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size);
    /// Stretches over the parent between the anchors, inset by `insetMin` and `insetMax`.
    void Stretch(glm::vec2 min = {0, 0}, glm::vec2 max = {1, 1}, glm::vec2 insetMin = {0, 0}, glm::vec2 insetMax = {0, 0});

    // --- layout results
    /// Size of the laid-out rectangle in canvas units.
    glm::vec2 size() const { return rectSize; }
    float width() const { return rectSize.x; }
    float height() const { return rectSize.y; }
    /// The rectangle in its own space: from -pivot * size to (1 - pivot) * size.
    glm::vec2 localMin() const { return -pivot * rectSize; }
    glm::vec2 localMax() const { return (glm::vec2(1.0f) - pivot) * rectSize; }
    /// Local point (canvas units about the pivot) to screen pixels, and back.
    glm::vec2 LocalToScreen(glm::vec2 local) const;
    glm::vec2 ScreenToLocal(glm::vec2 screen) const;
    /// The pivot on the screen.
    glm::vec2 screenPosition() const { return LocalToScreen({0.0f, 0.0f}); }
    /// Moves the pivot to a screen point (another widget's screenPosition(), say), whatever the
    /// two widgets' parents and anchors; takes effect at once and holds at the next layout.
    void SetScreenPosition(glm::vec2 screen);
    /// The four corners on the screen: bottom left, bottom right, top right, top left.
    std::array<glm::vec2, 4> ScreenCorners() const;
    /// Whether a screen point falls inside the (possibly rotated) rectangle.
    bool Contains(glm::vec2 screen) const;
    /// Pixels per local unit along x (the canvas scale times every scale above).
    float screenScale() const;
    /// The local-to-screen mapping and its parent's rectangle, set by the layout pass.
    const glm::mat3& toScreen() const { return localToScreen; }
    void SetLayout(const glm::mat3& matrix, glm::vec2 laidOutSize);

    /// Lays out this rectangle inside a parent rectangle given in the parent's local space
    /// (`parentMin`, `parentSize`) whose local-to-screen mapping is `parentToScreen`.
    void Layout(const glm::mat3& parentToScreen, glm::vec2 parentMin, glm::vec2 parentSize);

private:
    glm::vec2 rectSize{100.0f, 100.0f};
    glm::mat3 localToScreen{1.0f};
    glm::mat3 screenToLocal{1.0f};
    glm::mat3 parentToScreenMatrix{1.0f};
    glm::vec2 parentMinimum{0.0f};
    glm::vec2 parentExtent{0.0f};
};

} // namespace eng
