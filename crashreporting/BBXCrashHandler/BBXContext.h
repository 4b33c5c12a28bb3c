#pragma once
// The crash context: everything the crash handler may read, gathered once at start-up while ordinary code
// still runs. At the moment of a crash nothing may be allocated, locked or looked up, so every fact the
// crash record needs is copied in advance into memory of the context's allocator (BBXAllocator.h):
//
//   - BBXContext, in the protected region: paths, identity facts of the host, the process and the
//     executable, the installed handlers' saved state. Read-only once set-up is over.
//   - BBXContextState, in the writable region: what changes while the process runs (user fields, custom
//     keys, device state, the loaded images, the exception record). Every change after set-up runs on the
//     context queue (BBXContextQueue.h); the crash handler reads it without locks.
//
// BBXContextInitialize (BBXContextSetup.h) builds both once per process (Environment::resetAll() forgets them: tests, restart).
// Until it has finished, BBXContextIsInitialized() is false and the accessors answer their empty values.
// The facts that read the kernel's process files and the executable's file come in on the context queue
// after it has returned: their readers wait for them (BBXContextWaitForFacts), and so does a crash
// handler, for a bounded time (BBXContextAwaitFactsInHandler).
// Plain data only in the two records: the crash handler reads them (`// Runs in a signal handler.`).
//
// This folder (BBXCrashHandler/) holds the code a crash runs and what it reads: its library may call
// nothing that allocates or locks, and the build checks that (scripts/check-crash-time.sh). Set-up, the
// context queue and everything else that runs while the process is well lie in crashreporting/ above it.

#include <atomic>
#include <csignal>
#include <cstdint>

struct BBXHostInfo {
    const char* machine = nullptr;     // "hw.machine"
    const char* model = nullptr;       // "hw.model"
    const char* locale = nullptr;
    const char* osBuild = nullptr;     // "kern.osversion"
    const char* osVersion = nullptr;   // the device's system version
    const char* platform = nullptr;    // "iOS"
    uint32_t platformCode = 0;         // 1
    uint32_t processorCount = 0;
    uint8_t jailbroken = 0;
    uint8_t vendorInternal = 0;
    const char* documentsPath = nullptr;
    uint32_t identityMask = 0;
    // Each null when not collected.
    const char* deviceIdentifier = nullptr;
    const char* vendorIdentifier = nullptr;
    const char* advertisingIdentifier = nullptr;
    const char* installIdentifier = nullptr;
    const char* fontToken = nullptr;
};

struct BBXProcessInfo {
    int32_t pid = 0;
    int32_t parentPid = 0;
    const char* name = nullptr;         // "unknown" when the lookup fails
    const char* parentName = nullptr;   // "unknown" when the lookup fails
    uint8_t debuggerAttached = 0;
    // The loader's insert variable (LD_PRELOAD here) is set.
    uint8_t insertLibrariesPresent = 0;
};

inline constexpr const char* kBBXUninitializedPath = "(uninitialized)";

struct BBXExecutableInfo {
    const char* path = kBBXUninitializedPath;
    uint64_t loadAddress = 0;
    uint64_t textSize = 0;
    uint8_t encrypted = 0;
    // The 16 bytes of the executable's UUID (its build id here); null without one.
    const uint8_t* uuid = nullptr;
    uint8_t uuidBytes[16] = {};
    const char* bundleIdentifier = nullptr;
    const char* version = nullptr;
    const char* displayVersion = nullptr;
    const char* name = nullptr;
    const char* architecture = nullptr;
    // ":"-joined lists of the executable file's slices.
    const char* sliceArchitectures = nullptr;
    const char* sliceUUIDs = nullptr;
    const char* builtSDKVersion = nullptr;
    const char* minimumOSVersion = nullptr;
};

// The Mach exception server is not installed here (the kernel has no exception ports): its state stays
// as the platform leaves it under a debugger, empty.
struct BBXMachState {
    uint32_t port = 0;
    uint32_t installedMask = 0;
    uint32_t savedCount = 0;
};

inline constexpr int kBBXHandledSignalCount = 7;

struct BBXSignalState {
    // The previous action of each handled signal, in the order of BBXHandledSignals(); a slot whose
    // `isSet` is 0 held the default action.
    struct SavedAction {
        uint8_t isSet = 0;
        struct sigaction action{};
    };
    SavedAction savedActions[kBBXHandledSignalCount];
    uint8_t hasSavedStack = 0;
    stack_t savedStack{};
    // The alternate stack the handlers run on, 128 KiB of the writable region.
    void* alternateStack = nullptr;
    uint64_t alternateStackSize = 0;
};

struct BBXContext {
    const char* recordPath = nullptr;
    const char* crashMarkerPath = nullptr;
    const char* apiKey = nullptr;
    const char* generator = nullptr;
    const char* sessionIdentifier = nullptr;
    int64_t startedAt = 0;
    BBXHostInfo host;
    BBXProcessInfo process;
    BBXExecutableInfo executable;
    BBXMachState mach;
    BBXSignalState signal;
    int32_t buildOSMin = 0;
    int32_t buildOSMax = 0;
    const char* buildConfig = nullptr;
    uint8_t buildArc = 0;
    const char* buildCompiler = nullptr;
    uint8_t buildDebug = 0;
    // Register values go into the record.
    uint8_t registerFlag = 0;
    // "BlackboxConversionTracking" of the information property list.
    uint8_t conversionTrackingEnabled = 0;
};

// One frame as the record keeps it.
struct BBXFrameRecord {
    uint64_t address = 0;
    const char* symbol = nullptr;
    const char* file = nullptr;
    uint32_t line = 0;
    uint32_t type = 0;
    uint32_t context = 0;
};

// The exception that the record's "exception" line carries: an uncaught exception, or one the
// application recorded. Strings and frames are heap memory, replaced on the context queue.
struct BBXExceptionRecordState {
    // The uncaught-exception handler that was installed before ours.
    void* previousHandler = nullptr;
    const char* name = nullptr;
    const char* reason = nullptr;
    uint64_t frameCount = 0;
    BBXFrameRecord* frames = nullptr;
};

// One loaded image (plain heap memory), kept in a list sorted by load address; complete before it is
// linked, never removed.
struct BBXBinaryImageDetails {
    const char* path = nullptr;
    uint64_t loadAddress = 0;
    uint64_t textSize = 0;
    uint8_t encrypted = 0;
    // The image's 16 UUID bytes (its build id); null without one.
    const uint8_t* uuid = nullptr;
    uint8_t uuidBytes[16] = {};
    // The image's call-frame search table (.eh_frame_hdr) in memory; 0 without one.
    uint64_t ehFrameHeader = 0;
    std::atomic<BBXBinaryImageDetails*> next{nullptr};
};

struct BBXProcessListEntry {
    int32_t pid = 0;
    char* name = nullptr;
};

struct BBXProcessList {
    uint64_t count = 0;
    BBXProcessListEntry* entries = nullptr;
};

struct BBXCustomKeyEntry {
    char* key = nullptr;
    char* value = nullptr;
};

struct BBXContextState {
    std::atomic<uint8_t> initialized{0};
    // Raised by a handler that wrote the record (only the signal path writes one here).
    std::atomic<uint8_t> reportWritten{0};
    BBXExceptionRecordState exception;
    std::atomic<BBXBinaryImageDetails*> binaryImages{nullptr};
    // Raised on the context queue once every image loaded at set-up is in the list, which set-up leaves to
    // the queue; until then a crash lists the loader's own chain instead (BBXBinaryImagesFromLoader).
    std::atomic<uint8_t> binaryImagesComplete{0};
    // 1 while the facts set-up leaves to the context queue are being gathered (the process's names and
    // traced flag, the executable's image facts), 0 once they are in (a release store).
    std::atomic<uint8_t> factsPending{0};
    // The thread that gathers them while it does (a crash there does not wait for itself), else 0.
    std::atomic<int32_t> factsThread{0};
    // CLOCK_MONOTONIC nanoseconds at which a crash handler stops waiting for them: 5 s after set-up.
    uint64_t factsDeadline = 0;

    // User and log store.
    const char* sessionLogPath = nullptr;
    const char* crashLogPath = nullptr;
    uint64_t logLastOffset = 0;
    uint32_t maximumLogSize = 0;
    int logFileHandle = -1;
    uint64_t startTime = 0;
    uint32_t timebaseNumerator = 0;
    uint32_t timebaseDenominator = 0;
    std::atomic<char*> userIdentifier{nullptr};
    std::atomic<char*> userName{nullptr};
    std::atomic<char*> userEmail{nullptr};
    uint32_t customKeyRotationIndex = 0;
    std::atomic<uint32_t> customKeyCount{0};
    uint32_t customKeyCapacity = 0;
    std::atomic<BBXCustomKeyEntry*> customKeys{nullptr};
    uint32_t defaultMaximumCustomKeys = 0;
    // The settings' attribute count once settings are loaded; -1 before.
    int64_t settingsMaximumCustomKeys = -1;

    std::atomic<BBXProcessList*> processList{nullptr};

    // Device state, kept by the start-up's observers.
    uint32_t deviceOrientation = 1;
    uint32_t interfaceOrientation = 1;
    std::atomic<char*> batteryLevel{nullptr};
    uint32_t chargingState = 0;
    uint8_t proximityOn = 0;
    uint8_t backgrounded = 0;

    uint64_t conversionItemIdentifier = 0;
    uint8_t hasConversionItemIdentifier = 0;

    std::atomic<char*> developmentPlatformName{nullptr};
    std::atomic<char*> developmentPlatformVersion{nullptr};
};
static_assert(std::atomic<BBXBinaryImageDetails*>::is_always_lock_free && std::atomic<char*>::is_always_lock_free);
static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free && std::atomic<uint8_t>::is_always_lock_free);

// The generator the record names.
inline constexpr const char* kBBXGenerator = "Blackbox iOS SDK/2.2.5";

// Waits until those facts are in, at most until 5 s after set-up on the system's monotonic clock, sleeping
// a millisecond at a time: a crash right after set-up still records them, and a crash that keeps them
// from coming in (a lock the crashed thread holds) still ends; a crash while gathering them does not wait.
// Runs in a signal handler.
void BBXContextAwaitFactsInHandler(const BBXContextState& state);

// True once set-up has finished (full barrier); false without a context.
bool BBXContextIsInitialized();

// The context and its state; null without a context. Runs in a signal handler.
const BBXContext* BBXContextGet();
BBXContextState* BBXContextStateGet();
