#pragma once
// NSStringEncoding: the platform's numbers for text encodings, and decoding bytes of one of them into a
// UTF-8 text (over ICU's converters). For reading replies whose encoding the server names by its IANA
// charset name ("utf-8", "ISO-8859-1", "windows-1251").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using NSStringEncoding = uint64_t;

enum : NSStringEncoding {
    NSASCIIStringEncoding = 1,
    NSUTF8StringEncoding = 4,
    NSISOLatin1StringEncoding = 5,
    NSUTF16StringEncoding = 10,
    NSWindowsCP1251StringEncoding = 11,
    NSWindowsCP1252StringEncoding = 12,
    NSISOLatin2StringEncoding = 9,
};

namespace NSStringEncodings {

// The encoding an IANA charset name (or one of its aliases, any case) names; empty for names this
// stand-in does not know.
std::optional<NSStringEncoding> encodingForIANACharsetName(std::string_view name);
// The bytes read in the encoding, as UTF-8; empty when they are not valid in it (or the encoding is
// unknown).
std::optional<std::string> decode(std::string_view bytes, NSStringEncoding encoding);

}  // namespace NSStringEncodings
