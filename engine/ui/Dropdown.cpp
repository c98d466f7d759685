/*
 * Keeps one selected index into a list of options and shows the list as a popup. Clicks and
 * submits open it through Show; ChooseEntry closes it through Hide, then passes the index to
 * SetValue, which notifies listeners. Moves change only the highlight, so closing without choosing
 * keeps the value. EntryBounds supplies the geometry for both hit testing and drawing, so the two
 * agree.
 */
#include "engine/ui/Dropdown.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiStyle.h"

#include <algorithm>

namespace eng {

void Dropdown::Describe(FieldVisitor& visitor)
{
    Selectable::Describe(visitor);
    Field(visitor, "options", options);
    // Options come first because Constrain needs their count. The index goes through a copy and is
    // assigned directly, so onValueChanged stays silent.
    std::int32_t v = current;
    Field(visitor, "value", v);
    current = Constrain(v);
}

int Dropdown::Constrain(int value) const
{
    // An empty list would put the upper bound at -1, below the lower one, which std::clamp does
    // not allow. With three options, 7 becomes 2.
    if (options.empty()) return 0;
    return std::clamp(value, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::SetValue(int value)
{
    const int next = Constrain(value);
    if (next == current) return;
    // Stored before the call so that listeners reading the dropdown see the new index.
    current = next;
    onValueChanged.Invoke(current);
}

void Dropdown::Show()
{
    if (open || !IsInteractable() || options.empty()) return;
    open = true;
    highlight = current;
    if (Ui* service = ui()) service->OpenPopup(*this);
}

void Dropdown::Hide()
{
    if (!open) return;
    // Cleared first, so a nested Hide, such as from OnBlur, returns at once.
    open = false;
    if (Ui* service = ui()) service->ClosePopup(*this);
}

void Dropdown::OnPointerClick(const PointerEvent&)
{
    if (open) Hide();
    else Show();
}

void Dropdown::OnSubmit()
{
    if (open) ChooseEntry(highlight);
    else Show();
}

bool Dropdown::OnMove(glm::ivec2 dir)
{
    if (!open || dir.y == 0) return false;
    // A positive y lowers the index: from 2, a step of 1 gives 1. At either end the index stays
    // put, yet the result is still true.
    highlight = std::clamp(highlight - dir.y, 0, static_cast<int>(options.size()) - 1);
    return true;
}

void Dropdown::OnBlur() { Hide(); }

void Dropdown::ChooseEntry(int index)
{
    Hide();
    // A negative index, as EntryAt gives for a miss, only closes the list.
    if (index >= 0) SetValue(index);
}

bool Dropdown::OpensUp() const
{
    const RectTransform* rect = GetComponent<RectTransform>();
    if (!rect) return false;
    const float below = rect->LocalToScreen(rect->localMin()).y;
    // screenScale turns local height into pixels to match below. Five options at height 80 and
    // scale 0.5 need 200 pixels, so a bottom edge at 150 opens the list upward.
    const float listHeight = rect->height() * rect->screenScale() * static_cast<float>(options.size());
    return below < listHeight;
}

void Dropdown::EntryBounds(int index, glm::vec2& lo, glm::vec2& hi) const
{
    const RectTransform* rect = GetComponent<RectTransform>();
    const glm::vec2 bLo = rect->localMin(), bHi = rect->localMax();
    const float h = bHi.y - bLo.y;
    const float i = static_cast<float>(index);
    // Entry 0 sits nearest the button either way. For a button spanning -40 to 40, entry 1 covers
    // 126 to 206 upward and -206 to -126 downward.
    if (OpensUp()) {
        lo = {bLo.x, bHi.y + 6.0f + i * h};
    } else {
        lo = {bLo.x, bLo.y - 6.0f - (i + 1.0f) * h};
    }
    hi = {bHi.x, lo.y + h};
}

int Dropdown::EntryAt(glm::vec2 screen) const
{
    const RectTransform* rect = GetComponent<RectTransform>();
    if (!rect || options.empty()) return -2;
    const glm::vec2 p = rect->ScreenToLocal(screen);
    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
        glm::vec2 lo, hi;
        EntryBounds(i, lo, hi);
        if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y) return i;
    }
    glm::vec2 firstLo, firstHi, lastLo, lastHi;
    EntryBounds(0, firstLo, firstHi);
    EntryBounds(static_cast<int>(options.size()) - 1, lastLo, lastHi);
    // Opening upward puts the last entry on top, so both ends are compared. The 6-unit strips
    // around the entries give -1, anything farther out -2.
    const float top = std::max(firstHi.y, lastHi.y) + 6.0f, bottom = std::min(firstLo.y, lastLo.y) - 6.0f;
    const bool inside = p.x >= firstLo.x && p.x <= firstHi.x && p.y >= bottom && p.y <= top;
    return inside ? -1 : -2;
}

void Dropdown::Draw(UiPainter& painter, const RectTransform& rect)
{
    using namespace ui_style;
    const glm::vec2 lo = rect.localMin(), hi = rect.localMax();
    const glm::vec4 shade = drawColor();
    const float h = hi.y - lo.y;
    painter.Rect(rect, lo, hi, kPanelRaised * shade, kCorner);
    if (open) painter.Outline(rect, lo, hi, kAccent * shade, kCorner, 3.0f);
    TextStyle style;
    style.size = std::min(h * 0.5f, 40.0f);
    style.color = kText * shade;
    style.align = TextAlign::MiddleLeft;
    const std::string& caption = options.empty() ? std::string() : options[static_cast<std::size_t>(current)];
    painter.Label(rect, {lo.x + 24.0f, lo.y}, {hi.x - h, hi.y}, caption, style);
    TextStyle icon = style;
    icon.font = FontFace::Icons;
    icon.size = h * 0.6f;
    icon.align = TextAlign::MiddleCenter;
    painter.Label(rect, {hi.x - h, lo.y}, hi, icons::ExpandMore, icon);
}

void Dropdown::DrawList(UiPainter& painter)
{
    using namespace ui_style;
    const RectTransform* rect = GetComponent<RectTransform>();
    if (!rect || options.empty()) return;
    glm::vec2 firstLo, firstHi, lastLo, lastHi;
    EntryBounds(0, firstLo, firstHi);
    EntryBounds(static_cast<int>(options.size()) - 1, lastLo, lastHi);
    const glm::vec2 lo{firstLo.x, std::min(firstLo.y, lastLo.y)}, hi{firstHi.x, std::max(firstHi.y, lastHi.y)};
    // The padding matches the strips that EntryAt reports as -1.
    painter.Rect(*rect, lo - glm::vec2(0.0f, 6.0f), hi + glm::vec2(0.0f, 6.0f), glm::vec4(0.08f, 0.09f, 0.11f, 0.96f), kCorner);
    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
        glm::vec2 eLo, eHi;
        EntryBounds(i, eLo, eHi);
        if (i == highlight) painter.Rect(*rect, eLo + glm::vec2(6.0f, 2.0f), eHi - glm::vec2(6.0f, 2.0f), glm::vec4(1, 1, 1, 0.12f), kCorner * 0.6f);
        TextStyle style;
        style.size = std::min((eHi.y - eLo.y) * 0.5f, 40.0f);
        style.color = i == current ? kAccent : kText;
        style.align = TextAlign::MiddleLeft;
        painter.Label(*rect, {eLo.x + 24.0f, eLo.y}, {eHi.x - 60.0f, eHi.y}, options[static_cast<std::size_t>(i)], style);
        if (i == current) {
            TextStyle check = style;
            check.font = FontFace::Icons;
            check.align = TextAlign::MiddleCenter;
            painter.Label(*rect, {eHi.x - 70.0f, eLo.y}, {eHi.x - 10.0f, eHi.y}, icons::Check, check);
        }
    }
}

} // namespace eng
