#pragma once
// The exception the crash record's "exception" line carries: one the application records through the kit,
// or one that nothing caught. Ordinary code.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crashreporting/BBXCrashHandler/BBXContext.h"
#include "crashreporting/BBXStackFrame.h"
#include "platform/foundation/NSException.h"

// One frame of a recorded exception: its address and, when known, its symbol, file and line.
struct BBXExceptionFrame {
    uint64_t address = 0;
    std::optional<std::string> symbol;
    std::optional<std::string> fileName;
    uint32_t lineNumber = 0;
};

// The set-up worker: keeps the uncaught-exception handler installed so far in the record, installs
// BBXUncaughtExceptionHandler and clears the record.
void BBXExceptionHandlerInit(BBXExceptionRecordState* record);
// Puts back what the set-up replaced (the context is being forgotten).
void BBXExceptionHandlerUninstall(BBXExceptionRecordState* record);

// The handler the platform calls for an exception nothing caught, on the throwing thread: stores it in the
// context's record (name, reason percent-escaped, the throw site's return addresses) and calls the handler
// installed before ours when the loader can name it (and it is not the test harness's own). It writes no
// record: the abort that follows raises SIGABRT, whose record carries the stored exception.
void BBXUncaughtExceptionHandler(const NSException& exception);

// Logs (whatever the debug flag) an uncaught-exception handler that is no longer ours, then the signal
// handlers that are no longer ours.
void BBXHandlerWarningsCheck();

// Stores a custom exception (the reason percent-escaped), replacing the one stored; synchronously on the
// context queue. Nothing without a context.
void BBXExceptionRecord(const std::string& name, const std::string& reason, const std::vector<BBXExceptionFrame>& frames);
// The same with the frames the application hands the kit (address, symbol, file name and line of each).
void BBXExceptionRecord(const std::string& name, const std::string& reason, const std::vector<std::shared_ptr<BBXStackFrame>>& frames);

// Replaces the stored exception with `name`, the already escaped `reason` and `frames` (type and context
// 0), freeing the one it replaces.
void BBXExceptionRecordStore(BBXExceptionRecordState* record, const std::string& name, const std::string& escapedReason,
                             const std::vector<BBXExceptionFrame>& frames);
// Frees the stored exception.
void BBXExceptionRecordRelease(BBXExceptionRecordState* record);
