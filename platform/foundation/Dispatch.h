#pragma once
// Dispatch: queues of work on real threads, in the platform's C form (dispatch_async(queue, block)).
//
// - The main queue posts to the main run loop (NSRunLoop::mainRunLoop, every common mode): its blocks run
//   on the main thread, in order, while that loop runs.
// - Serial queues run one block at a time, in order; concurrent queues (the global queues and queues
//   made with DISPATCH_QUEUE_CONCURRENT) run blocks side by side. Both run on one shared pool of
//   threads as wide as the processors, which grows only while blocks wait (DispatchPool.h); no queue has
//   a thread of its own. A thread carries the label of the queue whose block it runs as its name.
// - Times (dispatch_time_t) are nanoseconds on the clock's monotonic line (Clock::monotonicSeconds),
//   counted from its point for 1970, so that a manual clock from 1970 to 2554 has them all;
//   dispatch_walltime counts on the same line.
//
// Manual clock (tests): timed work follows the manual time.
// - dispatch_after and timer sources on the main queue are run-loop timers of the main loop: running
//   that loop for a span fires them at their exact times, in order with the other timers.
// - On any other queue, timed work is released when the manual clock reaches its time (the clock steps
//   through these times in order while it advances); the block is then submitted to its queue and runs
//   on the pool as soon as it can. The clock does not wait for it to finish: a test that needs
//   its effect waits on the queue (dispatch_sync with an empty block) or on a group.
// - Waits with a timeout (dispatch_group_wait, dispatch_semaphore_wait) end when the condition holds or
//   when the manual clock reaches the deadline. A main thread that waits in manual mode for work that
//   never comes therefore waits until another thread moves the clock.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class DispatchQueue;
class DispatchGroup;
class DispatchSemaphore;
class DispatchSource;

using dispatch_queue_t = std::shared_ptr<DispatchQueue>;
using dispatch_group_t = std::shared_ptr<DispatchGroup>;
using dispatch_semaphore_t = std::shared_ptr<DispatchSemaphore>;
using dispatch_source_t = std::shared_ptr<DispatchSource>;
using dispatch_block_t = std::function<void()>;
using dispatch_time_t = uint64_t;

inline constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
inline constexpr dispatch_time_t DISPATCH_TIME_FOREVER = ~0ull;
inline constexpr int64_t NSEC_PER_SEC = 1000000000ll;
inline constexpr int64_t NSEC_PER_MSEC = 1000000ll;
inline constexpr int64_t NSEC_PER_USEC = 1000ll;

// Queue attributes and global queue priorities.
enum class dispatch_queue_attr_t { serial, concurrent };
inline constexpr dispatch_queue_attr_t DISPATCH_QUEUE_SERIAL = dispatch_queue_attr_t::serial;
inline constexpr dispatch_queue_attr_t DISPATCH_QUEUE_CONCURRENT = dispatch_queue_attr_t::concurrent;
inline constexpr long DISPATCH_QUEUE_PRIORITY_HIGH = 2;
inline constexpr long DISPATCH_QUEUE_PRIORITY_DEFAULT = 0;
inline constexpr long DISPATCH_QUEUE_PRIORITY_LOW = -2;
inline constexpr long DISPATCH_QUEUE_PRIORITY_BACKGROUND = -32768;

// --- Times ---
// `when` plus `delta` nanoseconds; DISPATCH_TIME_NOW means now. FOREVER stays FOREVER.
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);
// The same line as dispatch_time: now (the platform's wall time is not kept apart here) plus `delta`.
dispatch_time_t dispatch_walltime(const void* when, int64_t delta);

// --- Queues ---
dispatch_queue_t dispatch_get_main_queue();
// One shared concurrent queue per priority; `flags` must be 0.
dispatch_queue_t dispatch_get_global_queue(long priority, unsigned long flags);
dispatch_queue_t dispatch_queue_create(const char* label, dispatch_queue_attr_t attr = DISPATCH_QUEUE_SERIAL);
// No attribute: a serial queue.
inline dispatch_queue_t dispatch_queue_create(const char* label, std::nullptr_t)
{
    return dispatch_queue_create(label, DISPATCH_QUEUE_SERIAL);
}
// The queue's label; for a null queue, the label of the queue whose block the calling thread runs
// (empty when none).
std::string dispatch_queue_get_label(const dispatch_queue_t& queue);

void dispatch_async(const dispatch_queue_t& queue, dispatch_block_t block);
// True when no block of a queue other than the main queue waits for a thread or runs (timed work not yet
// due does not count). For front ends that settle before they look (the headless driver).
bool dispatch_background_work_idle();
// Runs `block` on the calling thread once the queue has run everything submitted before it (the main
// queue: on the main thread; inline when called there). Calling it for the serial queue that runs the
// calling block raises NSInternalInconsistencyException instead of deadlocking.
void dispatch_sync(const dispatch_queue_t& queue, dispatch_block_t block);
void dispatch_after(dispatch_time_t when, const dispatch_queue_t& queue, dispatch_block_t block);

// --- Once ---
// Zero-initialised; the block runs once per token, other callers wait until it has finished. Tests may
// store 0 again to start afresh.
using dispatch_once_t = std::atomic<long>;
void dispatch_once(dispatch_once_t* token, const dispatch_block_t& block);

// --- Groups ---
dispatch_group_t dispatch_group_create();
void dispatch_group_enter(const dispatch_group_t& group);
// Raises NSInternalInconsistencyException when it does not match an enter.
void dispatch_group_leave(const dispatch_group_t& group);
void dispatch_group_async(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block);
// 0 when the group is empty before `timeout`, non-zero when the time ran out.
long dispatch_group_wait(const dispatch_group_t& group, dispatch_time_t timeout);
// Submits `block` to `queue` once the group is empty (at once when it is empty now).
void dispatch_group_notify(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block);

// --- Semaphores ---
dispatch_semaphore_t dispatch_semaphore_create(long value);
// Non-zero when it woke a waiter.
long dispatch_semaphore_signal(const dispatch_semaphore_t& semaphore);
// 0 when it took the semaphore, non-zero when the time ran out.
long dispatch_semaphore_wait(const dispatch_semaphore_t& semaphore, dispatch_time_t timeout);

// --- Timer sources ---
// Only timers: created suspended; dispatch_resume starts them. Each firing submits the event handler
// to the target queue. A one-shot timer has interval DISPATCH_TIME_FOREVER. Leeway has no effect.
enum class dispatch_source_type_t { timer };
inline constexpr dispatch_source_type_t DISPATCH_SOURCE_TYPE_TIMER = dispatch_source_type_t::timer;

dispatch_source_t dispatch_source_create(dispatch_source_type_t type, uintptr_t handle, unsigned long mask,
                                         const dispatch_queue_t& queue);
void dispatch_source_set_timer(const dispatch_source_t& source, dispatch_time_t start, uint64_t interval,
                               uint64_t leeway);
void dispatch_source_set_event_handler(const dispatch_source_t& source, dispatch_block_t handler);
void dispatch_source_set_cancel_handler(const dispatch_source_t& source, dispatch_block_t handler);
// Stops the timer for good; the cancel handler is then submitted to the target queue.
void dispatch_source_cancel(const dispatch_source_t& source);
long dispatch_source_testcancel(const dispatch_source_t& source);
// Counted: a new source starts suspended once; every suspend needs a resume.
void dispatch_suspend(const dispatch_source_t& source);
void dispatch_resume(const dispatch_source_t& source);
