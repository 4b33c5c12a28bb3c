/*
 * Writes the crash record, one section per line, each built by a small writer reading the context,
 * its state or a BBXCrashSource. BBXCrashReportWrite fetches the published context, wraps the live
 * process as a source and calls BBXCrashRecordWrite. That function drops a marker file, waits for
 * pending facts, then writes every line in fixed order. It suspends the other threads after the
 * signal line and resumes them after the file is closed. Lines needing crash-time reads (images,
 * threads, registers, stats, names, storage) go through the source; the rest come straight from
 * the records.
 */
#include "crashreporting/BBXCrashHandler/BBXCrashRecord.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "crashreporting/BBXCrashHandler/BBXFile.h"
#include "crashreporting/BBXCrashHandler/BBXLiveCrashSource.h"
#include "crashreporting/BBXCrashHandler/BBXSafeLog.h"
#include "crashreporting/BBXCrashHandler/BBXSignalNames.h"
#include "crashreporting/BBXCrashHandler/BBXBinaryImageList.h"

namespace {

// A line holding one object under `key`. Runs in a signal handler.
void openObjectLine(BBXFile* file, const char* key)
{
    // Opens section then hash; closeObjectLine closes them in reverse order.
    BBXFileWriteSectionStart(file, key);
    BBXFileWriteHashStart(file);
}

// Runs in a signal handler.
void closeObjectLine(BBXFile* file)
{
    BBXFileWriteHashEnd(file);
    BBXFileWriteSectionEnd(file);
}

// Creates (or truncates) a file, mode 0644. Runs in a signal handler.
int createFile(const char* path) { return path ? open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1; }

// Line 1. Runs in a signal handler.
void BBXSchemaWrite(BBXFile* file)
{
    openObjectLine(file, "schema");
    BBXFileWriteHashEntryUint64(file, "version", 1);
    BBXFileWriteHashEntryUint64(file, "expected_lines", kBBXRecordLineCount);
    closeObjectLine(file);
}

// Line 3. Runs in a signal handler.
void BBXSignalWrite(BBXFile* file, const BBXSignalState& signals, int savedErrno, const siginfo_t* info)
{
    openObjectLine(file, "signal");
    // Without siginfo, the line keeps only the preexisting flag and errno.
    if (info != nullptr) {
        // Casting through int64_t sign-extends, so a negative value such as -1 is written as
        // 0xffffffffffffffff.
        BBXFileWriteHashEntryUint64(file, "number", static_cast<uint64_t>(static_cast<int64_t>(info->si_signo)));
        BBXFileWriteHashEntryUint64(file, "code", static_cast<uint64_t>(static_cast<int64_t>(info->si_code)));
        BBXFileWriteHashEntryUint64(file, "address", reinterpret_cast<uint64_t>(info->si_addr));
        BBXFileWriteHashEntryString(file, "name", BBXSignalName(info->si_signo));
        BBXFileWriteHashEntryString(file, "code_name", BBXSignalCodeName(info->si_signo, info->si_code));
    }
    bool preexisting = false;
    // True when any saved slot held a non-default action.
    for (const BBXSignalState::SavedAction& saved : signals.savedActions) preexisting = preexisting || saved.isSet != 0;
    BBXFileWriteHashEntryBoolean(file, "preexisting_handlers", preexisting);
    BBXFileWriteHashEntryUint64(file, "errno", static_cast<uint64_t>(static_cast<int64_t>(savedErrno)));
    closeObjectLine(file);
}

// Line 4. Runs in a signal handler.
void BBXIdentityWrite(BBXFile* file, const BBXContext& context, BBXCrashSource& source)
{
    int64_t now = 0;
    // A failed clock read is logged and the line is still written, with ended_at 0.
    if (!source.now(&now)) BBXSafeLog("[Context] Unable to determine current time");
    openObjectLine(file, "identity");
    BBXFileWriteHashEntryString(file, "generator", context.generator);
    BBXFileWriteHashEntryString(file, "api_key", context.apiKey);
    BBXFileWriteHashEntryString(file, "identifier", context.sessionIdentifier);
    BBXFileWriteHashEntryUint64(file, "started_at", static_cast<uint64_t>(context.startedAt));
    BBXFileWriteHashEntryUint64(file, "ended_at", static_cast<uint64_t>(now));
    const BBXHostInfo& host = context.host;
    const struct {
        const char* key;
        const char* value;
    } identifiers[] = {{"device_id", host.deviceIdentifier},
                       {"vendor_id", host.vendorIdentifier},
                       {"advertising_id", host.advertisingIdentifier},
                       {"install_id", host.installIdentifier},
                       {"font_token", host.fontToken}};
    // Identifiers that were not collected are left out of the line rather than written empty.
    for (const auto& identifier : identifiers) {
        if (identifier.value) BBXFileWriteHashEntryString(file, identifier.key, identifier.value);
    }
    closeObjectLine(file);
}

// Line 5. Runs in a signal handler.
void BBXBuildWrite(BBXFile* file, const BBXContext& context)
{
    openObjectLine(file, "build");
    BBXFileWriteHashEntryString(file, "config", context.buildConfig);
    BBXFileWriteHashEntryString(file, "compiler", context.buildCompiler);
    BBXFileWriteHashEntryBoolean(file, "debug", context.buildDebug != 0);
    BBXFileWriteHashEntryBoolean(file, "arc", context.buildArc != 0);
    // Both bounds are sign-extended like the signal fields; os_max comes before os_min.
    BBXFileWriteHashEntryUint64(file, "os_max", static_cast<uint64_t>(static_cast<int64_t>(context.buildOSMax)));
    BBXFileWriteHashEntryUint64(file, "os_min", static_cast<uint64_t>(static_cast<int64_t>(context.buildOSMin)));
    closeObjectLine(file);
}

// Line 6. Runs in a signal handler.
void BBXProcessInfoWrite(BBXFile* file, const BBXProcessInfo& process)
{
    openObjectLine(file, "process_info");
    BBXFileWriteHashEntryUint64(file, "pid", static_cast<uint64_t>(static_cast<int64_t>(process.pid)));
    BBXFileWriteHashEntryString(file, "name", process.name);
    BBXFileWriteHashEntryUint64(file, "parent_pid", static_cast<uint64_t>(static_cast<int64_t>(process.parentPid)));
    BBXFileWriteHashEntryString(file, "parent_name", process.parentName);
    BBXFileWriteHashEntryBoolean(file, "debugger", process.debuggerAttached != 0);
    BBXFileWriteHashEntryBoolean(file, "dyld_insert", process.insertLibrariesPresent != 0);
    closeObjectLine(file);
}

// Line 7. Runs in a signal handler.
void BBXExternalProcessInfoWrite(BBXFile* file, const BBXContextState& state)
{
    BBXFileWriteSectionStart(file, "external_process_info");
    BBXFileWriteArrayStart(file);
    // With no list published yet the array stays empty.
    if (const BBXProcessList* list = state.processList.load()) {
        for (uint64_t i = 0; i < list->count; ++i) {
            BBXFileWriteHashStart(file);
            BBXFileWriteHashEntryUint64(file, "pid", static_cast<uint64_t>(static_cast<int64_t>(list->entries[i].pid)));
            BBXFileWriteHashEntryString(file, "name", list->entries[i].name);
            BBXFileWriteHashEnd(file);
        }
    }
    BBXFileWriteArrayEnd(file);
    BBXFileWriteSectionEnd(file);
}

// Line 8: "model" holds the machine and "machine" the model, as the service reads them. Runs in a signal
// handler.
void BBXHostWrite(BBXFile* file, const BBXContext& context, const BBXContextState& state)
{
    const BBXHostInfo& host = context.host;
    openObjectLine(file, "host");
    BBXFileWriteHashEntryString(file, "model", host.machine);
    BBXFileWriteHashEntryString(file, "machine", host.model);
    BBXFileWriteHashEntryString(file, "locale", host.locale);
    BBXFileWriteHashEntryString(file, "os_build", host.osBuild);
    BBXFileWriteHashEntryString(file, "os_version", host.osVersion);
    BBXFileWriteHashEntryString(file, "platform", host.platform);
    BBXFileWriteHashEntryUint64(file, "platform_code", host.platformCode);
    BBXFileWriteHashEntryUint64(file, "cores", host.processorCount);
    BBXFileWriteHashEntryBoolean(file, "jailbroken", host.jailbroken != 0);
    BBXFileWriteHashEntryBoolean(file, "vendor_internal", host.vendorInternal != 0);
    BBXFileWriteHashEntryUint64(file, "device_orientation", state.deviceOrientation);
    BBXFileWriteHashEntryUint64(file, "ui_orientation", state.interfaceOrientation);
    // The battery text is loaded once, so the value written is the one seen at this instant.
    BBXFileWriteHashEntryString(file, "battery_level", state.batteryLevel.load());
    BBXFileWriteHashEntryUint64(file, "charging_state", state.chargingState);
    BBXFileWriteHashEntryBoolean(file, "proximity_on", state.proximityOn != 0);
    BBXFileWriteHashEntryBoolean(file, "is_backgrounded", state.backgrounded != 0);
    closeObjectLine(file);
}

// Line 9. Runs in a signal handler.
void BBXExecutableWrite(BBXFile* file, const BBXContext& context, const BBXContextState& state)
{
    const BBXExecutableInfo& executable = context.executable;
    char uuid[33];
    // The executable's UUID is read through this process's memory; a null pointer gives
    // "(invalid)".
    BBXUUIDStringFromBytes(executable.uuid, uuid);
    openObjectLine(file, "executable");
    BBXFileWriteHashEntryString(file, "path", executable.path);
    BBXFileWriteHashEntryString(file, "uuid", uuid);
    BBXFileWriteHashEntryUint64(file, "address", executable.loadAddress);
    BBXFileWriteHashEntryUint64(file, "size", executable.textSize);
    BBXFileWriteHashEntryBoolean(file, "encrypted", executable.encrypted != 0);
    BBXFileWriteHashEntryString(file, "bundle_id", executable.bundleIdentifier);
    BBXFileWriteHashEntryString(file, "version", executable.version);
    BBXFileWriteHashEntryString(file, "display_version", executable.displayVersion);
    BBXFileWriteHashEntryString(file, "architecture", executable.architecture);
    BBXFileWriteHashEntryString(file, "uuids", executable.sliceUUIDs);
    BBXFileWriteHashEntryString(file, "archs", executable.sliceArchitectures);
    BBXFileWriteHashEntryString(file, "dev_platform", state.developmentPlatformName.load());
    BBXFileWriteHashEntryString(file, "dev_platform_version", state.developmentPlatformVersion.load());
    closeObjectLine(file);
}

// Reads one word through task memory. Runs in a signal handler.
template <class T>
bool readThrough(const Kernel::Task& task, const void* address, T* value)
{
    return task.read(reinterpret_cast<uint64_t>(address), value, sizeof(T)) == Kernel::ReadResult::ok;
}

// Reads a string of up to 1024 bytes through task memory into `out` (1025 bytes). Runs in a signal
// handler.
bool readString(const Kernel::Task& task, const char* address, char* out)
{
    constexpr size_t kLimit = 1024;
    // A null address or no readable byte reports failure. Otherwise up to 1024 readable bytes are
    // copied and a NUL goes at out[readable], which is why out needs 1025 bytes.
    const size_t readable = address ? task.readablePrefix(reinterpret_cast<uint64_t>(address), kLimit) : 0;
    if (readable == 0 || task.read(reinterpret_cast<uint64_t>(address), out, readable) != Kernel::ReadResult::ok) return false;
    out[readable] = '\0';
    return true;
}

// Line 10: the list is read node by node through task memory and ends at the first node that cannot be
// read. Runs in a signal handler.
void BBXBinaryImagesWrite(BBXFile* file, BBXCrashSource& source)
{
    const Kernel::Task& task = source.memory();
    BBXFileWriteSectionStart(file, "binary_images");
    BBXFileWriteArrayStart(file);
    // Every field is read through the task instead of being dereferenced, so the list may live in
    // another task and a bad node ends the loop.
    for (const BBXBinaryImageDetails* node = source.binaryImages(); node != nullptr;) {
        const char* path = nullptr;
        uint64_t address = 0;
        uint64_t size = 0;
        const uint8_t* uuidBytes = nullptr;
        BBXBinaryImageDetails* next = nullptr;
        // All five reads must succeed; a node with any unreadable field ends the array there,
        // since its successor is unknown.
        if (!readThrough(task, &node->path, &path) || !readThrough(task, &node->loadAddress, &address) ||
            !readThrough(task, &node->textSize, &size) || !readThrough(task, &node->uuid, &uuidBytes) ||
            !readThrough(task, &node->next, &next)) {
            break;
        }
        char pathText[1025];
        char uuid[33];
        BBXUUIDStringFromTaskBytes(task, uuidBytes, uuid);
        BBXFileWriteHashStart(file);
        // A path that cannot be read is written as "(string unreadable)"; the node's other fields
        // still go out.
        BBXFileWriteHashEntryString(file, "path", readString(task, path, pathText) ? pathText : "(string unreadable)");
        BBXFileWriteHashEntryString(file, "uuid", uuid);
        BBXFileWriteHashEntryUint64(file, "address", address);
        BBXFileWriteHashEntryUint64(file, "size", size);
        BBXFileWriteHashEnd(file);
        node = next;
    }
    BBXFileWriteArrayEnd(file);
    BBXFileWriteSectionEnd(file);
}

// A frame object. Runs in a signal handler.
void BBXFrameWrite(BBXFile* file, const BBXFrameRecord& frame)
{
    BBXFileWriteHashStart(file);
    BBXFileWriteHashEntryUint64(file, "address", frame.address);
    // Zero context or type and a null symbol are omitted; line is written only together with a
    // file.
    if (frame.context != 0) BBXFileWriteHashEntryUint64(file, "context", frame.context);
    if (frame.type != 0) BBXFileWriteHashEntryUint64(file, "type", frame.type);
    if (frame.file != nullptr) {
        BBXFileWriteHashEntryString(file, "file", frame.file);
        BBXFileWriteHashEntryUint64(file, "line", frame.line);
    }
    if (frame.symbol != nullptr) BBXFileWriteHashEntryString(file, "symbol", frame.symbol);
    BBXFileWriteHashEnd(file);
}

// Line 11. Runs in a signal handler.
void BBXExceptionWrite(BBXFile* file, const BBXContextState& state)
{
    const BBXExceptionRecordState& exception = state.exception;
    openObjectLine(file, "exception");
    // An exception without a name writes an empty object, whatever frames are held.
    if (exception.name != nullptr) {
        BBXFileWriteHashEntryString(file, "name", exception.name);
        BBXFileWriteHashEntryString(file, "reason", exception.reason);
        // The backtrace array opens only with both a positive count and a frame pointer.
        if (exception.frameCount > 0 && exception.frames != nullptr) {
            BBXFileWriteHashKey(file, "backtrace");
            BBXFileWriteArrayStart(file);
            for (uint64_t i = 0; i < exception.frameCount; ++i) BBXFrameWrite(file, exception.frames[i]);
            BBXFileWriteArrayEnd(file);
        }
    }
    closeObjectLine(file);
}

// Line 12: one array of frames per thread; a thread whose walk cannot start gets an empty one, so the
// indices of "crashed_thread" and the name lines stay aligned. Runs in a signal handler.
void BBXThreadsWrite(BBXFile* file, BBXCrashSource& source)
{
    const size_t count = source.threadCount();
    openObjectLine(file, "threads");
    BBXFileWriteHashKey(file, "threads");
    BBXFileWriteArrayStart(file);
    for (size_t i = 0; i < count; ++i) {
        BBXFileWriteArrayStart(file);
        BBXThreadState state;
        BBXUnwindCursor cursor;
        if (source.threadState(i, &state) && BBXUnwindInit(&cursor, &state, &source.memory(), source.binaryImages())) {
            // Each successful step writes the cursor's PC; the thread's array ends at the first
            // failed step.
            while (BBXUnwindStep(&cursor)) {
                BBXFileWriteHashStart(file);
                BBXFileWriteHashEntryUint64(file, "address", BBXUnwindGetPC(&cursor));
                BBXFileWriteHashEnd(file);
            }
        } else {
            BBXSafeLog("unable to init unwind context\n");
        }
        BBXFileWriteArrayEnd(file);
    }
    BBXFileWriteArrayEnd(file);
    // crashed_thread is an index into the per-thread arrays of this line and of the name lines.
    BBXFileWriteHashEntryUint64(file, "crashed_thread", source.crashedThread());
    BBXFileWriteHashEntryUint64(file, "thread_count", count);
    closeObjectLine(file);
}

// Line 13. Runs in a signal handler.
void BBXThreadStateWrite(BBXFile* file, const BBXContext& context, BBXCrashSource& source)
{
    BBXThreadState state;
    // Registers are written only when registerFlag is set and the crashed thread's state can be
    // read; otherwise the line is an empty object.
    const bool hasState = context.registerFlag != 0 && source.threadState(source.crashedThread(), &state);
    openObjectLine(file, "thread_state");
    for (size_t i = 0; hasState && i < kBBXRegisterCount; ++i) BBXFileWriteHashEntryUint64(file, BBXRegisterName(i), state.registers[i]);
    closeObjectLine(file);
}

// Line 14. Runs in a signal handler.
void BBXProcessStatsWrite(BBXFile* file, BBXCrashSource& source)
{
    BBXProcessStats stats;
    // The has* flags tell which groups the source filled; each missing group is logged and left
    // out of the line.
    source.processStats(&stats);
    if (!stats.hasHostMemory || !stats.hasTaskMemory) BBXSafeLog("Unable to get process memory usage\n");
    if (!stats.hasTimes) BBXSafeLog("Unable to get process stats\n");
    openObjectLine(file, "process_stats");
    if (stats.hasHostMemory) {
        BBXFileWriteHashEntryUint64(file, "active", stats.active);
        BBXFileWriteHashEntryUint64(file, "inactive", stats.inactive);
        BBXFileWriteHashEntryUint64(file, "wired", stats.wired);
        BBXFileWriteHashEntryUint64(file, "freeMem", stats.freeMemory);
    }
    if (stats.hasTaskMemory) {
        BBXFileWriteHashEntryUint64(file, "virtual", stats.virtualSize);
        BBXFileWriteHashEntryUint64(file, "resident", stats.residentSize);
    }
    if (stats.hasTimes) {
        BBXFileWriteHashEntryUint64(file, "user_time", stats.userTime);
        BBXFileWriteHashEntryUint64(file, "sys_time", stats.systemTime);
    }
    closeObjectLine(file);
}

// Lines 15 and 16: one string per thread. Runs in a signal handler.
void BBXThreadTextsWrite(BBXFile* file, const char* key, BBXCrashSource& source, bool queueNames)
{
    BBXFileWriteSectionStart(file, key);
    BBXFileWriteArrayStart(file);
    // threadCount is asked on each pass, so both name lines use the count the source reports at
    // that moment.
    for (size_t i = 0; i < source.threadCount(); ++i) {
        char name[128] = {};
        // name starts zeroed and its last byte is forced to NUL, so a source that writes nothing
        // gives "" and one that fills all 128 bytes is cut to 127.
        if (queueNames) source.dispatchQueueName(i, name, sizeof name);
        else source.threadName(i, name, sizeof name);
        name[sizeof name - 1] = '\0';
        BBXFileWriteArrayEntryString(file, name);
    }
    BBXFileWriteArrayEnd(file);
    BBXFileWriteSectionEnd(file);
}

// Line 17: no message-sending runtime here, so no selector. Runs in a signal handler.
void BBXRuntimeWrite(BBXFile* file)
{
    openObjectLine(file, "runtime");
    // The key is always present, with an empty value.
    BBXFileWriteHashEntryString(file, "objc_selector", "");
    closeObjectLine(file);
}

// Line 18. Runs in a signal handler.
void BBXStorageWrite(BBXFile* file, const BBXContext& context, BBXCrashSource& source)
{
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
    // free and total appear only when source.storage succeeds for the documents path.
    const bool known = source.storage(context.host.documentsPath, &freeBytes, &totalBytes);
    openObjectLine(file, "storage");
    if (known) {
        BBXFileWriteHashEntryUint64(file, "free", freeBytes);
        BBXFileWriteHashEntryUint64(file, "total", totalBytes);
    }
    closeObjectLine(file);
}

// Line 19. Runs in a signal handler.
void BBXUserWrite(BBXFile* file, const BBXContextState& state)
{
    const char* name = state.userName.load();
    const char* identifier = state.userIdentifier.load();
    const char* email = state.userEmail.load();
    openObjectLine(file, "user");
    // If any one of the three is set, all three keys are written, including unset ones.
    if (name || identifier || email) {
        BBXFileWriteHashEntryString(file, "name", name);
        BBXFileWriteHashEntryString(file, "id", identifier);
        BBXFileWriteHashEntryString(file, "email", email);
    }
    closeObjectLine(file);
}

// Line 20, then the session log moves beside the record. Runs in a signal handler.
void BBXLogWrite(BBXFile* file, const BBXContextState& state)
{
    openObjectLine(file, "log");
    // last_offset is written before the log file is moved.
    BBXFileWriteHashEntryUint64(file, "last_offset", state.logLastOffset);
    closeObjectLine(file);
    // The rename runs only when both paths are set; a failure is logged and the record goes on.
    if (state.sessionLogPath && state.crashLogPath && rename(state.sessionLogPath, state.crashLogPath) != 0) {
        BBXSafeLog("[Logging] Unable to rename log log to %s\n");
    }
}

// Line 21. Runs in a signal handler.
void BBXCustomAttributesWrite(BBXFile* file, const BBXContextState& state)
{
    openObjectLine(file, "custom_attributes");
    const BBXCustomKeyEntry* table = state.customKeys.load();
    const uint32_t count = state.customKeyCount.load();
    // A null table writes an empty object whatever the count.
    for (uint32_t i = 0; table && i < count; ++i) BBXFileWriteHashEntryString(file, table[i].key, table[i].value);
    closeObjectLine(file);
}

}  // namespace

// Runs in a signal handler.
void BBXCrashRecordWrite(const BBXContext& context, BBXContextState& state, BBXCrashSource& source, const BBXMachExceptionDetails* mach,
                         int savedErrno, const siginfo_t* info)
{
    // The marker is created empty before anything else, so it exists even when writing the record
    // fails later.
    const int marker = createFile(context.crashMarkerPath);
    if (marker >= 0) close(marker);
    // Waits before the record is opened so the process and executable facts below are in place;
    // the wait ends by the deadline at most.
    BBXContextAwaitFactsInHandler(state);
    BBXFile file;
    // A failed open yields -1; the writers still run, and the close below checks the descriptor.
    BBXFileInitWithDescriptor(&file, createFile(context.recordPath));

    BBXSchemaWrite(&file);
    BBXMachExceptionWrite(&file, &context.mach, mach);
    BBXSignalWrite(&file, context.signal, savedErrno, info);
    // Other threads stop only after the first three lines, and stay stopped until the file is
    // closed, so their states, stacks and names are read while they stand still.
    source.suspendThreads();
    BBXIdentityWrite(&file, context, source);
    BBXBuildWrite(&file, context);
    BBXProcessInfoWrite(&file, context.process);
    BBXExternalProcessInfoWrite(&file, state);
    BBXHostWrite(&file, context, state);
    BBXExecutableWrite(&file, context, state);
    BBXBinaryImagesWrite(&file, source);
    BBXExceptionWrite(&file, state);
    BBXThreadsWrite(&file, source);
    BBXThreadStateWrite(&file, context, source);
    BBXProcessStatsWrite(&file, source);
    BBXThreadTextsWrite(&file, "thread_names", source, false);
    BBXThreadTextsWrite(&file, "dispatch_queue_names", source, true);
    BBXRuntimeWrite(&file);
    BBXStorageWrite(&file, context, source);
    BBXUserWrite(&file, state);
    BBXLogWrite(&file, state);
    BBXCustomAttributesWrite(&file, state);

    if (file.fd >= 0) close(file.fd);
    // Resuming comes last, after the descriptor is closed.
    source.resumeThreads();
}

// Runs in a signal handler.
void BBXCrashReportWrite(const BBXMachExceptionDetails* mach, int savedErrno, const siginfo_t* info, const ucontext_t* userContext)
{
    const BBXContext* context = BBXContextGet();
    BBXContextState* state = BBXContextStateGet();
    // Without a published context nothing is written, not even the marker.
    if (context == nullptr || state == nullptr) return;
    // The live source reads this process and the signal's user context.
    BBXLiveCrashSource source(state, userContext);
    BBXCrashRecordWrite(*context, *state, source, mach, savedErrno, info);
}
