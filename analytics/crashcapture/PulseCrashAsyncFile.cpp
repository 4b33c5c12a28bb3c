/*
 * Buffers signal-handler output in a fixed 256-byte array and passes it to the descriptor with
 * plain write calls. Once a refusal or kernel failure sets failed, write accepts nothing more, and
 * flush and close report it.
 */
#include "analytics/crashcapture/PulseCrashAsyncFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

// Runs in a signal handler.
bool pulsecrash_async_writen(int fd, const void* data, size_t length)
{
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < length) {
        const ssize_t written = write(fd, bytes + done, length - done);
        // An interrupted call is retried, and short writes loop for the remainder.
        if (written <= 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// Runs in a signal handler.
void pulsecrash_async_file_init(pulsecrash_async_file* file, int fd, uint64_t output_limit)
{
    file->fd = fd;
    file->limit_bytes = output_limit;
    file->total_bytes = 0;
    file->buflen = 0;
    file->failed = false;
}

namespace {

// Runs in a signal handler.
bool writeBuffer(pulsecrash_async_file* file)
{
    if (file->buflen == 0) return true;
    const bool written = pulsecrash_async_writen(file->fd, file->buffer, file->buflen);
    file->buflen = 0;
    if (!written) file->failed = true;
    return written;
}

}  // namespace

// Runs in a signal handler.
bool pulsecrash_async_file_write(pulsecrash_async_file* file, const void* data, size_t length)
{
    if (file->failed) return false;
    if (file->limit_bytes != 0) {
        // Arranged so nothing overflows: with limit 100 and 90 accepted, a 20-byte write fails
        // because 90 > 100 - 20, and total_bytes stays at 90.
        if (length > file->limit_bytes || file->total_bytes > file->limit_bytes - length) {
            file->failed = true;
            return false;
        }
    }
    file->total_bytes += length;
    // With 200 bytes buffered, a 100-byte write first flushes those 200 and is then buffered; a
    // 300-byte write flushes and then goes straight to the descriptor.
    if (file->buflen + length > sizeof file->buffer && !writeBuffer(file)) return false;
    if (file->buflen + length <= sizeof file->buffer) {
        memcpy(file->buffer + file->buflen, data, length);
        file->buflen += length;
        return true;
    }
    if (!pulsecrash_async_writen(file->fd, data, length)) {
        file->failed = true;
        return false;
    }
    return true;
}

// Runs in a signal handler.
bool pulsecrash_async_file_flush(pulsecrash_async_file* file)
{
    // Read before writeBuffer, which may set failed itself; buffered bytes are still written out
    // after an earlier failure.
    const bool failedBefore = file->failed;
    return writeBuffer(file) && !failedBefore;
}

// Runs in a signal handler.
bool pulsecrash_async_file_close(pulsecrash_async_file* file)
{
    const bool flushed = pulsecrash_async_file_flush(file);
    // Closed whatever the flush returned, so the descriptor is never left open.
    const bool closed = close(file->fd) == 0;
    file->fd = -1;
    return flushed && closed;
}
