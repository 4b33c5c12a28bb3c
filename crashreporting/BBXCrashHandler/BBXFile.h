#pragma once
// BBXFile: the crash record's line format, written at crash time and read back at the next launch.
//
// A record is a text of lines, each one JSON object with a single key. Values: unsigned decimal integers
// (every integer as its unsigned 64-bit value), strings, true and false, objects and arrays. Strings are
// written JSON-escaped ('"', '\' and control bytes), so any text reads back whole; a string whose escaped
// form would pass the reader's limit of 10,239 bytes is cut to fit, between characters. A null string is
// written as "(null)".
//
// The writer (every BBXFileWrite... function) runs in a signal handler: write() on the descriptor and
// nothing else; no allocation, no lock. The reader is ordinary code (BBXFileRead.h).

#include <cstddef>
#include <cstdint>

struct BBXFile {
    int fd = -1;
    // Open containers.
    int32_t depth = 0;
    // A value has been written at the current level: the next one gets a comma first.
    bool needsComma = false;
    // Reader: the byte at hand; 0 at the end of the input or after a failed read.
    uint8_t current = 0;
    // Reader: bytes read ahead.
    uint8_t buffer[512] = {};
    size_t bufferNext = 0;
    size_t bufferEnd = 0;
};

// The longest string, in escaped bytes, that the reader takes.
inline constexpr size_t kBBXFileMaximumStringBytes = 10239;

void BBXFileInitWithDescriptor(BBXFile* file, int fd);

// Opens a line: "{" then the key.
void BBXFileWriteSectionStart(BBXFile* file, const char* key);
// Closes the line: "}" and a line feed.
void BBXFileWriteSectionEnd(BBXFile* file);
void BBXFileWriteHashStart(BBXFile* file);
void BBXFileWriteHashEnd(BBXFile* file);
void BBXFileWriteArrayStart(BBXFile* file);
void BBXFileWriteArrayEnd(BBXFile* file);
void BBXFileWriteHashKey(BBXFile* file, const char* key);
void BBXFileWriteHashEntryUint64(BBXFile* file, const char* key, uint64_t value);
void BBXFileWriteHashEntryString(BBXFile* file, const char* key, const char* value);
// The string of `length` bytes (it may hold any byte).
void BBXFileWriteHashEntryBytes(BBXFile* file, const char* key, const char* value, size_t length);
void BBXFileWriteHashEntryBoolean(BBXFile* file, const char* key, bool value);
void BBXFileWriteArrayEntryString(BBXFile* file, const char* value);
