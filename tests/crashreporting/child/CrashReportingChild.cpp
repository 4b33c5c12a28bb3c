// The program the crash-reporting capture tests crash for real: it sets up the crash context on the data
// folder given, then crashes the way it is told.
//
//   test_crashreporting_child <data folder> <kind>
//   kinds: segv (a bad address), abort, exception (one nothing catches), trap, bus, thread (a second thread
//          crashes while another blocks the stop signal), library (a bad address in the crashing library),
//          library-abort, library-throw, library-strlen (the crashing library aborts, throws, or hands a bad
//          address to strlen); each kind after "early-" crashes while the context has not listed the loaded
//          images yet (its image list holds the context queue for good, so no custom key or user is set);
//          after "late-" while the facts set-up leaves to the context queue are still being gathered (they
//          go on once the crash marker exists, that is once the handler runs), after "stuck-" while they
//          never come in (both hold the context queue, so no custom key or user is set either)
//
// The crash files go to <data folder>/crashes: the record "<id>.bbxrecord", the marker "crash_marker", the
// session log "session.bbxlog" moved to "<id>.bbxlog". The session identifier is printed on standard output
// before the crash.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <sched.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "crashreporting/BBXContextQueue.h"
#include "crashreporting/BBXContextSetup.h"
#include "crashreporting/BBXIdentity.h"
#include "crashreporting/BBXCustomKeys.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "tests/crashreporting/CrashFilePaths.h"
#include "tests/crashreporting/crasher/CrashingLibrary.h"

namespace {

// Stops the optimiser from folding the crashes away.
volatile int* volatile badAddress = reinterpret_cast<int*>(16);

[[gnu::noinline]] void crashOnBadAddress() { *badAddress = 42; }

[[gnu::noinline]] void trap()
{
#if defined(__x86_64__)
    asm volatile("int3");
#else
    asm volatile("brk #0");
#endif
}

// Touches a page of a file that has no bytes there.
[[gnu::noinline]] void busError(const std::string& folder)
{
    const std::string path = folder + "/empty";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    static_cast<volatile char*>(page)[0] = 1;
}

[[gnu::noinline]] void throwUncaught() { throw std::runtime_error("the \"child\" gave up"); }

sem_t blockerReady;

void* blockingThread(void*)
{
    pthread_setname_np(pthread_self(), "blocker");
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    sem_post(&blockerReady);
    for (;;) pause();
    return nullptr;
}

void* crashingThread(void*)
{
    pthread_setname_np(pthread_self(), "crasher");
    crashOnBadAddress();
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    const std::string folder = argv[1];
    std::string kind = argv[2];
    const std::string crashes = folder + "/crashes";
    const CrashFilePaths paths(crashes);
    bool holdsQueue = true;
    if (kind.rfind("early-", 0) == 0) {
        kind = kind.substr(6);
        BBXContextSetImageListHookForTesting([] {
            for (;;) pause();
        });
    } else if (kind.rfind("late-", 0) == 0) {
        kind = kind.substr(5);
        BBXContextSetWorkerHookForTesting([marker = paths.marker] {
            while (access(marker.c_str(), F_OK) != 0) sched_yield();
        });
    } else if (kind.rfind("stuck-", 0) == 0) {
        kind = kind.substr(6);
        BBXContextSetWorkerHookForTesting([] {
            for (;;) pause();
        });
    } else {
        holdsQueue = false;
    }
    Environment::setDataFolder(folder);
    Clock::setReal();

    mkdir(crashes.c_str(), 0755);
    BBXBuildEnvironment environment;
    const BBXContextInitData data = paths.initData(&environment);
    BBXContextInitialize(&data);
    if (!holdsQueue) {
        BBXCustomKeySetValue("crash%20test", "kind");
        BBXContextSetUserField(BBXUserField::identifier, "child");
    }
    printf("%s\n", BBXCompactIdentifier(CrashFilePaths::kSessionIdentifier).c_str());
    fflush(stdout);

    if (kind == "segv") crashOnBadAddress();
    if (kind == "abort") abort();
    if (kind == "exception") throwUncaught();
    if (kind == "trap") trap();
    if (kind == "bus") busError(folder);
    if (kind == "library") crashreporting_test_library_crash(badAddress);
    if (kind == "library-abort") crashreporting_test_library_abort();
    if (kind == "library-throw") return crashreporting_test_library_throw(argc);
    if (kind == "library-strlen") return crashreporting_test_library_strlen(const_cast<const char*>(reinterpret_cast<volatile char*>(badAddress)));
    if (kind == "thread") {
        pthread_t blocker;
        pthread_t crasher;
        sem_init(&blockerReady, 0, 0);
        pthread_create(&blocker, nullptr, blockingThread, nullptr);
        sem_wait(&blockerReady);
        pthread_create(&crasher, nullptr, crashingThread, nullptr);
        pthread_join(crasher, nullptr);
    }
    return 3;
}
