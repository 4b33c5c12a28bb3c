/*
 * Loads SDL2's function table through sharedLibraryTable, resolving every listed function plus the
 * hand-typed SDL_GetWindowWMInfo.
 */
#include "platform/system/SDLLibrary.h"

const SDLLibrary* SDLLibrary::shared(std::string* error) { return sharedLibraryTable<SDLLibrary>(error); }

bool SDLLibrary::resolve(const SharedLibrary& library, std::string* error)
{
    return TRX_SHARED_LIBRARY_RESOLVE(TRX_SDL_FUNCTIONS, library, error)
        && library.resolve("SDL_GetWindowWMInfo", SDL_GetWindowWMInfo, error);
}
