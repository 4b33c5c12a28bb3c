#pragma once
// The crash record: 21 lines, each one object with a single key, written when the process crashes and
// read back at the next launch (BBXFile.h has the line format, BBXFileRead.h the reading):
//
//    1 schema          8 host               15 thread_names
//    2 mach_exception  9 executable         16 dispatch_queue_names
//    3 signal         10 binary_images      17 runtime
//    4 identity       11 exception          18 storage
//    5 build          12 threads            19 user
//    6 process_info   13 thread_state       20 log (then the session log moves to the crash log path)
//    7 external_process_info  14 process_stats  21 custom_attributes
//
// Every line is always written, so a record that arrived whole always has 21: a thread whose unwinding
// cannot start gets an empty frame array, statistics that could not be read an object holding what was
// obtained (possibly none), a crashed thread without registers an empty "thread_state".
//
// Runs in a signal handler: open, write, close and rename; the other threads are stopped meanwhile.

#include <csignal>
#include <cstdint>
#include <sys/ucontext.h>

#include "crashreporting/BBXCrashHandler/BBXContext.h"
#include "crashreporting/BBXCrashHandler/BBXCrashSource.h"
#include "crashreporting/BBXCrashHandler/BBXMachException.h"

inline constexpr uint64_t kBBXRecordLineCount = 21;

// Writes the crash marker (an empty file) and, once the facts set-up left to the context queue are in (a
// bounded wait, BBXContextAwaitFactsInHandler), the record at the context's paths, the facts of the moment
// from `source`, then moves the session log to the crash log path. `info` is the signal's information (null
// on the Mach path), `savedErrno` errno on entry to the handler.
void BBXCrashRecordWrite(const BBXContext& context, BBXContextState& state, BBXCrashSource& source, const BBXMachExceptionDetails* mach,
                         int savedErrno, const siginfo_t* info);

// The crash handler's entry: the process's context with the live source (the calling thread crashed; its
// registers come from `userContext`). Nothing without a context.
void BBXCrashReportWrite(const BBXMachExceptionDetails* mach, int savedErrno, const siginfo_t* info, const ucontext_t* userContext);
