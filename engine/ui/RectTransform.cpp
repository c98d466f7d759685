/*
 * Turns anchors, pivot, offset and size into a rectangle size and a 3x3 local-to-screen matrix.
 * Layout works these out from the parent's rectangle, which it remembers, and SetLayout stores
 * them with the inverse matrix. Point conversion and hit tests read the stored results, so a
 * change to the anchors or offset has no effect on them until the next Layout. SetScreenPosition
 * runs that step itself.
 */
#include "engine/ui/RectTransform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include <cmath>

namespace eng {

namespace {

glm::mat3 Translation(glm::vec2 t)
{
    glm::mat3 m(1.0f);
    m[2] = glm::vec3(t, 1.0f);
    return m;
}

// The columns are the scaled and then rotated axes: at 90 degrees with scale (2, 1), local (1, 0)
// becomes (0, 2).
glm::mat3 RotationScale(float degrees, glm::vec2 s)
{
    const float r = glm::radians(degrees);
    const float c = std::cos(r), sn = std::sin(r);
    glm::mat3 m(1.0f);
    m[0] = glm::vec3(c * s.x, sn * s.x, 0.0f);
    m[1] = glm::vec3(-sn * s.y, c * s.y, 0.0f);
    return m;
}

} // namespace

void RectTransform::Describe(FieldVisitor& visitor)
{
    Field(visitor, "anchorMin", anchorMin);
    Field(visitor, "anchorMax", anchorMax);
    Field(visitor, "pivot", pivot);
    Field(visitor, "anchoredPosition", anchoredPosition);
    Field(visitor, "sizeDelta", sizeDelta);
    Field(visitor, "rotation", rotation);
    Field(visitor, "scale", scale);
}

void RectTransform::Place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size)
{
    // With the pivot on the anchor, anchor (1, 1) measures `position` from the parent's top right
    // corner to the rectangle's own.
    anchorMin = anchorMax = pivot = anchor;
    anchoredPosition = position;
    sizeDelta = size;
}

void RectTransform::Stretch(glm::vec2 min, glm::vec2 max, glm::vec2 insetMin, glm::vec2 insetMax)
{
    anchorMin = min;
    anchorMax = max;
    pivot = (min + max) * 0.5f;
    // Insets 10 and 30 across a parent 200 wide give sizeDelta -40 and offset -10: width 160,
    // pivot at 90, edges at 10 and 170.
    sizeDelta = -(insetMin + insetMax);
    // The pivot sits between the insets' edges, so the rectangle keeps both insets.
    anchoredPosition = glm::mix(insetMin, -insetMax, pivot);
}

void RectTransform::Layout(const glm::mat3& parentToScreen, glm::vec2 parentMin, glm::vec2 parentSize)
{
    parentToScreenMatrix = parentToScreen;
    parentMinimum = parentMin;
    parentExtent = parentSize;
    const glm::vec2 from = parentMin + anchorMin * parentSize;
    const glm::vec2 to = parentMin + anchorMax * parentSize;
    glm::vec2 laidOut = (to - from) + sizeDelta;
    // Insets larger than the stretch would give a negative size; the rectangle collapses to zero
    // instead.
    laidOut = glm::max(laidOut, glm::vec2(0.0f));
    const glm::vec2 pivotAt = glm::mix(from, to, pivot) + anchoredPosition;
    // Read right to left: scale and rotate about the pivot, move the pivot into place, then apply
    // the parent's mapping.
    SetLayout(parentToScreen * Translation(pivotAt) * RotationScale(rotation, scale), laidOut);
}

void RectTransform::SetLayout(const glm::mat3& matrix, glm::vec2 laidOutSize)
{
    localToScreen = matrix;
    rectSize = laidOutSize;
    const float det = glm::determinant(matrix);
    // A rectangle scaled to nothing has no inverse; it covers no point either.
    screenToLocal = std::fabs(det) > 1e-12f ? glm::inverse(matrix) : glm::mat3(0.0f);
}

void RectTransform::SetScreenPosition(glm::vec2 screen)
{
    const glm::mat3& m = parentToScreenMatrix;
    // A parent scaled to nothing has no inverse, so the position stays as it was.
    if (std::fabs(glm::determinant(m)) <= 1e-12f) return;
    const glm::vec2 inParent = glm::vec2(glm::inverse(m) * glm::vec3(screen, 1.0f));
    const glm::vec2 from = parentMinimum + anchorMin * parentExtent;
    const glm::vec2 to = parentMinimum + anchorMax * parentExtent;
    // Subtracts the same anchor point that Layout adds, so the pivot lands on the requested point.
    anchoredPosition = inParent - glm::mix(from, to, pivot);
    Layout(parentToScreenMatrix, parentMinimum, parentExtent);
}

glm::vec2 RectTransform::LocalToScreen(glm::vec2 local) const
{
    return glm::vec2(localToScreen * glm::vec3(local, 1.0f));
}

glm::vec2 RectTransform::ScreenToLocal(glm::vec2 screen) const
{
    return glm::vec2(screenToLocal * glm::vec3(screen, 1.0f));
}

std::array<glm::vec2, 4> RectTransform::ScreenCorners() const
{
    const glm::vec2 lo = localMin(), hi = localMax();
    return {LocalToScreen(lo), LocalToScreen({hi.x, lo.y}), LocalToScreen(hi), LocalToScreen({lo.x, hi.y})};
}

bool RectTransform::Contains(glm::vec2 screen) const
{
    // An invertible layout matrix leaves about 1 in this cell, so zero marks the collapsed case
    // from SetLayout. Without the test every screen point would map to local (0, 0), which is
    // inside for a pivot within 0..1.
    if (screenToLocal[2][2] == 0.0f) return false;
    const glm::vec2 p = ScreenToLocal(screen);
    const glm::vec2 lo = localMin(), hi = localMax();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

float RectTransform::screenScale() const
{
    // The first column is the rotated x axis times its scale, so its length does not depend on
    // rotation.
    return glm::length(glm::vec2(localToScreen[0]));
}

} // namespace eng
