#pragma once
// The threads of the own process, as Linux thread ids, read from the process's task folder in /proc with
// open and getdents64 into a buffer on the stack. Async-signal-safe: a crash handler lists the threads
// it stops.

#include <cstddef>
#include <sys/types.h>

namespace Kernel {

// Writes up to `capacity` thread ids into `threads`, in the order the kernel lists them (the main thread
// first), and returns how many it wrote; -1 when the task folder cannot be read. Threads beyond
// `capacity` are left out. Runs in a signal handler.
[[nodiscard]] int listThreads(pid_t* threads, size_t capacity);

// The calling thread's id. Runs in a signal handler.
pid_t currentThread();

}  // namespace Kernel
