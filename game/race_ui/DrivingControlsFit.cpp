/*
 * Lays the on-screen controls out again when the window's size changes: each late update passes on
 * the UI's screen size, and a size already handled returns at once, so the work is done once per
 * size.
 */
#include "game/race_ui/DrivingControlsFit.h"

#include "engine/core/World.h"
#include "engine/ui/Ui.h"

void DrivingControlsFit::LateUpdate()
{
    if (const auto* ui = world().GetSubsystem<eng::Ui>()) Fit(ui->screenSize());
}

void DrivingControlsFit::Fit(glm::vec2 screenSize)
{
    if (screenSize == fitted || screenSize.x <= 0.0f || screenSize.y <= 0.0f) return;
    fitted = screenSize;
    const bool portrait = screenSize.y > screenSize.x;
    eng::Canvas* root = canvas.Get();
    if (!root) return;
    root->referenceResolution = portrait ? kPortrait : kLandscape;
    if (eng::RectTransform* hanger = area.Get()) {
        glm::vec2 inset{0.0f, 0.0f};
        if (portrait) {
            // Negative where the margin wanted is narrower than the one laid out.
            const glm::vec2 size = root->SizeFor(screenSize);
            // With a layoutMargin.x of 80 on a canvas 1080 wide the inset is 54 - 80 = -26, so the
            // area reaches 26 units past each side.
            inset = glm::vec2{size.x * kPortraitMarginX, size.y * kPortraitMarginY} - layoutMargin;
        }
        hanger->Stretch({0, 0}, {1, 1}, inset, {inset.x, 0.0f});
    }
    if (eng::RectTransform* steering = wheel.Get()) {
        const float s = portrait ? kPortraitWheel : 1.0f;
        steering->scale = {s, s};
    }
}
