#include "engine/platform/Window.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/SdlLibrary.h"
#include "engine/platform/WindowOptions.h"
#include "engine/render/GlFunctions.h"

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
    const SdlLibrary* api = SdlLibrary::Load();
    if (!api) return WindowError("cannot open a window: SDL 2 cannot be loaded (see the log)");
    // Offscreen runs draw through EGL on SDL's offscreen driver: no display server needed.
    if (options.offscreen && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    api->SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (api->InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return WindowError(fmt::format("cannot open a window: {} (without a display, run with --offscreen)", api->GetError()));
    }
    // With no display server SDL falls back to drivers that show nothing: a window asked to be
    // seen would run unseen, with no way to close it.
    if (const char* driver = api->GetCurrentVideoDriver();
        !options.offscreen && driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
        return WindowError("cannot open a window: there is no display (without one, run with --offscreen)");
    }
    api->GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    api->GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    api->GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    api->GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    api->GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    api->GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);   // the renderer draws into its own targets

    std::unique_ptr<Window> self(new Window());
    self->sdl = api;
    self->hidden = options.offscreen;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.offscreen) flags |= SDL_WINDOW_HIDDEN;
    const std::string name(title);
    self->window = api->CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.size.x,
                                     options.size.y, flags);
    if (!self->window) {
        const std::string why = api->GetError();
        api->QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return WindowError(fmt::format("cannot open a {}x{} window: {}", options.size.x, options.size.y, why));
    }
    self->context = api->GL_CreateContext(self->window);
    if (!self->context) {
        return WindowError(fmt::format("no OpenGL 3.3 core context: {} (the game needs OpenGL 3.3; update the graphics "
                                       "driver, or run with --offscreen on Mesa)", api->GetError()));
    }
    api->GL_MakeCurrent(self->window, self->context);
    if (const char* missing = gl::Load(api->GL_GetProcAddress); *missing) {
        return WindowError(fmt::format("the OpenGL driver lacks {}; the game needs OpenGL 3.3", missing));
    }
    if (const int version = gl::Version(); version < 33) {
        return WindowError(fmt::format("the OpenGL context is version {}.{}; the game needs OpenGL 3.3", version / 10,
                                       version % 10));
    }
    // Vsync in a window (adaptive where the driver has it); offscreen frames go as fast as they can.
    if (!options.offscreen && api->GL_SetSwapInterval(-1) != 0) api->GL_SetSwapInterval(1);
    if (options.offscreen) api->GL_SetSwapInterval(0);
    api->DisableScreenSaver();
    return self;
}

Window::~Window()
{
    if (context) sdl->GL_DeleteContext(context);
    if (window) sdl->DestroyWindow(window);
    sdl->EnableScreenSaver();
    // SDL's video stays up for the life of the process: the OpenGL driver is loaded once, and a
    // window opened later (a restart, the next test) finds it there.
}

glm::ivec2 Window::drawableSize() const
{
    if (sdl->GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) return {0, 0};
    int w = 0, h = 0;
    sdl->GL_GetDrawableSize(window, &w, &h);
    if (w <= 0 || h <= 0) sdl->GetWindowSize(window, &w, &h);
    return {w, h};
}

void Window::SwapBuffers() { sdl->GL_SwapWindow(window); }

bool Window::fullscreen() const { return (sdl->GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void Window::ToggleFullscreen()
{
    if (sdl->SetWindowFullscreen(window, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        log::Warning("window: cannot change fullscreen: {}", sdl->GetError());
    }
}

bool Window::PumpEvents(World& world)
{
    Input* input = world.GetSubsystem<Input>();
    bool open = true;
    SDL_Event event;
    while (sdl->PollEvent(&event)) {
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
