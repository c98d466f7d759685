/*
 * Opens the SDL 2 shared library at run time and fills a table of function pointers from it, so
 * callers reach SDL through the table rather than by linking. Load runs Resolve on its first call
 * and keeps the outcome for the process, then publishes the table's address through an atomic
 * pointer. IfLoaded only reads that pointer, so it stays null until a Load has succeeded.
 */
#include "engine/input/SdlLibrary.h"

#include "engine/core/Log.h"
#include "engine/core/RuntimeLibrary.h"

#include <atomic>
#include <optional>

namespace eng {

namespace {

// The soname of the SDL 2 the engine is built against.
constexpr const char* kSdlFile = "libSDL2-2.0.so.0";

std::atomic<const SdlLibrary*> loaded{nullptr};

std::optional<SdlLibrary> Resolve()
{
    Result<RuntimeLibrary> opened = RuntimeLibrary::Open(kSdlFile);
    if (!opened) {
        log::Error("SDL cannot be loaded: {}", opened.error().ToString());
        return std::nullopt;
    }
    RuntimeLibrary& library = *opened;
    SdlLibrary sdl;
// One name serves as both field and symbol: GL_SwapWindow fills sdl.GL_SwapWindow from
// "SDL_GL_SwapWindow". A field added to the struct stays null until it is bound here too.
#define RACER_BIND(name) library.Bind("SDL_" #name, sdl.name)
    RACER_BIND(GetError);
    RACER_BIND(SetHint);
    RACER_BIND(InitSubSystem);
    RACER_BIND(QuitSubSystem);
    RACER_BIND(WasInit);
    RACER_BIND(PollEvent);
    RACER_BIND(GetCurrentVideoDriver);
    RACER_BIND(CreateWindow);
    RACER_BIND(DestroyWindow);
    RACER_BIND(GetWindowFlags);
    RACER_BIND(GetWindowSize);
    RACER_BIND(GetWindowFromID);
    RACER_BIND(SetWindowFullscreen);
    RACER_BIND(GetMouseFocus);
    RACER_BIND(SetRelativeMouseMode);
    RACER_BIND(StartTextInput);
    RACER_BIND(StopTextInput);
    RACER_BIND(DisableScreenSaver);
    RACER_BIND(EnableScreenSaver);
    RACER_BIND(GL_SetAttribute);
    RACER_BIND(GL_CreateContext);
    RACER_BIND(GL_DeleteContext);
    RACER_BIND(GL_MakeCurrent);
    RACER_BIND(GL_GetProcAddress);
    RACER_BIND(GL_SetSwapInterval);
    RACER_BIND(GL_SwapWindow);
    RACER_BIND(GL_GetDrawableSize);
    RACER_BIND(GameControllerOpen);
    RACER_BIND(GameControllerClose);
    RACER_BIND(GameControllerGetJoystick);
    RACER_BIND(GameControllerName);
    RACER_BIND(GameControllerRumble);
    RACER_BIND(JoystickInstanceID);
    RACER_BIND(NumSensors);
    RACER_BIND(SensorGetDeviceType);
    RACER_BIND(SensorOpen);
    RACER_BIND(SensorClose);
    RACER_BIND(SensorGetInstanceID);
#undef RACER_BIND
    // Checked once after the whole list, so a failure discards the table instead of handing out a
    // partial one.
    if (const Status complete = library.Complete(); !complete) {
        log::Error("SDL cannot be used: {}", complete.error().ToString());
        return std::nullopt;
    }
    return sdl;
}

} // namespace

const SdlLibrary* SdlLibrary::Load()
{
    // A failure is kept too: later calls return null without retrying or logging again.
    static const std::optional<SdlLibrary> library = Resolve();
    if (library) loaded.store(&*library, std::memory_order_release);
    return library ? &*library : nullptr;
}

// Acquire pairs with the release store in Load, so a thread that sees the pointer also sees the
// filled table.
const SdlLibrary* SdlLibrary::IfLoaded() { return loaded.load(std::memory_order_acquire); }

} // namespace eng
