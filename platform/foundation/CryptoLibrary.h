#pragma once
// CryptoLibrary: the functions of libcrypto that the digests (Digest), the crash-reporting agent's
// header cipher and the social client's identifiers call, loaded the first time one of them needs it,
// so that the program's start does not wait for the loader to map and bind libcrypto. The front end
// starts the load on a thread of its own as the process starts. Any thread.

#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>

#include <string>

#include "platform/foundation/SharedLibrary.h"

#define TRX_CRYPTO_FUNCTIONS(F)                                                                                  \
    F(EVP_Digest) F(EVP_md5) F(EVP_sha1) F(EVP_CIPHER_CTX_new) F(EVP_CIPHER_CTX_free) F(EVP_EncryptInit_ex)      \
    F(EVP_EncryptUpdate) F(EVP_EncryptFinal_ex) F(EVP_aes_256_ecb) F(RAND_bytes)

struct CryptoLibrary {
    static constexpr const char* kFileName = "libcrypto.so.3";
    static_assert(OPENSSL_VERSION_MAJOR == 3, "the file name above is version 3's");

    TRX_SHARED_LIBRARY_MEMBERS(TRX_CRYPTO_FUNCTIONS)

    // The process's table, loaded on the first call; a caller that comes while another thread loads it
    // waits for that load. Null when libcrypto cannot be loaded; *error (may be null) then says why,
    // the same each time.
    static const CryptoLibrary* shared(std::string* error = nullptr);
    bool resolve(const SharedLibrary& library, std::string* error);
};
