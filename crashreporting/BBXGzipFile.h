#pragma once
// BBXGzipFile: compresses one event-log file into a gzip stream (deflate with the gzip wrapper, zlib's
// default level, a 32 KiB window, memory level 4), through one 5,120-byte input and one 5,120-byte output
// buffer. Any thread; the caller opens and closes both streams.

#include <cstdio>
#include <filesystem>

// Reads `input` to its end and writes the gzip stream to `output`: 0 on success, -1 when reading,
// compressing or writing failed.
int BBXGzipFile(std::FILE* input, std::FILE* output);

// Compresses the file at `source` into a new file at `destination` (replacing one there): 0 or -1, also
// when either file cannot be opened.
int BBXGzipFileAtPath(const std::filesystem::path& source, const std::filesystem::path& destination);
