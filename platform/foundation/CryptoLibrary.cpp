/*
 * Binds the libcrypto functions named in TRX_CRYPTO_FUNCTIONS through the shared library loader.
 */
#include "platform/foundation/CryptoLibrary.h"

const CryptoLibrary* CryptoLibrary::shared(std::string* error) { return sharedLibraryTable<CryptoLibrary>(error); }

bool CryptoLibrary::resolve(const SharedLibrary& library, std::string* error)
{
    return TRX_SHARED_LIBRARY_RESOLVE(TRX_CRYPTO_FUNCTIONS, library, error);
}
