#pragma once
// DispatchPool: the worker threads under every dispatch queue but the main one (and so under the
// operation queues, which run on the global queues). Dispatch.cpp and the waits of the stand-in use it;
// nothing else should.
//
// - Width: as many workers run work at once as the process may use processors (its affinity). A task
//   submitted while that many run waits for one of them; the pool does not start a thread for it.
// - Growth: only while work is blocked. A worker that waits in one of the stand-in's waits (BlockedScope)
//   stops counting at once; a worker that waits anywhere else (a lock, a condition, a read) is seen
//   asleep by the pool's watcher, which looks at the workers' scheduler states in /proc when tasks have
//   waited without one being taken for a millisecond, and starts a thread for each worker asleep. Two
//   tasks that wait for each other therefore always both run.
// - Starts: a burst of tasks costs its submitter one thread start; each new thread starts the next
//   before it runs its task, while tasks still wait and the width allows. Idle workers end after 30 s.
// - Names: a worker carries the label of the queue whose task it runs as its thread name (the label's
//   last dot-separated parts that fit the system's 15 bytes: "com.blackbox.sdk.context" becomes
//   "sdk.context"), "dispatch-idle" while it waits for work, so that a debugger and `top -H` show who
//   is who. The watcher is "dispatch-watch" from its start.
//
// Every function may be called from any thread.

#include <cstddef>
#include <functional>
#include <string>

namespace DispatchPool {

// Runs `task` on a worker thread. `label` names the thread while the task runs; it must outlive the
// task (the queue that owns it is held by the task). Throws std::system_error when the pool has no
// thread and the system refuses one; the task then stays queued for the next thread.
void submit(const std::string& label, std::function<void()> task);

// True when no task waits for a thread and none runs.
bool idle();

// Workers that run tasks at once before the pool waits for one of them (the processors the process
// may use; at least 1).
size_t width();

// The thread name a worker carries while it runs a task of the queue labelled `label`.
std::string threadNameForLabel(const std::string& label);

// The pool never has more worker threads than this, whatever waits.
inline constexpr int kMaxThreads = 512;

// The pool's counts at one moment, as its decision to start a thread sees them.
struct Counts {
    size_t width = 1;      // see width()
    size_t waiting = 0;    // tasks waiting for a thread
    int idle = 0;          // threads waiting for a task; one woken for a task stays idle until it runs it
    int starting = 0;      // threads started that have not yet taken a task or gone idle
    int threads = 0;       // every worker: idle, starting or running a task
    int running = 0;       // workers running a task
    int blocked = 0;       // of those, the ones inside a BlockedScope
};

// True when a submit, a worker that has just taken a task or a worker entering a BlockedScope must start
// one thread: tasks wait that no idle thread will take, fewer workers than the width run unblocked or
// are about to (idle ones count, woken or not), no thread is on its way (it would look again itself
// once it runs) and the pool is below kMaxThreads. The pool decides by this alone; the watcher's starts
// for workers asleep are apart from it.
bool startsThread(const Counts& counts);

// While one lives on a worker thread, that worker does not count against the width: tasks waiting then
// get a thread at once. On any other thread it does nothing. Put one around every wait that may wait
// for other work of the pool.
class BlockedScope {
public:
    BlockedScope();
    ~BlockedScope();
    BlockedScope(const BlockedScope&) = delete;
    BlockedScope& operator=(const BlockedScope&) = delete;

private:
    bool counted_ = false;
};

}  // namespace DispatchPool
