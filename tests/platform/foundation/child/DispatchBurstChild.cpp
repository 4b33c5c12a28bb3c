// Submits a burst of blocks to a global queue from its main thread, each of which waits until all have
// started, and prints the thread id of every block's thread, one a line. Ends with status 0 once every
// block has run, 2 when they have not after a minute. The pool's tests trace it to see which thread
// started which: the burst is submitted between a SIGUSR1 and a SIGUSR2 that the program raises at
// itself (and ignores), so that its tracer can hold the threads started meanwhile.
//
// With "free" after COUNT the blocks do not wait for one another, nor for a lock: each only records its
// thread in a slot of its own. (A block that took a lock to record it could sleep on it while another
// holds it, and the pool rightly grows for a worker asleep.) After the blocks' threads it then prints a
// line "threads" and every thread of the process but the main one, "ID NAME" a line.
//
// Usage: test_dispatch_burst_child COUNT [free]

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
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
    std::vector<std::atomic<long>> freeThreads(free ? size_t(count) : 0);
    std::atomic<size_t> nextFree{0};
    auto group = dispatch_group_create();
    std::signal(SIGUSR1, SIG_IGN);
    std::signal(SIGUSR2, SIG_IGN);
    std::raise(SIGUSR1);
    for (int i = 0; i < count; ++i) {
        dispatch_group_async(group, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] {
            if (free) {
                freeThreads[nextFree.fetch_add(1)].store(syscall(SYS_gettid));
                return;
            }
            std::unique_lock lock(mutex);
            threads.push_back(syscall(SYS_gettid));
            allStarted.notify_all();
            allStarted.wait(lock, [&] { return threads.size() == size_t(count); });
        });
    }
    std::raise(SIGUSR2);
    const bool finished = dispatch_group_wait(group, dispatch_time(DISPATCH_TIME_NOW, 60 * NSEC_PER_SEC)) == 0;
    std::lock_guard lock(mutex);
    for (const std::atomic<long>& thread : freeThreads) threads.push_back(thread.load());
    for (long thread : threads) std::printf("%ld\n", thread);
    if (free) {
        std::printf("threads\n");
        if (DIR* tasks = opendir("/proc/self/task")) {
            while (const dirent* entry = readdir(tasks)) {
                const long thread = std::atol(entry->d_name);
                if (thread <= 0 || thread == long(getpid())) continue;
                char name[64] = {};
                const std::string path = std::string("/proc/self/task/") + entry->d_name + "/comm";
                if (FILE* comm = std::fopen(path.c_str(), "r")) {
                    if (std::fgets(name, sizeof name, comm) == nullptr) name[0] = '\0';
                    std::fclose(comm);
                }
                name[std::strcspn(name, "\n")] = '\0';
                std::printf("%ld %s\n", thread, name);
            }
            closedir(tasks);
        }
    }
    std::fflush(stdout);
    // Ends without the exit handlers: the leak check at exit would trace this process, which its tracer
    // already does.
    _exit(finished ? 0 : 2);
}
