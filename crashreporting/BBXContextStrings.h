#pragma once
// Strings and system values copied into the crash context's protected region at set-up (BBXContext.h), so
// that the crash handler reads C strings it never has to allocate. Ordinary code.

#include <cstdint>
#include <string_view>

// A copy of `text` in the protected region (malloc's memory when the allocator cannot serve); null for
// null.
const char* BBXContextCopyString(const char* text);
// The same for a text object (its UTF-8 bytes, cut at the first NUL).
const char* BBXContextCopyNSString(std::string_view text);
// The text value of a system value (read twice: size, then value) copied into the protected region; null
// on any failure.
const char* BBXSysctlStringCopy(const char* name);

// "hw.pagesize", clamped to 4096 ... 16384; 16384 (logged) when it cannot be read.
uint32_t BBXPageSize();

// How many bytes of an escaped text to keep when it may be at most `limit` bytes: the limit itself, or
// less when the cut would split a percent escape ("%4" or "%" at the end), so the kept text still
// unescapes.
size_t BBXPercentEscapedCutLength(std::string_view text, size_t limit);
