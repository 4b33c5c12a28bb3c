#pragma once
// The crash context's diagnostics: one line of text to standard error with a single write. BBXSafeLog
// writes its text as it stands, so placeholders in it (such as "%d") appear literally; BBXSafeLogFormat
// fills a line's placeholders from its arguments with a formatter of its own (no stdio, no allocation).
//
// Runs in a signal handler: write, strlen and the formatter below only.

#include <cstdarg>
#include <cstddef>

// Writes `text` to standard error; a null text writes "(NULL)".
void BBXSafeLog(const char* text);

// Formats `format` into `buffer` (`size` bytes, NUL-terminated, cut to fit) and returns the length
// written. Placeholders: %d (int, decimal), %p (pointer: "0x" and lower-case hex digits), %s (a C
// string, "(NULL)" for null), %%; anything else is copied as it stands. Runs in a signal handler.
size_t BBXSafeFormat(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
size_t BBXSafeFormatV(char* buffer, size_t size, const char* format, va_list arguments);

// Formats `format` as BBXSafeFormat does into a line of at most 255 bytes and writes it like BBXSafeLog.
void BBXSafeLogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
