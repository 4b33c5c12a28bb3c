/*
 * Makes the process-wide crash context and image list on first use and never frees them, and
 * writes one report file from a signal handler by opening the context's path, writing through an
 * async file, closing the writer, then flushing and closing the file.
 */
#include "analytics/crashcapture/PulseCrashReporterContext.h"

#include <fcntl.h>
#include <unistd.h>

pulsecrash_reporter_context* pulsecrash_shared_reporter_context()
{
    static pulsecrash_reporter_context* context = new pulsecrash_reporter_context();
    return context;
}

pulsecrash_image_list* pulsecrash_shared_image_list()
{
    // The list is initialised for the current task inside the initialiser, so callers only ever
    // get a ready list; a function-local static is initialised once even when threads race.
    static pulsecrash_image_list* list = [] {
        auto* made = new pulsecrash_image_list();
        pulsecrash_image_list_init(made, pulsecrash_task_t::self());
        return made;
    }();
    return list;
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_reporter_write_report_file(pulsecrash_reporter_context* context, pulsecrash_thread_t crashed_thread,
                                                             const pulsecrash_thread_state* state, const pulsecrash_crash_signal_info* signal_info)
{
    const int fd = open(context->path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return PULSECRASH_EINTERNAL;
    pulsecrash_async_file file;
    pulsecrash_async_file_init(&file, fd, PULSECRASH_REPORT_OUTPUT_LIMIT);
    const pulsecrash_async_error written =
        pulsecrash_log_writer_write(&context->writer, crashed_thread, pulsecrash_shared_image_list(), &file, signal_info, state);
    (void)pulsecrash_log_writer_close(&context->writer);
    const bool flushed = pulsecrash_async_file_flush(&file);
    const bool closed = pulsecrash_async_file_close(&file);
    // Flush and close run even after a failed write; if either fails, PULSECRASH_EINTERNAL
    // replaces the writer's result, so a success means the writer and the file both finished.
    return flushed && closed ? written : PULSECRASH_EINTERNAL;
}
