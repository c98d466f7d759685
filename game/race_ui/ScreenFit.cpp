#include "game/race_ui/ScreenFit.h"

#include "engine/core/World.h"
#include "engine/ui/Ui.h"

#include <algorithm>

void ScreenFit::LateUpdate()
{
    if (const auto* ui = world().GetSubsystem<eng::Ui>()) Fit(ui->screenSize());
}

void ScreenFit::Fit(glm::vec2 screenSize)
{
    if (screenSize == fitted || screenSize.x <= 0.0f || screenSize.y <= 0.0f) return;
    fitted = screenSize;
    const bool portrait = screenSize.y > screenSize.x;
    const glm::vec2 reference = portrait ? kPortrait : kLandscape;
    for (const auto& handle : canvases) {
        if (eng::Canvas* canvas = handle.Get()) canvas->referenceResolution = reference;
    }
    // The canvas the window shows, in canvas units: the reference plus what the window adds.
    const float scale = std::min(screenSize.x / reference.x, screenSize.y / reference.y);
    const glm::vec2 canvas = screenSize / scale;
    const bool wide = canvas.x / canvas.y > kLandscape.x / kLandscape.y + 0.01f;
    const glm::vec2 margin{canvas.x * (wide ? kTallMarginX : kMarginX), canvas.y * kMarginY};
    for (const auto& handle : safeAreas) {
        if (eng::RectTransform* area = handle.Get()) area->Stretch({0, 0}, {1, 1}, margin, margin);
    }
    for (const Upright& widget : uprights) {
        eng::RectTransform* rect = widget.rect.Get();
        if (!rect) continue;
        const Placement& p = portrait ? widget.portrait : widget.landscape;
        rect->Place(p.anchor, p.position, p.size);
        rect->object().SetActive(p.shown);
    }
    const float room = canvas.x - 2.0f * margin.x;
    for (const auto& handle : dialogs) {
        eng::RectTransform* dialog = handle.Get();
        if (!dialog) continue;
        const float shrink = std::min(1.0f, room / std::max(dialog->sizeDelta.x, 1.0f));
        dialog->scale = {shrink, shrink};
    }
    if (eng::RectTransform* dial = gauge.Get()) {
        dial->anchoredPosition.y = portrait ? gaugeLift : 0.0f;
        const float s = portrait ? gaugeScale : 1.0f;
        dial->scale = {s, s};
    }
}

void ScreenFit::AddUpright(eng::RectTransform& rect, Placement portrait)
{
    // Widgets are placed at one anchor with their pivot there (hud::Node), so the anchor tells all.
    const Placement landscape{rect.anchorMin, rect.anchoredPosition, rect.sizeDelta, rect.object().activeSelf()};
    uprights.push_back({eng::Handle<eng::RectTransform>(&rect), landscape, portrait});
}
