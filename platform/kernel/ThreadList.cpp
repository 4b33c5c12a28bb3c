#include "platform/kernel/ThreadList.h"

#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Kernel {

namespace {

// A directory entry as getdents64 returns it: inode (8 bytes), offset (8), record length (2), type (1),
// then the NUL-terminated name.
constexpr size_t kRecordLengthAt = 16;
constexpr size_t kNameAt = 19;

// The decimal number `name` spells, or -1 when it is not one. Runs in a signal handler.
pid_t parseThreadId(const char* name)
{
    if (*name == '\0') return -1;
    int64_t value = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || value > 0x7fffffff / 10) return -1;
        value = value * 10 + (*c - '0');
    }
    return static_cast<pid_t>(value);
}

}  // namespace

// Runs in a signal handler.
int listThreads(pid_t* threads, size_t capacity)
{
    const int fd = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    alignas(8) char buffer[4096];
    size_t count = 0;
    for (;;) {
        const ssize_t length = getdents64(fd, buffer, sizeof buffer);
        if (length < 0) {
            close(fd);
            return -1;
        }
        if (length == 0) break;
        for (ssize_t at = 0; at < length;) {
            unsigned short recordLength;
            memcpy(&recordLength, buffer + at + kRecordLengthAt, sizeof recordLength);
            const pid_t thread = parseThreadId(buffer + at + kNameAt);
            if (thread > 0 && count < capacity) threads[count++] = thread;
            if (recordLength == 0) break;
            at += recordLength;
        }
    }
    close(fd);
    return static_cast<int>(count);
}

// Runs in a signal handler.
pid_t currentThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

}  // namespace Kernel
