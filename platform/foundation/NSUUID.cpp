#include "platform/foundation/NSUUID.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace {

constexpr size_t kTextLength = 36;

bool isDashPosition(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

NSUUID NSUUID::UUID()
{
    NSUUID made;
    // Straight from the kernel's generator (it blocks only until it is seeded, early in the boot): a
    // generator of our own would be seeded first, which costs a start more than the identifiers do.
    size_t filled = 0;
    while (filled < made.bytes_.size()) {
        const ssize_t got = getrandom(made.bytes_.data() + filled, made.bytes_.size() - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw std::runtime_error("no random bytes");
        filled += size_t(got);
    }
    made.bytes_[6] = uint8_t((made.bytes_[6] & 0x0f) | 0x40);   // version 4
    made.bytes_[8] = uint8_t((made.bytes_[8] & 0x3f) | 0x80);   // the variant of RFC 4122
    return made;
}

std::optional<NSUUID> NSUUID::fromString(std::string_view text)
{
    if (text.size() != kTextLength) return std::nullopt;
    std::array<uint8_t, 16> bytes{};
    size_t byte = 0;
    for (size_t i = 0; i < kTextLength;) {
        if (isDashPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[byte++] = uint8_t(high << 4 | low);
        i += 2;
    }
    return NSUUID(bytes);
}

std::string NSUUID::UUIDString() const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(kTextLength);
    for (size_t i = 0; i < bytes_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kDigits[bytes_[i] >> 4]);
        text.push_back(kDigits[bytes_[i] & 0x0f]);
    }
    return text;
}
