#include "platform/foundation/NSUUID.h"

#include <openssl/rand.h>

#include <stdexcept>

NSUUID NSUUID::UUID()
{
    NSUUID made;
    // The generator fails only when it cannot be seeded; an identifier that may repeat is not one.
    if (RAND_bytes(made.bytes_.data(), int(made.bytes_.size())) != 1) throw std::runtime_error("no random bytes");
    made.bytes_[6] = uint8_t((made.bytes_[6] & 0x0f) | 0x40);   // version 4
    made.bytes_[8] = uint8_t((made.bytes_[8] & 0x3f) | 0x80);   // the variant of RFC 4122
    return made;
}

std::string NSUUID::UUIDString() const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < bytes_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kDigits[bytes_[i] >> 4]);
        text.push_back(kDigits[bytes_[i] & 0x0f]);
    }
    return text;
}
