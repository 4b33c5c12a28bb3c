/*
 * Loads libsndfile's function table through sharedLibraryTable, resolving each function
 * TRX_SNDFILE_FUNCTIONS lists.
 */
#include "platform/system/SndfileLibrary.h"

const SndfileLibrary* SndfileLibrary::shared(std::string* error) { return sharedLibraryTable<SndfileLibrary>(error); }

bool SndfileLibrary::resolve(const SharedLibrary& library, std::string* error)
{
    return TRX_SHARED_LIBRARY_RESOLVE(TRX_SNDFILE_FUNCTIONS, library, error);
}
