#pragma once
// BBXCrashSource: what the crash record says of the moment of the crash beyond the crash context: the
// threads (their registers, the memory their frames are read from, their names), the time, the host's and
// the task's statistics, the storage and the loaded images. The crash handler writes from the live source
// (BBXLiveCrashSource.h); tests write a record from fixed facts through a source of their own.
//
// Every operation runs in a signal handler: no allocation, no lock.

#include <cstddef>
#include <cstdint>

#include "crashreporting/BBXCrashHandler/BBXContext.h"
#include "crashreporting/BBXCrashHandler/BBXUnwind.h"
#include "platform/kernel/TaskMemory.h"

// Line 14 of the record: what could be obtained; a group whose flag is false is left out.
struct BBXProcessStats {
    bool hasHostMemory = false;
    uint64_t active = 0;
    uint64_t inactive = 0;
    uint64_t wired = 0;
    uint64_t freeMemory = 0;
    bool hasTaskMemory = false;
    uint64_t virtualSize = 0;
    uint64_t residentSize = 0;
    bool hasTimes = false;
    // Microseconds.
    uint64_t userTime = 0;
    uint64_t systemTime = 0;
};

class BBXCrashSource {
public:
    // Seconds since 1970 now; false when the time cannot be read.
    virtual bool now(int64_t* seconds) = 0;

    // Lists the task's threads and stops every one but the caller; resumeThreads() lets them go.
    virtual void suspendThreads() = 0;
    virtual void resumeThreads() = 0;
    virtual size_t threadCount() = 0;
    // The index of the crashed thread; threadCount() + 1 when it is not among them.
    virtual size_t crashedThread() = 0;
    // The registers of thread `index`; false when there are none (a thread that did not stop).
    virtual bool threadState(size_t index, BBXThreadState* state) = 0;
    // The memory the threads' frame records are read from.
    virtual const Kernel::Task& memory() = 0;
    // The thread's name and its dispatch queue's label, NUL-terminated in `buffer` (empty when none).
    virtual void threadName(size_t index, char* buffer, size_t size) = 0;
    virtual void dispatchQueueName(size_t index, char* buffer, size_t size) = 0;

    virtual void processStats(BBXProcessStats* stats) = 0;
    // Free and total bytes of the file system holding `path`; false when it cannot be queried.
    virtual bool storage(const char* path, uint64_t* freeBytes, uint64_t* totalBytes) = 0;
    // The first loaded image of the sorted list; its nodes are read through memory().
    virtual const BBXBinaryImageDetails* binaryImages() = 0;

protected:
    // Never destroyed through this interface: a virtual destructor would bring the deleting one, and with it
    // operator delete, into the crash handler's code.
    ~BBXCrashSource() = default;
};
