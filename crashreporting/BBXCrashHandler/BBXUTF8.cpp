#include "crashreporting/BBXCrashHandler/BBXUTF8.h"

#include <cstdint>

namespace {

// The length of the character starting with `lead` (1 to 4); 0 for a byte no character starts with.
size_t sequenceLength(uint8_t lead)
{
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

// Runs in a signal handler.
bool BBXIsValidUTF8(const char* bytes, size_t length)
{
    const auto* s = reinterpret_cast<const uint8_t*>(bytes);
    size_t i = 0;
    while (i < length) {
        const size_t n = sequenceLength(s[i]);
        if (n == 0 || n > length - i) return false;
        for (size_t k = 1; k < n; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
        }
        if (n == 3 && ((s[i] == 0xE0 && s[i + 1] < 0xA0) || (s[i] == 0xED && s[i + 1] >= 0xA0))) return false;
        if (n == 4 && ((s[i] == 0xF0 && s[i + 1] < 0x90) || (s[i] == 0xF4 && s[i + 1] >= 0x90))) return false;
        i += n;
    }
    return true;
}

// Runs in a signal handler.
size_t BBXUTF8PrefixLength(const char* bytes, size_t length, size_t limit)
{
    if (length <= limit) return length;
    size_t cut = limit;
    // Step back over continuation bytes to the start of the character the cut falls into.
    while (cut > 0 && (static_cast<uint8_t>(bytes[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}
