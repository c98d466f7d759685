#pragma once
#include "engine/core/Result.h"
#include "engine/render/RenderSurface.h"

#include <glm/vec2.hpp>
#include <memory>
#include <string_view>

struct SDL_Window;

namespace eng {

struct SdlLibrary;
class World;
struct WindowOptions;

/// The game's window: SDL2 with an OpenGL 3.3 core context, resizable, high-DPI aware, vsync on,
/// the screen kept awake. Offscreen it is a hidden window on SDL's offscreen driver (EGL with
/// Mesa), so it needs no display. Make the window before the world and drop it after, so the
/// renderer's GPU objects go while their context is still there.
class Window final : public RenderSurface {
public:
    /// Opens the window; the error says why when there is no display or no OpenGL 3.3.
    static Result<std::unique_ptr<Window>> Open(const WindowOptions& options, std::string_view title);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    glm::ivec2 drawableSize() const override;
    void SwapBuffers() override;

    bool offscreen() const { return hidden; }
    bool fullscreen() const;
    /// Between windowed and borderless fullscreen (F11 and Alt+Enter do this too).
    void ToggleFullscreen();

    /// Handles every pending event: window changes, the fullscreen keys, the pause hooks on
    /// focus loss and minimising once the window has had focus (and their resume), and hands each event to the world's Input
    /// service. Returns false once the window was closed (the caller sends the quit hooks).
    bool PumpEvents(World& world);

private:
    Window() = default;
    const SdlLibrary* sdl = nullptr;
    SDL_Window* window = nullptr;
    void* context = nullptr;
    bool hidden = false;
    bool hadFocus = false;
    bool paused = false;
};

} // namespace eng
