#include "platform/foundation/TextEncoding.h"

#include <algorithm>
#include <cstdint>

#include <unicode/utf8.h>

namespace TextEncoding {

bool isValidUTF8(std::string_view s)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    size_t i = 0;
    while (i < s.size()) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        // One character is at most four bytes; the limit keeps U8_NEXT's 32-bit counting safe.
        const int32_t limit = int32_t(std::min<size_t>(s.size() - i, 4));
        int32_t index = 0;
        UChar32 c = 0;
        U8_NEXT(bytes + i, index, limit, c);
        if (c < 0) return false;
        i += size_t(index);
    }
    return true;
}

}  // namespace TextEncoding
