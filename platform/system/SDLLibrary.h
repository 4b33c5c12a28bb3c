#pragma once
// SDLLibrary: the functions of SDL2 that the window front end and the sound output call, loaded the
// first time one of them starts, so that a headless start maps neither SDL2 nor the display and sound
// libraries it pulls in. Any thread (SDL's own rules on threads still hold).

#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "platform/foundation/SharedLibrary.h"

#define TRX_SDL_FUNCTIONS(F)                                                                                     \
    F(SDL_GetError) F(SDL_SetHint) F(SDL_InitSubSystem) F(SDL_QuitSubSystem) F(SDL_Quit)                       \
    F(SDL_GetDisplayUsableBounds) F(SDL_CreateWindow) F(SDL_DestroyWindow)                                    \
    F(SDL_GetWindowSurface) F(SDL_UpdateWindowSurface) F(SDL_UpdateWindowSurfaceRects) F(SDL_StartTextInput)    \
    F(SDL_ConvertPixels)                                                                                       \
    F(SDL_PumpEvents) F(SDL_PollEvent) F(SDL_HasEvents)                                                         \
    F(SDL_GetNumAudioDevices) F(SDL_OpenAudioDevice) F(SDL_CloseAudioDevice) F(SDL_PauseAudioDevice)            \
    F(SDL_NewAudioStream) F(SDL_FreeAudioStream) F(SDL_AudioStreamPut) F(SDL_AudioStreamGet)                    \
    F(SDL_AudioStreamFlush) F(SDL_AudioStreamAvailable)                                                       \
    F(SDL_SetWindowTitle) F(SDL_GetWindowTitle) F(SDL_RaiseWindow) F(SDL_RestoreWindow) F(SDL_FlashWindow)     \
    F(SDL_MinimizeWindow)

struct SDLLibrary {
    static constexpr const char* kFileName = "libSDL2-2.0.so.0";
    static_assert(SDL_MAJOR_VERSION == 2, "the file name above is SDL2's");

    TRX_SHARED_LIBRARY_MEMBERS(TRX_SDL_FUNCTIONS)
    // Declared by SDL_syswm.h, which brings the windowing system's headers (and their macros) along:
    // typed here by hand, checked against that header where it is used.
    SDL_bool(SDLCALL* SDL_GetWindowWMInfo)(SDL_Window*, struct SDL_SysWMinfo*) = nullptr;

    // The process's table, loaded on the first call. Null when SDL2 cannot be loaded; *error (may be
    // null) then says why, the same each time.
    static const SDLLibrary* shared(std::string* error = nullptr);
    bool resolve(const SharedLibrary& library, std::string* error);
};
