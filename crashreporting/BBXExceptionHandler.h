#pragma once
// The exception the crash record's "exception" line carries: one the application records through the kit,
// or one that nothing caught. Ordinary code.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crashreporting/BBXContext.h"

// One frame of a recorded exception: its address and, when known, its symbol, file and line.
struct BBXExceptionFrame {
    uint64_t address = 0;
    std::optional<std::string> symbol;
    std::optional<std::string> fileName;
    uint32_t lineNumber = 0;
};

// The set-up worker: clears the record.
void BBXExceptionHandlerInit(BBXExceptionRecordState* record);
// Puts back what the set-up replaced (the context is being forgotten).
void BBXExceptionHandlerUninstall(BBXExceptionRecordState* record);

// Stores a custom exception (the reason percent-escaped), replacing the one stored; synchronously on the
// context queue. Nothing without a context.
void BBXExceptionRecord(const std::string& name, const std::string& reason, const std::vector<BBXExceptionFrame>& frames);

// Replaces the stored exception with `name`, the already escaped `reason` and `frames` (type and context
// 0), freeing the one it replaces.
void BBXExceptionRecordStore(BBXExceptionRecordState* record, const std::string& name, const std::string& escapedReason,
                             const std::vector<BBXExceptionFrame>& frames);
// Frees the stored exception.
void BBXExceptionRecordRelease(BBXExceptionRecordState* record);
