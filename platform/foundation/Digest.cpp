/*
 * Computes MD5 and SHA-1 digests through the lazily loaded libcrypto table and spells them as
 * lowercase hex. Every call fetches the table, so the first digest may wait for the load. A
 * library that cannot be loaded, or a digest that fails, throws rather than returning bytes.
 */
#include "platform/foundation/Digest.h"

#include <stdexcept>

#include "platform/foundation/CryptoLibrary.h"

namespace {

const CryptoLibrary& crypto()
{
    std::string why;
    const CryptoLibrary* library = CryptoLibrary::shared(&why);
    // The loader's reason goes into the exception, so the caller learns why libcrypto is missing.
    if (!library) throw std::runtime_error("digests are unavailable: " + why);
    return *library;
}

template <size_t N>
std::array<uint8_t, N> digest(const CryptoLibrary& crypto, const EVP_MD* type, std::string_view data)
{
    std::array<uint8_t, N> out{};
    unsigned int length = 0;
    // EVP_Digest fails only when the allocator does; a digest that cannot be made is not an answer.
    if (crypto.EVP_Digest(data.data(), data.size(), out.data(), &length, type, nullptr) != 1 || length != N)
        throw std::runtime_error("digest failed");
    return out;
}

}  // namespace

namespace Digest {

MD5Bytes md5(std::string_view data)
{
    const CryptoLibrary& library = crypto();
    return digest<16>(library, library.EVP_md5(), data);
}

SHA1Bytes sha1(std::string_view data)
{
    const CryptoLibrary& library = crypto();
    return digest<20>(library, library.EVP_sha1(), data);
}

std::string hexString(const uint8_t* bytes, size_t length)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        // Each byte gives two digits, high nibble first: 0xa5 becomes "a5".
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0f]);
    }
    return text;
}

std::string md5Hex(std::string_view data)
{
    const auto bytes = md5(data);
    return hexString(bytes.data(), bytes.size());
}

std::string sha1Hex(std::string_view data)
{
    const auto bytes = sha1(data);
    return hexString(bytes.data(), bytes.size());
}

}  // namespace Digest
