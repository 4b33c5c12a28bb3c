#pragma once
// pulsecrash_async_file: buffered output to a file descriptor for code that runs inside a signal
// handler: no allocation, no lock, no standard I/O. Output reaches the kernel in pieces of up to 256
// bytes; a piece larger than the buffer goes straight through. One writer at a time.
//
// With an output limit, a write that would take the accepted total past the limit is refused. A write
// that is refused, or that the kernel fails, leaves the file failed: it accepts nothing more, and flush
// and close report the failure, so a cut report never counts as written.

#include <cstddef>
#include <cstdint>

struct pulsecrash_async_file {
    int fd = -1;
    // Most bytes the file accepts; 0 = no limit.
    uint64_t limit_bytes = 0;
    // Bytes accepted so far (buffered or written).
    uint64_t total_bytes = 0;
    // Bytes waiting in `buffer`.
    uint64_t buflen = 0;
    char buffer[256] = {};
    // A write was refused or failed; nothing more is accepted.
    bool failed = false;
};

// Prepares `file` for `fd`; the file does not own the descriptor until close. Runs in a signal handler.
void pulsecrash_async_file_init(pulsecrash_async_file* file, int fd, uint64_t output_limit);

// Accepts `length` bytes. False when the limit refuses them, the kernel fails, or the file failed
// before. Runs in a signal handler.
[[nodiscard]] bool pulsecrash_async_file_write(pulsecrash_async_file* file, const void* data, size_t length);

// Writes out the buffered bytes. False when that fails or the file failed before (the buffered bytes are
// still written out). Runs in a signal handler.
[[nodiscard]] bool pulsecrash_async_file_flush(pulsecrash_async_file* file);

// Flushes and closes the descriptor, which is closed in every case. False when the flush or the close
// failed or the file failed before. Runs in a signal handler.
[[nodiscard]] bool pulsecrash_async_file_close(pulsecrash_async_file* file);

// Writes all `length` bytes to `fd`, repeating after EINTR and short writes. Runs in a signal handler.
[[nodiscard]] bool pulsecrash_async_writen(int fd, const void* data, size_t length);
