#pragma once
// Included by the engine's SDL sources only (the window and the input service's SDL side).
#include <SDL.h>

namespace eng {

/// SDL's entry points, looked up in libSDL2 the first time a window is asked for, so that a
/// headless run neither maps SDL nor the display, sound and input libraries it pulls in.
struct SdlLibrary {
    /// Loads SDL once for the process; null (and the reason logged, once) when it cannot be.
    static const SdlLibrary* Load();
    /// SDL's entry points if something has loaded it, else null: asking after SDL's state never loads it.
    static const SdlLibrary* IfLoaded();

    decltype(&::SDL_GetError) GetError = nullptr;
    decltype(&::SDL_SetHint) SetHint = nullptr;
    decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&::SDL_WasInit) WasInit = nullptr;
    decltype(&::SDL_PollEvent) PollEvent = nullptr;

    decltype(&::SDL_GetCurrentVideoDriver) GetCurrentVideoDriver = nullptr;
    decltype(&::SDL_CreateWindow) CreateWindow = nullptr;
    decltype(&::SDL_DestroyWindow) DestroyWindow = nullptr;
    decltype(&::SDL_GetWindowFlags) GetWindowFlags = nullptr;
    decltype(&::SDL_GetWindowSize) GetWindowSize = nullptr;
    decltype(&::SDL_GetWindowFromID) GetWindowFromID = nullptr;
    decltype(&::SDL_SetWindowFullscreen) SetWindowFullscreen = nullptr;
    decltype(&::SDL_GetMouseFocus) GetMouseFocus = nullptr;
    decltype(&::SDL_SetRelativeMouseMode) SetRelativeMouseMode = nullptr;
    decltype(&::SDL_StartTextInput) StartTextInput = nullptr;
    decltype(&::SDL_StopTextInput) StopTextInput = nullptr;
    decltype(&::SDL_DisableScreenSaver) DisableScreenSaver = nullptr;
    decltype(&::SDL_EnableScreenSaver) EnableScreenSaver = nullptr;

    decltype(&::SDL_GL_SetAttribute) GL_SetAttribute = nullptr;
    decltype(&::SDL_GL_CreateContext) GL_CreateContext = nullptr;
    decltype(&::SDL_GL_DeleteContext) GL_DeleteContext = nullptr;
    decltype(&::SDL_GL_MakeCurrent) GL_MakeCurrent = nullptr;
    decltype(&::SDL_GL_GetProcAddress) GL_GetProcAddress = nullptr;
    decltype(&::SDL_GL_SetSwapInterval) GL_SetSwapInterval = nullptr;
    decltype(&::SDL_GL_SwapWindow) GL_SwapWindow = nullptr;
    decltype(&::SDL_GL_GetDrawableSize) GL_GetDrawableSize = nullptr;

    decltype(&::SDL_GameControllerOpen) GameControllerOpen = nullptr;
    decltype(&::SDL_GameControllerClose) GameControllerClose = nullptr;
    decltype(&::SDL_GameControllerGetJoystick) GameControllerGetJoystick = nullptr;
    decltype(&::SDL_GameControllerName) GameControllerName = nullptr;
    decltype(&::SDL_GameControllerRumble) GameControllerRumble = nullptr;
    decltype(&::SDL_JoystickInstanceID) JoystickInstanceID = nullptr;
    decltype(&::SDL_NumSensors) NumSensors = nullptr;
    decltype(&::SDL_SensorGetDeviceType) SensorGetDeviceType = nullptr;
    decltype(&::SDL_SensorOpen) SensorOpen = nullptr;
    decltype(&::SDL_SensorClose) SensorClose = nullptr;
    decltype(&::SDL_SensorGetInstanceID) SensorGetInstanceID = nullptr;
};

} // namespace eng
