// The program the crash capture tests crash for real: it enables the analytics crash reporter (handler
// type 0, strategy 3) on the data folder the test chose, parks a second thread, and crashes in the way
// asked for. Its functions are named in its dynamic symbol table (it links with -rdynamic).
//
//   test_crash_child <data folder> <segv|abort|bus|fpe|exception|thread|overflow|library|local>
//
// ("library": a bad address handed to the C library's strlen, which crashes inside the library; "local":
// a null write in a function local to this file, which no dynamic symbol names.)
//
// While the crash handler runs, allocations and frees are counted through the sanitizers' allocation
// hooks; the counts ("<allocations> <frees>") are written to <data folder>/handler-allocations before the
// process dies of its signal.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#include "analytics/crashcapture/PulseCrashParkedThread.h"
#include "analytics/crashcapture/PulseCrashReporter.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSException.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's allocation hooks (its interface header does not come with this compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<long> frees{0};
struct sigaction engineAction;
char countsPath[4096];

void countAllocation(const volatile void*, size_t)
{
    if (counting.load()) ++allocations;
}

void countFree(const volatile void*)
{
    if (counting.load()) ++frees;
}

// Appends the decimal digits of `value`.
size_t appendNumber(char* out, long value)
{
    char digits[24];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
    return count;
}

// Stands in front of the engine's handler: counts from its entry until it has raised the signal again
// (which waits until this handler returns), then leaves the counts for the test.
void countingHandler(int signo, siginfo_t* info, void* uap)
{
    counting = true;
    engineAction.sa_sigaction(signo, info, uap);
    counting = false;
    char line[64];
    size_t length = appendNumber(line, allocations.load());
    line[length++] = ' ';
    length += appendNumber(line + length, frees.load());
    line[length++] = '\n';
    const int fd = open(countsPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        (void)!write(fd, line, length);
        close(fd);
    }
}

void countInHandler(int signo)
{
    sigaction(signo, nullptr, &engineAction);
    struct sigaction counted = engineAction;
    counted.sa_sigaction = countingHandler;
    sigaction(signo, &counted, nullptr);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    __sanitizer_install_malloc_and_free_hooks(countAllocation, countFree);
#endif
}

// Only the program's symbol table names it (a lean build's debug file).
[[gnu::noinline, gnu::no_sanitize("undefined")]] void crashInLocalFunction(volatile int* target)
{
    *target = 7;
}

}  // namespace

extern "C" {

[[gnu::noinline, gnu::visibility("default"), gnu::no_sanitize("undefined")]] void trx_crash_null_write(volatile int* target)
{
    *target = 42;
}

[[gnu::noinline, gnu::visibility("default")]] void trx_crash_abort()
{
    abort();
}

// A page of a mapped file that the file no longer reaches.
[[gnu::noinline, gnu::visibility("default")]] void trx_crash_bus(const char* folder)
{
    const std::string path = std::string(folder) + "/short-file";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    const long page = sysconf(_SC_PAGESIZE);
    (void)!ftruncate(fd, 2 * page);
    auto* mapped = static_cast<volatile char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    (void)!ftruncate(fd, page);
    mapped[page] = 1;
}

[[gnu::noinline, gnu::visibility("default"), gnu::no_sanitize("undefined")]] int trx_crash_divide(int dividend, int divisor)
{
    return dividend / divisor;
}

[[gnu::noinline, gnu::visibility("default")]] void trx_crash_throw()
{
    throw NSException(NSInvalidArgumentException, "-[Workout start]: unrecognized selector");
}

// The C library's code keeps no frame pointer: its callers are found through the call-frame information.
[[gnu::noinline, gnu::visibility("default")]] size_t trx_crash_in_library(const char* text)
{
    return strlen(text) + 1;
}

// Never set: the recursion runs until the stack is exhausted.
volatile bool trx_recursion_ends = false;

[[gnu::noinline, gnu::visibility("default")]] int trx_crash_recurse(int depth)
{
    volatile char frame[64];
    frame[0] = static_cast<char>(depth);
    if (trx_recursion_ends) return frame[0];
    return trx_crash_recurse(depth + 1) + frame[0];
}

}  // extern "C"

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s <data folder> <kind>\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[2];
    Environment::setDataFolder(argv[1]);
    snprintf(countsPath, sizeof countsPath, "%s/handler-allocations", argv[1]);

    PulseCrashReporter reporter("com.trevanolix.crashchild", "2.5", PulseCrashReporterConfig(PulseCrashReporterSignalHandlerTypeBSD, 3));
    NSError error;
    if (!reporter.enableCrashReporterAndReturnError(&error)) {
        fprintf(stderr, "enable failed: %s\n", error.localizedDescription().c_str());
        return 3;
    }
    PulseCrashParkedThread parked;
    parked.start();

    volatile int* nowhere = reinterpret_cast<volatile int*>(strtoul("0", nullptr, 10));
    if (kind == "segv") {
        countInHandler(SIGSEGV);
        trx_crash_null_write(nowhere);
    } else if (kind == "abort") {
        countInHandler(SIGABRT);
        trx_crash_abort();
    } else if (kind == "bus") {
        countInHandler(SIGBUS);
        trx_crash_bus(argv[1]);
    } else if (kind == "fpe") {
        countInHandler(SIGFPE);
        return trx_crash_divide(argc, static_cast<int>(strtol("0", nullptr, 10)));
    } else if (kind == "exception") {
        countInHandler(SIGABRT);
        trx_crash_throw();
    } else if (kind == "thread") {
        countInHandler(SIGSEGV);
        std::thread([nowhere] { trx_crash_null_write(nowhere); }).join();
    } else if (kind == "library") {
        countInHandler(SIGSEGV);
        // Not null (the sanitizer checks that), but in the first page, which is never mapped.
        return static_cast<int>(trx_crash_in_library(reinterpret_cast<const char*>(strtoul("16", nullptr, 10))));
    } else if (kind == "local") {
        countInHandler(SIGSEGV);
        crashInLocalFunction(nowhere);
    } else if (kind == "overflow") {
        countInHandler(SIGSEGV);
        return trx_crash_recurse(0);
    }
    fprintf(stderr, "no crash for %s\n", kind.c_str());
    return 4;
}
