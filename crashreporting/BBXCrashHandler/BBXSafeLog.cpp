/*
 * Formats and writes diagnostic lines to standard error using only fixed buffers and write. A
 * small appender drops characters once its buffer is one byte short of full. BBXSafeFormatV walks
 * the format and handles four placeholders. BBXSafeLog writes its text directly, and
 * BBXSafeLogFormat first formats into a 256-byte stack line.
 */
#include "crashreporting/BBXCrashHandler/BBXSafeLog.h"

#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace {

// Appends to a fixed buffer, keeping room for the terminator. Runs in a signal handler.
struct Line {
    char* buffer;
    size_t size;
    size_t length = 0;

    void put(char c)
    {
        // Keeps the last byte for the NUL: with size 4 at most three characters land, and the rest
        // are dropped.
        if (length + 1 < size) buffer[length++] = c;
    }
    void put(const char* text)
    {
        while (*text != '\0') put(*text++);
    }
    void number(uint64_t value, unsigned base)
    {
        // Digits are collected least significant first and emitted in reverse. The 24 slots cover
        // the 20 decimal digits of the largest uint64_t. A zero value still yields "0" through the
        // do-while.
        char digits[24];
        size_t count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0);
        while (count > 0) put(digits[--count]);
    }
};

}  // namespace

// Runs in a signal handler.
void BBXSafeLog(const char* text)
{
    if (text == nullptr) text = "(NULL)";
    (void)!write(STDERR_FILENO, text, strlen(text));
}

// Runs in a signal handler.
size_t BBXSafeFormatV(char* buffer, size_t size, const char* format, va_list arguments)
{
    if (buffer == nullptr || size == 0) return 0;
    Line line{buffer, size};
    for (const char* at = format != nullptr ? format : "(NULL)"; *at != '\0'; ++at) {
        // A '%' that ends the format is copied as a plain character instead of reading past the
        // terminator.
        if (*at != '%' || at[1] == '\0') {
            line.put(*at);
            continue;
        }
        switch (*++at) {
        case 'd': {
            const int value = va_arg(arguments, int);
            if (value < 0) line.put('-');
            // Negation goes through 64 bits, so INT_MIN prints correctly: -5 becomes 2^64-5 as
            // uint64_t, and 0 minus that is 5.
            line.number(value < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(value)) : static_cast<uint64_t>(value), 10);
            break;
        }
        case 'p':
            line.put("0x");
            line.number(reinterpret_cast<uintptr_t>(va_arg(arguments, void*)), 16);
            break;
        case 's': {
            const char* text = va_arg(arguments, const char*);
            line.put(text != nullptr ? text : "(NULL)");
            break;
        }
        case '%': line.put('%'); break;
        default:
            line.put('%');
            line.put(*at);
            break;
        }
    }
    buffer[line.length] = '\0';
    return line.length;
}

// Runs in a signal handler.
size_t BBXSafeFormat(char* buffer, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const size_t length = BBXSafeFormatV(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

// Runs in a signal handler.
void BBXSafeLogFormat(const char* format, ...)
{
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    const size_t length = BBXSafeFormatV(line, sizeof line, format, arguments);
    va_end(arguments);
    (void)!write(STDERR_FILENO, line, length);
}
