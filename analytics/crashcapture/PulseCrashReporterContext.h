#pragma once
// pulsecrash_reporter_context: the one process-wide record every crash path of the engine reads: the
// report writer filled when capture is enabled, the pending report's path, and the user's crash
// callbacks. It is written before the handlers are installed and only read afterwards (from signal
// handlers on any thread), so no lock guards it. The loaded-image list of the process lives beside it.

#include <csignal>
#include <cstdint>
#include <sys/ucontext.h>

#include "analytics/crashcapture/PulseCrashImageList.h"
#include "analytics/crashcapture/PulseCrashLogWriter.h"

struct pulsecrash_reporter_context {
    pulsecrash_log_writer writer;
    // The pending report's path, copied at enable time.
    char* path = nullptr;
    // Called after a report was written on the crash path; null when unset.
    void* callback_context = nullptr;
    void (*handleSignal)(siginfo_t* info, ucontext_t* uap, void* context) = nullptr;
};

// The process's context and its list of loaded images (made on first use; they live until the process
// ends). Fill the context before installing handlers.
pulsecrash_reporter_context* pulsecrash_shared_reporter_context();
pulsecrash_image_list* pulsecrash_shared_image_list();

// Writes the report file for `crashed_thread` with `state` (the calling thread's registers): opens the
// context's path (O_WRONLY | O_CREAT | O_TRUNC, 0644), writes through an async file with a 65,536-byte
// limit with the shared image list, closes. The writer's result when flush and close succeed, else 6
// (6 too when the file cannot be opened). Runs in a signal handler.
[[nodiscard]] pulsecrash_async_error pulsecrash_reporter_write_report_file(pulsecrash_reporter_context* context, pulsecrash_thread_t crashed_thread,
                                                                           const pulsecrash_thread_state* state, const pulsecrash_crash_signal_info* signal_info);

// The output limit of every report file.
inline constexpr uint64_t PULSECRASH_REPORT_OUTPUT_LIMIT = 64 * 1024;
