#include "crashreporting/BBXContextSetup.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <unistd.h>
#include <utility>

#include "crashreporting/BBXBinaryImages.h"
#include "crashreporting/BBXContextAccessors.h"
#include "crashreporting/BBXContextFacts.h"
#include "crashreporting/BBXContextInternal.h"
#include "crashreporting/BBXContextQueue.h"
#include "crashreporting/BBXContextStrings.h"
#include "crashreporting/BBXCustomKeys.h"
#include "crashreporting/BBXDebugMode.h"
#include "crashreporting/BBXExceptionHandler.h"
#include "crashreporting/BBXIdentityFacts.h"
#include "crashreporting/BBXCrashHandler/BBXMachException.h"
#include "crashreporting/BBXProcessList.h"
#include "crashreporting/BBXCrashHandler/BBXSignalHandler.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSBundle.h"
#include "platform/kernel/ThreadList.h"
#include "platform/kernel/ThreadStopper.h"

namespace {

constexpr uint64_t kAlternateStackSize = 128 * 1024;
constexpr int64_t kInitializationWait = 5;
constexpr int64_t kHourlyInterval = 3600;
constexpr int64_t kHourlyLeeway = 120;
constexpr uint32_t kMaximumLogSize = 64000;
constexpr uint32_t kDefaultMaximumCustomKeys = 64;

// Memory of `size` bytes for a record from the allocator's region of `kind`, zeroed. The regions are a
// fresh mapping whose bytes are never handed out twice, so only the fallback's are cleared: the alternate
// stack's pages are not all touched at start.
void* recordMemory(BBXAllocator* allocator, uint64_t size, uint32_t kind)
{
    void* memory = BBXAllocatorAlloc(allocator, size, kind);
    if (memory && !BBXAllocatorOwns(allocator, memory)) memset(memory, 0, size);
    return memory;
}

void freeIfHeap(BBXAllocator* allocator, const void* pointer)
{
    if (pointer != nullptr && !BBXAllocatorOwns(allocator, pointer)) free(const_cast<void*>(pointer));
}

// Frees the strings of the records that did not come from the allocator (its fallback).
void releaseStrings(BBXAllocator* allocator, BBXContext* context, BBXContextState* state)
{
    const BBXHostInfo& h = context->host;
    const BBXProcessInfo& p = context->process;
    const BBXExecutableInfo& e = context->executable;
    const char* strings[] = {context->recordPath, context->crashMarkerPath, context->apiKey, context->sessionIdentifier,
                             context->buildConfig, context->buildCompiler, h.machine, h.model, h.locale, h.osBuild, h.osVersion,
                             h.platform, h.documentsPath, h.deviceIdentifier, h.vendorIdentifier, h.advertisingIdentifier,
                             h.installIdentifier, h.fontToken, p.name, p.parentName, e.bundleIdentifier, e.version, e.displayVersion,
                             e.name, e.architecture, e.sliceArchitectures, e.sliceUUIDs, e.builtSDKVersion, e.minimumOSVersion,
                             state->sessionLogPath, state->crashLogPath};
    for (const char* text : strings) freeIfHeap(allocator, text);
    if (e.path != kBBXUninitializedPath) freeIfHeap(allocator, e.path);
}

void fillFromInitData(BBXContext* context, BBXContextState* state, const BBXContextInitData* data)
{
    context->recordPath = BBXContextCopyString(data->recordPath);
    context->crashMarkerPath = BBXContextCopyString(data->crashMarkerPath);
    context->apiKey = BBXContextCopyString(data->apiKey);
    context->sessionIdentifier = BBXContextCopyString(data->sessionIdentifier);
    context->generator = kBBXGenerator;
    context->startedAt = static_cast<int64_t>(Clock::now().timeIntervalSince1970());
    const BBXBuildEnvironment environment = data->buildEnvironment ? *data->buildEnvironment : BBXBuildEnvironment{};
    context->buildOSMin = environment.os_min;
    context->buildOSMax = environment.os_max;
    context->buildConfig = BBXContextCopyString(environment.config);
    context->buildArc = environment.arc ? 1 : 0;
    context->buildCompiler = BBXContextCopyString(environment.compiler);
    context->buildDebug = environment.debug ? 1 : 0;
    context->registerFlag = 1;
    const std::optional<Value> tracking = NSBundle::mainBundle()->objectForInfoDictionaryKey("BlackboxConversionTracking");
    context->conversionTrackingEnabled = tracking && tracking->boolValue() ? 1 : 0;
    context->host.identityMask = data->identityMask;
    context->host.advertisingIdentifier = BBXContextCopyString(data->conversionIdentifier);
    state->sessionLogPath = BBXContextCopyString(data->sessionLogPath);
    state->crashLogPath = BBXContextCopyString(data->crashLogPath);
    if (context->conversionTrackingEnabled) {
        std::lock_guard lock(BBXContextRuntimeGet().mutex);
        BBXContextRuntimeGet().hourlyBlock = data->hourlyBlock;
    }
}

// The log and timebase worker: the monotonic clock is the timebase (1/1, nanoseconds), read as a dispatch
// time, whose count stays positive for a manual clock before 2001 too.
void logAndTimebaseInit(BBXContextState* state)
{
    state->maximumLogSize = kMaximumLogSize;
    state->timebaseNumerator = 1;
    state->timebaseDenominator = 1;
    state->startTime = dispatch_time(DISPATCH_TIME_NOW, 0);
    if (state->sessionLogPath) {
        state->logFileHandle = open(state->sessionLogPath, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (state->logFileHandle >= 0 && ftruncate(state->logFileHandle, 0) != 0) BBXDebugLog("[Blackbox] Unable to truncate the session log");
    }
    BBXCustomKeysRelease(*state);
    state->defaultMaximumCustomKeys = kDefaultMaximumCustomKeys;
}

void armHourlyTimer(const dispatch_source_t& timer)
{
    dispatch_source_set_timer(timer, dispatch_walltime(nullptr, kHourlyInterval * NSEC_PER_SEC), kHourlyInterval * NSEC_PER_SEC,
                              kHourlyLeeway * NSEC_PER_SEC);
}

// The hourly-timer worker: first one hour after set-up, then every hour; each firing re-arms from now and
// runs the block.
void hourlyTimerStart(const dispatch_queue_t& queue)
{
    dispatch_source_t timer = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, queue);
    armHourlyTimer(timer);
    std::weak_ptr<DispatchSource> weak = timer;
    dispatch_source_set_event_handler(timer, [weak] {
        if (auto source = weak.lock()) armHourlyTimer(source);
        std::function<void()> block;
        {
            std::lock_guard lock(BBXContextRuntimeGet().mutex);
            block = BBXContextRuntimeGet().hourlyBlock;
        }
        if (block) block();
    });
    {
        std::lock_guard lock(BBXContextRuntimeGet().mutex);
        BBXContextRuntimeGet().hourlyTimer = timer;
    }
    dispatch_resume(timer);
}

// The image worker: nothing a crash record needs waits for it (a crash before it has finished lists the
// loader's chain), so it runs on the context queue after set-up rather than in the group set-up waits for.
void listImagesLater(BBXContextState* state, const dispatch_queue_t& queue)
{
    std::function<void()> hook;
    {
        std::lock_guard lock(BBXContextRuntimeGet().mutex);
        hook = BBXContextRuntimeGet().imageListHook;
    }
    dispatch_async(queue, [state, hook] {
        if (hook) hook();
        BBXBinaryImageInit();
        state->binaryImagesComplete.store(1);
    });
}

// The facts that read the kernel's process files and the executable's file, first on the context queue:
// the caller of set-up goes on meanwhile. The context is write-protected once they are in, unless that
// took longer than set-up's wait (on the clock's line).
void gatherFactsLater(BBXContext* context, BBXContextState* state, const dispatch_queue_t& queue, const dispatch_group_t& group)
{
    std::function<void()> hook;
    {
        std::lock_guard lock(BBXContextRuntimeGet().mutex);
        hook = BBXContextRuntimeGet().workerHook;
    }
    state->factsPending.store(1);
    state->factsDeadline = BBXContextMonotonicNanoseconds() + uint64_t(kInitializationWait) * NSEC_PER_SEC;
    dispatch_group_async(group, queue, [context, state, hook] {
        state->factsThread.store(Kernel::currentThread());
        if (hook) hook();
        BBXProcessNamesInit(context);
        BBXExecutableImageInit(context);
        state->factsPending.store(0, std::memory_order_release);
        state->factsThread.store(0);
        dispatch_time_t deadline;
        {
            std::lock_guard lock(BBXContextRuntimeGet().mutex);
            deadline = BBXContextRuntimeGet().factsDeadline;
        }
        if (dispatch_time(DISPATCH_TIME_NOW, 0) >= deadline) {
            BBXDebugLog("[Blackbox] [Context] Delayed initialization - disabling memory protection");
        } else if (!BBXAllocatorProtect(BBXContextAllocator())) {
            BBXDebugLog("[Blackbox] [Context] Memory protection failed");
        }
    });
}

std::optional<std::string> textOf(const char* text) { return text ? std::optional<std::string>(text) : std::nullopt; }

// What the analytics event log's metadata reads of the context.
BBXContextFacts::Metadata metadataOf(const BBXContext& context)
{
    const BBXHostInfo& host = context.host;
    BBXContextFacts::Metadata m;
    m.generator = textOf(context.generator);
    m.apiKey = textOf(context.apiKey);
    m.sessionIdentifier = textOf(context.sessionIdentifier);
    m.startedAt = context.startedAt;
    m.deviceIdentifier = textOf(host.deviceIdentifier);
    m.vendorIdentifier = textOf(host.vendorIdentifier);
    m.advertisingIdentifier = textOf(host.advertisingIdentifier);
    m.installIdentifier = textOf(host.installIdentifier);
    m.model = textOf(host.model);
    m.machine = textOf(host.machine);
    m.locale = textOf(host.locale);
    m.osBuild = textOf(host.osBuild);
    m.osVersion = textOf(host.osVersion);
    m.platform = textOf(host.platform);
    m.platformCode = host.platformCode;
    m.processorCount = host.processorCount;
    m.jailbroken = host.jailbroken != 0;
    m.buildConfig = textOf(context.buildConfig);
    m.buildCompiler = textOf(context.buildCompiler);
    m.buildDebug = context.buildDebug != 0;
    m.buildArc = context.buildArc != 0;
    m.buildOSMax = context.buildOSMax;
    m.buildOSMin = context.buildOSMin;
    return m;
}

// What the agent's network side reads of the context.
void installFactsSource()
{
    BBXContextFacts::setSource([](uint32_t parts) {
        BBXContextFacts facts;
        const BBXContext* context = BBXContextGet();
        facts.initialized = BBXContextIsInitialized();
        if (!facts.initialized || context == nullptr) return facts;
        facts.conversionTrackingEnabled = context->conversionTrackingEnabled != 0;
        if (context->host.advertisingIdentifier) facts.conversionIdentifier = std::string(context->host.advertisingIdentifier);
        if (parts & BBXContextFacts::kItemIdentifier) facts.conversionItemIdentifier = BBXConversionItemIdentifier();
        if (parts & BBXContextFacts::kMetadata) facts.metadata = metadataOf(*context);
        return facts;
    });
}

void forget()
{
    BBXContextState* state = BBXContextStateGet();
    BBXContext* context = BBXContextMutable();
    if (state == nullptr || context == nullptr) return;
    BBXContextRuntime& r = BBXContextRuntimeGet();
    BBXSignalHandlersUninstall(&context->signal);
    BBXExceptionHandlerUninstall(&state->exception);
    dispatch_group_t group;
    dispatch_source_t timer;
    dispatch_queue_t queue;
    {
        std::lock_guard lock(r.mutex);
        group = r.group;
        timer = std::exchange(r.hourlyTimer, nullptr);
        queue = r.queue;
        r.hourlyBlock = nullptr;
    }
    if (group) dispatch_group_wait(group, DISPATCH_TIME_FOREVER);
    // The image worker registers with the loader on the queue: it has run before the callback is taken
    // back, and the inserts queued until then run before the list is freed.
    if (queue) dispatch_sync(queue, [] {});
    BBXBinaryImagesStopListening();
    if (timer) dispatch_source_cancel(timer);
    if (queue) dispatch_sync(queue, [] {});

    BBXAllocator* allocator = BBXContextWithdraw();
    if (state->logFileHandle >= 0) close(state->logFileHandle);
    BBXBinaryImagesRelease(*state);
    BBXCustomKeysRelease(*state);
    BBXProcessListRelease(*state);
    BBXExceptionRecordRelease(&state->exception);
    {
        std::lock_guard lock(r.mutex);
        r.queue = nullptr;
        r.group = nullptr;
    }
    releaseStrings(allocator, context, state);
    freeIfHeap(allocator, context->signal.alternateStack);
    state->~BBXContextState();
    freeIfHeap(allocator, state);
    freeIfHeap(allocator, context);
    if (allocator) BBXAllocatorDestroy(allocator);
}

}  // namespace

void BBXContextInitialize(const BBXContextInitData* data)
{
    BBXContextRuntime& r = BBXContextRuntimeGet();
    if (data == nullptr || BBXContextStateGet() != nullptr) return;
    {
        std::lock_guard lock(r.mutex);
        r.forget = forget;
    }
    const uint64_t page = BBXPageSize();
    BBXAllocator* allocator = BBXAllocatorCreate(kAlternateStackSize + sizeof(BBXContextState) + 64, 2 * page + sizeof(BBXContext));
    BBXContextPublishAllocator(allocator);

    auto* context = new (recordMemory(allocator, sizeof(BBXContext), BBXAllocationProtected)) BBXContext;
    void* alternateStack = recordMemory(allocator, kAlternateStackSize, BBXAllocationWritable);
    auto* state = new (recordMemory(allocator, sizeof(BBXContextState), BBXAllocationWritable)) BBXContextState;
    context->signal.alternateStack = alternateStack;
    context->signal.alternateStackSize = kAlternateStackSize;
    fillFromInitData(context, state, data);
    BBXContextPublish(context, state);

    // The handlers come first, before anything else can fail.
    (void)Kernel::ThreadStopper::prepare();
    (void)BBXSignalHandlersInstall(&context->signal);
    BBXMachExceptionInstall(&context->mach, data->excludedMachExceptionMask);
    BBXExceptionHandlerInit(&state->exception);

    // What a crash at once and the launch's own readers need, each cheap: the state the setters change,
    // the host's facts (the launch writes them into its first analytics events), the process's
    // identifiers and the executable's bundle facts.
    logAndTimebaseInit(state);
    BBXHostInfoInit(context);
    BBXProcessInfoInit(context);
    BBXExecutableInfoInit(context);

    const dispatch_group_t group = dispatch_group_create();
    {
        std::lock_guard lock(r.mutex);
        r.queue = dispatch_queue_create("com.blackbox.sdk.context");
        r.group = group;
        r.factsDeadline = dispatch_time(DISPATCH_TIME_NOW, kInitializationWait * NSEC_PER_SEC);
    }
    gatherFactsLater(context, state, BBXContextQueue(), group);
    listImagesLater(state, BBXContextQueue());
    if (context->conversionTrackingEnabled) hourlyTimerStart(BBXContextQueue());
    state->initialized.fetch_or(1, std::memory_order_seq_cst);
    installFactsSource();
}
