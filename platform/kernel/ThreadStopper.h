#pragma once
// Stopping the other threads of the process to read their registers, as a crash handler must before it
// walks their stacks. The platform suspends a thread and asks the kernel for its state; Linux has no such
// call for the own process, so each thread is asked to stop itself:
//
//   - a real-time signal reserved for this (signalNumber()) is sent to each thread with tgkill;
//   - its handler saves the thread's machine context into a slot prepared in advance, answers, and waits
//     on a futex until released;
//   - a thread that does not answer within kAnswerWait (it blocks the signal, or is stuck in the kernel)
//     is unavailable; should its handler run later, it finds no request and returns at once.
//
// One stop at a time in the process: a second stop while one is in progress fails. Stops can be made from
// any thread, a crash handler included; every stop must end with resume(). Threads beyond kMaxThreads are
// not stopped. Both crash engines share this one stopper.

#include <cstddef>
#include <sys/types.h>
#include <sys/ucontext.h>

namespace Kernel {

class ThreadStopper {
public:
    ThreadStopper() = delete;

    static constexpr size_t kMaxThreads = 512;
    // Bound of the wait for all threads of one stop to answer, in milliseconds.
    static constexpr long kAnswerWait = 250;

    // The reserved real-time signal.
    static int signalNumber();

    // Installs the stop signal's handler. Ordinary code, before the first stop; calling it again does
    // nothing. False (errno set) when the handler cannot be installed.
    [[nodiscard]] static bool prepare();

    // Stops every listed thread except the caller and waits for their answers. False, with nothing
    // stopped, when prepare() has not succeeded or another stop is in progress. Runs in a signal handler.
    [[nodiscard]] static bool stop(const pid_t* threads, size_t count);

    // The machine context a thread of the current stop saved when it stopped; null for the caller, for a
    // thread that did not answer, and outside a stop. Valid until resume(). Runs in a signal handler.
    static const mcontext_t* savedContext(pid_t thread);

    // Releases every stopped thread, waits until each has left its handler, and ends the stop. Does
    // nothing outside a stop. Runs in a signal handler.
    static void resume();
};

}  // namespace Kernel
