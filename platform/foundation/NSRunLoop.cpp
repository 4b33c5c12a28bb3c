/*
 * Implements a run loop that serves three kinds of work, each filtered by run mode: posted blocks,
 * timed sources ordered by fire date, and file descriptors polled for readability. A turn of
 * runUntilDate or runMode first runs the blocks posted so far, then fires due timed sources one at
 * a time, then handles ready input, and only then waits. It waits either in ppoll on an eventfd
 * that wakeUp writes to, or, under a manual clock, by moving the clock (main loop) or sleeping
 * until another thread moves it. Timed sources keep weak links to the loops holding them, so a new
 * date wakes those loops and invalidation removes the source from each. Lists are copied or moved
 * out under the loop's mutex and callbacks run outside it, so callbacks may add and remove work.
 */
#include "platform/foundation/NSRunLoop.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <deque>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSTimer.h"

namespace {

// Fire dates are sums of floating-point seconds (0.05 s ticks over hours of reference-date time), so
// an event less than a microsecond after "now" counts as due now rather than as a separate step that
// would fall just outside a span.
constexpr double kRunLoopSameInstant = 1e-6;

// The modes that NSRunLoopCommonModes stands for here: default and tracking. Modeless posted
// blocks and file descriptors are served only in these.
bool isCommonMode(const std::string& mode)
{
    return mode == NSDefaultRunLoopMode || mode == UITrackingRunLoopMode;
}

struct MainLoopHolder {
    std::mutex mutex;
    std::shared_ptr<NSRunLoop> loop;
};

MainLoopHolder& mainLoopHolder()
{
    // The holder is heap-allocated and never deleted, so it outlives the order of static
    // destruction and stays usable from a reset callback.
    static MainLoopHolder* holder = new MainLoopHolder;
    return *holder;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// RunLoopTimedSource

std::optional<NSDate> RunLoopTimedSource::nextFireDate() const
{
    std::lock_guard lock(mutex_);
    return fireDate_;
}

// Bumps dateGeneration_ so that fireOneDueSource can tell whether the firing callback rescheduled
// the source. Each attached loop is then woken so its wait is measured against the new date; the
// loops are copied under the lock and woken outside it.
void RunLoopTimedSource::setNextFireDate(std::optional<NSDate> date)
{
    std::vector<std::weak_ptr<NSRunLoop>> loops;
    {
        std::lock_guard lock(mutex_);
        fireDate_ = date;
        ++dateGeneration_;
        loops = loops_;
    }
    for (auto& w : loops) {
        if (auto loop = w.lock()) loop->wakeUp();
    }
}

// valid_ is cleared under the lock before the loops are taken, so an addTimedSource racing with
// this sees isValid false after attaching and removes its entry itself. Because loops_ is emptied
// by the swap, a second invalidate removes nothing more.
void RunLoopTimedSource::invalidate()
{
    std::vector<std::weak_ptr<NSRunLoop>> loops;
    {
        std::lock_guard lock(mutex_);
        valid_.store(false);
        fireDate_.reset();
        loops.swap(loops_);
    }
    for (auto& w : loops) {
        if (auto loop = w.lock()) loop->removeSourceEverywhere(this);
    }
}

// Adding the same loop twice is ignored; an expired link never matches, since lock gives null.
void RunLoopTimedSource::attach(const std::shared_ptr<NSRunLoop>& loop)
{
    std::lock_guard lock(mutex_);
    for (auto& w : loops_) {
        if (w.lock() == loop) return;
    }
    loops_.push_back(loop);
}

// Also prunes links to loops that no longer exist.
void RunLoopTimedSource::detach(const NSRunLoop* loop)
{
    std::lock_guard lock(mutex_);
    std::erase_if(loops_, [&](const std::weak_ptr<NSRunLoop>& w) {
        auto l = w.lock();
        return !l || l.get() == loop;
    });
}

// ---------------------------------------------------------------------------------------------------
// NSRunLoop internals

struct NSRunLoop::TimedEntry {
    std::shared_ptr<RunLoopTimedSource> source;
    std::string mode;
    // Insertion sequence number; among sources due at the same date, the one added first fires
    // first.
    uint64_t order;
};

struct NSRunLoop::PostedBlock {
    std::function<void()> block;
    std::string mode;   // empty: every common mode
};

struct NSRunLoop::FdEntry {
    int fd;
    // Shared so pollInput can copy the handler out and keep it alive while it runs, even if the
    // descriptor is removed meanwhile.
    std::shared_ptr<std::function<void()>> onReadable;
};

struct NSRunLoop::Private {
    mutable std::mutex mutex;
    std::vector<TimedEntry> timed;
    std::deque<PostedBlock> posted;
    std::vector<FdEntry> fds;
    // Modes of the nested runs on this loop, innermost last; currentMode and ClockListener read
    // the last one.
    std::vector<std::string> modeStack;
    uint64_t nextOrder = 0;
    // Written by wakeUp and always polled first, so any thread can end a wait.
    int wakeFd = -1;
    // Set by stop from any thread and reset by the run that notices it.
    std::atomic<bool> stopRequested{false};
    std::shared_ptr<ClockListener> listener;
};

// Lets a loop of another thread sleep in manual mode until the clock reaches its next event.
class NSRunLoop::ClockListener : public Clock::ManualTimeListener {
public:
    explicit ClockListener(std::weak_ptr<NSRunLoop> loop) : loop_(std::move(loop)) {}
    // Gives the earliest fire date in the innermost running mode, or none when the loop is gone or
    // not running.
    std::optional<NSDate> nextManualDeadline() override
    {
        auto loop = loop_.lock();
        if (!loop) return std::nullopt;
        std::lock_guard lock(loop->p_->mutex);
        if (loop->p_->modeStack.empty()) return std::nullopt;
        return loop->nextFireDateLocked(loop->p_->modeStack.back());
    }
    // Any advance just wakes the loop; the loop itself then finds what has become due.
    void manualTimeAdvanced(NSDate) override
    {
        if (auto loop = loop_.lock()) loop->wakeUp();
    }

private:
    std::weak_ptr<NSRunLoop> loop_;
};

NSRunLoop::NSRunLoop(bool isMain) : isMain_(isMain), p_(std::make_unique<Private>())
{
    // EFD_NONBLOCK keeps the drain reads in pollInput from blocking when no wake-up is pending; if
    // eventfd fails, wakeFd is -1 and wakeUp does nothing.
    p_->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

NSRunLoop::~NSRunLoop()
{
    // Only loops of other threads registered a listener (see make).
    if (p_->listener) Clock::removeManualTimeListener(p_->listener.get());
    if (p_->wakeFd >= 0) close(p_->wakeFd);
}

std::shared_ptr<NSRunLoop> NSRunLoop::make(bool isMain)
{
    std::shared_ptr<NSRunLoop> loop(new NSRunLoop(isMain));
    // The listener holds a weak_ptr to the loop, so it can only be made once the shared_ptr
    // exists. The main loop gets none: under a manual clock it moves the clock itself rather than
    // waiting for it.
    if (!isMain) {
        loop->p_->listener = std::make_shared<ClockListener>(loop);
        Clock::addManualTimeListener(loop->p_->listener);
    }
    return loop;
}

std::shared_ptr<NSRunLoop> NSRunLoop::mainRunLoop()
{
    MainLoopHolder& h = mainLoopHolder();
    std::lock_guard lock(h.mutex);
    // Recreated on first use after a reset, while the reset callback is registered only once for
    // the process.
    if (!h.loop) {
        h.loop = make(true);
        static std::once_flag registered;
        std::call_once(registered, [] {
            Environment::registerReset("NSRunLoop.main", [] {
                std::shared_ptr<NSRunLoop> old;
                {
                    MainLoopHolder& holder = mainLoopHolder();
                    std::lock_guard l(holder.mutex);
                    old = std::move(holder.loop);
                }
                // `old` (and every timer and block it held) goes here, outside the lock.
            });
        });
    }
    return h.loop;
}

std::shared_ptr<NSRunLoop> NSRunLoop::currentRunLoop()
{
    if (NSThread::isMainThread()) return mainRunLoop();
    // Every other thread gets its own loop on first call, kept as long as the thread lives.
    thread_local std::shared_ptr<NSRunLoop> loop = make(false);
    return loop;
}

// A source added for NSRunLoopCommonModes is active in either common mode; any other mode must
// match exactly. E.g. a timer in NSRunLoopCommonModes fires during a UITrackingRunLoopMode run,
// while one in NSDefaultRunLoopMode does not.
bool NSRunLoop::isActive(const std::string& sourceMode, const std::string& runMode) const
{
    if (sourceMode == runMode) return true;
    return sourceMode == NSRunLoopCommonModes && isCommonMode(runMode);
}

// ---------------------------------------------------------------------------------------------------
// Sources

void NSRunLoop::addTimer(const std::shared_ptr<NSTimer>& timer, const std::string& mode)
{
    addTimedSource(timer, mode);
}

void NSRunLoop::addTimedSource(const std::shared_ptr<RunLoopTimedSource>& source, const std::string& mode)
{
    // Null or invalid sources are ignored, as is a second addition in the same mode; the same
    // source in two modes gets two entries.
    if (!source || !source->isValid()) return;
    {
        std::lock_guard lock(p_->mutex);
        for (auto& e : p_->timed) {
            if (e.source == source && e.mode == mode) return;
        }
        p_->timed.push_back(TimedEntry{source, mode, p_->nextOrder++});
        // The source's lock is taken here inside the loop's lock, the same order that
        // fireOneDueSource and nextFireDateLocked use.
        source->attach(shared_from_this());
    }
    // Invalidated on another thread while being added: take it out again.
    if (!source->isValid()) removeSourceEverywhere(source.get());
    // Wakes a waiting run so it recomputes its deadline with the new source.
    wakeUp();
}

void NSRunLoop::removeTimedSource(const std::shared_ptr<RunLoopTimedSource>& source, const std::string& mode)
{
    // Whether the source stays here in another mode; only when it does not is it detached, so its
    // date changes stop waking this loop.
    bool stillHere = false;
    std::vector<TimedEntry> removed;   // released outside the lock: a source's destruction may call back
    {
        std::lock_guard lock(p_->mutex);
        for (auto it = p_->timed.begin(); it != p_->timed.end();) {
            if (it->source == source && it->mode == mode) {
                removed.push_back(std::move(*it));
                it = p_->timed.erase(it);
            } else {
                stillHere = stillHere || it->source == source;
                ++it;
            }
        }
    }
    if (!stillHere && source) source->detach(this);
}

// Called from invalidate, which has already detached the source, so only this loop's entries go.
// removed is declared before the lock guard, so the entries are destroyed after the lock is
// released.
void NSRunLoop::removeSourceEverywhere(const RunLoopTimedSource* source)
{
    std::vector<TimedEntry> removed;   // released outside the lock
    std::lock_guard lock(p_->mutex);
    for (auto it = p_->timed.begin(); it != p_->timed.end();) {
        if (it->source.get() == source) {
            removed.push_back(std::move(*it));
            it = p_->timed.erase(it);
        } else {
            ++it;
        }
    }
}

// Blocks without a mode run in either common mode, in posting order.
void NSRunLoop::performBlock(std::function<void()> block)
{
    {
        std::lock_guard lock(p_->mutex);
        p_->posted.push_back(PostedBlock{std::move(block), {}});
    }
    wakeUp();
}

void NSRunLoop::performBlock(const std::string& mode, std::function<void()> block)
{
    {
        std::lock_guard lock(p_->mutex);
        // NSRunLoopCommonModes is stored as the empty mode, the same as the modeless form.
        p_->posted.push_back(PostedBlock{std::move(block), mode == NSRunLoopCommonModes ? std::string() : mode});
    }
    wakeUp();
}

std::shared_ptr<NSTimer> NSRunLoop::performAfterDelay(NSTimeInterval delay, std::function<void()> block,
                                                      const std::string& mode)
{
    // Wraps the block in a non-repeating timer with the given delay, added in the given mode.
    auto timer = NSTimer::timerWithTimeInterval(delay, false, [block = std::move(block)](NSTimer&) { block(); });
    addTimer(timer, mode);
    return timer;
}

void NSRunLoop::addFileDescriptor(int fd, std::function<void()> onReadable)
{
    // At most one handler per descriptor: a new one replaces the old.
    removeFileDescriptor(fd);
    {
        std::lock_guard lock(p_->mutex);
        p_->fds.push_back(FdEntry{fd, std::make_shared<std::function<void()>>(std::move(onReadable))});
    }
    wakeUp();
}

void NSRunLoop::removeFileDescriptor(int fd)
{
    std::vector<FdEntry> removed;   // handlers are released outside the lock
    std::lock_guard lock(p_->mutex);
    for (auto it = p_->fds.begin(); it != p_->fds.end();) {
        if (it->fd == fd) {
            removed.push_back(std::move(*it));
            it = p_->fds.erase(it);
        } else {
            ++it;
        }
    }
}

void NSRunLoop::wakeUp()
{
    // Each write adds to the eventfd counter, so several wake-ups before a wait leave one readable
    // state, drained by a single read.
    if (p_->wakeFd < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(p_->wakeFd, &one, sizeof one);
}

// ---------------------------------------------------------------------------------------------------
// Running

std::string NSRunLoop::currentMode() const
{
    std::lock_guard lock(p_->mutex);
    return p_->modeStack.empty() ? std::string() : p_->modeStack.back();
}

// Caller holds p_->mutex. Sources in the middle of firing are skipped, so a nested run does not
// wait on the date of the callback that is running.
std::optional<NSDate> NSRunLoop::nextFireDateLocked(const std::string& mode) const
{
    std::optional<NSDate> next;
    for (auto& e : p_->timed) {
        if (!isActive(e.mode, mode) || e.source->firing_) continue;
        if (auto d = e.source->nextFireDate(); d && (!next || *d < *next)) next = d;
    }
    return next;
}

bool NSRunLoop::hasInput(const std::string& mode) const
{
    std::lock_guard lock(p_->mutex);
    // Descriptors are watched only in the common modes, as in pollInput.
    return !p_->fds.empty() && isCommonMode(mode);
}

bool NSRunLoop::hasSourcesLocked(const std::string& mode) const
{
    // Any posted block counts here whatever its mode, so runMode may go ahead and find nothing for
    // this mode.
    if (!p_->posted.empty()) return true;
    if (!p_->fds.empty() && isCommonMode(mode)) return true;
    return std::any_of(p_->timed.begin(), p_->timed.end(), [&](const TimedEntry& e) { return isActive(e.mode, mode); });
}

// Used by the main loop under a manual clock. Quiet sources do not set the next stop by
// themselves: when a louder source or a finite limit gives a target, each quiet source due before
// it is asked to skip its firings until that target, then counted with its new date. E.g. a loud
// source at 10, a quiet one at 1 and limit 20: the target is 10, the quiet source is told to skip
// until 10, and the result is the earlier of 10 and its new date.
std::optional<NSDate> NSRunLoop::nextAudibleFireDate(const std::string& mode, NSDate limit)
{
    std::vector<std::shared_ptr<RunLoopTimedSource>> sources;
    {
        std::lock_guard lock(p_->mutex);
        for (auto& e : p_->timed) {
            if (isActive(e.mode, mode) && !e.source->firing_ && e.source->nextFireDate()) sources.push_back(e.source);
        }
    }
    // Sources are asked outside the lock: their answer may take locks of their own.
    std::optional<NSDate> next;
    std::vector<std::shared_ptr<RunLoopTimedSource>> quiet;
    for (auto& source : sources) {
        const std::optional<NSDate> d = source->nextFireDate();
        if (!d) continue;
        if (source->firesQuietly()) {
            quiet.push_back(source);
        } else if (!next || *d < *next) {
            next = d;
        }
    }
    // An endless run with nothing else to wait for steps through the quiet ones as before.
    const bool skip = next || limit < NSDate::distantFuture();
    const NSDate target = next ? std::min(*next, limit) : limit;
    for (auto& source : quiet) {
        if (const std::optional<NSDate> d = source->nextFireDate(); skip && d && *d < target) source->skipQuietFiringsUntil(target);
        // One that now falls on the target fires there in its turn, as it would have.
        if (const std::optional<NSDate> d = source->nextFireDate(); d && (!next || *d < *next)) next = d;
    }
    return next;
}

NSDate NSRunLoop::limitDateForMode(const std::string& mode) const
{
    std::lock_guard lock(p_->mutex);
    return nextFireDateLocked(mode).value_or(NSDate::distantFuture());
}

// Each block is looked up afresh under the lock, since the deque may change while the previous one
// runs; blocks of another mode are passed over and stay queued. Returns whether any block ran, and
// stops early after stop().
bool NSRunLoop::firePosted(const std::string& mode)
{
    // Only the blocks posted before this point run now; what they post runs on the next turn.
    size_t budget;
    {
        std::lock_guard lock(p_->mutex);
        budget = p_->posted.size();
    }
    bool ran = false;
    while (budget-- > 0) {
        std::function<void()> block;
        {
            std::lock_guard lock(p_->mutex);
            auto it = std::find_if(p_->posted.begin(), p_->posted.end(), [&](const PostedBlock& b) {
                return b.mode.empty() ? isCommonMode(mode) : b.mode == mode;
            });
            if (it == p_->posted.end()) break;
            block = std::move(it->block);
            p_->posted.erase(it);
        }
        ran = true;
        if (block) block();
        if (p_->stopRequested.load()) break;
    }
    return ran;
}

// Picks the earliest due source active in the mode, ties going to the one added first, and fires
// it outside the loop's lock. E.g. two timers due at 5.0 with now at 5.0000005: both count as due
// through kRunLoopSameInstant, the earlier-added fires now and the other on the next call.
bool NSRunLoop::fireOneDueSource(const std::string& mode)
{
    std::shared_ptr<RunLoopTimedSource> source;
    NSDate due;
    uint64_t generation = 0;
    {
        std::lock_guard lock(p_->mutex);
        const double now = Clock::now().secondsSinceReferenceDate + kRunLoopSameInstant;
        uint64_t bestOrder = 0;
        for (auto& e : p_->timed) {
            if (!isActive(e.mode, mode) || e.source->firing_ || !e.source->isValid()) continue;
            auto d = e.source->nextFireDate();
            if (!d || d->secondsSinceReferenceDate > now) continue;
            if (!source || *d < due || (*d == due && e.order < bestOrder)) {
                source = e.source;
                due = *d;
                bestOrder = e.order;
            }
        }
        if (!source) return false;
        std::lock_guard sourceLock(source->mutex_);
        // Read before firing, so the check below sees whether fireDue, or anyone meanwhile, set a
        // new date.
        generation = source->dateGeneration_;
    }
    // firing_ hides the source from nextFireDateLocked, nextAudibleFireDate and the search above
    // while its callback runs, so a nested run inside the callback neither fires it again nor
    // waits for it. The destructor clears the flag on every exit.
    struct FiringScope {
        RunLoopTimedSource& s;
        explicit FiringScope(RunLoopTimedSource& source) : s(source) { s.firing_ = true; }
        ~FiringScope() { s.firing_ = false; }
    } scope(*source);
    source->fireDue(due);
    {
        // A source that set no new date is done until someone sets one.
        std::lock_guard sourceLock(source->mutex_);
        if (source->dateGeneration_ == generation) source->fireDate_.reset();
    }
    return true;
}

// Waits on the wake fd and, in common modes, on each registered descriptor; a null timeout waits
// without limit. Handlers run outside the lock, in registration order, for descriptors that are
// readable, hung up or in error. Returns whether any handler ran; a wake-up alone gives false.
bool NSRunLoop::pollInput(const std::string& mode, std::optional<double> timeout)
{
    std::vector<pollfd> polled;
    std::vector<std::shared_ptr<std::function<void()>>> handlers;
    polled.push_back(pollfd{p_->wakeFd, POLLIN, 0});
    {
        std::lock_guard lock(p_->mutex);
        if (isCommonMode(mode)) {
            for (auto& e : p_->fds) {
                polled.push_back(pollfd{e.fd, POLLIN, 0});
                handlers.push_back(e.onReadable);
            }
        }
    }
    if (polled.size() == 1 && timeout && *timeout <= 0) {
        // Nothing to look at and no time to wait: just drain a pending wake-up.
        uint64_t value;
        [[maybe_unused]] ssize_t n = read(p_->wakeFd, &value, sizeof value);
        return false;
    }
    timespec ts{};
    timespec* tsp = nullptr;
    if (timeout) {
        // A negative timeout becomes zero. E.g. 1.25 s gives tv_sec 1 and tv_nsec 250000000.
        const double t = std::max(*timeout, 0.0);
        ts.tv_sec = static_cast<time_t>(std::floor(t));
        ts.tv_nsec = static_cast<long>((t - std::floor(t)) * 1e9);
        tsp = &ts;
    }
    const int ready = ppoll(polled.data(), polled.size(), tsp, nullptr);
    // A timeout or a failed ppoll counts as nothing handled.
    if (ready <= 0) return false;
    if (polled[0].revents & POLLIN) {
        uint64_t value;
        [[maybe_unused]] ssize_t n = read(p_->wakeFd, &value, sizeof value);
    }
    bool handled = false;
    for (size_t i = 1; i < polled.size(); ++i) {
        if (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) {
            handled = true;
            if (*handlers[i - 1]) (*handlers[i - 1])();
        }
    }
    return handled;
}

namespace {

// Keeps the run's mode on the stack for the length of the run, so nested runs stack and the
// innermost is current; the pop happens on every exit path.
struct ModeScope {
    std::mutex& mutex;
    std::vector<std::string>& stack;
    ModeScope(std::mutex& m, std::vector<std::string>& s, const std::string& mode) : mutex(m), stack(s)
    {
        std::lock_guard lock(mutex);
        stack.push_back(mode);
    }
    ~ModeScope()
    {
        std::lock_guard lock(mutex);
        stack.pop_back();
    }
};

}  // namespace

void NSRunLoop::run()
{
    runUntilDate(NSDate::distantFuture(), NSDefaultRunLoopMode);
}

void NSRunLoop::stop()
{
    p_->stopRequested.store(true);
    wakeUp();
}

void NSRunLoop::runFor(NSTimeInterval span, const std::string& mode)
{
    // The span counts from the clock's now, so under a manual clock it is manual time.
    runUntilDate(Clock::now().dateByAddingTimeInterval(span), mode);
}

// Each turn fires what is due and goes round again while anything ran; only a turn that ran
// nothing checks the limit and waits, until the earlier of the next fire date and the limit. E.g.
// limit 10, next timer at 4, now 2, manual clock: the main loop moves the clock to 4, the timer
// fires on the next turn, then the clock moves to 10 and the run returns.
void NSRunLoop::runUntilDate(NSDate limit, const std::string& mode)
{
    ModeScope scope(p_->mutex, p_->modeStack, mode);
    auto self = shared_from_this();   // a reset during a callback must not free the loop under us
    const bool endless = limit >= NSDate::distantFuture();
    for (;;) {
        // Posted blocks run before timed sources on each turn.
        bool ran = firePosted(mode);
        while (!p_->stopRequested.load() && fireOneDueSource(mode)) ran = true;
        // Ready input is handled on every turn, but does not hold the clock: a descriptor that stays
        // readable must not keep a manual-clock run from reaching its end.
        if (hasInput(mode)) pollInput(mode, 0.0);
        // A stop ends only the run that sees it, and resets the flag so the next run starts fresh.
        if (p_->stopRequested.exchange(false)) return;
        if (ran) continue;

        const NSDate now = Clock::now();
        if (now >= limit) return;
        std::optional<NSDate> next;
        // Only the main loop under a manual clock lets quiet sources be skipped, as it is the loop
        // that moves the clock.
        if (Clock::isManual() && isMain_) {
            next = nextAudibleFireDate(mode, limit);
        } else {
            std::lock_guard lock(p_->mutex);
            next = nextFireDateLocked(mode);
        }
        const NSDate target = next ? std::min(*next, limit) : limit;
        if (Clock::isManual()) {
            // An endless run with nothing timed must not move the clock to the distant future, so
            // it waits instead.
            if (isMain_ && !(endless && !next)) {
                Clock::advanceTo(target);
            } else {
                // Other threads wait for whoever moves the clock; an endless run with nothing timed
                // waits for posted work.
                pollInput(mode, std::nullopt);
            }
        } else {
            const double wait = target.timeIntervalSinceDate(now);
            // Without a limit or a timed source, the wait has no timeout and ends only on a
            // wake-up or input.
            pollInput(mode, endless && !next ? std::nullopt : std::optional<double>(wait));
        }
    }
}

// One pass: false at once if the mode has nothing at all; otherwise fires what is due, and if
// nothing ran waits once, until the next fire date or beforeDate, then fires what that wait made
// due. Returns true whenever the mode had sources.
bool NSRunLoop::runMode(const std::string& mode, NSDate beforeDate)
{
    {
        std::lock_guard lock(p_->mutex);
        if (!hasSourcesLocked(mode)) return false;
    }
    ModeScope scope(p_->mutex, p_->modeStack, mode);
    auto self = shared_from_this();
    bool ran = firePosted(mode);
    while (!p_->stopRequested.load() && fireOneDueSource(mode)) ran = true;
    if (hasInput(mode)) ran = pollInput(mode, 0.0) || ran;
    if (p_->stopRequested.exchange(false) || ran) return true;

    const NSDate now = Clock::now();
    std::optional<NSDate> next;
    {
        std::lock_guard lock(p_->mutex);
        next = nextFireDateLocked(mode);
    }
    const NSDate target = next ? std::min(*next, beforeDate) : beforeDate;
    // A target already reached only drains a pending wake-up and handles ready input, without
    // waiting.
    if (target > now) {
        if (Clock::isManual()) {
            if (isMain_) {
                Clock::advanceTo(target);
            } else {
                pollInput(mode, std::nullopt);
            }
        } else {
            pollInput(mode, target.timeIntervalSinceDate(now));
        }
    } else {
        pollInput(mode, 0.0);
    }
    firePosted(mode);
    while (!p_->stopRequested.load() && fireOneDueSource(mode)) {
    }
    if (hasInput(mode)) pollInput(mode, 0.0);
    // Any stop asked during this pass is consumed here and does not carry into the next run.
    p_->stopRequested.store(false);
    return true;
}
