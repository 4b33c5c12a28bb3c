/*
 * Tests the crash context's set-up against what the host, the process and the executable report on
 * their own: every accessor before set-up, the facts gathered at set-up, the split between facts
 * gathered on the caller's thread and those left to the context queue, page protection of the
 * context, the session log reset, the hourly block, signal handler installation and teardown, and
 * the store item lookup. Each test uses the CrashContextTest fixture's data, record path and start
 * date. Environment::resetAll is what forgets the context between cases. A worker hook set before
 * BBXContextInitialize holds the queued facts back, so waiting on them can be watched.
 */
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "crashreporting/BBXBinaryImages.h"
#include "crashreporting/BBXContextAccessors.h"
#include "crashreporting/BBXContextFacts.h"
#include "crashreporting/BBXContextQueue.h"
#include "crashreporting/BBXCustomKeys.h"
#include "crashreporting/BBXIdentity.h"
#include "crashreporting/BBXMachO.h"
#include "crashreporting/BBXCrashHandler/BBXSignalHandler.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSLog.h"
#include "platform/kernel/LoadedImages.h"
#include "platform/kernel/ProcessFacts.h"
#include "platform/kernel/SystemValues.h"
#include "tests/crashreporting/CrashContextTestSupport.h"

namespace {

using BBXContextSetUpTest = CrashContextTest;

// Reads a sysctl string in two calls, the first asking only for its size; a failure of either
// gives an empty string. Returning value.c_str() cuts the text at its first NUL, so the terminator
// counted in size never reaches the comparison.
std::string systemText(const char* name)
{
    size_t size = 0;
    if (Kernel::sysctlbyname(name, nullptr, &size, nullptr, 0) != 0) return {};
    std::string value(size, '\0');
    if (Kernel::sysctlbyname(name, value.data(), &size, nullptr, 0) != 0) return {};
    return value.c_str();
}

// With nothing set up, each accessor must answer a fixed empty value, and setting a custom key
// must not initialise the context as a side effect.
TEST_F(BBXContextSetUpTest, BeforeSetUpEveryAccessorAnswersItsEmptyValue)
{
    EXPECT_FALSE(BBXContextIsInitialized());
    EXPECT_EQ(BBXContextGet(), nullptr);
    EXPECT_EQ(BBXDeliveryMechanism(), 0);
    EXPECT_EQ(BBXMinimumSDKVersion(), "0.0.0");
    EXPECT_EQ(BBXBuiltSDKVersion(), "0.0.0");
    EXPECT_FALSE(BBXHostOSVersionString());
    EXPECT_FALSE(BBXHostModelString());
    EXPECT_EQ(BBXDeviceState(), 0u);
    EXPECT_FALSE(BBXExecutableSlices());
    EXPECT_FALSE(BBXConversionTrackingEnabled());
    EXPECT_EQ(BBXConversionItemIdentifier(), 0u);
    BBXCustomKeySetValue("v", "k");
    EXPECT_FALSE(BBXContextFacts::current().initialized);
}

// Checks every gathered field against a separate source: uname, sysctl, sysconf, getpid and
// getppid, the loader's image list and /proc/self/exe.
TEST_F(BBXContextSetUpTest, SetUpGathersTheFactsOfHostProcessAndExecutable)
{
    BBXContextInitialize(&data);
    ASSERT_TRUE(BBXContextIsInitialized());
    // The process names and the executable's image facts checked below are filled by the queued
    // work, so the test waits for them before reading.
    ASSERT_TRUE(BBXContextWaitForFacts());
    const BBXContext* context = BBXContextGet();
    ASSERT_NE(context, nullptr);
    EXPECT_STREQ(context->recordPath, recordPath.c_str());
    EXPECT_STREQ(context->apiKey, kAPIKey);
    EXPECT_STREQ(context->generator, "Blackbox iOS SDK/2.2.5");
    EXPECT_EQ(context->startedAt, static_cast<int64_t>(startDate().timeIntervalSince1970()));

    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    const BBXHostInfo& host = context->host;
    EXPECT_STREQ(host.machine, names.machine);
    EXPECT_EQ(std::string(host.model), systemText("hw.model"));
    EXPECT_STREQ(host.osBuild, names.version);
    // The version and locale are fixed expected values and are not compared with uname; uname's
    // version field is expected in osBuild instead.
    EXPECT_STREQ(host.osVersion, "7.1");
    EXPECT_STREQ(host.platform, "iOS");
    EXPECT_EQ(host.platformCode, 1u);
    EXPECT_EQ(host.processorCount, static_cast<uint32_t>(sysconf(_SC_NPROCESSORS_CONF)));
    EXPECT_STREQ(host.locale, "en_US");
    EXPECT_EQ(std::string(host.documentsPath), Environment::documentsFolder().string());
    EXPECT_EQ(std::string(host.installIdentifier), BBXInstallUUID());
    EXPECT_EQ(host.jailbroken, 0);
    EXPECT_EQ(host.deviceIdentifier, nullptr);
    EXPECT_NE(host.vendorIdentifier, nullptr);

    const BBXProcessInfo& process = context->process;
    EXPECT_EQ(process.pid, getpid());
    EXPECT_EQ(process.parentPid, getppid());
    EXPECT_EQ(std::string(process.name), Kernel::processFacts(getpid())->name);
    EXPECT_EQ(std::string(process.parentName), Kernel::processFacts(getppid())->name);

    const BBXExecutableInfo& executable = context->executable;
    // The first loaded image is taken as the main executable, and the first 16 bytes of its build
    // identifier must equal the context's UUID.
    const Kernel::LoadedImage program = Kernel::LoadedImages::images().front();
    EXPECT_EQ(std::string(executable.path), std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(executable.loadAddress, program.facts.headerAddress);
    EXPECT_EQ(executable.textSize, program.facts.textSize);
    ASSERT_NE(executable.uuid, nullptr);
    EXPECT_EQ(std::memcmp(executable.uuid, program.facts.buildId, 16), 0);
    EXPECT_STREQ(executable.architecture, BBXArchitectureName(program.facts.cpuType, program.facts.cpuSubtype));
    EXPECT_EQ(executable.encrypted, 0);
    EXPECT_EQ(BBXMinimumSDKVersion(), "0.0.0");
    EXPECT_EQ(BBXBuiltSDKVersion(), "0.0.0");
    // Room for the 32 hex digits of the 16 UUID bytes and a terminator.
    char uuid[33];
    BBXUUIDStringFromBytes(executable.uuid, uuid);
    const auto slices = BBXExecutableSlices();
    ASSERT_TRUE(slices);
    // A single slice pairs the executable's architecture name with its compact UUID, and the
    // alternate slices accessor must answer the same list.
    EXPECT_EQ(*slices, (BBXClientDelegate::Slices{{executable.architecture, uuid}}));
    EXPECT_EQ(BBXAlternateExecutableSlices(), slices);
    EXPECT_EQ(BBXDeliveryMechanism(), 1);
    // The version string joins the OS version and the kernel version text with a slash, e.g.
    // "7.1/" followed by uname's version field.
    EXPECT_EQ(BBXHostOSVersionString(), std::string("7.1/") + names.version);
    EXPECT_EQ(BBXDeviceState(), 0u);
}

// The hook spins on release inside the queued facts block, so set-up returns while that work is
// still pending.
TEST_F(BBXContextSetUpTest, SetUpReturnsBeforeTheFactsItLeavesToTheContextQueueAndTheirReadersWaitForThem)
{
    std::atomic<bool> release{false};
    BBXContextSetWorkerHookForTesting([&] {
        while (!release) std::this_thread::yield();
    });
    BBXContextInitialize(&data);
    BBXContextSetWorkerHookForTesting(nullptr);
    // Initialised while the facts are held up: the cheap facts are in, the context still writable.
    ASSERT_TRUE(BBXContextIsInitialized());
    const BBXContext* context = BBXContextGet();
    EXPECT_NE(context->host.machine, nullptr);
    EXPECT_NE(context->host.vendorIdentifier, nullptr);
    EXPECT_EQ(context->process.pid, getpid());
    EXPECT_NE(context->executable.bundleIdentifier, nullptr);
    EXPECT_EQ(BBXDeliveryMechanism(), 1);
    // factsPending counts the queued facts block still outstanding: 1 while the hook holds it, 0
    // once it has run.
    EXPECT_EQ(BBXContextStateGet()->factsPending.load(), 1);
    // The context's pages stay writable until the queued facts finish; once release lets them
    // finish, the same pages must read "r--".
    EXPECT_EQ(mappingRights(context).substr(0, 2), "rw");

    // A reader on its own queue waits for them.
    std::atomic<bool> read{false};
    std::optional<BBXClientDelegate::Slices> slices;
    auto group = dispatch_group_create();
    dispatch_group_async(group, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&] {
        slices = BBXExecutableSlices();
        read = true;
    });
    // A thousand yields give the reader time to run; it must still be blocked, because the facts
    // are held.
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    EXPECT_FALSE(read);
    release = true;
    // The reader can only finish after release lets the facts block complete, so this wait also
    // proves the reader waited for the facts.
    dispatch_group_wait(group, DISPATCH_TIME_FOREVER);
    EXPECT_TRUE(slices);
    EXPECT_EQ(BBXContextStateGet()->factsPending.load(), 0);
    EXPECT_EQ(std::string(context->process.name), Kernel::processFacts(getpid())->name);
    EXPECT_EQ(mappingRights(context).substr(0, 3), "r--");
}

// Only the context and the strings it points to become read-only; the state stays writable, and so
// does the alternate signal stack, which the signal handlers run on.
TEST_F(BBXContextSetUpTest, TheContextIsWriteProtectedAfterSetUpButItsStateIsNot)
{
    BBXContextInitialize(&data);
    ASSERT_TRUE(BBXContextWaitForFacts());
    EXPECT_EQ(mappingRights(BBXContextGet()).substr(0, 3), "r--");
    EXPECT_EQ(mappingRights(BBXContextGet()->apiKey).substr(0, 3), "r--");
    EXPECT_EQ(mappingRights(BBXContextStateGet()).substr(0, 2), "rw");
    EXPECT_EQ(mappingRights(BBXContextGet()->signal.alternateStack).substr(0, 2), "rw");
}

// The hook moves the manual clock on one second per turn, so the readers' five-second bound passes
// while the facts are still held.
TEST_F(BBXContextSetUpTest, FactsLongerThanFiveSecondsLeaveTheContextWritableAndTheirReadersStopWaitingThen)
{
    std::atomic<bool> release{false};
    // The facts block holds up while time passes, until their readers have given up waiting for them.
    BBXContextSetWorkerHookForTesting([&] {
        while (!release) {
            Clock::advanceTo(NSDate{Clock::now().secondsSinceReferenceDate + 1});
            std::this_thread::yield();
        }
    });
    BBXContextInitialize(&data);
    BBXContextSetWorkerHookForTesting(nullptr);
    EXPECT_TRUE(BBXContextIsInitialized());
    // False means the wait gave up at its bound without seeing the facts.
    EXPECT_FALSE(BBXContextWaitForFacts());
    EXPECT_GE(Clock::now().timeIntervalSinceDate(startDate()), 5.0);
    release = true;
    // The empty synchronous block on the context queue serves as a barrier: once it returns, the
    // released facts block has run.
    dispatch_sync(BBXContextQueue(), [] {});
    EXPECT_EQ(BBXContextStateGet()->factsPending.load(), 0);
    EXPECT_NE(BBXContextGet()->process.name, nullptr);
    // Facts that arrive after their readers gave up leave the context writable, unlike facts that
    // arrive in time.
    EXPECT_EQ(mappingRights(BBXContextGet()).substr(0, 2), "rw");
}

// A log left by an earlier run must be truncated to zero bytes at set-up, and the state must
// record the log limits and an open handle.
TEST_F(BBXContextSetUpTest, TheSessionLogIsMadeEmptyAtSetUp)
{
    std::ofstream(sessionLogPath) << "an earlier session";
    BBXContextInitialize(&data);
    EXPECT_TRUE(std::filesystem::exists(sessionLogPath));
    EXPECT_EQ(std::filesystem::file_size(sessionLogPath), 0u);
    const BBXContextState* state = BBXContextStateGet();
    EXPECT_EQ(state->maximumLogSize, 64000u);
    EXPECT_EQ(state->timebaseNumerator, 1u);
    EXPECT_EQ(state->timebaseDenominator, 1u);
    EXPECT_GE(state->logFileHandle, 0);
}

// Runs twice, first with tracking off and then on. The block must fire once per full hour of clock
// time, and only with tracking on: 0 runs at 3599 seconds, 1 at 3600 and 2 at 7200.
TEST_F(BBXContextSetUpTest, TheHourlyBlockRunsOnlyWithConversionTracking)
{
    for (bool tracking : {false, true}) {
        // Each pass starts from a fresh environment with the fixture's data folder and manual
        // clock, so no context carries over from the previous pass.
        Environment::resetAll();
        Environment::setDataFolder(dataFolder());
        Clock::setManual(startDate());
        changeBundle([&](Value& info) { info["BlackboxConversionTracking"] = Value(tracking); });
        std::atomic<int> runs{0};
        data.hourlyBlock = [&] { ++runs; };
        BBXContextInitialize(&data);
        EXPECT_EQ(BBXConversionTrackingEnabled(), tracking);
        const double start = startDate().secondsSinceReferenceDate;
        Clock::advanceTo(NSDate{start + 3599});
        // Flushes the context queue so that any run set off by the clock advance has happened
        // before the count is read.
        dispatch_sync(BBXContextQueue(), [] {});
        EXPECT_EQ(runs, 0) << tracking;
        Clock::advanceTo(NSDate{start + 3600});
        dispatch_sync(BBXContextQueue(), [] {});
        EXPECT_EQ(runs, tracking ? 1 : 0);
        Clock::advanceTo(NSDate{start + 7200});
        dispatch_sync(BBXContextQueue(), [] {});
        EXPECT_EQ(runs, tracking ? 2 : 0);
        Environment::resetAll();
    }
}

TEST_F(BBXContextSetUpTest, SetUpInstallsTheHandlersAndForgettingTheContextPutsBackWhatWasThere)
{
    // Records SIGSEGV's disposition and the alternate stack as they were before set-up, so the
    // state after teardown can be compared with them.
    struct sigaction before{};
    ASSERT_EQ(sigaction(SIGSEGV, nullptr, &before), 0);
    stack_t stackBefore{};
    ASSERT_EQ(sigaltstack(nullptr, &stackBefore), 0);

    BBXContextInitialize(&data);
    const BBXContext* context = BBXContextGet();
    for (int i = 0; i < kBBXHandledSignalCount; ++i) {
        struct sigaction now{};
        ASSERT_EQ(sigaction(BBXHandledSignals()[i], nullptr, &now), 0);
        EXPECT_EQ(now.sa_sigaction, BBXSignalHandler) << i;
        // Every handled signal must get the three-argument handler running on the alternate stack.
        EXPECT_EQ(now.sa_flags & (SA_SIGINFO | SA_ONSTACK), SA_SIGINFO | SA_ONSTACK);
    }
    stack_t stack{};
    ASSERT_EQ(sigaltstack(nullptr, &stack), 0);
    EXPECT_EQ(stack.ss_sp, context->signal.alternateStack);
    // 131072 bytes (128 KiB) is the alternate stack size that set-up must install.
    EXPECT_EQ(stack.ss_size, 131072u);
    // No Mach exception ports are taken, so the installed mask and the saved count stay zero.
    EXPECT_EQ(context->mach.installedMask, 0u);
    EXPECT_EQ(context->mach.savedCount, 0u);

    // Forgetting the context must put back SIGSEGV's earlier handler, together with the earlier
    // alternate stack's address and disabled flag.
    Environment::resetAll();
    EXPECT_FALSE(BBXContextIsInitialized());
    EXPECT_EQ(BBXContextGet(), nullptr);
    struct sigaction after{};
    ASSERT_EQ(sigaction(SIGSEGV, nullptr, &after), 0);
    EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
    ASSERT_EQ(sigaltstack(nullptr, &stack), 0);
    EXPECT_EQ(stack.ss_sp, stackBefore.ss_sp);
    EXPECT_EQ(stack.ss_flags & SS_DISABLE, stackBefore.ss_flags & SS_DISABLE);
}

// The conversion identifier from the set-up data and the item number from the bundle's information
// list must reach the network-side facts snapshot. The identifier must also land in the host's
// advertising identifier.
TEST_F(BBXContextSetUpTest, TheNetworkSideReadsTheContextsFacts)
{
    changeBundle([](Value& info) {
        info["BlackboxConversionTracking"] = Value(true);
        info["BlackboxConversionId"] = Value(123456789);
    });
    data.conversionIdentifier = "conversion-7";
    BBXContextInitialize(&data);
    const BBXContextFacts facts = BBXContextFacts::current(BBXContextFacts::kItemIdentifier);
    EXPECT_TRUE(facts.initialized);
    EXPECT_TRUE(facts.conversionTrackingEnabled);
    EXPECT_EQ(facts.conversionIdentifier, "conversion-7");
    EXPECT_EQ(facts.conversionItemIdentifier, 123456789u);
    EXPECT_STREQ(BBXContextGet()->host.advertisingIdentifier, "conversion-7");
}

// A numeric itemId in the metadata file beside the bundle wins over the information list. A
// non-numeric itemId gives 0 without falling back to the list. Without metadata, the list entry is
// used, and with neither the result is 0.
TEST_F(BBXContextSetUpTest, TheStoreItemComesFromTheStoresMetadataBesideTheBundleElseTheInformationList)
{
    struct Case {
        const char* name;
        std::optional<Value> metadata;
        std::optional<Value> informationItem;
        uint64_t expected;
    };
    const Case cases[] = {
        {"metadata", Value(Value::Dictionary{{"itemId", Value(555)}}), Value(7), 555},
        {"metadata without a number", Value(Value::Dictionary{{"itemId", Value("555")}}), Value(7), 0},
        {"information list", std::nullopt, Value(7), 7},
        {"neither", std::nullopt, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        Environment::resetAll();
        Environment::setDataFolder(dataFolder());
        Clock::setManual(startDate());
        // Removes the bundle and the metadata left by the previous case, so each case starts from
        // only what it writes itself.
        std::filesystem::remove_all(dataFolder() / "bundle");
        std::filesystem::remove(dataFolder() / "iTunesMetadata.plist");
        changeBundle([&](Value& info) {
            if (c.informationItem) info["BlackboxConversionId"] = *c.informationItem;
        });
        if (c.metadata) {
            ASSERT_TRUE(PropertyList::write(*c.metadata, dataFolder() / "iTunesMetadata.plist", PropertyList::Format::XML));
        }
        BBXContextInitialize(&data);
        int listLookUps = 0;
        // Counts the information-list lookups logged while the item is asked for twice. At most
        // one lookup means the answer is cached after the first ask, whether or not anything was
        // found.
        const NSLogSink previous = NSLogSetSink([&listLookUps](const std::string& line) {
            if (line.find("[CT] Checking value") != std::string::npos) ++listLookUps;
        });
        EXPECT_EQ(BBXConversionItemIdentifier(), c.expected) << "case " << c.name;
        EXPECT_EQ(BBXConversionItemIdentifier(), c.expected) << "case " << c.name << " (cached)";
        NSLogSetSink(previous);
        EXPECT_LE(listLookUps, 1) << "case " << c.name << ": looked up once, found or not";
        Environment::resetAll();
    }
}

}  // namespace
