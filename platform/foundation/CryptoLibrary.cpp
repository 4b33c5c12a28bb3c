#include "platform/foundation/CryptoLibrary.h"

#include <system_error>
#include <thread>

const CryptoLibrary* CryptoLibrary::shared(std::string* error) { return sharedLibraryTable<CryptoLibrary>(error); }

void CryptoLibrary::loadInBackground()
{
    try {
        std::thread([] { shared(); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the first user loads it.
    }
}

bool CryptoLibrary::resolve(const SharedLibrary& library, std::string* error)
{
    return TRX_SHARED_LIBRARY_RESOLVE(TRX_CRYPTO_FUNCTIONS, library, error);
}
