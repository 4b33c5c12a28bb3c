#pragma once
// UTF-8 checks shared by the crash context (paths it keeps) and the crash record's reader and writer.
// Runs in a signal handler: no allocation.

#include <cstddef>

// Whether bytes[0 ... length - 1] are well-formed UTF-8 (no overlong forms, no surrogates, at most
// U+10FFFF).
bool BBXIsValidUTF8(const char* bytes, size_t length);

// The length of the longest prefix of bytes[0 ... length - 1], at most `limit`, that does not end inside
// a multi-byte character. Runs in a signal handler.
size_t BBXUTF8PrefixLength(const char* bytes, size_t length, size_t limit);
