/*
 * Counts frames and, every half second or more of wall-clock time, rewrites the text with the
 * rate, the draw calls and the quality name.
 */
#include "ViewOverlay.h"

#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"

#include <algorithm>
#include <fmt/format.h>

namespace racer {

void ViewOverlay::Update()
{
    ++frames;
    const auto now = std::chrono::steady_clock::now();
    const float elapsed = std::chrono::duration<float>(now - since).count();
    // Averaging over at least half a second keeps the figure readable: 30 frames in 0.5 s show as
    // 60 fps.
    if (elapsed < 0.5f) return;
    fps = static_cast<float>(frames) / elapsed;
    // Count and start time are reset together, before the null test, so each span is measured
    // afresh.
    frames = 0;
    since = now;
    auto* text = GetComponent<eng::TextMesh>();
    const auto* renderer = world().GetSubsystem<eng::Renderer>();
    if (!text || !renderer) return;
    // One line across at most nine tenths of a narrow (portrait) screen.
    const glm::ivec2 screen = renderer->screenSize();
    const float aspect = static_cast<float>(screen.x) / static_cast<float>(screen.y);
    // A 1080 by 1920 screen has an aspect of 0.5625, which shrinks the letters to about 0.02; a
    // wide screen keeps 0.035.
    text->characterSize = 0.035f * std::min(1.0f, aspect);
    text->text = fmt::format("{:.0f} fps   {} draw calls   {}", fps, renderer->stats().drawCalls, renderer->quality().name);
}

} // namespace racer
