#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

// Fits the on-screen driving controls to the window. They are laid out on a 1920x1080 reference
// held sideways and on 1080x1920 held upright, so the screen's short side sets their size and a
// button is as big under the thumb either way. Upright, the steering and the pedals share the
// width: the area they hang from reaches out to margins of 5 % of the width (and up from a
// bottom margin clear of the home bar), and the steering wheel shrinks to leave its nitro room
// beside it.
class DrivingControlsFit : public eng::Component {
public:
    static constexpr glm::vec2 kLandscape{1920.0f, 1080.0f};
    static constexpr glm::vec2 kPortrait{1080.0f, 1920.0f};
    static constexpr float kPortraitMarginX = 0.05f;   // of the canvas width
    static constexpr float kPortraitMarginY = 0.04f;   // of the canvas height
    static constexpr float kPortraitWheel = 0.8f;      // the steering wheel's size upright

    eng::Handle<eng::Canvas> canvas;
    eng::Handle<eng::RectTransform> area;    // what the controls hang from, stretched over the canvas
    eng::Handle<eng::RectTransform> wheel;   // the steering wheel with its nitro
    glm::vec2 layoutMargin{0.0f, 0.0f};      // how far in from the area's sides and bottom the controls are laid out

    /// Lays out for a window of this pixel size (also what each frame does with the UI's size).
    void Fit(glm::vec2 screenSize);

protected:
    void LateUpdate() override;

private:
    glm::vec2 fitted{0.0f, 0.0f};
};
