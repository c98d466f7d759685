#include "ViewOverlay.h"

#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"

#include <fmt/format.h>

namespace racer {

void ViewOverlay::Update()
{
    ++frames;
    const auto now = std::chrono::steady_clock::now();
    const float elapsed = std::chrono::duration<float>(now - since).count();
    if (elapsed < 0.5f) return;
    fps = static_cast<float>(frames) / elapsed;
    frames = 0;
    since = now;
    auto* text = GetComponent<eng::TextMesh>();
    const auto* renderer = world().GetSubsystem<eng::Renderer>();
    if (!text || !renderer) return;
    text->text = fmt::format("{:.0f} fps   {} draw calls   {}", fps, renderer->stats().drawCalls, renderer->quality().name);
}

} // namespace racer
