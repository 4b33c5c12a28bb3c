#pragma once
// Checks of the encoding of texts that come from outside (files, replies, header fields) before a
// reader keeps them: everything inside the program is UTF-8.

#include <string_view>

namespace TextEncoding {

// Whether the bytes are well-formed UTF-8: no stray or missing continuation bytes, overlong forms,
// surrogates or code points beyond U+10FFFF.
bool isValidUTF8(std::string_view s);

}  // namespace TextEncoding
