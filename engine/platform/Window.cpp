#include "engine/platform/Window.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/WindowOptions.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <fmt/format.h>
#include <string>
#include <string_view>

namespace eng {
namespace {

Error WindowError(std::string what) { return Error{Error::Kind::Invalid, "", 0, std::move(what)}; }

} // namespace

Result<std::unique_ptr<Window>> Window::Open(const WindowOptions& options, std::string_view title)
{
    // Offscreen runs draw through EGL on SDL's offscreen driver: no display server needed.
    if (options.offscreen && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return WindowError(fmt::format("cannot open a window: {} (without a display, run with --offscreen)", SDL_GetError()));
    }
    // With no display server SDL falls back to drivers that show nothing: a window asked to be
    // seen would run unseen, with no way to close it.
    if (const char* driver = SDL_GetCurrentVideoDriver();
        !options.offscreen && driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
        return WindowError("cannot open a window: there is no display (without one, run with --offscreen)");
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);   // the renderer draws into its own targets

    std::unique_ptr<Window> self(new Window());
    self->hidden = options.offscreen;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.offscreen) flags |= SDL_WINDOW_HIDDEN;
    const std::string name(title);
    self->window = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.size.x,
                                    options.size.y, flags);
    if (!self->window) {
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return WindowError(fmt::format("cannot open a {}x{} window: {}", options.size.x, options.size.y, why));
    }
    self->context = SDL_GL_CreateContext(self->window);
    if (!self->context) {
        return WindowError(fmt::format("no OpenGL 3.3 core context: {} (the game needs OpenGL 3.3; update the graphics "
                                       "driver, or run with --offscreen on Mesa)", SDL_GetError()));
    }
    SDL_GL_MakeCurrent(self->window, self->context);
    if (epoxy_gl_version() < 33) {
        return WindowError(fmt::format("the OpenGL context is version {}.{}; the game needs OpenGL 3.3",
                                       epoxy_gl_version() / 10, epoxy_gl_version() % 10));
    }
    // Vsync in a window (adaptive where the driver has it); offscreen frames go as fast as they can.
    if (!options.offscreen && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (options.offscreen) SDL_GL_SetSwapInterval(0);
    SDL_DisableScreenSaver();
    return self;
}

Window::~Window()
{
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_EnableScreenSaver();
    // SDL's video stays up for the life of the process: the OpenGL driver is loaded once, and a
    // window opened later (a restart, the next test) finds it there.
}

glm::ivec2 Window::drawableSize() const
{
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) return {0, 0};
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (w <= 0 || h <= 0) SDL_GetWindowSize(window, &w, &h);
    return {w, h};
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(window); }

bool Window::fullscreen() const { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void Window::ToggleFullscreen()
{
    if (SDL_SetWindowFullscreen(window, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        log::Warning("window: cannot change fullscreen: {}", SDL_GetError());
    }
}

bool Window::PumpEvents(World& world)
{
    Input* input = world.GetSubsystem<Input>();
    bool open = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (input) input->HandleEvent(event);
        switch (event.type) {
        case SDL_QUIT: open = false; break;
        case SDL_KEYDOWN: {
            const SDL_Keycode key = event.key.keysym.sym;
            const bool altEnter = (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT);
            if ((key == SDLK_F11 || altEnter) && !event.key.repeat) ToggleFullscreen();
            break;
        }
        case SDL_WINDOWEVENT: {
            const auto what = event.window.event;
            if (what == SDL_WINDOWEVENT_CLOSE) open = false;
            if (what == SDL_WINDOWEVENT_FOCUS_GAINED) hadFocus = true;
            // Only a window that has had focus pauses: a hidden offscreen one never gets it, and
            // what it hears of focus or minimising means nothing to anyone.
            const bool away = what == SDL_WINDOWEVENT_FOCUS_LOST || what == SDL_WINDOWEVENT_MINIMIZED;
            const bool back = what == SDL_WINDOWEVENT_FOCUS_GAINED || what == SDL_WINDOWEVENT_RESTORED;
            if (hadFocus && away && !paused) {
                paused = true;
                world.SendApplicationPause(true);
            } else if (back && paused) {
                paused = false;
                world.SendApplicationPause(false);
            }
            break;
        }
        default: break;
        }
    }
    return open;
}

} // namespace eng
