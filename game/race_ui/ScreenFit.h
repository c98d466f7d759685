#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <vector>

// Fits the race screen to the window every frame: landscape windows lay out on a 1920x1080
// reference and portrait ones on 1080x1920, so numbers stay the same size on a phone held either
// way; the safe areas keep clear of rounded corners and notches; widgets with an upright layout
// of their own (the results table's rows on two lines) take it on a portrait screen; dialogs
// still wider than the screen shrink to fit; the speed gauge rises above the driving controls
// when the screen is upright.
class ScreenFit : public eng::Component {
public:
    /// Where a widget sits: as RectTransform::Place takes it, and whether it is shown.
    struct Placement {
        glm::vec2 anchor{0.5f, 0.5f};
        glm::vec2 position{0.0f, 0.0f};
        glm::vec2 size{0.0f, 0.0f};
        bool shown = true;
    };
    struct Upright {
        eng::Handle<eng::RectTransform> rect;
        Placement landscape, portrait;
    };

    static constexpr glm::vec2 kLandscape{1920.0f, 1080.0f};
    static constexpr glm::vec2 kPortrait{1080.0f, 1920.0f};
    static constexpr float kMarginX = 0.035f;       // of the canvas width
    static constexpr float kMarginY = 0.03f;        // of the canvas height
    static constexpr float kTallMarginX = 0.05f;    // wider than 16:9: a notch may sit at a side

    std::vector<eng::Handle<eng::Canvas>> canvases;
    std::vector<eng::Handle<eng::RectTransform>> safeAreas;
    std::vector<eng::Handle<eng::RectTransform>> dialogs;   // scaled down to the safe width
    std::vector<Upright> uprights;                           // widgets laid out anew on a portrait screen
    // A card holding a list (the results): it gives back the height of the rows it hides. Its
    // full height is the one its placement gives it at each fit, so it has an upright one.
    eng::Handle<eng::RectTransform> listCard;
    eng::Handle<eng::Object> listRows;        // the rows are its children
    glm::vec2 listRowPitch{0.0f, 0.0f};       // canvas units a row takes: sideways, upright
    eng::Handle<eng::RectTransform> gauge;
    float gaugeLift = 0.0f;    // canvas units the gauge rises on a portrait screen
    float gaugeScale = 1.0f;   // its size there

    /// Gives `rect` a layout of its own on a portrait screen; its present one is the landscape one.
    void AddUpright(eng::RectTransform& rect, Placement portrait);

    /// Lays out for a window of this pixel size (also what each frame does with the UI's size).
    void Fit(glm::vec2 screenSize);

protected:
    void LateUpdate() override;

private:
    void FitListCard();

    glm::vec2 fitted{0.0f, 0.0f};
    float listFullHeight = 0.0f;   // the list card's height with every row shown
};
