#include "platform/kernel/ThreadStopper.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/kernel/ThreadList.h"

namespace Kernel {

namespace {

static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(std::atomic<pid_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

enum SlotState : uint32_t {
    kIdle = 0,
    kRequested,   // signal sent, no answer yet
    kSaving,      // the handler is copying its context
    kStopped,     // context saved; the thread waits for the release
    kAbandoned,   // no answer in time, or the signal could not be sent
    kLeft,        // released; the handler has returned or is about to
};

struct Slot {
    std::atomic<pid_t> thread{0};
    std::atomic<uint32_t> state{kIdle};
    std::atomic<uint32_t> released{0};
    mcontext_t context{};
};

// Prepared with the program: a stop touches only these.
Slot slots[ThreadStopper::kMaxThreads];
std::atomic<size_t> slotsInUse{0};
std::atomic<bool> stopInProgress{false};
std::atomic<bool> prepared{false};

uint32_t* futexWord(std::atomic<uint32_t>& word)
{
    return reinterpret_cast<uint32_t*>(&word);
}

// Waits while `word` holds `expected`, at most `timeout` (none: forever). Runs in a signal handler.
void futexWait(std::atomic<uint32_t>& word, uint32_t expected, const timespec* timeout)
{
    syscall(SYS_futex, futexWord(word), FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
}

void futexWake(std::atomic<uint32_t>& word)
{
    syscall(SYS_futex, futexWord(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

timespec remainingUntil(int64_t deadline)
{
    const int64_t left = deadline - monotonicNanoseconds();
    if (left <= 0) return timespec{0, 0};
    return timespec{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
}

// The stop signal's handler, on the thread asked to stop. Runs in a signal handler.
void stopHandler(int, siginfo_t*, void* userContext)
{
    const int savedErrno = errno;
    const pid_t self = currentThread();
    const size_t count = slotsInUse.load();
    for (size_t i = 0; i < count; ++i) {
        Slot& slot = slots[i];
        uint32_t expected = kRequested;
        if (slot.thread.load() != self || !slot.state.compare_exchange_strong(expected, kSaving)) continue;
        slot.context = static_cast<const ucontext_t*>(userContext)->uc_mcontext;
        slot.state.store(kStopped);
        futexWake(slot.state);
        while (slot.released.load() == 0) futexWait(slot.released, 0, nullptr);
        slot.state.store(kLeft);
        futexWake(slot.state);
        break;
    }
    errno = savedErrno;
}

// Waits until the slot's thread has answered, or gives it up at the deadline. Runs in a signal handler.
void awaitAnswer(Slot& slot, int64_t deadline)
{
    for (;;) {
        uint32_t state = slot.state.load();
        if (state != kRequested && state != kSaving) return;
        timespec timeout = remainingUntil(deadline);
        if (state == kRequested && timeout.tv_sec == 0 && timeout.tv_nsec == 0) {
            if (slot.state.compare_exchange_strong(state, kAbandoned)) return;
            continue;
        }
        // A thread already saving finishes in a moment: wait for it past the deadline.
        if (state == kSaving) timeout = timespec{0, 1000000};
        futexWait(slot.state, state, &timeout);
    }
}

}  // namespace

int ThreadStopper::signalNumber()
{
    return SIGRTMAX - 3;
}

bool ThreadStopper::prepare()
{
    if (prepared.load()) return true;
    struct sigaction action{};
    action.sa_sigaction = stopHandler;
    // Everything else waits while a thread is stopped, so it stays where it was stopped.
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    if (sigaction(signalNumber(), &action, nullptr) != 0) return false;
    prepared.store(true);
    return true;
}

// Runs in a signal handler.
bool ThreadStopper::stop(const pid_t* threads, size_t count)
{
    if (!prepared.load() || stopInProgress.exchange(true)) return false;
    const pid_t self = currentThread();
    size_t used = 0;
    for (size_t i = 0; i < count && used < kMaxThreads; ++i) {
        if (threads[i] == self) continue;
        Slot& slot = slots[used++];
        slot.released.store(0);
        slot.thread.store(threads[i]);
        slot.state.store(kRequested);
    }
    slotsInUse.store(used);
    const pid_t process = getpid();
    for (size_t i = 0; i < used; ++i) {
        if (syscall(SYS_tgkill, process, slots[i].thread.load(), signalNumber()) != 0) slots[i].state.store(kAbandoned);
    }
    const int64_t deadline = monotonicNanoseconds() + kAnswerWait * 1000000;
    for (size_t i = 0; i < used; ++i) awaitAnswer(slots[i], deadline);
    return true;
}

// Runs in a signal handler.
const mcontext_t* ThreadStopper::savedContext(pid_t thread)
{
    if (!stopInProgress.load()) return nullptr;
    const size_t count = slotsInUse.load();
    for (size_t i = 0; i < count; ++i) {
        if (slots[i].thread.load() == thread && slots[i].state.load() == kStopped) return &slots[i].context;
    }
    return nullptr;
}

// Runs in a signal handler.
void ThreadStopper::resume()
{
    if (!stopInProgress.load()) return;
    const size_t count = slotsInUse.load();
    for (size_t i = 0; i < count; ++i) {
        if (slots[i].state.load() != kStopped) continue;
        slots[i].released.store(1);
        futexWake(slots[i].released);
    }
    for (size_t i = 0; i < count; ++i) {
        for (uint32_t state = slots[i].state.load(); state == kStopped; state = slots[i].state.load())
            futexWait(slots[i].state, state, nullptr);
    }
    for (size_t i = 0; i < count; ++i) {
        slots[i].state.store(kIdle);
        slots[i].thread.store(0);
    }
    slotsInUse.store(0);
    stopInProgress.store(false);
}

}  // namespace Kernel
