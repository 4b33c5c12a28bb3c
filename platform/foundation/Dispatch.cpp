/*
 * Implements the dispatch calls declared in Dispatch.h: queues, once tokens, groups, semaphores
 * and timer sources, all on the clock's monotonic line. Serial and concurrent queues hand blocks
 * to DispatchPool, and the main queue posts them to the main run loop. Timed work for the main
 * queue becomes main-loop timers. Timed work for other queues goes through the TimerService
 * singleton, which sleeps on a thread in real mode and is released by the clock's listener calls
 * in manual mode. Timed waits share one helper, waitUntil, which in manual mode registers a
 * listener so that a clock step can end the wait. A thread-local stack of running queues serves
 * both label lookup and the serial dispatch_sync check.
 */
#include "platform/foundation/Dispatch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchPool.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSTimer.h"

namespace {

// Due times within a microsecond of "now" count as now (see NSRunLoop).
constexpr double kSameInstant = 1e-6;
// A repeating timer source fires at most this often.
constexpr double kMinimumInterval = 0.0001;

// Every due time and deadline in this file is read against this one source, so manual and real
// clocks are handled alike.
double nowSeconds() { return Clock::monotonicSeconds(); }

// A dispatch time counts the nanoseconds of the line from 1970 on: the manual clock's line counts from
// 2001 and is negative before it, and unsigned nanoseconds from 1970 reach the year 2554 (a signed
// count from 2001 would end in 2293).
constexpr double kLineOrigin = -NSTimeIntervalSince1970;

// Held at the ends of what a dispatch time holds: 0 would read as DISPATCH_TIME_NOW, and a time past
// its last nanosecond stays there rather than wrapping round into the past.
dispatch_time_t secondsToTime(double seconds)
{
    // A double of DISPATCH_TIME_FOREVER rounds up to 2^64, which a uint64 cannot hold; 2^64 - 4096
    // is exact in a double and converts back without loss.
    constexpr double kLast = double(DISPATCH_TIME_FOREVER - 4096);   // below FOREVER as a double too
    // Example: seconds = kLineOrigin + 1.5 gives 1500000000. A NaN or any time before the 1970
    // point fails the next test and yields 1.
    const double nanoseconds = std::round((seconds - kLineOrigin) * 1e9);
    if (!(nanoseconds >= 1)) return 1;
    if (nanoseconds >= kLast) return dispatch_time_t(kLast);
    return static_cast<dispatch_time_t>(nanoseconds);
}

// The inverse of secondsToTime, except that DISPATCH_TIME_NOW (0) is read as the current time
// rather than as the 1970 point.
double timeToSeconds(dispatch_time_t t)
{
    if (t == DISPATCH_TIME_NOW) return nowSeconds();
    return double(t) / 1e9 + kLineOrigin;
}

// ---------------------------------------------------------------------------------------------------
// Timed work for queues other than the main queue. Real mode: one thread sleeps until the next item.
// Manual mode: the clock releases items as it advances (ManualTimeListener).

class TimerService : public Clock::ManualTimeListener {
public:
    // The heap shared_ptr is never freed, so the detached loop thread, which uses `this`, never
    // outlives the service at process exit. Registration as a clock listener and the reset hook
    // happen once, on first use.
    static TimerService& shared()
    {
        static std::shared_ptr<TimerService>* service = [] {
            auto* s = new std::shared_ptr<TimerService>(std::make_shared<TimerService>());
            Clock::addManualTimeListener(*s);
            Environment::registerReset("Dispatch.timers", [] { shared().clear(); });
            return s;
        }();
        return **service;
    }

    // `action` runs once when the clock reaches `due` (seconds on the monotonic line). It must be quick
    // and take no lock its scheduler holds: in manual mode an item already due runs inline.
    uint64_t schedule(double due, std::function<void()> action)
    {
        // Due actions are collected under the lock and run after it is released, so an action may
        // itself call schedule or cancel.
        std::vector<std::function<void()>> dueNow;
        uint64_t id;
        {
            std::lock_guard lock(mutex_);
            // Ids start at 1 and only grow; 0 stays free to mean "not scheduled" in
            // DispatchSource.
            id = nextId_++;
            items_.emplace(Key{due, id}, std::move(action));
            // In manual mode nothing else would release an item that is already due, so schedule
            // releases it itself. In real mode the loop thread is woken to work out its wait again
            // against the new earliest item.
            if (Clock::isManual()) {
                dueNow = takeDueLocked(nowSeconds());
            } else {
                startThreadLocked();
                wake_.notify_all();
            }
        }
        for (auto& a : dueNow) a();
        return id;
    }

    void cancel(uint64_t id)
    {
        // Declared before the lock, so the erased action is destroyed only after the mutex is
        // released; its captures may run destructors that take locks.
        std::function<void()> dropped;
        std::lock_guard lock(mutex_);
        // A linear search, because the map is ordered by due time, not by id. An unknown id, or
        // one that has already fired, changes nothing.
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            if (it->first.id == id) {
                dropped = std::move(it->second);
                items_.erase(it);
                return;
            }
        }
    }

    void clear()
    {
        // The swapped-out items are destroyed after the lock is released, for the same reason as
        // in cancel.
        std::map<Key, std::function<void()>> dropped;
        std::lock_guard lock(mutex_);
        dropped.swap(items_);
    }

    // The earliest due time, so that a manual clock stepping forward stops at each item's time in
    // order.
    std::optional<NSDate> nextManualDeadline() override
    {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        return NSDate{items_.begin()->first.due};
    }

    void manualTimeAdvanced(NSDate now) override
    {
        std::vector<std::function<void()>> due;
        {
            std::lock_guard lock(mutex_);
            due = takeDueLocked(now.secondsSinceReferenceDate);
        }
        for (auto& a : due) a();
    }

private:
    // Ordered by due time, then by id, so items with equal times run in the order they were
    // scheduled, and no two keys are ever equal.
    struct Key {
        double due;
        uint64_t id;
        bool operator<(const Key& o) const { return due < o.due || (due == o.due && id < o.id); }
    };

    std::vector<std::function<void()>> takeDueLocked(double now)
    {
        std::vector<std::function<void()>> due;
        // Items within kSameInstant of now count as due, so a time computed with rounding error
        // still fires on the step that reaches it.
        while (!items_.empty() && items_.begin()->first.due <= now + kSameInstant) {
            due.push_back(std::move(items_.begin()->second));
            items_.erase(items_.begin());
        }
        return due;
    }

    void startThreadLocked()
    {
        // The thread starts on the first real-mode schedule and runs for the life of the process.
        if (threadStarted_) return;
        threadStarted_ = true;
        std::thread([this] { realLoop(); }).detach();
    }

    void realLoop()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            // The lock is held throughout except while actions run; each wait releases it, so
            // schedule can add items and notify.
            if (Clock::isManual()) {
                // The clock releases items itself; look again now and then in case it turns real.
                wake_.wait_for(lock, std::chrono::milliseconds(200));
                continue;
            }
            if (items_.empty()) {
                wake_.wait(lock);
                continue;
            }
            // Any wakeup, spurious, a notify or a timeout, goes round the loop and checks again,
            // so an earlier item added meanwhile is seen.
            const double wait = items_.begin()->first.due - nowSeconds();
            if (wait > 0) {
                wake_.wait_for(lock, std::chrono::duration<double>(wait));
                continue;
            }
            auto due = takeDueLocked(nowSeconds());
            // Actions run unlocked, so they may schedule more work; due.clear() destroys them
            // before the lock is taken again.
            lock.unlock();
            for (auto& a : due) a();
            due.clear();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<Key, std::function<void()>> items_;
    uint64_t nextId_ = 1;
    bool threadStarted_ = false;
};

// Wakes a timed wait when the manual clock moves, so it can see its deadline pass.
class WaitListener : public Clock::ManualTimeListener {
public:
    // `owner` is the object that holds `mutex` and `cv` (a group or a semaphore), kept as a
    // type-erased shared_ptr.
    WaitListener(std::shared_ptr<void> owner, std::mutex& mutex, std::condition_variable& cv, double deadline)
        : owner_(std::move(owner)), mutex_(mutex), cv_(cv), deadline_(deadline)
    {
    }
    // Asks the manual clock to stop at this deadline, so that an advance past it wakes the waiter
    // at its exact time.
    std::optional<NSDate> nextManualDeadline() override { return NSDate{deadline_}; }
    void manualTimeAdvanced(NSDate) override
    {
        { std::lock_guard lock(mutex_); }
        cv_.notify_all();
    }

private:
    std::shared_ptr<void> owner_;   // keeps the mutex and the condition alive while the clock holds us
    std::mutex& mutex_;
    std::condition_variable& cv_;
    double deadline_;
};

// Waits until `ready()` or until `deadline`. Returns ready().
template <class Ready>
bool waitUntil(const std::shared_ptr<void>& owner, std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
               dispatch_time_t deadline, Ready ready)
{
    // A condition that already holds succeeds even for DISPATCH_TIME_NOW; NOW with the condition
    // false returns at once without blocking.
    if (ready()) return true;
    if (deadline == DISPATCH_TIME_NOW) return false;
    // Tells the pool this thread is blocked for the rest of the wait, which the header says lets
    // the pool grow.
    DispatchPool::BlockedScope blocked;
    if (deadline == DISPATCH_TIME_FOREVER) {
        cv.wait(lock, ready);
        return true;
    }
    const double until = timeToSeconds(deadline);
    if (!Clock::isManual()) {
        using namespace std::chrono;
        // The deadline's seconds are taken as a steady_clock time point; wait_until with the
        // predicate returns the predicate's value when it wakes.
        const auto point = steady_clock::time_point(duration_cast<steady_clock::duration>(duration<double>(until)));
        return cv.wait_until(lock, point, ready);
    }
    // Manual mode: the listener wakes this wait on each clock step, and the loop ends once the
    // condition holds or the clock is within kSameInstant of the deadline.
    auto listener = std::make_shared<WaitListener>(owner, *lock.mutex(), cv, until);
    Clock::addManualTimeListener(listener);
    while (!ready() && Clock::monotonicSeconds() < until - kSameInstant) cv.wait(lock);
    // The listener is removed before returning, so the clock holds no reference to a wait that has
    // ended.
    Clock::removeManualTimeListener(listener.get());
    return ready();
}

// A stack, because a block run by dispatch_sync may call dispatch_sync again, and each call pushes
// the queue it runs for. It is read by syncSerial and by dispatch_queue_get_label.
thread_local std::vector<const DispatchQueue*> runningQueues;

// RAII, so the entry is popped even when the block throws.
struct RunningQueueScope {
    explicit RunningQueueScope(const DispatchQueue* q) { runningQueues.push_back(q); }
    ~RunningQueueScope() { runningQueues.pop_back(); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Queues

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    // main posts to the main run loop, concurrent hands each block straight to the pool, and
    // serial runs blocks one at a time through its own deque.
    enum class Kind { main, serial, concurrent };

    DispatchQueue(std::string label, Kind kind) : label_(std::move(label)), kind_(kind) {}

    const std::string& label() const { return label_; }
    Kind kind() const { return kind_; }

    void async(dispatch_block_t block)
    {
        switch (kind_) {
        case Kind::main: {
            // The captured shared_ptr keeps the queue alive until the posted block has run, even
            // when the caller drops its handle.
            auto self = shared_from_this();
            NSRunLoop::mainRunLoop()->performBlock([self, block = std::move(block)] {
                RunningQueueScope scope(self.get());
                block();
            });
            return;
        }
        case Kind::concurrent: {
            auto self = shared_from_this();
            DispatchPool::submit(label_, [self, block = std::move(block)] {
                RunningQueueScope scope(self.get());
                block();
            });
            return;
        }
        // Serial blocks are not submitted one by one; they join items_, and a single drain task
        // runs them in order.
        case Kind::serial:
            enqueue(Item{std::move(block), nullptr});
            return;
        }
    }

    void sync(const dispatch_block_t& block)
    {
        switch (kind_) {
        case Kind::main:
            if (NSThread::isMainThread()) {
                RunningQueueScope scope(this);
                block();
            } else {
                syncOnMain(block);
            }
            return;
        // Blocks on a concurrent queue run side by side, so a sync call has no earlier block to
        // wait for and runs at once on the caller's thread.
        case Kind::concurrent: {
            RunningQueueScope scope(this);
            block();
            return;
        }
        case Kind::serial:
            syncSerial(block);
            return;
        }
    }

private:
    // A dispatch_sync waiting for its turn on a serial queue.
    struct Turn {
        std::mutex mutex;
        std::condition_variable cv;
        bool started = false;
        bool done = false;
    };
    // Exactly one of the two members is set: a block for async, or a turn for sync.
    struct Item {
        dispatch_block_t block;
        std::shared_ptr<Turn> turn;
    };

    void enqueue(Item item)
    {
        bool start = false;
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(item));
            // draining_ is set under the same mutex that drain uses to see the deque empty, so at
            // most one drain task runs per queue, and a push after drain's last check starts a new
            // one.
            if (!draining_) start = draining_ = true;
        }
        if (start) DispatchPool::submit(label_, [self = shared_from_this()] { self->drain(); });
    }

    void drain()
    {
        RunningQueueScope scope(this);
        for (;;) {
            // Each item is moved out under the lock and run outside it, so a block may enqueue
            // onto its own queue.
            Item item;
            {
                std::lock_guard lock(mutex_);
                if (items_.empty()) {
                    draining_ = false;
                    return;
                }
                item = std::move(items_.front());
                items_.pop_front();
            }
            // For a sync turn, the drain task hands over and waits, so the caller's block runs on
            // the caller's thread while no other block of this queue can start.
            if (item.turn) {
                // Hand the queue to the waiting caller and hold it until the caller's block is done.
                DispatchPool::BlockedScope blocked;
                std::unique_lock lock(item.turn->mutex);
                item.turn->started = true;
                item.turn->cv.notify_all();
                item.turn->cv.wait(lock, [&] { return item.turn->done; });
            } else {
                item.block();
            }
        }
    }

    void syncSerial(const dispatch_block_t& block)
    {
        // A block of this queue, or a sync nested inside one, would wait for a turn that could
        // only come after itself; this raises instead.
        if (std::find(runningQueues.begin(), runningQueues.end(), this) != runningQueues.end())
            NSException::raise(NSInternalInconsistencyException,
                               "dispatch_sync called on queue already owned by current thread: " + label_);
        auto turn = std::make_shared<Turn>();
        enqueue(Item{nullptr, turn});
        {
            DispatchPool::BlockedScope blocked;
            std::unique_lock lock(turn->mutex);
            // Waits until every item queued before this turn has run.
            turn->cv.wait(lock, [&] { return turn->started; });
        }
        // The destructor marks the turn done even when the block throws, so the drain task always
        // resumes.
        struct Release {
            Turn& t;
            ~Release()
            {
                std::lock_guard lock(t.mutex);
                t.done = true;
                t.cv.notify_all();
            }
        } release{*turn};
        // Declared after `release`, so the queue is popped from runningQueues before the drain
        // task is freed.
        RunningQueueScope scope(this);
        block();
    }

    void syncOnMain(const dispatch_block_t& block)
    {
        // Ends the caller's wait once the posted block has run, or once the main run loop drops it
        // without running it (the loop is replaced when the process's state is reset): a thread
        // waiting for a block that will never run would hold its queue and its worker for good.
        class Release {
        public:
            // finish can run twice, once from the posted block and once from the destructor; the
            // second call only sets done again.
            explicit Release(std::shared_ptr<Turn> turn) : turn_(std::move(turn)) {}
            Release(const Release&) = delete;
            Release& operator=(const Release&) = delete;
            ~Release() { finish(); }
            void finish()
            {
                std::lock_guard lock(turn_->mutex);
                turn_->done = true;
                turn_->cv.notify_all();
            }

        private:
            std::shared_ptr<Turn> turn_;
        };
        auto turn = std::make_shared<Turn>();
        // The Release is shared between this frame and the posted block. After the reset below,
        // only the posted block holds it, so the run loop destroying the block unrun also ends the
        // wait.
        auto release = std::make_shared<Release>(turn);
        // An exception thrown by the block on the main thread is stored here and thrown again on
        // the caller's thread.
        auto failure = std::make_shared<std::exception_ptr>();
        auto self = shared_from_this();
        // `block` is captured by reference; the caller stays in this frame until done is set, and
        // that happens only after the block has returned or been dropped.
        NSRunLoop::mainRunLoop()->performBlock([self, release, failure, &block] {
            try {
                RunningQueueScope scope(self.get());
                block();
            } catch (...) {
                *failure = std::current_exception();
            }
            release->finish();
        });
        release.reset();
        DispatchPool::BlockedScope blocked;
        std::unique_lock lock(turn->mutex);
        turn->cv.wait(lock, [&] { return turn->done; });
        if (*failure) std::rethrow_exception(*failure);
    }

    const std::string label_;
    const Kind kind_;
    std::mutex mutex_;
    std::deque<Item> items_;
    bool draining_ = false;
};

dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta)
{
    // Example: dispatch_time(DISPATCH_TIME_NOW, 2 * NSEC_PER_SEC) is now plus two seconds. The
    // result goes through secondsToTime, so it is clamped to the range 1 to just below FOREVER.
    if (when == DISPATCH_TIME_FOREVER) return DISPATCH_TIME_FOREVER;
    const double base = timeToSeconds(when);
    return secondsToTime(base + double(delta) / 1e9);
}

// The `when` argument is ignored; the result counts from now.
dispatch_time_t dispatch_walltime(const void*, int64_t delta) { return dispatch_time(DISPATCH_TIME_NOW, delta); }

dispatch_queue_t dispatch_get_main_queue()
{
    // Created on first use and never freed, so the main queue stays valid during process exit.
    static dispatch_queue_t* main = new dispatch_queue_t(
        std::make_shared<DispatchQueue>("main-thread", DispatchQueue::Kind::main));
    return *main;
}

dispatch_queue_t dispatch_get_global_queue(long priority, unsigned long)
{
    // Four queues, created once and never freed, shared by every caller.
    static dispatch_queue_t* queues = new dispatch_queue_t[4]{
        std::make_shared<DispatchQueue>("global-queue.high", DispatchQueue::Kind::concurrent),
        std::make_shared<DispatchQueue>("global-queue.default", DispatchQueue::Kind::concurrent),
        std::make_shared<DispatchQueue>("global-queue.low", DispatchQueue::Kind::concurrent),
        std::make_shared<DispatchQueue>("global-queue.background", DispatchQueue::Kind::concurrent),
    };
    // Example: 2 or more gives high; -1, 0 and 1 give default; -32767 through -2 give low; -32768
    // and below give background.
    if (priority >= DISPATCH_QUEUE_PRIORITY_HIGH) return queues[0];
    if (priority > DISPATCH_QUEUE_PRIORITY_LOW) return queues[1];
    if (priority > DISPATCH_QUEUE_PRIORITY_BACKGROUND) return queues[2];
    return queues[3];
}

dispatch_queue_t dispatch_queue_create(const char* label, dispatch_queue_attr_t attr)
{
    // A null label becomes the empty label; any attribute other than DISPATCH_QUEUE_CONCURRENT
    // makes a serial queue.
    return std::make_shared<DispatchQueue>(label ? label : "", attr == DISPATCH_QUEUE_CONCURRENT
                                                                  ? DispatchQueue::Kind::concurrent
                                                                  : DispatchQueue::Kind::serial);
}

std::string dispatch_queue_get_label(const dispatch_queue_t& queue)
{
    if (queue) return queue->label();
    // The innermost queue on this thread's stack, which is the one whose block, or nested sync
    // block, is running now.
    return runningQueues.empty() ? std::string() : runningQueues.back()->label();
}

void dispatch_async(const dispatch_queue_t& queue, dispatch_block_t block)
{
    NSParameterAssert(queue);
    queue->async(std::move(block));
}

void dispatch_sync(const dispatch_queue_t& queue, dispatch_block_t block)
{
    NSParameterAssert(queue);
    queue->sync(block);
}

namespace {

// A one-shot timer of the main run loop (every common mode, as main-queue blocks run) at a time on the
// dispatch line.
std::shared_ptr<NSTimer> mainLoopTimerAt(double due, std::function<void()> action)
{
    // The due time is turned into a delay from now, clamped at zero so a past time fires on the
    // loop's next pass, and the timer is set at that delay from Clock::now on the date line.
    const double delay = due - nowSeconds();
    auto timer = std::make_shared<NSTimer>(Clock::now().dateByAddingTimeInterval(std::max(delay, 0.0)), 0, false,
                                           [action = std::move(action)](NSTimer&) { action(); });
    NSRunLoop::mainRunLoop()->addTimer(timer, NSRunLoopCommonModes);
    return timer;
}

}  // namespace

void dispatch_after(dispatch_time_t when, const dispatch_queue_t& queue, dispatch_block_t block)
{
    NSParameterAssert(queue);
    // FOREVER means never: the block is dropped without running.
    if (when == DISPATCH_TIME_FOREVER) return;
    const double due = timeToSeconds(when);
    if (queue->kind() == DispatchQueue::Kind::main) {
        // The scope lets the block see the main queue as its running queue, as async blocks on it
        // do.
        mainLoopTimerAt(due, [queue, block = std::move(block)] {
            RunningQueueScope scope(queue.get());
            block();
        });
        return;
    }
    // A time already past goes straight to the queue without a round trip through the timer
    // service.
    if (due <= nowSeconds()) {
        queue->async(std::move(block));
        return;
    }
    // The timer service only submits the block to the queue when the time comes; the block itself
    // runs on the pool, off the timer thread.
    TimerService::shared().schedule(due, [queue, block = std::move(block)]() mutable { queue->async(std::move(block)); });
}

// ---------------------------------------------------------------------------------------------------
// Once

void dispatch_once(dispatch_once_t* token, const dispatch_block_t& block)
{
    // Token states: 0 not started, 1 running, 2 done. The acquire load pairs with the release
    // store below, so a fast-path caller sees everything the block wrote.
    if (token->load(std::memory_order_acquire) == 2) return;
    // One mutex and condition for all tokens, never freed; a finishing block wakes every waiter,
    // and each checks its own token again.
    static std::mutex* mutex = new std::mutex;
    static std::condition_variable* cv = new std::condition_variable;
    std::unique_lock lock(*mutex);
    for (;;) {
        const long state = token->load();
        if (state == 2) return;
        if (state == 0) break;
        cv->wait(lock);
    }
    // The block runs with the lock released, so other tokens can start and finish meanwhile;
    // waiters on this token see state 1 and sleep.
    token->store(1);
    lock.unlock();
    try {
        block();
    } catch (...) {
        lock.lock();
        token->store(0);   // not done: the next caller tries again
        cv->notify_all();
        throw;
    }
    lock.lock();
    token->store(2, std::memory_order_release);
    cv->notify_all();
}

// ---------------------------------------------------------------------------------------------------
// Groups

class DispatchGroup : public std::enable_shared_from_this<DispatchGroup> {
public:
    // `count` is the number of enters not yet matched by a leave; `notifies` holds the blocks to
    // submit when it returns to zero.
    std::mutex mutex;
    std::condition_variable cv;
    long count = 0;
    std::vector<std::pair<dispatch_queue_t, dispatch_block_t>> notifies;
};

dispatch_group_t dispatch_group_create() { return std::make_shared<DispatchGroup>(); }

void dispatch_group_enter(const dispatch_group_t& group)
{
    std::lock_guard lock(group->mutex);
    ++group->count;
}

void dispatch_group_leave(const dispatch_group_t& group)
{
    std::vector<std::pair<dispatch_queue_t, dispatch_block_t>> notifies;
    {
        std::lock_guard lock(group->mutex);
        if (group->count == 0)
            NSException::raise(NSInternalInconsistencyException, "Unbalanced call to dispatch_group_leave()");
        // The pending notifies are taken under the lock and submitted after it is released, in the
        // order they were added.
        if (--group->count == 0) {
            notifies.swap(group->notifies);
            group->cv.notify_all();
        }
    }
    for (auto& [queue, block] : notifies) queue->async(std::move(block));
}

void dispatch_group_async(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block)
{
    dispatch_group_enter(group);
    queue->async([group, block = std::move(block)] {
        // The Leave destructor leaves even when the block throws, so the count cannot stay raised.
        // It refers to the lambda's own copy of `group`, which lives as long as the block runs.
        struct Leave {
            const dispatch_group_t& g;
            ~Leave() { dispatch_group_leave(g); }
        } leave{group};
        block();
    });
}

long dispatch_group_wait(const dispatch_group_t& group, dispatch_time_t timeout)
{
    std::unique_lock lock(group->mutex);
    // The group is passed as the owner, so a manual-mode listener keeps its mutex and condition
    // alive.
    return waitUntil(group, lock, group->cv, timeout, [&] { return group->count == 0; }) ? 0 : 1;
}

void dispatch_group_notify(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block)
{
    {
        std::lock_guard lock(group->mutex);
        // Decided under the lock, so a block is either queued before the last leave swaps the list
        // out or submitted at once, never lost.
        if (group->count > 0) {
            group->notifies.emplace_back(queue, std::move(block));
            return;
        }
    }
    queue->async(std::move(block));
}

// ---------------------------------------------------------------------------------------------------
// Semaphores

class DispatchSemaphore {
public:
    std::mutex mutex;
    std::condition_variable cv;
    // `waiters` counts the calls now inside dispatch_semaphore_wait; signal reports it.
    long value = 0;
    long waiters = 0;
};

dispatch_semaphore_t dispatch_semaphore_create(long value)
{
    // A negative start value gives a null semaphore.
    if (value < 0) return nullptr;
    auto s = std::make_shared<DispatchSemaphore>();
    s->value = value;
    return s;
}

long dispatch_semaphore_signal(const dispatch_semaphore_t& semaphore)
{
    std::lock_guard lock(semaphore->mutex);
    ++semaphore->value;
    // One waiter is woken per signal; value is raised first, so the waiter's predicate sees it.
    semaphore->cv.notify_one();
    return semaphore->waiters > 0 ? 1 : 0;
}

long dispatch_semaphore_wait(const dispatch_semaphore_t& semaphore, dispatch_time_t timeout)
{
    std::unique_lock lock(semaphore->mutex);
    ++semaphore->waiters;
    const bool got = waitUntil(semaphore, lock, semaphore->cv, timeout, [&] { return semaphore->value > 0; });
    --semaphore->waiters;
    // On timeout the value is left untouched; only a successful wait takes a unit.
    if (!got) return 1;
    --semaphore->value;
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// Timer sources

class DispatchSource : public std::enable_shared_from_this<DispatchSource> {
public:
    // Created with suspended_ = 1 and no timer set, so nothing fires until both setTimer and a
    // matching resume have happened.
    explicit DispatchSource(dispatch_queue_t queue) : queue_(std::move(queue)) {}

    void setTimer(dispatch_time_t start, uint64_t interval)
    {
        {
            std::lock_guard lock(mutex_);
            if (cancelled_) return;
            next_ = timeToSeconds(start);
            // Example: an interval of 10 ns is 1e-8 s and is raised to 0.0001 s;
            // DISPATCH_TIME_FOREVER gives 0, which marks a one-shot.
            interval_ = interval == DISPATCH_TIME_FOREVER
                            ? 0
                            : std::max(double(interval) / 1e9, kMinimumInterval);
            timerSet_ = true;
            // A new generation makes any firing armed for the old timer return without running.
            ++generation_;
        }
        disarm();
        armIfActive();
    }

    void setEventHandler(dispatch_block_t handler)
    {
        std::lock_guard lock(mutex_);
        // Held as a shared_ptr to a const block, so a firing that has already copied the handler
        // keeps it even if it is replaced or cleared meanwhile.
        handler_ = handler ? std::make_shared<const dispatch_block_t>(std::move(handler)) : nullptr;
    }

    void setCancelHandler(dispatch_block_t handler)
    {
        std::lock_guard lock(mutex_);
        cancelHandler_ = std::move(handler);
    }

    void cancel()
    {
        dispatch_block_t cancelHandler;
        {
            std::lock_guard lock(mutex_);
            // A second cancel does nothing, so the cancel handler is submitted at most once.
            if (cancelled_) return;
            cancelled_ = true;
            ++generation_;
            cancelHandler = std::move(cancelHandler_);
            handler_.reset();
        }
        disarm();
        if (cancelHandler) queue_->async(std::move(cancelHandler));
    }

    bool isCancelled()
    {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }

    void suspend()
    {
        {
            std::lock_guard lock(mutex_);
            // Only the first of nested suspends bumps the generation and disarms; later ones only
            // count.
            if (suspended_++ > 0) return;
            ++generation_;
        }
        disarm();
    }

    void resume()
    {
        {
            std::lock_guard lock(mutex_);
            // A resume without a matching suspend raises; the resume that brings the count to zero
            // arms the timer.
            if (suspended_ == 0) NSException::raise(NSInternalInconsistencyException, "Over-resume of a dispatch source");
            if (--suspended_ > 0) return;
        }
        armIfActive();
    }

private:
    void armIfActive()
    {
        double due;
        uint64_t generation;
        {
            std::lock_guard lock(mutex_);
            // A NaN next_ means a one-shot has already fired, so resuming it arms nothing.
            if (cancelled_ || suspended_ > 0 || !timerSet_ || std::isnan(next_)) return;
            due = next_;
            generation = generation_;
        }
        arm(due, generation);
    }

    void arm(double due, uint64_t generation)
    {
        // A weak reference, so a pending timer does not keep a dropped source alive; a firing
        // after the source is gone does nothing.
        std::weak_ptr<DispatchSource> weak = weak_from_this();
        auto fired = [weak, generation] {
            if (auto self = weak.lock()) self->fired(generation);
        };
        if (queue_->kind() == DispatchQueue::Kind::main) {
            auto timer = mainLoopTimerAt(due, std::move(fired));
            std::lock_guard lock(mutex_);
            mainTimer_ = timer;
        } else {
            const uint64_t id = TimerService::shared().schedule(due, std::move(fired));
            std::lock_guard lock(mutex_);
            // The id is kept only if no setTimer, suspend or cancel came in since arming;
            // otherwise that call has already moved on, and the stale item will see the old
            // generation and return.
            if (generation == generation_) serviceId_ = id;
        }
    }

    void disarm()
    {
        std::shared_ptr<NSTimer> timer;
        uint64_t id;
        {
            std::lock_guard lock(mutex_);
            timer = std::move(mainTimer_);
            // Both handles are taken out under the lock and acted on outside it, since
            // invalidating and cancelling take other locks.
            id = serviceId_;
            serviceId_ = 0;
        }
        if (timer) timer->invalidate();
        if (id) TimerService::shared().cancel(id);
    }

    void fired(uint64_t generation)
    {
        std::shared_ptr<const dispatch_block_t> handler;
        double next;
        {
            std::lock_guard lock(mutex_);
            // A firing armed before the latest setTimer, suspend or cancel returns here without
            // running.
            if (generation != generation_ || cancelled_ || suspended_ > 0) return;
            handler = handler_;
            serviceId_ = 0;
            mainTimer_.reset();
            if (interval_ > 0) {
                const double fired = next_;
                next_ = fired + interval_;
                const double now = nowSeconds();
                // Example: next_ = 10, interval 1, now = 13.5. The first guess, 11, is past, so
                // next_ becomes 10 + (floor(3.5) + 1) * 1 = 14, and the three missed firings are
                // skipped.
                if (next_ <= now - kSameInstant)   // held up: skip the missed firings
                    next_ = fired + (std::floor((now - fired) / interval_) + 1) * interval_;
            } else {
                next_ = std::nan("");
            }
            next = next_;
        }
        // The next firing is armed before the handler runs, so a slow handler does not push the
        // schedule back.
        if (!std::isnan(next)) arm(next, generation);
        if (!handler || !*handler) return;
        if (queue_->kind() == DispatchQueue::Kind::main) {
            // Already on the main loop at the firing time.
            RunningQueueScope scope(queue_.get());
            (*handler)();
        } else {
            // On other queues each firing is a separate async submission; on a serial queue the
            // handlers still run in order.
            queue_->async([handler] { (*handler)(); });
        }
    }

    const dispatch_queue_t queue_;
    std::mutex mutex_;
    std::shared_ptr<const dispatch_block_t> handler_;
    dispatch_block_t cancelHandler_;
    // Starts at 1: a new source is suspended until its first resume.
    long suspended_ = 1;
    bool cancelled_ = false;
    bool timerSet_ = false;
    double next_ = 0;   // NaN once a one-shot timer has fired
    double interval_ = 0;
    // Bumped by every setTimer, cancel and first suspend; each armed firing carries the value it
    // was armed with.
    uint64_t generation_ = 0;
    // 0 means nothing is scheduled with the timer service, since its ids start at 1.
    uint64_t serviceId_ = 0;
    std::shared_ptr<NSTimer> mainTimer_;
};

dispatch_source_t dispatch_source_create(dispatch_source_type_t, uintptr_t, unsigned long, const dispatch_queue_t& queue)
{
    // The type, handle and mask are ignored: every source is a timer. A null queue means the
    // default global queue.
    return std::make_shared<DispatchSource>(queue ? queue : dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0));
}

void dispatch_source_set_timer(const dispatch_source_t& source, dispatch_time_t start, uint64_t interval, uint64_t)
{
    // The leeway argument is ignored.
    source->setTimer(start, interval);
}

void dispatch_source_set_event_handler(const dispatch_source_t& source, dispatch_block_t handler)
{
    source->setEventHandler(std::move(handler));
}

void dispatch_source_set_cancel_handler(const dispatch_source_t& source, dispatch_block_t handler)
{
    source->setCancelHandler(std::move(handler));
}

void dispatch_source_cancel(const dispatch_source_t& source) { source->cancel(); }

long dispatch_source_testcancel(const dispatch_source_t& source) { return source->isCancelled() ? 1 : 0; }

void dispatch_suspend(const dispatch_source_t& source) { source->suspend(); }

void dispatch_resume(const dispatch_source_t& source) { source->resume(); }

// Answers only for the pool: work on the main queue and timed work not yet due do not count.
bool dispatch_background_work_idle() { return DispatchPool::idle(); }
