/*
 * Gives the process's libjpeg table, binding each function TRX_JPEG_FUNCTIONS lists when libjpeg
 * loads.
 */
#include "platform/graphics/JPEGLibrary.h"

const JPEGLibrary* JPEGLibrary::shared(std::string* error) { return sharedLibraryTable<JPEGLibrary>(error); }

bool JPEGLibrary::resolve(const SharedLibrary& library, std::string* error)
{
    return TRX_SHARED_LIBRARY_RESOLVE(TRX_JPEG_FUNCTIONS, library, error);
}
