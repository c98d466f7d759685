#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/UiAction.h"

#include <string>
#include <vector>

namespace eng {

/// One choice of several `options`, shown as a box with the chosen option's text; a click (or
/// Submit) opens the list over everything else, and a click on an entry chooses it. Setting
/// the value from code fires `onValueChanged` when it changes; SetValueWithoutNotify does not.
class Dropdown : public Selectable {
public:
    std::vector<std::string> options;
    UiAction<int> onValueChanged;

    void Describe(FieldVisitor& visitor) override;
    void Draw(UiPainter& painter, const RectTransform& rect) override;
    void OnPointerClick(const PointerEvent& e) override;
    void OnSubmit() override;
    bool OnMove(glm::ivec2 direction) override;
    void OnBlur() override;

    int value() const { return current; }
    /// Kept within the options; with no options the value is 0.
    void SetValue(int value);
    void SetValueWithoutNotify(int value) { current = Constrain(value); }

    bool expanded() const { return open; }
    void Show();
    void Hide();

    // --- the open list, drawn and hit-tested above every canvas by the Ui service
    /// The entry under a screen point, -1 inside the list but on no entry, -2 outside it.
    int EntryAt(glm::vec2 screen) const;
    void ChooseEntry(int index);
    void DrawList(UiPainter& painter);
    int highlightedEntry() const { return highlight; }
    void SetHighlight(int index) { highlight = Constrain(index); }

private:
    int Constrain(int value) const;
    // Entry i's rectangle in the box's local space: the list opens below the box, or above it
    // when the screen has no room below.
    void EntryBounds(int index, glm::vec2& lo, glm::vec2& hi) const;
    bool OpensUp() const;

    int current = 0;
    bool open = false;
    int highlight = 0;
};

} // namespace eng
