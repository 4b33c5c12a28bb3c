#pragma once
// Message digests over OpenSSL's EVP interface, for the components that sign requests (MD5), name
// cached files (SHA-1) or salt identifiers. Pure functions of their input; safe on any thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Digest {

using MD5Bytes = std::array<uint8_t, 16>;
using SHA1Bytes = std::array<uint8_t, 20>;

MD5Bytes md5(std::string_view data);
SHA1Bytes sha1(std::string_view data);

// Lower-case hexadecimal, two digits a byte: "d41d8cd98f00b204e9800998ecf8427e" for the empty text.
std::string md5Hex(std::string_view data);
std::string sha1Hex(std::string_view data);
std::string hexString(const uint8_t* bytes, size_t length);

}  // namespace Digest
