/*
 * Builds a crash report writer in two phases. pulsecrash_log_writer_init copies the application,
 * process, machine and system facts into heap strings in ordinary code, and
 * pulsecrash_log_writer_set_exception may add one uncaught exception. Inside the signal handler,
 * pulsecrash_log_writer_write lists and stops the other threads, and
 * pulsecrash_log_writer_write_report emits the header and a fixed sequence of messages from the
 * stored facts, the threads' states and the image list; the threads are then resumed.
 * pulsecrash_log_writer_free releases every copy and resets the writer, so init comes first and
 * free comes last.
 */
#include "analytics/crashcapture/PulseCrashLogWriter.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/random.h>
#include <unistd.h>

#include "analytics/crashcapture/PulseCrashProcessInfo.h"
#include "analytics/crashcapture/PulseCrashReportHeader.h"
#include "analytics/crashcapture/PulseCrashReportSections.h"
#include "analytics/crashcapture/PulseCrashSysctl.h"
#include "platform/kernel/ThreadList.h"
#include "platform/kernel/ThreadStopper.h"
#include "platform/system/UIDevice.h"

namespace {

// The heap copy is released by pulsecrash_log_writer_free; the signal-handler path only reads
// these strings.
char* copy(const std::string& text)
{
    return strdup(text.c_str());
}

// A random UUID (version 4).
void makeUUID(uint8_t uuid[16])
{
    // getrandom may return fewer bytes than asked, so the loop keeps filling from where it
    // stopped. On an error or a zero return it stops, and the remaining bytes keep what they held
    // (zeros after init's reset).
    size_t filled = 0;
    while (filled < 16) {
        const ssize_t n = getrandom(uuid + filled, 16 - filled, 0);
        if (n <= 0) break;
        filled += static_cast<size_t>(n);
    }
    // Forces the version-4 nibble into byte 6 and the variant bits 10 into byte 8. For example,
    // byte 6 of 0xAB becomes 0x4B and byte 8 of 0xFF becomes 0xBF.
    uuid[6] = static_cast<uint8_t>((uuid[6] & 0x0f) | 0x40);
    uuid[8] = static_cast<uint8_t>((uuid[8] & 0x3f) | 0x80);
}

std::string executablePath()
{
    char path[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length, and one
    // byte of the buffer is held back. A failure or an empty link gives an empty string, and the
    // caller then leaves process_path null.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

bool gatherProcessFacts(pulsecrash_log_writer* writer)
{
    const auto process = PulseCrashProcessInfo::currentProcessInfo();
    // Without the current process's info nothing is filled in, and init reports failure.
    if (!process) return false;
    auto& facts = writer->process_info;
    facts.process_id = static_cast<uint32_t>(process->processID());
    facts.process_name = copy(process->processName());
    facts.start_time = static_cast<uint64_t>(process->startTime().tv_sec);
    if (const std::string path = executablePath(); !path.empty()) facts.process_path = copy(path);
    facts.parent_process_id = static_cast<uint32_t>(process->parentProcessID());
    // The parent's name is copied only when its info can be read; otherwise the name stays null
    // while the id is still recorded.
    if (const auto parent = PulseCrashProcessInfo::processInfoWithProcessID(process->parentProcessID())) facts.parent_process_name = copy(parent->processName());
    return true;
}

void gatherMachineFacts(pulsecrash_log_writer* writer)
{
    auto& machine = writer->machine_info;
    machine.model = pulsecrash_sysctl_string("hw.machine");
    // One scratch value serves every read. Each field is assigned only when its own read
    // succeeded, so a failed read leaves that field at zero.
    int32_t value = 0;
    if (pulsecrash_sysctl_int("hw.cputype", &value)) machine.cpu_type = static_cast<uint32_t>(value);
    if (pulsecrash_sysctl_int("hw.cpusubtype", &value)) machine.cpu_subtype = static_cast<uint32_t>(value);
    if (pulsecrash_sysctl_int("hw.physicalcpu_max", &value)) machine.processor_count = static_cast<uint32_t>(value);
    if (pulsecrash_sysctl_int("hw.logicalcpu_max", &value)) machine.logical_processor_count = static_cast<uint32_t>(value);
    // native is true when the sysctl cannot be read or reads nonzero; only a successful read of
    // zero makes it false.
    writer->process_info.native = !pulsecrash_sysctl_int("sysctl.proc_native", &value) || value != 0;
}

}  // namespace

pulsecrash_async_error pulsecrash_log_writer_init(pulsecrash_log_writer* writer, const std::string& app_identifier, const std::string& app_version,
                                                  uint32_t symbol_strategy, bool user_requested)
{
    *writer = pulsecrash_log_writer{};
    // The fields start from the defaults just assigned, so every string pointer that is not set
    // below stays null.
    writer->symbol_strategy = symbol_strategy;
    writer->user_requested = user_requested;
    makeUUID(writer->uuid);
    writer->application_info.app_identifier = copy(app_identifier);
    writer->application_info.app_version = copy(app_version);
    // On failure the strings copied above stay in the writer. pulsecrash_log_writer_free releases
    // them as it does after success, since free accepts the null pointers left unset.
    if (!gatherProcessFacts(writer)) return PULSECRASH_EINVAL;
    gatherMachineFacts(writer);
    writer->system_info.build = pulsecrash_sysctl_string("kern.osversion");
    writer->system_info.version = copy(UIDevice::currentDevice()->systemVersion());
    (void)Kernel::ThreadStopper::prepare();
    // The full barrier makes every fact stored above complete before any later store by this
    // thread.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return PULSECRASH_ESUCCESS;
}

void pulsecrash_log_writer_set_exception(pulsecrash_log_writer* writer, const std::string& name, const std::string& reason,
                                         const std::vector<uintptr_t>& return_addresses)
{
    auto& exception = writer->uncaught_exception;
    // Only the first exception is kept; later calls return without touching it.
    if (exception.has_exception) return;
    exception.name = copy(name);
    exception.reason = copy(reason);
    if (!return_addresses.empty()) {
        // If calloc fails, callstack stays null and callstack_count stays zero, yet the exception
        // is still marked as recorded with its name and reason.
        exception.callstack = static_cast<uint64_t*>(calloc(return_addresses.size(), sizeof(uint64_t)));
        if (exception.callstack != nullptr) {
            // Each uintptr_t address is widened to uint64_t for the report.
            for (size_t i = 0; i < return_addresses.size(); ++i) exception.callstack[i] = return_addresses[i];
            exception.callstack_count = return_addresses.size();
        }
    }
    // Set after the fields it guards, and followed by a barrier so that those stores come first.
    exception.has_exception = true;
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_log_writer_write(pulsecrash_log_writer* writer, pulsecrash_thread_t crashed_thread, pulsecrash_image_list* image_list,
                                                   pulsecrash_async_file* file, const pulsecrash_crash_signal_info* signal_info,
                                                   const pulsecrash_thread_state* crash_state)
{
    // A fixed stack array, because the handler must not allocate; at most kMaxThreads threads are
    // listed.
    pulsecrash_thread_t threads[Kernel::ThreadStopper::kMaxThreads];
    const int listed = Kernel::listThreads(threads, Kernel::ThreadStopper::kMaxThreads);
    pulsecrash_log_writer_threads list;
    list.threads = threads;
    // A negative listing result is treated as no threads.
    list.count = listed > 0 ? static_cast<size_t>(listed) : 0;
    list.calling_thread = pulsecrash_mach_thread_self();
    // Resume is called only when stop succeeded, so a failed stop is never paired with a resume;
    // the report is written in either case.
    const bool stopped = Kernel::ThreadStopper::stop(list.threads, list.count);
    const pulsecrash_async_error result = pulsecrash_log_writer_write_report(writer, list, crashed_thread, image_list, file, signal_info, crash_state);
    if (stopped) Kernel::ThreadStopper::resume();
    return result;
}

namespace {

// Each listed thread; the calling one with the crash state (left out without one), the others with the
// state they saved when stopped (no frames when they could not be stopped). Runs in a signal handler.
void writeThreads(pulsecrash_async_file* file, const pulsecrash_report_frames* frames, const pulsecrash_log_writer_threads& threads,
                  pulsecrash_thread_t crashed_thread, const pulsecrash_thread_state* crash_state)
{
    // Numbers count only the threads actually written, so leaving out the calling thread leaves no
    // gap. With threads A (calling), B and C and no crash state, B is 0 and C is 1.
    uint32_t number = 0;
    for (size_t i = 0; i < threads.count; ++i) {
        const pulsecrash_thread_t thread = threads.threads[i];
        const bool calling = thread == threads.calling_thread;
        if (calling && crash_state == nullptr) continue;
        pulsecrash_thread_state saved;
        const pulsecrash_thread_state* state = crash_state;
        // Other threads are read from the state saved when they were stopped. If that read fails,
        // the thread is still written, with a null state.
        if (!calling) state = pulsecrash_thread_state_mach_thread_init(&saved, thread) == PULSECRASH_ESUCCESS ? &saved : nullptr;
        const uint32_t threadNumber = number++;
        // pulsecrash_report_write_message may run the lambda once for the size and once for the
        // bytes, so it must produce the same output each time.
        pulsecrash_report_write_message(file, 3, [&](pulsecrash_async_file* out) {
            return pulsecrash_report_write_thread(out, frames, threadNumber, thread == crashed_thread, state);
        });
    }
}

// Runs in a signal handler.
void writeImages(pulsecrash_async_file* file, pulsecrash_image_list* image_list)
{
    // Without an image list no image messages are written at all.
    if (image_list == nullptr) return;
    // The list is marked as being read for the whole walk and unmarked afterwards; the two calls
    // must stay paired around the loop.
    pulsecrash_image_list_set_reading(image_list, true);
    for (pulsecrash_macho_image* image = pulsecrash_image_list_next(image_list, nullptr); image != nullptr; image = pulsecrash_image_list_next(image_list, image))
        pulsecrash_report_write_message(file, 4, [&](pulsecrash_async_file* out) { return pulsecrash_report_write_binary_image(out, image); });
    pulsecrash_image_list_set_reading(image_list, false);
}

}  // namespace

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_log_writer_write_report(pulsecrash_log_writer* writer, const pulsecrash_log_writer_threads& threads,
                                                          pulsecrash_thread_t crashed_thread, pulsecrash_image_list* image_list,
                                                          pulsecrash_async_file* file, const pulsecrash_crash_signal_info* signal_info,
                                                          const pulsecrash_thread_state* crash_state)
{
    // The cache lives in this stack frame and is freed at the end; its init result is not checked.
    pulsecrash_objc_cache cache;
    (void)pulsecrash_objc_cache_init(&cache);
    pulsecrash_report_frames frames;
    frames.task = threads.task;
    frames.image_list = image_list;
    frames.objc_cache = &cache;
    frames.symbol_strategy = writer->symbol_strategy;

    pulsecrash_report_header_write(file);
    // time returns -1 on failure, and the report then carries timestamp 0.
    time_t now = writer->clock(nullptr);
    const int64_t timestamp = now == static_cast<time_t>(-1) ? 0 : static_cast<int64_t>(now);
    // The messages follow in a fixed order: report, system, machine, application and process info,
    // then the threads, the images, the exception when one was recorded, and the signal.
    pulsecrash_report_write_message(file, 9, [&](pulsecrash_async_file* out) { return pulsecrash_report_write_report_info(out, writer); });
    pulsecrash_report_write_message(file, 1, [&](pulsecrash_async_file* out) { return pulsecrash_report_write_system_info(out, writer, timestamp); });
    pulsecrash_report_write_message(file, 8, [&](pulsecrash_async_file* out) { return pulsecrash_report_write_machine_info(out, writer); });
    pulsecrash_report_write_message(file, 2, [&](pulsecrash_async_file* out) { return pulsecrash_report_write_app_info(out, writer); });
    pulsecrash_report_write_message(file, 7, [&](pulsecrash_async_file* out) { return pulsecrash_report_write_process_info(out, writer); });
    writeThreads(file, &frames, threads, crashed_thread, crash_state);
    writeImages(file, image_list);
    if (writer->uncaught_exception.has_exception)
        pulsecrash_report_write_message(file, 5, [&](pulsecrash_async_file* out) { return pulsecrash_report_write_exception(out, &frames, writer); });
    pulsecrash_report_write_message(file, 6, [&](pulsecrash_async_file* out) { return pulsecrash_report_write_signal(out, signal_info); });
    // No message write result is inspected, so this returns success once writing has run.
    pulsecrash_objc_cache_free(&cache);
    return PULSECRASH_ESUCCESS;
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_log_writer_close(pulsecrash_log_writer*)
{
    // The writer holds nothing open, so there is nothing to close.
    return PULSECRASH_ESUCCESS;
}

void pulsecrash_log_writer_free(pulsecrash_log_writer* writer)
{
    // Any of these may be null; free ignores null pointers.
    for (char* text : {writer->system_info.version, writer->system_info.build, writer->machine_info.model, writer->application_info.app_identifier,
                       writer->application_info.app_version, writer->process_info.process_name, writer->process_info.process_path,
                       writer->process_info.parent_process_name}) {
        free(text);
    }
    // The exception's copies are freed only when one was recorded.
    if (writer->uncaught_exception.has_exception) {
        free(writer->uncaught_exception.name);
        free(writer->uncaught_exception.reason);
        free(writer->uncaught_exception.callstack);
    }
    *writer = pulsecrash_log_writer{};
}
