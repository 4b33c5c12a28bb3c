#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <map>
#include <pthread.h>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/DispatchPool.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MainLoopWait.h"
#include "tests/support/TestSupport.h"

namespace {

class DispatchTest : public TrxTest {
protected:
    std::shared_ptr<NSRunLoop> loop() { return NSRunLoop::mainRunLoop(); }
    double elapsed() { return Clock::now().timeIntervalSinceDate(startDate()); }
    // Returns once everything submitted to the serial `queue` so far has run.
    static void drain(const dispatch_queue_t& queue) { dispatch_sync(queue, [] {}); }
};

TEST_F(DispatchTest, TheMainQueueRunsOnTheMainRunLoop)
{
    std::vector<int> order;
    std::atomic<bool> fromBackground{false};
    dispatch_async(dispatch_get_main_queue(), [&] { order.push_back(1); });
    auto group = dispatch_group_create();
    dispatch_group_async(group, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] {
        dispatch_async(dispatch_get_main_queue(), [&] {
            fromBackground = NSThread::isMainThread();
            order.push_back(2);
        });
    });
    dispatch_group_wait(group, DISPATCH_TIME_FOREVER);
    EXPECT_TRUE(order.empty()) << "nothing runs until the loop does";
    // A background block that waits for the main queue gets its answer once the loop runs.
    std::atomic<bool> syncDone{false};
    std::thread waiter([&] {
        dispatch_sync(dispatch_get_main_queue(), [&] { order.push_back(3); });
        syncDone = true;
    });
    EXPECT_TRUE(runMainLoopUntil("the background thread's sync on the main queue", [&] { return syncDone.load(); }));
    waiter.join();
    ASSERT_EQ(3u, order.size());
    EXPECT_EQ(1, order[0]);
    EXPECT_TRUE(fromBackground);
    EXPECT_EQ("main-thread", [] {
        std::string label;
        dispatch_sync(dispatch_get_main_queue(), [&] { label = dispatch_queue_get_label(nullptr); });
        return label;
    }());
}

TEST_F(DispatchTest, ABackgroundWaitForTheMainQueueEndsWhenTheLoopIsReplacedBeforeItRuns)
{
    // A case that ends while a background block waits for the main queue: the reset drops the main run
    // loop with the waiting block unrun. The waiter goes on, and the pool is idle again for the next case.
    std::atomic<bool> ran{false};
    auto group = dispatch_group_create();
    dispatch_group_async(group, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                         [&] { dispatch_sync(dispatch_get_main_queue(), [&] { ran = true; }); });
    // Until the block waits in the loop: a mode of its own runs none of the loop's blocks, but it
    // returns at once when there is none to run.
    ASSERT_TRUE(waitUntil("the block waiting in the main run loop",
                          [&] { return loop()->runMode("trx.test.elsewhere", Clock::now()); }));
    Environment::resetAll();
    EXPECT_EQ(0, dispatch_group_wait(group, DISPATCH_TIME_FOREVER));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(waitUntil("the pool idle", [] { return dispatch_background_work_idle(); }));
}

TEST_F(DispatchTest, DispatchAfterOnTheMainQueueFollowsTheManualClock)
{
    std::vector<double> fired;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 2 * NSEC_PER_SEC), dispatch_get_main_queue(),
                   [&] { fired.push_back(elapsed()); });
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 500 * NSEC_PER_MSEC), dispatch_get_main_queue(),
                   [&] { fired.push_back(elapsed()); });
    loop()->runFor(1.0);
    ASSERT_EQ(1u, fired.size());
    EXPECT_NEAR(0.5, fired[0], 1e-6);
    loop()->runFor(1.0, UITrackingRunLoopMode);
    ASSERT_EQ(2u, fired.size()) << "main-queue work runs in every common mode";
    EXPECT_NEAR(2.0, fired[1], 1e-6);
}

TEST_F(DispatchTest, ASerialQueueRunsOneBlockAtATimeInOrder)
{
    auto queue = dispatch_queue_create("trx.test.serial", DISPATCH_QUEUE_SERIAL);
    std::vector<int> order;   // touched only by the queue's blocks
    std::atomic<int> inside{0}, most{0};
    for (int i = 0; i < 200; ++i) {
        dispatch_async(queue, [&, i] {
            const int now = ++inside;
            for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            order.push_back(i);
            --inside;
        });
    }
    std::string label;
    dispatch_sync(queue, [&] { label = dispatch_queue_get_label(nullptr); });
    EXPECT_EQ("trx.test.serial", label);
    ASSERT_EQ(200u, order.size());
    for (int i = 0; i < 200; ++i) EXPECT_EQ(i, order[i]);
    EXPECT_EQ(1, most.load());
}

TEST_F(DispatchTest, SyncOnTheQueueThatRunsTheCallerRaisesInsteadOfDeadlocking)
{
    auto queue = dispatch_queue_create("trx.test.self", DISPATCH_QUEUE_SERIAL);
    bool raised = false;
    dispatch_sync(queue, [&] {
        try {
            dispatch_sync(queue, [] {});
        } catch (const NSException& e) {
            raised = e.name() == NSInternalInconsistencyException;
        }
    });
    EXPECT_TRUE(raised);
}

TEST_F(DispatchTest, SyncOnAnIdleSerialQueueRunsAtOnceOnTheCallerAndWorkQueuedMeanwhileWaitsForIt)
{
    auto queue = dispatch_queue_create("trx.test.idle", DISPATCH_QUEUE_SERIAL);
    // A worker that ran an earlier case's last block may not have counted itself out yet.
    ASSERT_TRUE(runMainLoopUntil("the pool idle after the earlier cases", [] { return DispatchPool::idle(); }));
    std::atomic<bool> inside{false}, overlapped{false}, queuedRan{false};
    bool poolIdle = false;
    bool poolIdleAfterQueuing = false;
    std::string label;
    std::thread::id ranOn;
    dispatch_sync(queue, [&] {
        inside = true;
        ranOn = std::this_thread::get_id();
        // No worker was woken to hand the queue over.
        poolIdle = DispatchPool::idle();
        label = dispatch_queue_get_label(nullptr);
        dispatch_async(queue, [&] {
            overlapped = inside.load();
            queuedRan = true;
        });
        // The queued block waits for this one: no worker was given the queue while it runs.
        poolIdleAfterQueuing = DispatchPool::idle();
        inside = false;
    });
    EXPECT_TRUE(poolIdle);
    EXPECT_TRUE(poolIdleAfterQueuing);
    EXPECT_EQ(std::this_thread::get_id(), ranOn);
    EXPECT_EQ("trx.test.idle", label);
    dispatch_sync(queue, [] {});
    EXPECT_TRUE(queuedRan);
    EXPECT_FALSE(overlapped);
}

TEST_F(DispatchTest, AConcurrentQueueRunsBlocksSideBySide)
{
    // Two blocks that each wait for the other can only finish when they run at the same time.
    auto queue = dispatch_queue_create("trx.test.concurrent", DISPATCH_QUEUE_CONCURRENT);
    auto first = dispatch_semaphore_create(0), second = dispatch_semaphore_create(0);
    auto group = dispatch_group_create();
    dispatch_group_async(group, queue, [&] {
        dispatch_semaphore_signal(first);
        dispatch_semaphore_wait(second, DISPATCH_TIME_FOREVER);
    });
    dispatch_group_async(group, queue, [&] {
        dispatch_semaphore_signal(second);
        dispatch_semaphore_wait(first, DISPATCH_TIME_FOREVER);
    });
    EXPECT_EQ(0, dispatch_group_wait(group, DISPATCH_TIME_FOREVER));
}

TEST_F(DispatchTest, BurstsOfBlocksThatWaitForOneAnotherAllGetThreads)
{
    // Every block of a burst waits until all of its blocks have started, so each needs a thread of its
    // own. The second burst is larger than the threads the first left idle.
    for (const int count : {16, 64}) {
        std::mutex mutex;
        std::condition_variable allStarted;
        int started = 0;
        auto group = dispatch_group_create();
        for (int i = 0; i < count; ++i) {
            dispatch_group_async(group, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] {
                std::unique_lock lock(mutex);
                ++started;
                allStarted.notify_all();
                allStarted.wait(lock, [&] { return started == count; });
            });
        }
        EXPECT_EQ(0, dispatch_group_wait(group, DISPATCH_TIME_FOREVER)) << "burst of " << count;
    }
}

// ThreadSanitizer's thread start waits until the new thread runs: holding new threads would stop the
// thread that starts them.
#if defined(__SANITIZE_THREAD__)
constexpr bool kStartWaitsForTheNewThread = true;
#else
constexpr bool kStartWaitsForTheNewThread = false;
#endif

// A program run under this process's trace: its exit status, what it printed, and for each thread it
// started, the thread that started it. With `hold`, the threads the program starts between its SIGUSR1
// and SIGUSR2 to itself are held at their first stop until the SIGUSR2.
struct TracedRun {
    pid_t process = -1;
    int status = -1;
    std::string output;
    std::map<pid_t, pid_t> startedBy;
};

// Starts the program `words` with its standard output on a pipe whose reading end goes to `output`;
// `traced`, it stops for this process's trace before it runs the program. -1 when it cannot start.
pid_t startProgram(const std::vector<std::string>& words, bool traced, int* output)
{
    int out[2];
    if (pipe(out) != 0) return -1;
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t process = fork();
    if (process == 0) {
        dup2(out[1], STDOUT_FILENO);
        if (traced) {
            ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            raise(SIGSTOP);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    if (process < 0) {
        close(out[0]);
        return -1;
    }
    *output = out[0];
    return process;
}

// Everything left to read from `fd`, which it closes.
std::string readToEnd(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(fd);
    return text;
}

TracedRun traceThreadStarts(const std::vector<std::string>& words, bool hold)
{
    TracedRun run;
    int output = -1;
    run.process = startProgram(words, true, &output);
    if (run.process < 0) return run;
    int status = 0;
    waitpid(run.process, &status, 0);   // stopped before it runs the program
    ptrace(PTRACE_SETOPTIONS, run.process, nullptr, PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    ptrace(PTRACE_CONT, run.process, nullptr, nullptr);
    bool holding = false;
    std::vector<pid_t> held;
    // The leader's end is reported once every other thread of the program has been waited for.
    for (bool ended = false; !ended;) {
        const pid_t thread = waitpid(-1, &status, __WALL);
        if (thread < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (thread == run.process) {
                run.status = status;
                ended = true;
            }
            continue;
        }
        if (!WIFSTOPPED(status)) continue;
        int signal = WSTOPSIG(status);
        if (signal == SIGTRAP && (status >> 16) == PTRACE_EVENT_CLONE) {
            unsigned long started = 0;
            ptrace(PTRACE_GETEVENTMSG, thread, nullptr, &started);
            run.startedBy[pid_t(started)] = thread;
        }
        if (thread == run.process && (signal == SIGUSR1 || signal == SIGUSR2)) {
            holding = hold && signal == SIGUSR1;
            if (!holding) {
                for (pid_t waiting : held) ptrace(PTRACE_CONT, waiting, nullptr, nullptr);
                held.clear();
            }
            signal = 0;
        }
        // The trace's own stops (its events, a new thread's first stop) are no signal of the program's.
        if (signal == SIGTRAP || signal == SIGSTOP) signal = 0;
        if (WSTOPSIG(status) == SIGSTOP && holding) {
            held.push_back(thread);
            continue;
        }
        ptrace(PTRACE_CONT, thread, nullptr, signal);
    }
    run.output = readToEnd(output);
    return run;
}

TEST_F(DispatchTest, ABurstCostsItsSubmitterOneThreadStartTheNewThreadsStartTheRest)
{
    // The child submits from its main thread, each block's thread prints its id. The threads started
    // during the submission are held until it is over, as when a fast submitter meets slow thread
    // starts: the submitter starts one, and each new thread the next. (Without the hold, a submitter
    // slower than a thread start may start another once the chain has caught up with it.)
    constexpr int kCount = 16;
    const TracedRun run =
        traceThreadStarts({TRX_DISPATCH_BURST_CHILD, std::to_string(kCount)}, !kStartWaitsForTheNewThread);
    ASSERT_GT(run.process, 0);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status;
    std::set<pid_t> blockThreads;
    std::istringstream lines(run.output);
    for (long thread; lines >> thread;) blockThreads.insert(pid_t(thread));
    ASSERT_EQ(size_t(kCount), blockThreads.size()) << "every block of the burst on a thread of its own";
    // Past the pool's width the blocks' threads are started by the pool's watcher, which sees the
    // workers asleep; never by the submitter.
    int bySubmitter = 0;
    for (pid_t thread : blockThreads) {
        const auto starter = run.startedBy.find(thread);
        ASSERT_NE(run.startedBy.end(), starter) << "thread " << thread;
        if (starter->second == run.process) ++bySubmitter;
    }
    if (kStartWaitsForTheNewThread) EXPECT_LE(1, bySubmitter);
    else EXPECT_EQ(1, bySubmitter);
}

TEST_F(DispatchTest, ThePoolStartsAThreadOnlyForTasksNoWorkerWillTakeWhileFewerThanTheWidthRun)
{
    using DispatchPool::kMaxThreads;
    struct Case {
        const char* name;
        DispatchPool::Counts counts;
        bool starts;
    };
    const Case cases[] = {
        {"a first task, no thread yet", {.width = 2, .waiting = 1}, true},
        {"one runs, tasks wait", {.width = 2, .waiting = 3, .threads = 1, .running = 1}, true},
        {"the width runs", {.width = 2, .waiting = 3, .threads = 2, .running = 2}, false},
        {"one of the width waits in a blocked scope", {.width = 2, .waiting = 3, .threads = 2, .running = 2, .blocked = 1}, true},
        // Idle workers woken for the tasks have not taken them yet: they are as good as running.
        {"three tasks meet two woken workers", {.width = 2, .waiting = 3, .idle = 2, .threads = 2}, false},
        {"three tasks meet a woken and a running worker", {.width = 2, .waiting = 3, .idle = 1, .threads = 2, .running = 1}, false},
        {"three tasks meet one woken worker", {.width = 2, .waiting = 3, .idle = 1, .threads = 1}, true},
        {"idle workers will take every task", {.width = 2, .waiting = 2, .idle = 2, .threads = 2}, false},
        {"nothing waits", {.width = 2, .threads = 1, .running = 1}, false},
        {"a thread on its way looks again itself", {.width = 2, .waiting = 3, .starting = 1, .threads = 1}, false},
        {"one below the thread bound, all blocked",
         {.width = 2, .waiting = 1, .threads = kMaxThreads - 1, .running = kMaxThreads - 1, .blocked = kMaxThreads - 1}, true},
        {"at the thread bound, all blocked",
         {.width = 2, .waiting = 1, .threads = kMaxThreads, .running = kMaxThreads, .blocked = kMaxThreads}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.starts, DispatchPool::startsThread(c.counts)) << "case " << c.name;
}

TEST_F(DispatchTest, PastTheWidthOnlyThePoolsWatcherStartsThreadsForBlocksThatDoNotWait)
{
    // A fresh process: no thread of an earlier case is idle in its pool. Its submitter and workers start
    // a worker only while fewer than the width are there to run tasks (idle, on their way or running);
    // the watcher adds one for each worker it sees asleep, as it may on a busy machine (a worker waiting
    // for the pool's lock) and as it does under the trace, whose stops look like sleep. So however many
    // the watcher adds, the workers that anyone else started are no more than the width.
    constexpr int kCount = 64;
    const TracedRun run = traceThreadStarts({TRX_DISPATCH_BURST_CHILD, std::to_string(kCount), "free"}, false);
    ASSERT_GT(run.process, 0);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status;

    std::istringstream lines(run.output);
    size_t blocks = 0;
    std::string line;
    while (std::getline(lines, line) && line != "threads") ++blocks;
    EXPECT_EQ(size_t(kCount), blocks);
    std::map<pid_t, std::string> names;
    std::set<pid_t> watchers;   // the watcher, and any worker it started that has not named itself yet
    for (long thread; lines >> thread && std::getline(lines >> std::ws, line);) {
        names[pid_t(thread)] = line;
        if (line == "dispatch-watch") watchers.insert(pid_t(thread));
    }
    // The workers by the names the pool gives them. One that has not run yet carries its starter's name:
    // a worker's is among these, the program's (and so a sanitizer's thread's) is not.
    const std::string blockName =
        DispatchPool::threadNameForLabel(dispatch_queue_get_label(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0)));
    std::vector<std::string> counted;
    for (const auto& [thread, name] : names) {
        if (name != "dispatch-idle" && name != blockName) continue;
        const auto starter = run.startedBy.find(thread);
        ASSERT_NE(run.startedBy.end(), starter) << "thread " << thread << " " << name;
        if (!watchers.contains(starter->second))
            counted.push_back(std::to_string(thread) + " " + name + " started by " + std::to_string(starter->second));
    }
    EXPECT_GE(DispatchPool::width(), counted.size())
        << "workers started by others than the watcher: " << ::testing::PrintToString(counted);
}

TEST_F(DispatchTest, AThreadCarriesTheLabelOfTheQueueWhoseBlockItRuns)
{
    struct Case {
        const char* label;
        const char* name;
    };
    const Case cases[] = {
        {"trx.test.serial", "trx.test.serial"},   // 15 bytes: all of it
        {"trx.test.serial2", "test.serial2"},     // 16: the first part goes
        {"com.blackbox.sdk.analytics.high-priority", "high-priority"},
        {"averyveryverylonglabel", "averyveryverylo"},   // one part: its start
        {"", "dispatch-worker"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.name, DispatchPool::threadNameForLabel(c.label)) << "case " << c.label;
        auto queue = dispatch_queue_create(c.label, DISPATCH_QUEUE_SERIAL);
        char name[32] = {};
        std::string seen;
        auto group = dispatch_group_create();
        dispatch_group_async(group, queue, [&] {
            pthread_getname_np(pthread_self(), name, sizeof name);
            seen = name;
        });
        dispatch_group_wait(group, DISPATCH_TIME_FOREVER);
        EXPECT_EQ(c.name, seen) << "case " << c.label;
    }
}

TEST_F(DispatchTest, GroupsNotifyWhenEmptyAndWaitsTimeOutOnTheManualClock)
{
    auto group = dispatch_group_create();
    std::atomic<int> done{0};
    for (int i = 0; i < 10; ++i) dispatch_group_async(group, dispatch_get_global_queue(0, 0), [&] { ++done; });
    EXPECT_EQ(0, dispatch_group_wait(group, DISPATCH_TIME_FOREVER));
    EXPECT_EQ(10, done.load());

    bool notified = false;
    dispatch_group_enter(group);
    dispatch_group_notify(group, dispatch_get_main_queue(), [&] { notified = true; });
    EXPECT_NE(0, dispatch_group_wait(group, DISPATCH_TIME_NOW));

    // A wait of five seconds ends when the manual clock gets there, whoever moves it.
    const dispatch_time_t deadline = dispatch_time(DISPATCH_TIME_NOW, 5 * NSEC_PER_SEC);
    long waited = 0;
    std::thread waiter([&] { waited = dispatch_group_wait(group, deadline); });
    Clock::advanceTo(startDate().dateByAddingTimeInterval(5.0));
    waiter.join();
    EXPECT_NE(0, waited);

    loop()->runFor(0);
    EXPECT_FALSE(notified);
    dispatch_group_leave(group);
    loop()->runFor(0);
    EXPECT_TRUE(notified);
    EXPECT_THROW(dispatch_group_leave(group), NSException);
}

TEST_F(DispatchTest, SemaphoresCountAndTimeOut)
{
    auto semaphore = dispatch_semaphore_create(2);
    EXPECT_EQ(0, dispatch_semaphore_wait(semaphore, DISPATCH_TIME_NOW));
    EXPECT_EQ(0, dispatch_semaphore_wait(semaphore, DISPATCH_TIME_NOW));
    EXPECT_NE(0, dispatch_semaphore_wait(semaphore, DISPATCH_TIME_NOW));
    dispatch_semaphore_signal(semaphore);
    EXPECT_EQ(0, dispatch_semaphore_wait(semaphore, dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC)));
    EXPECT_EQ(nullptr, dispatch_semaphore_create(-1));
}

TEST_F(DispatchTest, OnceRunsOnceAcrossThreads)
{
    static dispatch_once_t token;
    token = 0;
    std::atomic<int> runs{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { dispatch_once(&token, [&] { ++runs; }); });
    for (auto& t : threads) t.join();
    dispatch_once(&token, [&] { ++runs; });
    EXPECT_EQ(1, runs.load());
}

TEST_F(DispatchTest, BackgroundTimedWorkIsReleasedInOrderAsTheManualClockAdvances)
{
    auto queue = dispatch_queue_create("trx.test.timers", DISPATCH_QUEUE_SERIAL);
    std::vector<int> seen;   // written only on `queue`
    auto source = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, queue);
    dispatch_source_set_timer(source, dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC), NSEC_PER_SEC, 0);
    dispatch_source_set_event_handler(source, [&] { seen.push_back(0); });
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 2500 * NSEC_PER_MSEC), queue, [&] { seen.push_back(1); });
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 0), queue, [&] { seen.push_back(2); });

    drain(queue);
    ASSERT_EQ(1u, seen.size()) << "due at once; the suspended timer has not started";
    EXPECT_EQ(2, seen[0]);

    dispatch_resume(source);
    loop()->runFor(3.5);   // the main loop moves the clock; background work follows it
    drain(queue);
    // The timer at 1, 2 and 3 s, the delayed block at 2.5 s.
    EXPECT_EQ((std::vector<int>{2, 0, 0, 1, 0}), seen);

    bool cancelled = false;
    dispatch_source_set_cancel_handler(source, [&] { cancelled = true; });
    dispatch_source_cancel(source);
    EXPECT_NE(0, dispatch_source_testcancel(source));
    loop()->runFor(5.0);
    drain(queue);
    EXPECT_EQ(5u, seen.size());
    EXPECT_TRUE(cancelled);
}

// Timed work keeps its time on a manual clock anywhere from 1970 on: before 2001 (where the clock's
// line is negative) a block due in 2 s used to run at once and a timed wait to last until 2001; past 2293
// the nanoseconds from 2001 no longer fit a signed count and wrapped into the past.
TEST_F(DispatchTest, TimedWorkKeepsItsTimeOnAManualClockFrom1970On)
{
    struct Case {
        const char* name;
        double since1970;
    };
    for (const Case& c : {Case{"1970-01-01 00:00:01", 1}, Case{"1999-12-31 23:59:59", 946684799},
                          Case{"2293-06-01", 10195804800}, Case{"2500-01-01", 16725225600}}) {
        SCOPED_TRACE(c.name);
        const NSDate start = NSDate::dateWithTimeIntervalSince1970(c.since1970);
        Clock::setManual(start);
        auto queue = dispatch_queue_create("trx.test.far", DISPATCH_QUEUE_SERIAL);
        std::atomic<bool> ran{false};
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 2 * NSEC_PER_SEC), queue, [&] { ran = true; });
        Clock::advanceTo(start.dateByAddingTimeInterval(1.5));
        drain(queue);
        EXPECT_FALSE(ran.load()) << "ran before it was due";
        Clock::advanceTo(start.dateByAddingTimeInterval(2.0));
        drain(queue);
        EXPECT_TRUE(ran.load()) << "did not run when due";

        // A timed wait ends at its deadline, not before, whoever moves the clock.
        auto semaphore = dispatch_semaphore_create(0);
        const dispatch_time_t deadline = dispatch_time(DISPATCH_TIME_NOW, 3 * NSEC_PER_SEC);
        std::atomic<long> waited{-1};
        std::thread waiter([&] { waited = dispatch_semaphore_wait(semaphore, deadline); });
        Clock::advanceTo(start.dateByAddingTimeInterval(4.0));
        EXPECT_EQ(-1, waited.load()) << "the wait ended early";
        Clock::advanceTo(start.dateByAddingTimeInterval(5.0));
        waiter.join();
        EXPECT_NE(0, waited.load());
    }
}

TEST_F(DispatchTest, AMainQueueTimerSourceFiresWithTheLoopsOtherTimers)
{
    std::vector<double> fired;
    auto source = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, dispatch_get_main_queue());
    dispatch_source_set_timer(source, dispatch_time(DISPATCH_TIME_NOW, 250 * NSEC_PER_MSEC), 500 * NSEC_PER_MSEC, 0);
    dispatch_source_set_event_handler(source, [&] { fired.push_back(elapsed()); });
    dispatch_resume(source);
    loop()->runFor(1.5);
    ASSERT_EQ(3u, fired.size());
    EXPECT_NEAR(0.25, fired[0], 1e-6);
    EXPECT_NEAR(1.25, fired[2], 1e-6);

    dispatch_suspend(source);
    loop()->runFor(2.0);
    EXPECT_EQ(3u, fired.size());
    dispatch_resume(source);
    loop()->runFor(0);
    EXPECT_EQ(4u, fired.size()) << "a held-up firing comes once on resume";

    // A one-shot timer.
    dispatch_source_set_timer(source, dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC), DISPATCH_TIME_FOREVER, 0);
    loop()->runFor(10.0);
    EXPECT_EQ(5u, fired.size());
    dispatch_source_cancel(source);
}

}  // namespace
