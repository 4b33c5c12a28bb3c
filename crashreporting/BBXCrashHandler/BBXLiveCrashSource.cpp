/*
 * Gives the crash record the facts of the running process, read from /proc files, getrusage,
 * statfs and the kernel thread stopper. suspendThreads() must run first: until then count_ is 0,
 * so threadState() and threadName() answer nothing and crashedThread() is 1, which is
 * threadCount() + 1. It fills threads_, count_, crashed_ and stopped_, which threadState() and
 * threadName() then read. binaryImages() looks the list up once and keeps it in images_.
 */
#include "crashreporting/BBXCrashHandler/BBXLiveCrashSource.h"

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "crashreporting/BBXCrashHandler/BBXBinaryImageList.h"
#include "platform/kernel/ThreadList.h"

namespace {

// Reads up to size - 1 bytes of a file into `buffer`, NUL-terminated; the count read, -1 on failure.
// Runs in a signal handler.
ssize_t readSmallFile(const char* path, char* buffer, size_t size)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    size_t total = 0;
    // One byte is always kept back for the terminating NUL, so a file longer than size - 1 bytes
    // is cut, not overflowed.
    while (total + 1 < size) {
        const ssize_t got = read(fd, buffer + total, size - 1 - total);
        if (got <= 0) break;
        total += static_cast<size_t>(got);
    }
    close(fd);
    buffer[total] = '\0';
    return static_cast<ssize_t>(total);
}

// Appends the decimal digits of `value` at `out`; returns the end. Runs in a signal handler.
char* appendDecimal(char* out, uint64_t value)
{
    char digits[20];
    size_t count = 0;
    do {
        // Digits come out lowest first and are copied back in reverse; 305 is collected as
        // '5','0','3' and written "305". Twenty places hold the largest uint64_t.
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

// The number after position `at` (blanks skipped), and where it ends. Runs in a signal handler.
bool readNumber(const char* text, size_t length, size_t* at, uint64_t* value)
{
    while (*at < length && (text[*at] == ' ' || text[*at] == '\t')) ++*at;
    // `at` is left on the first byte after the digits, so a second call reads the next field of
    // the same line.
    if (*at >= length || text[*at] < '0' || text[*at] > '9') return false;
    *value = 0;
    while (*at < length && text[*at] >= '0' && text[*at] <= '9') *value = *value * 10 + static_cast<uint64_t>(text[(*at)++] - '0');
    return true;
}

// The figure of the line "<key>: <n> kB", in bytes. Runs in a signal handler.
bool meminfoField(const char* text, size_t length, const char* key, uint64_t* bytes)
{
    const size_t keyLength = strlen(key);
    for (size_t line = 0; line < length;) {
        // A key matches only at a line start and only when ':' follows it at once, so "Active"
        // skips "Active(anon):". The length test keeps text[line + keyLength] inside the text.
        if (length - line > keyLength && memcmp(text + line, key, keyLength) == 0 && text[line + keyLength] == ':') {
            size_t at = line + keyLength + 1;
            uint64_t kilobytes = 0;
            if (!readNumber(text, length, &at, &kilobytes)) return false;
            *bytes = kilobytes * 1024;
            return true;
        }
        const void* end = memchr(text + line, '\n', length - line);
        if (end == nullptr) break;
        line = static_cast<size_t>(static_cast<const char*>(end) - text) + 1;
    }
    return false;
}

}  // namespace

// Runs in a signal handler.
bool BBXParseMeminfo(const char* text, size_t length, BBXProcessStats* stats)
{
    // All four figures are needed; && stops at the first missing one, and fields already filled
    // stay set while the result is false.
    return meminfoField(text, length, "Active", &stats->active) && meminfoField(text, length, "Inactive", &stats->inactive) &&
           meminfoField(text, length, "Unevictable", &stats->wired) && meminfoField(text, length, "MemFree", &stats->freeMemory);
}

// Runs in a signal handler.
bool BBXParseStatm(const char* text, size_t length, uint64_t pageSize, BBXProcessStats* stats)
{
    size_t at = 0;
    uint64_t size = 0;
    uint64_t resident = 0;
    // statm's first two fields are the virtual and resident sizes in pages: "2500 600 ..." with
    // 4096-byte pages gives 10,240,000 and 2,457,600 bytes.
    if (!readNumber(text, length, &at, &size) || !readNumber(text, length, &at, &resident)) return false;
    stats->virtualSize = size * pageSize;
    stats->residentSize = resident * pageSize;
    return true;
}

// Runs in a signal handler.
BBXLiveCrashSource::BBXLiveCrashSource(const BBXContextState* state, const ucontext_t* crashedContext)
    : state_(state), crashedContext_(crashedContext)
{
}

// Runs in a signal handler.
bool BBXLiveCrashSource::now(int64_t* seconds)
{
    const time_t t = time(nullptr);
    if (t == static_cast<time_t>(-1)) return false;
    *seconds = static_cast<int64_t>(t);
    return true;
}

// Runs in a signal handler.
void BBXLiveCrashSource::suspendThreads()
{
    // When listing fails, crashed_ = 1 = count_ + 1 marks the crashed thread as absent.
    const int listed = Kernel::listThreads(threads_, Kernel::ThreadStopper::kMaxThreads);
    if (listed < 0) {
        count_ = 0;
        crashed_ = 1;
        return;
    }
    count_ = static_cast<size_t>(listed);
    const pid_t self = Kernel::currentThread();
    // Stays count_ + 1 unless the caller's id is among the listed ones.
    crashed_ = count_ + 1;
    for (size_t i = 0; i < count_; ++i) {
        if (threads_[i] == self) crashed_ = i;
    }
    // Later calls depend on this flag: only after a successful stop are there saved contexts and
    // anything to resume.
    stopped_ = Kernel::ThreadStopper::stop(threads_, count_);
}

// Runs in a signal handler.
void BBXLiveCrashSource::resumeThreads()
{
    if (stopped_) Kernel::ThreadStopper::resume();
    stopped_ = false;
}

// Runs in a signal handler.
bool BBXLiveCrashSource::threadState(size_t index, BBXThreadState* state)
{
    if (index >= count_) return false;
    // The crashed thread is the caller itself, so its registers come from the signal's context,
    // not from the stopper.
    if (index == crashed_) {
        if (crashedContext_ == nullptr) return false;
        BBXThreadStateFromMachineContext(&crashedContext_->uc_mcontext, state);
        return true;
    }
    const mcontext_t* saved = stopped_ ? Kernel::ThreadStopper::savedContext(threads_[index]) : nullptr;
    if (saved == nullptr) return false;
    BBXThreadStateFromMachineContext(saved, state);
    return true;
}

// Runs in a signal handler.
void BBXLiveCrashSource::threadName(size_t index, char* buffer, size_t size)
{
    buffer[0] = '\0';
    if (index >= count_ || size == 0) return;
    char path[64] = "/proc/self/task/";
    // Builds "/proc/self/task/<tid>/comm". The prefix, twenty digits and "/comm" with its NUL take
    // 42 bytes, within the 64.
    char* end = appendDecimal(path + strlen(path), static_cast<uint64_t>(threads_[index]));
    memcpy(end, "/comm", 6);
    const ssize_t got = readSmallFile(path, buffer, size);
    if (got < 0) {
        buffer[0] = '\0';
        return;
    }
    // The comm file ends in a line feed, which is dropped from the name.
    if (got > 0 && buffer[got - 1] == '\n') buffer[got - 1] = '\0';
}

// Runs in a signal handler.
void BBXLiveCrashSource::dispatchQueueName(size_t, char* buffer, size_t size)
{
    if (size > 0) buffer[0] = '\0';
}

// Runs in a signal handler.
void BBXLiveCrashSource::processStats(BBXProcessStats* stats)
{
    // Only the first 8191 bytes are read; a figure past them counts as missing.
    char text[8192];
    ssize_t got = readSmallFile("/proc/meminfo", text, sizeof text);
    stats->hasHostMemory = got > 0 && BBXParseMeminfo(text, static_cast<size_t>(got), stats);
    got = readSmallFile("/proc/self/statm", text, sizeof text);
    stats->hasTaskMemory = got > 0 && BBXParseStatm(text, static_cast<size_t>(got), Kernel::pageSize(), stats);
    rusage usage{};
    stats->hasTimes = getrusage(RUSAGE_SELF, &usage) == 0;
    if (stats->hasTimes) {
        // Seconds and microseconds are joined into microseconds: 2 s and 500 µs give 2,000,500.
        stats->userTime = static_cast<uint64_t>(usage.ru_utime.tv_sec) * 1000000 + static_cast<uint64_t>(usage.ru_utime.tv_usec);
        stats->systemTime = static_cast<uint64_t>(usage.ru_stime.tv_sec) * 1000000 + static_cast<uint64_t>(usage.ru_stime.tv_usec);
    }
}

// Runs in a signal handler.
bool BBXLiveCrashSource::storage(const char* path, uint64_t* freeBytes, uint64_t* totalBytes)
{
    struct statfs info{};
    if (path == nullptr || statfs(path, &info) != 0) return false;
    *freeBytes = static_cast<uint64_t>(info.f_bsize) * static_cast<uint64_t>(info.f_bavail);
    *totalBytes = static_cast<uint64_t>(info.f_bsize) * static_cast<uint64_t>(info.f_blocks);
    return true;
}

// Runs in a signal handler.
const BBXBinaryImageDetails* BBXLiveCrashSource::binaryImages()
{
    // After the first call, and always when there is no state, the kept pointer is returned
    // unchanged.
    if (imagesKnown_ || state_ == nullptr) return images_;
    imagesKnown_ = true;
    images_ = state_->binaryImages.load();
    // A list that set-up marked complete wins; otherwise the loader's chain is read, and the
    // partial list stays when that read gives null.
    if (state_->binaryImagesComplete.load() != 0) return images_;
    const BBXContext* context = BBXContextGet();
    const BBXExecutableInfo* program = context ? &context->executable : nullptr;
    if (const BBXBinaryImageDetails* loader = BBXBinaryImagesFromLoader(task_, program ? program->loadAddress : 0, program ? program->path : nullptr))
        images_ = loader;
    return images_;
}
