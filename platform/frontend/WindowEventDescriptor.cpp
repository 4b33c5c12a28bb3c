/*
 * Finds the descriptor of the X connection behind an SDL window; -1 for a null window, a failed
 * lookup, a non-X11 subsystem or a build without X11.
 */
#include "platform/frontend/WindowEventDescriptor.h"

#include <SDL2/SDL_syswm.h>

#include <type_traits>

#include "platform/system/SDLLibrary.h"

static_assert(std::is_same_v<decltype(&::SDL_GetWindowWMInfo), decltype(SDLLibrary::SDL_GetWindowWMInfo)>);

int windowEventDescriptor(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the compiled version filled in first.
    SDL_VERSION(&info.version);
    const SDLLibrary& sdl = *SDLLibrary::shared();   // the window exists: SDL is loaded
    if (window && sdl.SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
    return -1;
}
