#pragma once
// BBXLiveCrashSource: the crash source (BBXCrashSource.h) of the running process, as the crash handler
// uses it:
//   - threads from the process's task folder, stopped and released through the kernel stand-in's thread
//     stopper; the crashed thread (the caller) takes its registers from the signal's context, the others
//     from the context they saved when they stopped; one that did not stop has none;
//   - thread names from their "comm" files, no dispatch queue names;
//   - host memory from /proc/meminfo (active, inactive, wired = Unevictable, free = MemFree), the task's
//     sizes from /proc/self/statm, its times from getrusage;
//   - storage from statfs; the images from the context state's list, or while set-up has not finished it
//     from the loader's own chain (BBXBinaryImagesFromLoader), read once per source.
// Only open, read, close and the stopper's system calls: it lives on the crash handler's stack and runs in
// a signal handler.

#include <sys/types.h>
#include <sys/ucontext.h>

#include "crashreporting/BBXCrashHandler/BBXCrashSource.h"
#include "platform/kernel/ThreadStopper.h"

class BBXLiveCrashSource final : public BBXCrashSource {
public:
    // `crashedContext` is the signal's context (null when there is none); `state` the context state.
    BBXLiveCrashSource(const BBXContextState* state, const ucontext_t* crashedContext);
    BBXLiveCrashSource(const BBXLiveCrashSource&) = delete;
    BBXLiveCrashSource& operator=(const BBXLiveCrashSource&) = delete;

    bool now(int64_t* seconds) override;
    void suspendThreads() override;
    void resumeThreads() override;
    size_t threadCount() override { return count_; }
    size_t crashedThread() override { return crashed_; }
    bool threadState(size_t index, BBXThreadState* state) override;
    const Kernel::Task& memory() override { return task_; }
    void threadName(size_t index, char* buffer, size_t size) override;
    void dispatchQueueName(size_t index, char* buffer, size_t size) override;
    void processStats(BBXProcessStats* stats) override;
    bool storage(const char* path, uint64_t* freeBytes, uint64_t* totalBytes) override;
    const BBXBinaryImageDetails* binaryImages() override;

private:
    const BBXContextState* state_;
    const ucontext_t* crashedContext_;
    Kernel::Task task_ = Kernel::Task::self();
    pid_t threads_[Kernel::ThreadStopper::kMaxThreads] = {};
    size_t count_ = 0;
    size_t crashed_ = 1;
    bool stopped_ = false;
    bool imagesKnown_ = false;
    const BBXBinaryImageDetails* images_ = nullptr;
};

// Parsers of the statistics files, kept apart for tests. Each reads `text` (not NUL-terminated) and
// answers false when a figure is missing. Run in a signal handler.
bool BBXParseMeminfo(const char* text, size_t length, BBXProcessStats* stats);
bool BBXParseStatm(const char* text, size_t length, uint64_t pageSize, BBXProcessStats* stats);
