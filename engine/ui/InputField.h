#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/UiAction.h"

#include <string>

namespace eng {

class Input;

/// A line of text the player types. A click or Submit starts editing (the platform's text
/// input opens); Return ends it and fires `onEndEdit` ("input finished"), as does focus moving
/// away. Text is cut to `characterLimit` characters (0 = no limit) however it arrives: typed,
/// pasted or set from code. Setting the text from code fires `onValueChanged` when it changes;
/// SetTextWithoutNotify does not.
class InputField : public Selectable {
public:
    std::string placeholder;
    std::int32_t characterLimit = 0;
    UiAction<const std::string&> onValueChanged;
    UiAction<const std::string&> onEndEdit;

    void Describe(FieldVisitor& visitor) override;
    void Draw(UiPainter& painter, const RectTransform& rect) override;
    void OnPointerClick(const PointerEvent& e) override;
    void OnSubmit() override;
    void OnBlur() override;

    const std::string& text() const { return value; }
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    bool isEditing() const { return editing; }
    void BeginEdit();
    void EndEdit();
    /// Takes this frame's typing while editing; the Ui service calls it for the focused field.
    void Edit(const Input& input);

    /// `text` cut to at most `limit` UTF-8 characters (never inside one); 0 = no limit.
    static std::string Cut(std::string text, int limit);

private:
    std::string value;
    bool editing = false;
};

} // namespace eng
