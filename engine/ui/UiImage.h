#pragma once
#include "engine/core/Image.h"
#include "engine/ui/Graphic.h"

#include <array>
#include <memory>
#include <string_view>

namespace eng {

enum class FillMethod : std::int32_t { Horizontal = 0, Vertical = 1, Radial = 2 };
template <>
struct EnumNames<FillMethod> {
    static constexpr std::array<std::string_view, 3> names{"Horizontal", "Vertical", "Radial"};
};

/// A sprite or a plain colour filling the rectangle, optionally with rounded corners, and
/// optionally filled only in part: `fillAmount` (kept in 0..1, whatever it is set to) of the
/// rectangle from the left, from the bottom, or as a sweep round the centre from the top,
/// clockwise. Gauges set the fill amount and rely on the clamp.
class UiImage : public Graphic {
public:
    /// The pixels; shared so sprites outlive the widgets that show them. Null = plain colour.
    std::shared_ptr<const Image> sprite;
    float cornerRadius = 0.0f;   // canvas units; plain colours only
    bool filled = false;
    FillMethod fillMethod = FillMethod::Horizontal;
    /// An outline of this width in canvas units instead of a filled shape (0 = filled).
    float outlineWidth = 0.0f;

    void Describe(FieldVisitor& visitor) override;
    void Draw(UiPainter& painter, const RectTransform& rect) override;

    float fillAmount() const { return fill; }
    void SetFillAmount(float value);

private:
    float fill = 1.0f;
};

} // namespace eng
