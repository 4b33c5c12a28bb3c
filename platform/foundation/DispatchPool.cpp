#include "platform/foundation/DispatchPool.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace DispatchPool {
namespace {

constexpr auto kIdleTimeout = std::chrono::seconds(30);
// How long tasks wait, none of them taken, before the watcher asks whether the workers sleep.
constexpr auto kStallCheck = std::chrono::milliseconds(1);
// The system keeps 15 bytes of a thread's name.
constexpr size_t kNameBytes = 15;
constexpr const char* kIdleName = "dispatch-idle";
constexpr const char* kWatcherName = "dispatch-watch";

void nameThisThread(const std::string& name) { pthread_setname_np(pthread_self(), name.c_str()); }

// True while the thread runs or waits for a processor; one asleep, waiting for the disk, stopped or
// gone is not.
bool threadRunnable(pid_t thread)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", int(thread));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0) return false;
    buffer[n] = 0;
    // "tid (name) S ...": the name may hold blanks and parentheses; the state follows the last ')'.
    const char* nameEnd = std::strrchr(buffer, ')');
    return nameEnd && nameEnd[1] == ' ' && nameEnd[2] == 'R';
}

size_t processorsAvailable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return size_t(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

struct Task {
    std::function<void()> run;
    const std::string* label = nullptr;
};

// A worker's facts the pool and its watcher read, under the pool's mutex.
struct Worker {
    pid_t thread = 0;
    bool running = false;   // runs a task
    int blocked = 0;        // BlockedScopes alive on it
};

thread_local Worker* currentWorker = nullptr;

// Every count below is under the one mutex.
class Pool {
public:
    static Pool& shared()
    {
        static Pool* pool = new Pool;   // its threads may outlive static destruction
        return *pool;
    }

    size_t width() const { return width_; }

    bool idle()
    {
        std::lock_guard lock(mutex_);
        return tasks_.empty() && running_ == 0;
    }

    void submit(const std::string& label, std::function<void()> task)
    {
        bool start;
        bool startWatcher = false;
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(Task{std::move(task), &label});
            if (idle_ > 0) wake_.notify_one();
            start = reserveStartLocked();
            if (!start) startWatcher = watchIfSaturatedLocked();
        }
        if (start && !startThread() && !hasThreads()) throw std::system_error(EAGAIN, std::generic_category());
        if (startWatcher) startWatcherThread();
    }

    void blockBegins(Worker& worker)
    {
        bool start;
        {
            std::lock_guard lock(mutex_);
            if (worker.blocked++ == 0 && worker.running) ++blocked_;
            start = reserveStartLocked();
        }
        if (start) startThread();
    }

    void blockEnds(Worker& worker)
    {
        std::lock_guard lock(mutex_);
        if (--worker.blocked == 0 && worker.running) --blocked_;
    }

private:
    // Tasks waiting that no idle thread and no thread on its way will take.
    size_t unclaimedLocked() const
    {
        const size_t claimed = size_t(idle_) + size_t(starting_);
        return tasks_.size() > claimed ? tasks_.size() - claimed : 0;
    }

    bool saturatedLocked() const { return running_ - blocked_ >= int(width_); }

    // True when the caller must start one thread (counted as starting from now on).
    bool reserveStartLocked()
    {
        if (!startsThread(Counts{width_, tasks_.size(), idle_, starting_, threads_, running_, blocked_})) return false;
        ++starting_;
        ++threads_;
        return true;
    }

    // Tasks wait behind a full width of running workers: the watcher looks whether they sleep. True
    // when the caller must start the watcher.
    bool watchIfSaturatedLocked()
    {
        if (unclaimedLocked() == 0 || !saturatedLocked()) return false;
        if (watching_) {
            watch_.notify_one();
            return false;
        }
        watching_ = true;
        return true;
    }

    // Starts a reserved thread outside the lock. False when the system refuses a thread: the reservation
    // is given back and the waiting tasks go to the threads there are (or come with the next submit).
    bool startThread()
    {
        try {
            std::thread([this] { workerLoop(); }).detach();
            return true;
        } catch (const std::system_error&) {
            std::lock_guard lock(mutex_);
            --starting_;
            --threads_;
            return false;
        }
    }

    void startWatcherThread()
    {
        try {
            std::thread watcher([this] { watchLoop(); });
            // Named before it runs: until then it would carry its starter's name, a worker's among them.
            pthread_setname_np(watcher.native_handle(), kWatcherName);
            watcher.detach();
        } catch (const std::system_error&) {
            std::lock_guard lock(mutex_);
            watching_ = false;   // the next saturated submit tries again
        }
    }

    bool hasThreads()
    {
        std::lock_guard lock(mutex_);
        return threads_ > 0;
    }

    void workerLoop()
    {
        Worker self;
        self.thread = gettid();
        currentWorker = &self;
        std::string name;   // the thread's name as last set (empty: the one it was started with)
        std::unique_lock lock(mutex_);
        --starting_;
        workers_.push_back(&self);
        for (;;) {
            if (tasks_.empty()) {
                if (name != kIdleName) {
                    name = kIdleName;
                    nameThisThread(name);
                }
                ++idle_;
                const bool got = wake_.wait_for(lock, kIdleTimeout, [&] { return !tasks_.empty(); });
                --idle_;
                if (!got) {
                    --threads_;
                    std::erase(workers_, &self);
                    currentWorker = nullptr;
                    return;
                }
            }
            Task task = std::move(tasks_.front());
            tasks_.pop_front();
            ++running_;
            ++taken_;
            self.running = true;
            const bool start = reserveStartLocked();
            const bool startWatcher = !start && watchIfSaturatedLocked();
            lock.unlock();
            if (start) startThread();
            if (startWatcher) startWatcherThread();
            // Within the system's 15 bytes: no allocation for the comparison.
            const std::string wanted = threadNameForLabel(*task.label);
            if (wanted != name) {
                name = wanted;
                nameThisThread(name);
            }
            task.run();
            task.run = nullptr;
            lock.lock();
            self.running = false;
            --running_;
        }
    }

    // While tasks wait behind the width and none is taken for a while, starts a thread for each running
    // worker that the kernel has asleep (waiting outside the stand-in's own waits).
    void watchLoop()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (unclaimedLocked() == 0 &&
                !watch_.wait_for(lock, kIdleTimeout, [&] { return unclaimedLocked() > 0; })) {
                watching_ = false;
                return;
            }
            const uint64_t taken = taken_;
            watch_.wait_for(lock, kStallCheck);
            if (unclaimedLocked() == 0 || taken_ != taken) continue;
            std::vector<pid_t> unblocked;
            for (const Worker* worker : workers_)
                if (worker->running && worker->blocked == 0) unblocked.push_back(worker->thread);
            lock.unlock();
            const auto runnable = size_t(std::count_if(unblocked.begin(), unblocked.end(), threadRunnable));
            lock.lock();
            size_t wanted = std::min(width_ > runnable ? width_ - runnable : 0, unclaimedLocked());
            for (; wanted > 0 && threads_ < kMaxThreads; --wanted) {
                ++starting_;
                ++threads_;
                lock.unlock();
                const bool started = startThread();
                lock.lock();
                if (!started) break;
            }
        }
    }

    const size_t width_ = processorsAvailable();
    std::mutex mutex_;
    std::condition_variable wake_;    // idle workers
    std::condition_variable watch_;   // the watcher
    std::deque<Task> tasks_;
    std::vector<Worker*> workers_;
    int idle_ = 0;       // threads waiting for a task
    int starting_ = 0;   // threads started that have not yet taken the lock
    int threads_ = 0;    // every worker, idle, starting or running a task
    int running_ = 0;    // workers running a task
    int blocked_ = 0;    // of those, the ones inside a BlockedScope
    uint64_t taken_ = 0;   // tasks taken so far
    bool watching_ = false;   // the watcher thread lives
};

}  // namespace

void submit(const std::string& label, std::function<void()> task) { Pool::shared().submit(label, std::move(task)); }

bool idle() { return Pool::shared().idle(); }

bool startsThread(const Counts& counts)
{
    if (counts.starting > 0 || counts.waiting <= size_t(counts.idle) || counts.threads >= kMaxThreads) return false;
    return counts.running - counts.blocked + counts.idle < int(counts.width);
}

size_t width() { return Pool::shared().width(); }

std::string threadNameForLabel(const std::string& label)
{
    if (label.empty()) return "dispatch-worker";
    size_t start = 0;
    while (label.size() - start > kNameBytes) {
        const size_t dot = label.find('.', start);
        if (dot == std::string::npos || dot + 1 >= label.size()) break;
        start = dot + 1;
    }
    return label.substr(start, kNameBytes);
}

BlockedScope::BlockedScope()
{
    if (!currentWorker) return;
    Pool::shared().blockBegins(*currentWorker);
    counted_ = true;
}

BlockedScope::~BlockedScope()
{
    if (counted_ && currentWorker) Pool::shared().blockEnds(*currentWorker);
}

}  // namespace DispatchPool
