#pragma once
#include "engine/core/Handle.h"
#include "engine/math/Vector.h"
#include "engine/ui/Text.h"

#include <fmt/format.h>

#include <iterator>
#include <string>
#include <string_view>

// Writes to the race screen's widgets, each skipped when its widget is not there, and each
// leaving the widget alone when it already shows the value, so a text rewritten every frame
// costs a compare and no allocation.
namespace race_ui {

/// Sets the text of `text`, when there is one and it shows something else.
inline void Write(const eng::Handle<eng::Text>& text, std::string_view value)
{
    if (eng::Text* t = text.Get(); t && t->text != value) t->text.assign(value);
}

/// `out` becomes the formatted text, reusing its storage.
template <typename... Args>
void Compose(std::string& out, fmt::format_string<Args...> format, Args&&... args)
{
    out.clear();
    fmt::format_to(std::back_inserter(out), format, std::forward<Args>(args)...);
}

inline void Colour(const eng::Handle<eng::Text>& text, eng::Vec4 colour)
{
    if (eng::Text* t = text.Get()) t->color = colour;
}

/// Activates or deactivates a panel, when it is there.
void Show(const eng::Handle<eng::Object>& panel, bool on);
/// Activates or deactivates the parent object of a text: the row a list's text sits in.
void ShowParentOf(const eng::Handle<eng::Text>& text, bool on);

} // namespace race_ui
