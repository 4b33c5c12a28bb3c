/*
 * Exercises the crash reporter: how it names the application and its folders from a bundle, how
 * the pending report file is found, loaded and purged, and what a live report records for the
 * calling thread or for another one. Enabling installs handlers for the whole process and is
 * allowed once per process, even when it fails, so those cases run as death tests. Each child
 * prints its results on one stderr line and leaves through _exit(0) or a signal, which EXPECT_EXIT
 * matches.
 */
#include <algorithm>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/crashcapture/PulseCrashParkedThread.h"
#include "analytics/crashcapture/PulseCrashReport.h"
#include "analytics/crashcapture/PulseCrashReport.pb-c.h"
#include "analytics/crashcapture/PulseCrashReporter.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/kernel/ThreadList.h"
#include "tests/support/TestSupport.h"

namespace {

class ReporterTest : public TrxTest {
protected:
    // A bundle of the test's own with the given information property list entries.
    std::filesystem::path bundleWith(const std::string& entries)
    {
        // Each call rewrites Info.plist in the same folder under the test's data folder, with the
        // entries spliced into the top-level dict.
        const std::filesystem::path folder = dataFolder() / "Bundle";
        std::filesystem::create_directories(folder);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before NSBundle reads it.
        std::ofstream(folder / "Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" << entries
                                            << "</dict></plist>\n";
        return folder;
    }
};

TEST_F(ReporterTest, TheBundleNamesTheApplicationAndItsFolder)
{
    const NSBundle full(bundleWith("<key>CFBundleIdentifier</key><string>com.trevanolix/app</string><key>CFBundleVersion</key><string>12</string>"));
    const PulseCrashReporter reporter(full, PulseCrashReporterConfig(0, 3));
    EXPECT_EQ(reporter.applicationIdentifier(), "com.trevanolix/app");
    EXPECT_EQ(reporter.applicationVersion(), "12");
    // The '/' in the identifier becomes '_' in the last folder name, and the pending report sits
    // in that folder under a fixed name.
    EXPECT_EQ(reporter.crashReportDirectory(), dataFolder() / "Caches" / "com.pulse.crashcapture" / "com.trevanolix_app");
    EXPECT_EQ(reporter.pendingCrashReportPath(), reporter.crashReportDirectory() / "live_report.pulsecrash");
    // The second config argument reads back as the symbolication strategy; the Mach exception test
    // below sets the first one to 1.
    EXPECT_EQ(reporter.configuration().symbolicationStrategy(), 3u);

    std::vector<std::string> lines;
    // Lines are collected only while the bare reporter is built, and the earlier sink is restored
    // before the checks.
    NSLogSink previous = NSLogSetSink([&](const std::string& line) { lines.push_back(line); });
    const PulseCrashReporter bare(NSBundle(bundleWith("")), PulseCrashReporterConfig());
    NSLogSetSink(previous);
    // Without bundle entries the identifier falls back to the process's short name and the version
    // to empty, each logging its own warning, in that order.
    EXPECT_EQ(bare.applicationIdentifier(), program_invocation_short_name);
    EXPECT_EQ(bare.applicationVersion(), "");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         std::string("[PulseCrashReporter] Warning -- bundle identifier, using process name ") + program_invocation_short_name,
                         "[PulseCrashReporter] Warning -- bundle version unavailable"}));
}

TEST_F(ReporterTest, APendingReportIsFoundLoadedAndPurged)
{
    PulseCrashReporter reporter("com.trevanolix.app", "1.0", PulseCrashReporterConfig());
    NSError error;
    // Before the file exists, nothing is pending, loading fails with a Cocoa-domain error, and
    // purging fails too.
    EXPECT_FALSE(reporter.hasPendingCrashReport());
    EXPECT_FALSE(reporter.loadPendingCrashReportDataAndReturnError(&error));
    EXPECT_EQ(error.domain, NSCocoaErrorDomain);
    EXPECT_FALSE(reporter.purgePendingCrashReportAndReturnError(&error));

    std::filesystem::create_directories(reporter.crashReportDirectory());
    // The directory is made first; the three bytes are no valid report, and loading still returns
    // them as they are, without decoding.
    ASSERT_TRUE(NSFileManager::defaultManager()->createFileAtPath(reporter.pendingCrashReportPath(), {'p', 'c', 'r'}));
    EXPECT_TRUE(reporter.hasPendingCrashReport());
    EXPECT_EQ(reporter.loadPendingCrashReportData(), (std::vector<uint8_t>{'p', 'c', 'r'}));
    EXPECT_TRUE(reporter.purgePendingCrashReport());
    EXPECT_FALSE(reporter.hasPendingCrashReport());
}

// The report-info section, which the reader does not keep.
bool userRequested(const std::vector<uint8_t>& bytes)
{
    // Skips the 8-byte header and unpacks with protobuf-c's default allocator; a failed unpack
    // reads as not requested.
    Pulsecrash__CrashReport* message = pulsecrash__crash_report__unpack(nullptr, bytes.size() - 8, bytes.data() + 8);
    const bool requested = message && message->report_info && message->report_info->user_requested;
    pulsecrash__crash_report__free_unpacked(message, nullptr);
    return requested;
}

// Kept out of line so it has its own code range: the signal address and one frame's instruction
// pointer must fall within its first 4096 bytes.
[[gnu::noinline]] std::optional<std::vector<uint8_t>> liveReportHere(PulseCrashReporter& reporter, uintptr_t* functionStart)
{
    *functionStart = reinterpret_cast<uintptr_t>(&liveReportHere);
    NSError error;
    auto bytes = reporter.generateLiveReportAndReturnError(&error);
    EXPECT_TRUE(bytes) << error.localizedDescription();
    return bytes;
}

TEST_F(ReporterTest, ALiveReportOfTheCallingThreadMarksItCrashedWithItsRegisters)
{
    PulseCrashReporter reporter("com.trevanolix.app", "1.0", PulseCrashReporterConfig(0, 3));
    uintptr_t caller = 0;
    const auto bytes = liveReportHere(reporter, &caller);
    ASSERT_TRUE(bytes);
    // A live report is marked as user-requested in its report-info section.
    EXPECT_TRUE(userRequested(*bytes));
    const auto report = PulseCrashReport::reportWithData(*bytes);
    ASSERT_TRUE(report);
    // A live report is recorded as SIGTRAP with code TRAP_TRACE, at an address inside
    // liveReportHere.
    EXPECT_EQ(report->signalInfo()->name(), "SIGTRAP");
    EXPECT_EQ(report->signalInfo()->code(), "TRAP_TRACE");
    EXPECT_GT(report->signalInfo()->address(), caller);
    EXPECT_LT(report->signalInfo()->address(), caller + 4096);

    const auto& threads = report->threads();
    const auto crashed = std::find_if(threads.begin(), threads.end(), [](const auto& t) { return t->crashed(); });
    ASSERT_NE(crashed, threads.end());
    EXPECT_FALSE((*crashed)->registers().empty());
    ASSERT_FALSE((*crashed)->stackFrames().empty());
    // Frame 0 is the report's own capture; the frames go on into this test.
    const auto& frames = (*crashed)->stackFrames();
    // The frame inside liveReportHere is searched for by range, not by index, since the number of
    // frames between it and frame 0 is not fixed.
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [&](const auto& f) {
        return f->instructionPointer() > caller && f->instructionPointer() < caller + 4096;
    }));
}

TEST_F(ReporterTest, ALiveReportOfAnotherThreadLeavesTheCallingThreadOut)
{
    PulseCrashReporter reporter("com.trevanolix.app", "1.0", PulseCrashReporterConfig(0, 3));
    PulseCrashParkedThread parked;
    // The parked thread is started before threads are listed and stopped only after the report, so
    // it exists throughout.
    parked.start();
    pid_t listed[512];
    const int count = Kernel::listThreads(listed, 512);
    NSError error;
    const auto bytes = reporter.generateLiveReportWithThread(parked.thread(), &error);
    parked.stop();
    ASSERT_TRUE(bytes) << error.localizedDescription();
    const auto report = PulseCrashReport::reportWithData(*bytes);
    ASSERT_TRUE(report);
    // The report must hold every listed thread but the calling one; this assumes no thread starts
    // or exits between the listing and the report.
    EXPECT_EQ(report->threads().size(), static_cast<size_t>(count - 1));
    const auto& threads = report->threads();
    const auto crashed = std::find_if(threads.begin(), threads.end(), [](const auto& t) { return t->crashed(); });
    ASSERT_NE(crashed, threads.end());
    EXPECT_FALSE((*crashed)->registers().empty());
    EXPECT_FALSE((*crashed)->stackFrames().empty());
}

// Enabling installs handlers for the whole process: each case runs in a process of its own.
class ReporterEnableDeathTest : public ReporterTest {
protected:
    void SetUp() override
    {
        ReporterTest::SetUp();
        // The threadsafe style runs each death test in a freshly started copy of the test binary
        // rather than a plain fork of this process.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(ReporterEnableDeathTest, OnlyOneReporterPerProcessIsEverEnabled)
{
    // Expected: the first enable succeeds, the second fails with code 3 and that message, the
    // queue folder exists, and setCrashCallbacks after enabling throws, printing its name and
    // reason.
    EXPECT_EXIT(
        {
            PulseCrashReporter first("com.trevanolix.first", "1", PulseCrashReporterConfig(0, 3));
            PulseCrashReporter second("com.trevanolix.second", "1", PulseCrashReporterConfig(0, 3));
            NSError error;
            const bool firstEnabled = first.enableCrashReporterAndReturnError(&error);
            const bool secondEnabled = second.enableCrashReporterAndReturnError(&error);
            const bool queue = std::filesystem::is_directory(first.queuedCrashReportDirectory());
            fprintf(stderr, "%d %d %d %lld %s\n", firstEnabled, secondEnabled, queue, static_cast<long long>(error.code),
                    error.localizedDescription().c_str());
            try {
                first.setCrashCallbacks({});
            } catch (const NSException& e) {
                fprintf(stderr, "%s: %s\n", e.name().c_str(), e.reason().c_str());
            }
            _exit(0);
        },
        ::testing::ExitedWithCode(0),
        "1 0 1 3 A PulseCrashReporter instance has already been enabled\nPulseCrashReporterException: The crash reporter has alread been enabled");
}

TEST_F(ReporterEnableDeathTest, AFailedEnableStillUsesTheOnlyChance)
{
    // A plain file where the crash folder's parent belongs makes enabling fail; a second reporter
    // is then refused with code 3, so the failed attempt used the process's one chance. The
    // printed code comes from the second attempt, which overwrote error.
    EXPECT_EXIT(
        {
            // A file where the crash directory's parent should be.
            std::filesystem::create_directories(dataFolder() / "Caches");
            std::ofstream(dataFolder() / "Caches" / "com.pulse.crashcapture") << "not a folder";
            PulseCrashReporter blocked("com.trevanolix.app", "1", PulseCrashReporterConfig(0, 3));
            NSError error;
            const bool enabled = blocked.enableCrashReporterAndReturnError(&error);
            const bool again = PulseCrashReporter("com.other", "1", PulseCrashReporterConfig()).enableCrashReporterAndReturnError(&error);
            fprintf(stderr, "%d %d %lld\n", enabled, again, static_cast<long long>(error.code));
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "0 0 3\n");
}

// Config(1, 3) asks for Mach exception handling: enabling fails with code 1 and an underlying
// POSIX error, and the final 1 shows the SIGSEGV action is unchanged, so nothing was installed.
TEST_F(ReporterEnableDeathTest, MachExceptionHandlingIsRefusedBeforeAnythingIsInstalled)
{
    EXPECT_EXIT(
        {
            struct sigaction before {};
            sigaction(SIGSEGV, nullptr, &before);
            NSError error;
            const bool enabled = PulseCrashReporter("com.trevanolix.app", "1", PulseCrashReporterConfig(1, 3)).enableCrashReporterAndReturnError(&error);
            struct sigaction after {};
            sigaction(SIGSEGV, nullptr, &after);
            const Value::Dictionary underlying = *error.userInfo[NSUnderlyingErrorKey].asDictionary();
            fprintf(stderr, "%d %lld %s %s %lld %d\n", enabled, static_cast<long long>(error.code), error.localizedDescription().c_str(),
                    underlying.at("domain").stringValue().c_str(), static_cast<long long>(underlying.at("code").longLongValue()),
                    before.sa_sigaction == after.sa_sigaction);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "0 1 Mach exception handling is not available here NSPOSIXErrorDomain 95 1\n");
}

// Callbacks set before enabling run when the signal arrives; the child must then die by SIGTRAP,
// so the signal is passed on after the callback, and _exit(2) runs only if raise returns.
TEST_F(ReporterEnableDeathTest, CallbacksSetBeforeEnablingHearOfTheCrash)
{
    EXPECT_EXIT(
        {
            PulseCrashReporter reporter("com.trevanolix.app", "1", PulseCrashReporterConfig(0, 3));
            PulseCrashReporterCallbacks callbacks;
            static int marker = 0;
            callbacks.context = &marker;
            callbacks.handleSignal = [](siginfo_t* info, ucontext_t*, void* context) {
                // Writes straight to descriptor 2 from the signal handler, only for this context
                // and SIGTRAP; sizeof line - 1 leaves out the terminating NUL.
                const char line[] = "callback after the report\n";
                if (context == &marker && info->si_signo == SIGTRAP) (void)!write(2, line, sizeof line - 1);
            };
            reporter.setCrashCallbacks(callbacks);
            if (!reporter.enableCrashReporter()) _exit(1);
            raise(SIGTRAP);
            _exit(2);
        },
        ::testing::KilledBySignal(SIGTRAP), "callback after the report");
}

}  // namespace
