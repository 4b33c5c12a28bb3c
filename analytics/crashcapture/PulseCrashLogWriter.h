#pragma once
// pulsecrash_log_writer: writes the state of the crashing process as one report (PulseCrashReport.proto)
// inside a signal handler, where nothing may allocate, lock or call into objects. It works in two halves:
// pulsecrash_log_writer_init gathers every fact that can be known in advance, in ordinary code, when
// crash capture is enabled (or a live report begins); pulsecrash_log_writer_write then only reads those
// facts, stops the other threads (platform/kernel/ThreadStopper.h), walks the threads and the image
// list, and streams the fields through the async-safe encoder and file. Every embedded message is written
// in two passes of the same code: a size-only pass for its length, then the writing pass.
//
// The shared writer is filled once and then only read (from any thread's handler); it gains an uncaught
// exception at most once, on the thread about to abort. A live report uses a writer of its own.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "analytics/crashcapture/PulseCrashAsyncFile.h"
#include "analytics/crashcapture/PulseCrashAsyncMemory.h"
#include "analytics/crashcapture/PulseCrashImageList.h"
#include "analytics/crashcapture/PulseCrashThreadState.h"

// The signal a report is written for: its BSD part, and a Mach part (never present on this system).
struct pulsecrash_crash_signal_bsd_info {
    int32_t signo = 0;
    int32_t code = 0;
    uint64_t address = 0;
};

struct pulsecrash_crash_signal_mach_info {
    int32_t type = 0;
    const uint64_t* code = nullptr;
    size_t code_count = 0;
};

struct pulsecrash_crash_signal_info {
    const pulsecrash_crash_signal_bsd_info* bsd_info = nullptr;
    const pulsecrash_crash_signal_mach_info* mach_info = nullptr;
};

struct pulsecrash_log_writer {
    // Bit 1: symbol table; bit 2: Objective-C metadata.
    uint32_t symbol_strategy = 0;
    bool user_requested = false;
    uint8_t uuid[16] = {};
    struct {
        char* version = nullptr;
        // Null when unknown.
        char* build = nullptr;
    } system_info;
    struct {
        char* model = nullptr;
        uint64_t cpu_type = 0;
        uint64_t cpu_subtype = 0;
        uint32_t processor_count = 0;
        uint32_t logical_processor_count = 0;
    } machine_info;
    struct {
        char* app_identifier = nullptr;
        char* app_version = nullptr;
    } application_info;
    struct {
        char* process_name = nullptr;
        uint32_t process_id = 0;
        char* process_path = nullptr;
        uint64_t start_time = 0;
        char* parent_process_name = nullptr;
        uint32_t parent_process_id = 0;
        bool native = true;
    } process_info;
    struct {
        bool has_exception = false;
        char* name = nullptr;
        char* reason = nullptr;
        uint64_t* callstack = nullptr;
        size_t callstack_count = 0;
    } uncaught_exception;
    // The clock of the report's timestamp; tests fix it.
    time_t (*clock)(time_t*) = time;
};

// The threads a report covers: the task they belong to and their ids, in order; the calling thread among
// them is written with the crash state or left out.
struct pulsecrash_log_writer_threads {
    pulsecrash_task_t task = pulsecrash_task_t::self();
    const pulsecrash_thread_t* threads = nullptr;
    size_t count = 0;
    pulsecrash_thread_t calling_thread = 0;
};

// Gathers the facts: a random report UUID, the application's identifier and version, the process's facts
// (5 when they cannot be read), the machine's and the system's. Prepares the thread stopper. Ordinary
// code; ends with a full barrier.
[[nodiscard]] pulsecrash_async_error pulsecrash_log_writer_init(pulsecrash_log_writer* writer, const std::string& app_identifier, const std::string& app_version,
                                                                uint32_t symbol_strategy, bool user_requested);

// Records an uncaught exception (its return addresses in order). The writer keeps the first one only.
void pulsecrash_log_writer_set_exception(pulsecrash_log_writer* writer, const std::string& name, const std::string& reason,
                                         const std::vector<uintptr_t>& return_addresses);

// Writes the report for `crashed_thread`: lists the process's threads and stops every one but the caller,
// writes, and releases them. With a crash state the calling thread is written with it; without one it is
// left out (the crashed thread is another, stopped one). 0 once writing began: write failures show at the
// file's flush and close. Runs in a signal handler.
[[nodiscard]] pulsecrash_async_error pulsecrash_log_writer_write(pulsecrash_log_writer* writer, pulsecrash_thread_t crashed_thread, pulsecrash_image_list* image_list,
                                                                 pulsecrash_async_file* file, const pulsecrash_crash_signal_info* signal_info,
                                                                 const pulsecrash_thread_state* crash_state);

// The writing itself for threads the caller listed (and stopped, other than the calling one). Runs in a
// signal handler.
[[nodiscard]] pulsecrash_async_error pulsecrash_log_writer_write_report(pulsecrash_log_writer* writer, const pulsecrash_log_writer_threads& threads,
                                                                        pulsecrash_thread_t crashed_thread, pulsecrash_image_list* image_list,
                                                                        pulsecrash_async_file* file, const pulsecrash_crash_signal_info* signal_info,
                                                                        const pulsecrash_thread_state* crash_state);

// Always 0. Runs in a signal handler.
pulsecrash_async_error pulsecrash_log_writer_close(pulsecrash_log_writer* writer);
// Frees the facts' copies (the exception's when one was recorded).
void pulsecrash_log_writer_free(pulsecrash_log_writer* writer);
