#include "platform/foundation/CurlLibrary.h"

// The loader is given curl_global_init to run on the loaded table, the global set-up the first
// call promises.
const CurlLibrary* CurlLibrary::shared(std::string* error)
{
    return sharedLibraryTable<CurlLibrary>(error, [](const CurlLibrary& curl) { curl.curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool CurlLibrary::resolve(const SharedLibrary& library, std::string* error)
{
    return TRX_SHARED_LIBRARY_RESOLVE(TRX_CURL_FUNCTIONS, library, error);
}
