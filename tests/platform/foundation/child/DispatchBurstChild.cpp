// Submits a burst of blocks to a global queue from its main thread, each of which waits until all have
// started, and prints the thread id of every block's thread, one a line. Ends with status 0 once every
// block has run, 2 when they have not after a minute. The pool's tests trace it to see which thread
// started which: the burst is submitted between a SIGUSR1 and a SIGUSR2 that the program raises at
// itself (and ignores), so that its tracer can hold the threads started meanwhile.
//
// With "free" after COUNT the blocks do not wait for one another: each only records its thread.
//
// Usage: test_dispatch_burst_child COUNT [free]

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "platform/foundation/Dispatch.h"

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 0;
    if (count <= 0) return 64;
    const bool free = argc > 2 && std::string(argv[2]) == "free";
    std::mutex mutex;
    std::condition_variable allStarted;
    std::vector<long> threads;
    auto group = dispatch_group_create();
    std::signal(SIGUSR1, SIG_IGN);
    std::signal(SIGUSR2, SIG_IGN);
    std::raise(SIGUSR1);
    for (int i = 0; i < count; ++i) {
        dispatch_group_async(group, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] {
            std::unique_lock lock(mutex);
            threads.push_back(syscall(SYS_gettid));
            allStarted.notify_all();
            if (!free) allStarted.wait(lock, [&] { return threads.size() == size_t(count); });
        });
    }
    std::raise(SIGUSR2);
    const bool finished = dispatch_group_wait(group, dispatch_time(DISPATCH_TIME_NOW, 60 * NSEC_PER_SEC)) == 0;
    std::lock_guard lock(mutex);
    for (long thread : threads) std::printf("%ld\n", thread);
    std::fflush(stdout);
    // Ends without the exit handlers: the leak check at exit would trace this process, which its tracer
    // already does.
    _exit(finished ? 0 : 2);
}
