// Real crashes: the crash child (tests/crashreporting/child) sets the context up and crashes; each must die
// by its signal and leave the marker, the moved session log and a record that reads back whole.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <regex>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "crashreporting/BBXCrashHandler/BBXFile.h"
#include "crashreporting/BBXCrashHandler/BBXSafeLog.h"
#include "crashreporting/BBXCrashHandler/BBXUnwind.h"
#include "crashreporting/BBXFileRead.h"
#include "tests/crashreporting/CrashChild.h"
#include "tests/crashreporting/CrashContextTestSupport.h"

namespace {

// One parameter set: the kind argument passed to the crash child, the signal it must die by, and
// the names the record should give the signal and its code.
struct CrashCase {
    const char* kind;
    int signal;
    const char* name;
    const char* codeName;
};

class BBXCrashCaptureTest : public TrxTest, public ::testing::WithParamInterface<CrashCase> {};

// Runs the crash child with its standard error going to `path` (the child inherits this process's).
int runCrashChildLoggingTo(const std::string& folder, const char* kind, const std::filesystem::path& path)
{
    // Flushing first keeps this process's buffered error output out of the child's log. dup2 gives
    // standard error the file without close-on-exec, so the child inherits it, and the saved
    // duplicate puts the old standard error back afterwards.
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int log = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    dup2(log, STDERR_FILENO);
    close(log);
    const int status = runCrashChild(folder, kind);
    dup2(saved, STDERR_FILENO);
    close(saved);
    return status;
}

TEST_P(BBXCrashCaptureTest, ACrashDiesByItsSignalAndLeavesAWholeRecord)
{
    const CrashCase c = GetParam();
    const auto log = dataFolder() / "child-stderr.txt";
    const int status = runCrashChildLoggingTo(dataFolder().string(), c.kind, log);
    // WIFSIGNALED is true only when the child ended by a signal rather than by an exit code.
    ASSERT_TRUE(WIFSIGNALED(status)) << "case " << c.kind << " status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal) << "case " << c.kind;
    // The handler's line names the signal and the two addresses it was handed.
    std::ifstream logFile(log);
    const std::string logText((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    // Addresses must be at least five hex digits, which rules out zero and small values.
    EXPECT_TRUE(std::regex_search(logText, std::regex("(^|\n)signal " + std::to_string(c.signal) + ", info 0x[0-9a-f]{5,}, uapVoid 0x[0-9a-f]{5,}\n")))
        << "case " << c.kind << ": " << logText;

    const auto crashes = dataFolder() / "crashes";
    // The record and the moved log are named after the child's identity in compact lowercase hex;
    // the dashed form of the same identity is checked further down.
    const std::string compact = "5f1e2d3c4b5a69788796a5b4c3d2e1f0";
    EXPECT_TRUE(std::filesystem::exists(crashes / "crash_marker")) << "case " << c.kind;
    // The session log must have been moved, not copied: the old name is gone and the new one
    // exists.
    EXPECT_FALSE(std::filesystem::exists(crashes / "session.bbxlog")) << "case " << c.kind;
    EXPECT_TRUE(std::filesystem::exists(crashes / (compact + ".bbxlog"))) << "case " << c.kind;
    Value::Dictionary record = BBXFileReadRecord((crashes / (compact + ".bbxrecord")).c_str());
    // A whole record has 21 lines, and its schema states the same count, so a record cut short
    // cannot pass.
    ASSERT_EQ(record["file_lines"], Value(21)) << "case " << c.kind;
    EXPECT_EQ(*record["schema"].get("expected_lines"), Value(21));

    const Value& signal = record["signal"];
    EXPECT_EQ(*signal.get("number"), Value(c.signal)) << "case " << c.kind;
    EXPECT_EQ(*signal.get("name"), Value(c.name)) << "case " << c.kind;
    EXPECT_EQ(*signal.get("code_name"), Value(c.codeName)) << "case " << c.kind;
    EXPECT_EQ(*signal.get("preexisting_handlers"), Value(false)) << "case " << c.kind;

    const Value& threads = record["threads"];
    const int64_t crashed = threads.get("crashed_thread")->longLongValue();
    const size_t count = threads.get("threads")->count();
    EXPECT_EQ(threads.get("thread_count")->longLongValue(), static_cast<int64_t>(count));
    // crashed is an index into the threads list, so it must be below count before it is used with
    // at().
    ASSERT_LT(crashed, static_cast<int64_t>(count)) << "case " << c.kind;
    // The crashed thread's walk starts at the faulting instruction, in the child's own code, and goes on
    // to its caller.
    const Value& frames = threads.get("threads")->at(static_cast<size_t>(crashed));
    ASSERT_GE(frames.count(), 2u) << "case " << c.kind;
    const uint64_t start = static_cast<uint64_t>(record["executable"].get("address")->longLongValue());
    const uint64_t end = start + static_cast<uint64_t>(record["executable"].get("size")->longLongValue());
    // The abort and exception kinds stop inside abort rather than in the child's own code, so only
    // the other kinds check that the first two frames lie in the executable's range [start, end).
    const bool aborted = std::string(c.kind) == "abort" || std::string(c.kind) == "exception";
    for (size_t i = 0; i < 2 && !aborted; ++i) {
        const auto address = static_cast<uint64_t>(frames.at(i).get("address")->longLongValue());
        EXPECT_TRUE(address >= start && address < end) << "case " << c.kind << " frame " << i;
    }
    EXPECT_EQ(record["thread_names"].count(), count);
    EXPECT_EQ(record["dispatch_queue_names"].count(), count);
    // The record holds one saved value per register the unwinder knows.
    EXPECT_EQ(record["thread_state"].count(), kBBXRegisterCount);
    EXPECT_EQ(*record["runtime"].get("objc_selector"), Value(""));

    EXPECT_EQ(*record["identity"].get("identifier"), Value("5F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));
    EXPECT_GT(record["binary_images"].count(), 2u);
    // Record strings are percent-escaped: a space becomes %20 and a double quote %22.
    EXPECT_EQ(*record["custom_attributes"].get("kind"), Value("crash%20test"));
    EXPECT_EQ(*record["user"].get("id"), Value("child"));
    EXPECT_TRUE(record["process_stats"].get("resident")) << "case " << c.kind;
    EXPECT_TRUE(record["storage"].get("total")) << "case " << c.kind;
    // The process name is cut to 15 characters, the length the kernel keeps for a process name.
    EXPECT_EQ(*record["process_info"].get("name"), Value("test_crashrepor"));
    EXPECT_EQ(*record["executable"].get("path"), Value(std::filesystem::canonical(TRX_CRASHREPORTING_CHILD).string()));
    EXPECT_NE(*record["executable"].get("uuids"), Value("(null)"));

    const Value& exception = record["exception"];
    if (std::string(c.kind) == "exception") {
        EXPECT_EQ(*exception.get("name"), Value("std::runtime_error"));
        EXPECT_EQ(*exception.get("reason"), Value("the%20%22child%22%20gave%20up"));
        // The throw site's return addresses: the throwing function in the child's own code among them.
        ASSERT_TRUE(exception.get("backtrace"));
        bool inChild = false;
        for (size_t i = 0; i < exception.get("backtrace")->count(); ++i) {
            const auto address = static_cast<uint64_t>(exception.get("backtrace")->at(i).get("address")->longLongValue());
            inChild = inChild || (address >= start && address < end);
        }
        EXPECT_TRUE(inChild);
    } else {
        EXPECT_EQ(exception.count(), 0u) << "case " << c.kind;
    }

    // The thread kind crashes on a thread other than the first, named crasher, and keeps a second
    // thread named blocker.
    if (std::string(c.kind) == "thread") {
        EXPECT_NE(crashed, 0);
        EXPECT_EQ(record["thread_names"].at(static_cast<size_t>(crashed)), Value("crasher"));
        // The thread that blocks every signal does not stop and is listed without frames.
        bool blockerEmpty = false;
        for (size_t i = 0; i < count; ++i) {
            if (record["thread_names"].at(i) == Value("blocker")) blockerEmpty = threads.get("threads")->at(i).count() == 0;
        }
        EXPECT_TRUE(blockerEmpty);
    }
}

// BBXSafeFormat must give what a printf-style formatter would give for its placeholders: %p as 0x
// plus lowercase hex (0x0 for null), signed %d down to INT32_MIN, %s of null as (NULL), and %% as
// a single percent sign.
TEST(BBXSafeFormat, FillsItsPlaceholdersWithoutTheCLibrarysFormatter)
{
    struct Case {
        const char* name;
        std::string (*format)();
        const char* expected;
    };
    // Static so that the lambdas, which capture nothing and so convert to plain function pointers,
    // can write into it.
    static char buffer[64];
    const Case cases[] = {
        {"the handler's line", [] { BBXSafeFormat(buffer, sizeof buffer, "signal %d, info %p, uapVoid %p\n", 11, reinterpret_cast<void*>(0x7ffc1234abcdULL), nullptr); return std::string(buffer); },
         "signal 11, info 0x7ffc1234abcd, uapVoid 0x0\n"},
        {"negative numbers and the extremes", [] { BBXSafeFormat(buffer, sizeof buffer, "%d %d %d", -6, INT32_MIN, INT32_MAX); return std::string(buffer); },
         "-6 -2147483648 2147483647"},
        {"strings, null ones and percent signs", [] {
             // Read through a volatile pointer so the null reaches the formatter at run time.
             const char* volatile none = nullptr;
             BBXSafeFormat(buffer, sizeof buffer, "%s|%s|100%%", "text", none);
             return std::string(buffer);
         },
         "text|(NULL)|100%"},
        {"cut to the buffer", [] { const size_t n = BBXSafeFormat(buffer, 8, "signal %d", 123456); return std::string(buffer) + "/" + std::to_string(n); },
         "signal /7"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.format(), c.expected) << "case " << c.name;
}

// Set-up leaves the process's names and the executable's image facts to the context queue: a crash right
// after it waits for them (here they come in only once the handler has made the crash marker), and a crash
// that they never come in for still ends with a whole record once the wait's bound has passed.
using BBXCrashCaptureFactsTest = TrxTest;

// In late-segv the queued facts arrive only after the crash marker exists, and in stuck-segv they
// never arrive. Both children must still die by SIGSEGV and leave a 21-line record.
TEST_F(BBXCrashCaptureFactsTest, ACrashWhileTheFactsComeInRecordsThemAndOneTheyNeverComeInForStillEnds)
{
    struct Case {
        const char* kind;
        bool factsIn;
    };
    // Each kind runs in its own folder, so its crashes directory holds only its own record.
    for (const Case c : {Case{"late-segv", true}, Case{"stuck-segv", false}}) {
        const std::filesystem::path folder = dataFolder() / c.kind;
        std::filesystem::create_directories(folder);
        const int status = runCrashChild(folder.string(), c.kind);
        ASSERT_TRUE(WIFSIGNALED(status)) << "case " << c.kind << " status " << status;
        EXPECT_EQ(WTERMSIG(status), SIGSEGV) << "case " << c.kind;
        Value::Dictionary record = BBXFileReadRecord((folder / "crashes" / "5f1e2d3c4b5a69788796a5b4c3d2e1f0.bbxrecord").c_str());
        ASSERT_EQ(record["file_lines"], Value(21)) << "case " << c.kind;
        // Gathered on the caller's thread: there in both.
        EXPECT_GT(record["process_info"].get("pid")->longLongValue(), 0) << "case " << c.kind;
        EXPECT_NE(*record["host"].get("model"), Value("(null)")) << "case " << c.kind;
        EXPECT_NE(*record["executable"].get("bundle_id"), Value("(null)")) << "case " << c.kind;
        // Gathered on the context queue.
        EXPECT_EQ(*record["process_info"].get("name") == Value("test_crashrepor"), c.factsIn) << "case " << c.kind;
        EXPECT_EQ(*record["executable"].get("path") == Value(std::filesystem::canonical(TRX_CRASHREPORTING_CHILD).string()), c.factsIn)
            << "case " << c.kind;
    }
}

// Six crash kinds. Abort and exception both die by SIGABRT with code name ABORT, and trap's code
// name is UNKNOWN. Each instance is named after its kind string.
INSTANTIATE_TEST_SUITE_P(Kinds, BBXCrashCaptureTest,
                         ::testing::Values(CrashCase{"segv", SIGSEGV, "SIGSEGV", "SEGV_MAPERR"}, CrashCase{"abort", SIGABRT, "SIGABRT", "ABORT"},
                                           CrashCase{"exception", SIGABRT, "SIGABRT", "ABORT"},
                                           CrashCase{"trap", SIGTRAP, "SIGTRAP", "UNKNOWN"}, CrashCase{"bus", SIGBUS, "SIGBUS", "BUS_ADRERR"},
                                           CrashCase{"thread", SIGSEGV, "SIGSEGV", "SEGV_MAPERR"}),
                         [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.kind); });

}  // namespace
