#include "crashreporting/BBXCrashHandler/BBXFile.h"

#include <cstring>
#include <unistd.h>

#include "crashreporting/BBXCrashHandler/BBXUTF8.h"

namespace {

// Runs in a signal handler.
void put(BBXFile* file, const char* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t written = write(file->fd, bytes, length);
        if (written <= 0) return;
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}

// Runs in a signal handler.
void put(BBXFile* file, const char* text) { put(file, text, strlen(text)); }

// Runs in a signal handler.
void openContainer(BBXFile* file, const char* bracket)
{
    if (file->needsComma) put(file, ",");
    put(file, bracket);
    file->depth += 1;
    file->needsComma = false;
}

// Runs in a signal handler.
void closeContainer(BBXFile* file, const char* bracket)
{
    put(file, bracket);
    if (file->depth >= 1) file->depth -= 1;
    // The closed container is a value of the level around it, empty or not: a sibling gets its comma.
    file->needsComma = file->depth > 0;
}

// How many bytes the UTF-8 character led by `lead` takes (1 for a byte that leads none).
size_t characterLength(uint8_t lead)
{
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

// Writes `length` bytes as a quoted, escaped string of at most kBBXFileMaximumStringBytes escaped bytes,
// cut between characters. Runs in a signal handler.
void putString(BBXFile* file, const char* value, size_t length)
{
    constexpr char kHex[] = "0123456789abcdef";
    char out[256];
    size_t pending = 0;
    size_t escaped = 0;
    put(file, "\"");
    for (size_t i = 0; i < length;) {
        const auto byte = static_cast<uint8_t>(value[i]);
        char piece[6];
        size_t pieceLength = 0;
        size_t consumed = 1;
        if (byte == '"' || byte == '\\') {
            piece[0] = '\\';
            piece[1] = static_cast<char>(byte);
            pieceLength = 2;
        } else if (byte < 0x20 || byte == 0x7f) {
            memcpy(piece, "\\u00", 4);
            piece[4] = kHex[byte >> 4];
            piece[5] = kHex[byte & 15];
            pieceLength = 6;
        } else {
            consumed = characterLength(byte);
            if (consumed > length - i) consumed = length - i;
            memcpy(piece, value + i, consumed);
            pieceLength = consumed;
        }
        if (escaped + pieceLength > kBBXFileMaximumStringBytes) break;
        if (pending + pieceLength > sizeof out) {
            put(file, out, pending);
            pending = 0;
        }
        memcpy(out + pending, piece, pieceLength);
        pending += pieceLength;
        escaped += pieceLength;
        i += consumed;
    }
    put(file, out, pending);
    put(file, "\"");
}

// Runs in a signal handler.
void putKey(BBXFile* file, const char* key)
{
    if (file->needsComma) put(file, ",");
    const char* text = key ? key : "(null)";
    putString(file, text, strlen(text));
    put(file, ":");
    file->needsComma = false;
}

// Runs in a signal handler.
void putUnsigned(BBXFile* file, uint64_t value)
{
    char digits[20];
    size_t count = 0;
    do {
        digits[sizeof digits - 1 - count] = static_cast<char>('0' + value % 10);
        value /= 10;
        ++count;
    } while (value != 0);
    put(file, digits + sizeof digits - count, count);
}

}  // namespace

// Runs in a signal handler.
void BBXFileInitWithDescriptor(BBXFile* file, int fd)
{
    file->fd = fd;
    file->depth = 0;
    file->needsComma = false;
    file->current = 0;
    file->bufferNext = 0;
    file->bufferEnd = 0;
}

// Runs in a signal handler.
void BBXFileWriteSectionStart(BBXFile* file, const char* key)
{
    openContainer(file, "{");
    putKey(file, key);
}

// Runs in a signal handler.
void BBXFileWriteSectionEnd(BBXFile* file)
{
    closeContainer(file, "}");
    put(file, "\n");
}

// Runs in a signal handler.
void BBXFileWriteHashStart(BBXFile* file) { openContainer(file, "{"); }
// Runs in a signal handler.
void BBXFileWriteHashEnd(BBXFile* file) { closeContainer(file, "}"); }
// Runs in a signal handler.
void BBXFileWriteArrayStart(BBXFile* file) { openContainer(file, "["); }
// Runs in a signal handler.
void BBXFileWriteArrayEnd(BBXFile* file) { closeContainer(file, "]"); }
// Runs in a signal handler.
void BBXFileWriteHashKey(BBXFile* file, const char* key) { putKey(file, key); }

// Runs in a signal handler.
void BBXFileWriteHashEntryUint64(BBXFile* file, const char* key, uint64_t value)
{
    putKey(file, key);
    putUnsigned(file, value);
    file->needsComma = true;
}

// Runs in a signal handler.
void BBXFileWriteHashEntryString(BBXFile* file, const char* key, const char* value)
{
    const char* text = value ? value : "(null)";
    BBXFileWriteHashEntryBytes(file, key, text, strlen(text));
}

// Runs in a signal handler.
void BBXFileWriteHashEntryBytes(BBXFile* file, const char* key, const char* value, size_t length)
{
    putKey(file, key);
    putString(file, value, length);
    file->needsComma = true;
}

// Runs in a signal handler.
void BBXFileWriteHashEntryBoolean(BBXFile* file, const char* key, bool value)
{
    putKey(file, key);
    put(file, value ? "true" : "false");
    file->needsComma = true;
}

// Runs in a signal handler.
void BBXFileWriteArrayEntryString(BBXFile* file, const char* value)
{
    if (file->needsComma) put(file, ",");
    const char* text = value ? value : "(null)";
    putString(file, text, strlen(text));
    file->needsComma = true;
}
