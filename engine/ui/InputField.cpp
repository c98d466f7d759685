/*
 * Holds one line of UTF-8 text and an editing flag that decides whether typed input is taken. A
 * click or Submit sets the flag, and Edit then builds each frame's new text and hands it to
 * SetText, which applies the limit and raises the change event. EndEdit clears the flag from
 * Submit, Return or loss of focus, and Draw picks its look from the same flag.
 */
#include "engine/ui/InputField.h"

#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiStyle.h"

#include <cmath>

namespace eng {

namespace {

// In UTF-8 a byte of the form 10xxxxxx continues a character, so a byte that fails this test
// begins one.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

void InputField::Describe(FieldVisitor& visitor)
{
    Selectable::Describe(visitor);
    Field(visitor, "placeholder", placeholder);
    Field(visitor, "characterLimit", characterLimit);
    Field(visitor, "text", value);
    // The cut waits until both the limit and the text have been visited, and it raises no event.
    value = Cut(std::move(value), characterLimit);
}

// Counts the bytes that begin a character and cuts where one too many would begin. With limit 2,
// "aéb" is the bytes a, C3, A9, b; the third character begins at index 3, so the three bytes of
// "aé" stay.
std::string InputField::Cut(std::string text, int limit)
{
    if (limit <= 0) return text;
    int characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsContinuation(text[i])) continue;
        if (characters == limit) {
            text.resize(i);
            break;
        }
        ++characters;
    }
    return text;
}

void InputField::SetText(std::string text)
{
    text = Cut(std::move(text), characterLimit);
    if (text == value) return;
    value = std::move(text);
    onValueChanged.Invoke(value);
}

void InputField::SetTextWithoutNotify(std::string text) { value = Cut(std::move(text), characterLimit); }

void InputField::BeginEdit()
{
    if (editing || !IsInteractable()) return;
    editing = true;
    if (Input* input = world().GetSubsystem<Input>()) input->StartTextInput();
}

void InputField::EndEdit()
{
    if (!editing) return;
    // The flag is cleared before the listeners run, so ending again, from a listener or a later
    // blur, returns early and onEndEdit fires once per edit.
    editing = false;
    if (Input* input = world().GetSubsystem<Input>()) input->StopTextInput();
    onEndEdit.Invoke(value);
}

void InputField::OnPointerClick(const PointerEvent&) { BeginEdit(); }

void InputField::OnSubmit()
{
    if (editing) EndEdit();
    else BeginEdit();
}

void InputField::OnBlur() { EndEdit(); }

void InputField::Edit(const Input& input)
{
    if (!editing) return;
    std::string next = value;
    if (input.GetKeyDown(Key::Backspace) && !next.empty()) {
        // Backspace steps back over continuation bytes to the character's first byte, so a
        // multi-byte character goes whole.
        std::size_t end = next.size() - 1;
        while (end > 0 && IsContinuation(next[end])) --end;
        next.resize(end);
    }
    next += input.textTyped();
    SetText(std::move(next));
    // Return is checked after SetText, so onEndEdit receives this frame's typing too.
    if (input.GetKeyDown(Key::Return) || input.GetKeyDown(Key::KeypadEnter)) EndEdit();
}

void InputField::Draw(UiPainter& painter, const RectTransform& rect)
{
    using namespace ui_style;
    const glm::vec2 lo = rect.localMin(), hi = rect.localMax();
    const glm::vec4 shade = drawColor();
    const float h = hi.y - lo.y;
    painter.Rect(rect, lo, hi, glm::vec4(0.0f, 0.0f, 0.0f, 0.45f) * shade, kCorner);
    painter.Outline(rect, lo, hi, (editing ? kAccent : glm::vec4(1, 1, 1, 0.25f)) * shade, kCorner, editing ? 3.0f : 2.0f);
    TextStyle style;
    style.size = std::min(h * 0.5f, 40.0f);
    style.align = TextAlign::MiddleLeft;
    style.color = (value.empty() ? kTextDim : kText) * shade;
    const glm::vec2 textLo{lo.x + 24.0f, lo.y}, textHi{hi.x - 24.0f, hi.y};
    painter.Label(rect, textLo, textHi, value.empty() && !editing ? placeholder : value, style);
    // A blinking caret after the text while editing.
    if (editing && std::fmod(painter.time(), 1.0) < 0.6) {
        const float x = textLo.x + painter.MeasureText(value, style.font, style.size).x + 3.0f;
        painter.Rect(rect, {x, lo.y + h * 0.25f}, {x + 3.0f, hi.y - h * 0.25f}, kAccent * shade);
    }
}

} // namespace eng
