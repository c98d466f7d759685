/*
 * Lays the race screen out for the current window size. LateUpdate passes the UI's size to Fit,
 * which does its work only when that size changes, and then runs FitListCard every frame because
 * rows can appear or vanish at any time. Both share the fitted size and the list card's full
 * height, which Fit records and FitListCard subtracts from.
 */
#include "game/race_ui/ScreenFit.h"

#include "engine/core/World.h"
#include "engine/ui/Ui.h"

#include <algorithm>

void ScreenFit::LateUpdate()
{
    if (const auto* ui = world().GetSubsystem<eng::Ui>()) Fit(ui->screenSize());
    FitListCard();
}

void ScreenFit::FitListCard()
{
    eng::RectTransform* card = listCard.Get();
    const eng::Object* rows = listRows.Get();
    if (!card || !rows || !card->object().activeInHierarchy()) return;
    std::size_t hidden = 0;
    for (std::size_t k = 0; k < rows->childCount(); ++k) hidden += rows->child(k)->activeSelf() ? 0 : 1;
    // Every row hidden: nothing listed yet, the card keeps its size.
    if (hidden == rows->childCount()) hidden = 0;
    const float pitch = fitted.y > fitted.x ? listRowPitch.y : listRowPitch.x;
    // Starts from the full height each time, so repeated frames do not add up: 800 with a pitch of
    // 60 and 3 hidden rows gives 620.
    card->sizeDelta.y = listFullHeight - pitch * static_cast<float>(hidden);
}

void ScreenFit::Fit(glm::vec2 screenSize)
{
    // A window with no area is ignored, which also keeps the divisions below away from zero.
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
    // A 2400x1080 window has scale 1 and a ratio of 2.22 against 1.78, so its side margin is 5%,
    // or 120 units. The 0.01 keeps rounding from counting a 16:9 window as wide.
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
    // Read after the loop above has placed the card again, so this is its full height and not the
    // one FitListCard last reduced.
    if (const eng::RectTransform* card = listCard.Get()) listFullHeight = card->sizeDelta.y;
    const float room = canvas.x - 2.0f * margin.x;
    for (const auto& handle : dialogs) {
        eng::RectTransform* dialog = handle.Get();
        if (!dialog) continue;
        // Never enlarges. On a 1080x1920 window the room is 1004.4 units, so a dialog 1200 wide
        // scales to about 0.84. The inner max avoids dividing by zero.
        const float shrink = std::min(1.0f, room / std::max(dialog->sizeDelta.x, 1.0f));
        dialog->scale = {shrink, shrink};
    }
    if (eng::RectTransform* dial = gauge.Get()) {
        dial->anchoredPosition.y = portrait ? gaugeLift : 0.0f;
        const float s = portrait ? gaugeScale : 1.0f;
        dial->scale = {s, s};
    }
}

// Call it while the widget still has its landscape layout, because position, size and active state
// are captured here and put back by later fits.
void ScreenFit::AddUpright(eng::RectTransform& rect, Placement portrait)
{
    // Widgets are placed at one anchor with their pivot there (hud::Node), so the anchor tells all.
    const Placement landscape{rect.anchorMin, rect.anchoredPosition, rect.sizeDelta, rect.object().activeSelf()};
    uprights.push_back({eng::Handle<eng::RectTransform>(&rect), landscape, portrait});
}
