/*
 * Keeps the exception of a crash record in a C-style record inside the shared context state, with
 * strings and frames copied into malloc'd memory that the record owns. Every store first frees
 * what was there. Recording from application code goes through the context queue, while the
 * uncaught-exception handler writes the same record directly on the throwing thread. Installing
 * the handler saves the previous one so it can be chained and restored, and the warnings check
 * reports any exception or signal handler that now stands in place of ours.
 */
#include "crashreporting/BBXExceptionHandler.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

#include "crashreporting/BBXContextQueue.h"
#include "crashreporting/BBXCrashHandler/BBXSignalHandler.h"
#include "crashreporting/BBXCrashHandler/BBXSignalNames.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUncaughtExceptionHandler.h"

namespace {

// A missing value becomes a null pointer rather than an empty string, so an absent symbol or file
// stays distinct from an empty one; BBXExceptionRecordRelease frees the copy.
char* copyOf(const std::optional<std::string>& text) { return text ? strdup(text->c_str()) : nullptr; }

// Logs (whatever the debug flag) each handled signal whose handler is no longer ours or cannot be read.
void signalHandlerWarningsCheck()
{
    const int* signals = BBXHandledSignals();
    for (int i = 0; i < kBBXHandledSignalCount; ++i) {
        const int signal = signals[i];
        struct sigaction current{};
        // Reading the current action failed, so which handler stands there is unknown.
        if (sigaction(signal, nullptr, &current) != 0) {
            NSLog("[Blackbox] Warning: Missing sig%s handler", BBXSignalShortName(signal));
            continue;
        }
        // Our handler is recognised only when it is installed with SA_SIGINFO; the same function
        // installed through sa_handler would still be reported.
        if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == BBXSignalHandler) continue;
        // The flag decides which member holds the handler; dladdr then names the symbol and its
        // image, and a null handler (SIG_DFL) prints as unknown.
        const void* handler = (current.sa_flags & SA_SIGINFO) != 0 ? reinterpret_cast<const void*>(current.sa_sigaction)
                                                                   : reinterpret_cast<const void*>(current.sa_handler);
        Dl_info where{};
        const bool named = handler != nullptr && dladdr(handler, &where) != 0;
        NSLog("[Blackbox] Warning: sig%s handler is '%s' in '%s'", BBXSignalShortName(signal),
              named && where.dli_sname ? where.dli_sname : "unknown", named && where.dli_fname ? where.dli_fname : "unknown");
    }
}

}  // namespace

void BBXExceptionRecordRelease(BBXExceptionRecordState* record)
{
    // The frames check guards a record that has a count but no array; freeing the null symbol or
    // file pointer of a frame stored without one does nothing.
    for (uint64_t i = 0; record->frames && i < record->frameCount; ++i) {
        free(const_cast<char*>(record->frames[i].symbol));
        free(const_cast<char*>(record->frames[i].file));
    }
    free(record->frames);
    free(const_cast<char*>(record->name));
    free(const_cast<char*>(record->reason));
    // Resetting the fields means a second release, or a store after a release, finds nothing to
    // free twice.
    record->frames = nullptr;
    record->frameCount = 0;
    record->name = nullptr;
    record->reason = nullptr;
}

void BBXExceptionRecordStore(BBXExceptionRecordState* record, const std::string& name, const std::string& escapedReason,
                             const std::vector<BBXExceptionFrame>& frames)
{
    // The old contents are freed first, so a store never leaks the exception it replaces; an empty
    // frame list leaves frames null with a count of 0.
    BBXExceptionRecordRelease(record);
    BBXFrameRecord* stored = nullptr;
    if (!frames.empty()) {
        // calloc zeroes every field, so any member not set below starts at 0.
        stored = static_cast<BBXFrameRecord*>(calloc(frames.size(), sizeof(BBXFrameRecord)));
        for (size_t i = 0; i < frames.size(); ++i) {
            stored[i].address = frames[i].address;
            stored[i].symbol = copyOf(frames[i].symbol);
            stored[i].file = copyOf(frames[i].fileName);
            stored[i].line = frames[i].lineNumber;
        }
    }
    record->reason = strdup(escapedReason.c_str());
    record->frames = stored;
    record->frameCount = frames.size();
    record->name = strdup(name.c_str());
}

void BBXExceptionRecord(const std::string& name, const std::string& reason, const std::vector<BBXExceptionFrame>& frames)
{
    // Escaping happens before entering the queue, so the queued block only copies strings into the
    // record.
    const std::string escaped = NSString::percentEncode(reason);
    // The lambda captures by reference, which holds only because the update runs before this call
    // returns.
    BBXContextStateUpdate([&](BBXContextState& state) { BBXExceptionRecordStore(&state.exception, name, escaped, frames); });
}

void BBXExceptionRecord(const std::string& name, const std::string& reason, const std::vector<std::shared_ptr<BBXStackFrame>>& frames)
{
    std::vector<BBXExceptionFrame> records;
    for (const std::shared_ptr<BBXStackFrame>& frame : frames) {
        // Null entries are dropped, and each line number is narrowed to the 32 bits the record
        // stores.
        if (!frame) continue;
        records.push_back({frame->address(), frame->symbol(), frame->fileName(), static_cast<uint32_t>(frame->lineNumber())});
    }
    BBXExceptionRecord(name, reason, records);
}

void BBXExceptionHandlerInit(BBXExceptionRecordState* record)
{
    NSUncaughtExceptionHandler* previous = NSGetUncaughtExceptionHandler();
    // When set-up runs again with our handler already installed, ours is not saved as the previous
    // one, so the handler never chains to itself.
    record->previousHandler = previous == &BBXUncaughtExceptionHandler ? nullptr : reinterpret_cast<void*>(previous);
    NSSetUncaughtExceptionHandler(&BBXUncaughtExceptionHandler);
    // Clears any exception left over from an earlier installation.
    BBXExceptionRecordRelease(record);
}

void BBXExceptionHandlerUninstall(BBXExceptionRecordState* record)
{
    // The previous handler is restored only while ours is still installed, so a handler that has
    // since replaced ours is left alone; the saved one is forgotten either way.
    if (NSGetUncaughtExceptionHandler() == &BBXUncaughtExceptionHandler) {
        NSSetUncaughtExceptionHandler(reinterpret_cast<NSUncaughtExceptionHandler*>(record->previousHandler));
    }
    record->previousHandler = nullptr;
}

void BBXUncaughtExceptionHandler(const NSException& exception)
{
    BBXContextState* state = BBXContextStateGet();
    // Without a context there is no record to write, and the previous handler is not called
    // either.
    if (state == nullptr) return;
    std::vector<BBXExceptionFrame> frames;
    // Only return addresses are known here, so each frame's symbol and file stay empty and its
    // line is 0.
    for (uintptr_t address : exception.callStackReturnAddresses()) frames.push_back({address, std::nullopt, std::nullopt, 0});
    // The process ends after this: the record is changed in place rather than on the context queue, which
    // may be the very thread that threw.
    BBXExceptionRecordStore(&state->exception, exception.name(), NSString::percentEncode(exception.reason()), frames);

    // Chaining needs a symbol name from the loader: a previous handler that dladdr cannot name is
    // not called, nor is the one whose symbol matches the name below.
    auto* previous = reinterpret_cast<NSUncaughtExceptionHandler*>(state->exception.previousHandler);
    if (previous == nullptr) return;
    Dl_info where{};
    if (dladdr(reinterpret_cast<void*>(previous), &where) == 0 || where.dli_sname == nullptr) return;
    if (std::strcmp(where.dli_sname, "TFHandleExceptions") == 0) return;
    previous(exception);
}

void BBXHandlerWarningsCheck()
{
    NSUncaughtExceptionHandler* current = NSGetUncaughtExceptionHandler();
    if (current != &BBXUncaughtExceptionHandler) {
        Dl_info where{};
        const bool named = current != nullptr && dladdr(reinterpret_cast<void*>(current), &where) != 0;
        NSLog("[Blackbox] Warning: NSUncaughtExceptionHandler is '%s' in '%s'", named && where.dli_sname ? where.dli_sname : "unknown",
              named && where.dli_fname ? where.dli_fname : "unknown");
    }
    signalHandlerWarningsCheck();
}
