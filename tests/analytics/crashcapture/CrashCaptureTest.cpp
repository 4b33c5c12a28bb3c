#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/crashcapture/PulseCrashReport.h"
#include "analytics/crashcapture/PulseCrashReportTextFormatter.h"
#include "analytics/crashcapture/PulseCrashReporter.h"
#include "platform/foundation/Digest.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ElfFile.h"
#include "tests/support/TestSupport.h"
#include "tests/support/CrashChildSanitizers.h"

namespace {

#if defined(__x86_64__)
constexpr size_t kRegisterCount = 21;
constexpr const char* kArchitectureName = "x86_64";
#else
constexpr size_t kRegisterCount = 34;
constexpr const char* kArchitectureName = "arm64";
#endif

// Runs the crash child `program` on the data folder and returns how it ended (waitpid's status).
int runChild(const std::string& childProgram, const std::string& dataFolder, const std::string& kind)
{
    std::vector<std::string> environment = CrashChildSanitizers::environment();
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = childProgram, folder = dataFolder, what = kind;
    char* argv[] = {program.data(), folder.data(), what.data(), nullptr};

    const pid_t child = fork();
    if (child == 0) {
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    return waitForChild(child, "the crash child");
}

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> symbolNames(const std::vector<std::shared_ptr<PulseCrashReportStackFrameInfo>>& frames)
{
    std::vector<std::string> names;
    for (const auto& frame : frames) names.push_back(frame->symbolInfo() ? frame->symbolInfo()->symbolName() : "");
    return names;
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

struct CrashCase {
    const char* kind;
    int signal;
    const char* signalName;
    // Empty: any code.
    const char* code;
    // A function of the program on the crashed thread as the report names it: with the symbol table's
    // leading "_".
    const char* function;
    bool secondThread = false;
    bool exception = false;
    bool exhaustedStack = false;
};

class CrashCaptureTest : public TrxTest {
protected:
    PulseCrashReporter reporter() const { return PulseCrashReporter("com.trevanolix.crashchild", "2.5", PulseCrashReporterConfig(0, 3)); }

    // Crashes the child and decodes the report it left; checks what every crash report holds.
    std::shared_ptr<PulseCrashReport> crash(const CrashCase& c, const std::string& program = TRX_CRASH_CHILD)
    {
        const int status = runChild(program, dataFolder().string(), c.kind);
        EXPECT_TRUE(WIFSIGNALED(status)) << "case " << c.kind << ": status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal) << "case " << c.kind;
        EXPECT_EQ(fileText(dataFolder() / "handler-allocations"), "0 0\n") << "case " << c.kind << ": the handler allocated";

        PulseCrashReporter pending = reporter();
        EXPECT_TRUE(pending.hasPendingCrashReport()) << "case " << c.kind;
        NSError error;
        const std::optional<std::vector<uint8_t>> bytes = pending.loadPendingCrashReportDataAndReturnError(&error);
        if (!bytes) return nullptr;
        auto report = PulseCrashReport::reportWithData(*bytes, &error);
        EXPECT_TRUE(report) << "case " << c.kind << ": " << error.localizedDescription();
        EXPECT_TRUE(pending.purgePendingCrashReport());
        EXPECT_FALSE(pending.hasPendingCrashReport());
        return report;
    }
};

TEST_F(CrashCaptureTest, RealCrashesLeaveReportsThatDecodeIntoTheirCrashLogs)
{
    std::vector<CrashCase> cases = {
        {"segv", SIGSEGV, "SIGSEGV", "SEGV_MAPERR", "_trx_crash_null_write"},
        // abort, the C++ runtime's terminate and strlen run in libraries that keep no frame pointers: the
        // crashed thread reaches the program's caller through their call-frame information.
        {"abort", SIGABRT, "SIGABRT", "", "_trx_crash_abort"},
        {"bus", SIGBUS, "SIGBUS", "BUS_ADRERR", "_trx_crash_bus"},
        {"exception", SIGABRT, "SIGABRT", "", "_trx_crash_throw", false, true},
        {"library", SIGSEGV, "SIGSEGV", "SEGV_MAPERR", "_trx_crash_in_library"},
        {"thread", SIGSEGV, "SIGSEGV", "SEGV_MAPERR", "_trx_crash_null_write", true},
    };
#if !defined(__SANITIZE_THREAD__)
    // Not under ThreadSanitizer: the handler of an exhausted stack runs on the engine's alternate stack
    // behind the runtime's own signal wrapper, and the child dies of a second fault there, reportless.
    cases.push_back({"overflow", SIGSEGV, "SIGSEGV", "", "_trx_crash_recurse", false, false, true});
#endif
#if defined(__x86_64__)
    // Integer division by zero traps on x86_64 only.
    cases.push_back({"fpe", SIGFPE, "SIGFPE", "FPE_INTDIV", "_trx_crash_divide"});
#endif
    const std::vector<uint8_t> childId = buildIdOfFile(TRX_CRASH_CHILD);
    ASSERT_GE(childId.size(), 16u);

    for (const CrashCase& c : cases) {
        const std::shared_ptr<PulseCrashReport> report = crash(c);
        ASSERT_TRUE(report) << "case " << c.kind;
        EXPECT_EQ(report->signalInfo()->name(), c.signalName) << "case " << c.kind;
        if (c.code[0] != '\0') {
            EXPECT_EQ(report->signalInfo()->code(), c.code) << "case " << c.kind;
        }
        EXPECT_EQ(report->applicationInfo()->applicationIdentifier(), "com.trevanolix.crashchild");

        // One crashed thread with registers and the crashing function among its frames; others with frames.
        const auto& threads = report->threads();
        const auto crashed = std::find_if(threads.begin(), threads.end(), [](const auto& t) { return t->crashed(); });
        ASSERT_NE(crashed, threads.end()) << "case " << c.kind;
        EXPECT_EQ(std::count_if(threads.begin(), threads.end(), [](const auto& t) { return t->crashed(); }), 1) << "case " << c.kind;
        EXPECT_EQ((*crashed)->registers().size(), kRegisterCount) << "case " << c.kind;
        if (c.function[0] != '\0') {
            EXPECT_TRUE(contains(symbolNames((*crashed)->stackFrames()), c.function)) << "case " << c.kind;
        }
        if (c.secondThread) {
            EXPECT_NE((*crashed)->threadNumber(), 0) << "case " << c.kind;
        }
        if (c.exhaustedStack) {
            EXPECT_EQ((*crashed)->stackFrames().size(), 512u) << "case " << c.kind;
        }
        const auto others = std::count_if(threads.begin(), threads.end(), [](const auto& t) { return !t->crashed() && !t->stackFrames().empty(); });
        EXPECT_GE(others, 1) << "case " << c.kind;

        // The program's image with its file's build id.
        const auto program = std::find_if(report->images().begin(), report->images().end(),
                                          [](const auto& image) { return image->imageName() == TRX_CRASH_CHILD; });
        ASSERT_NE(program, report->images().end()) << "case " << c.kind;
        EXPECT_EQ((*program)->imageUUID(), Digest::hexString(childId.data(), 16)) << "case " << c.kind;

        if (c.exception) {
            ASSERT_TRUE(report->hasExceptionInfo()) << "case " << c.kind;
            EXPECT_EQ(report->exceptionInfo()->exceptionName(), "NSInvalidArgumentException");
            EXPECT_EQ(report->exceptionInfo()->exceptionReason(), "-[Workout start]: unrecognized selector");
            EXPECT_TRUE(contains(symbolNames(report->exceptionInfo()->stackFrames()), "_trx_crash_throw")) << "case " << c.kind;
        } else {
            EXPECT_FALSE(report->hasExceptionInfo()) << "case " << c.kind;
        }

        const std::string text = PulseCrashReportTextFormatter::stringValueForCrashReport(*report, PulseCrashReportTextFormatiOS);
        EXPECT_NE(text.find(std::string("Exception Type:  ") + c.signalName + "\n"), std::string::npos) << "case " << c.kind;
        EXPECT_NE(text.find("Crashed Thread:  " + std::to_string((*crashed)->threadNumber()) + "\n"), std::string::npos) << "case " << c.kind;
        const std::string function = c.exception ? "_trx_crash_throw" : c.function;
        if (!function.empty()) {
            EXPECT_NE(text.find(function.substr(1) + " + "), std::string::npos) << "case " << c.kind << "\n" << text;
        }
        EXPECT_NE(text.find(std::string("+test_crash_child ") + kArchitectureName), std::string::npos) << "case " << c.kind;
    }
}

// A lean build of the program (stripped, its debug file in lib/debug beside it, as make install lays it
// out) names its functions, the local ones too, from the debug file found by its build id; stripped bare,
// the dynamic symbol table names the exported ones only.
TEST_F(CrashCaptureTest, ALeanProgramNamesItsLocalFunctionsFromItsDebugFile)
{
    struct Case {
        const char* name;
        const char* program;
        bool localNamed;
    };
    const Case cases[] = {{"with its debug file", TRX_LEAN_CRASH_CHILD, true}, {"stripped bare", TRX_BARE_CRASH_CHILD, false}};
    for (const Case& c : cases) {
        const std::shared_ptr<PulseCrashReport> report = crash({"local", SIGSEGV, "SIGSEGV", "SEGV_MAPERR", ""}, c.program);
        ASSERT_TRUE(report) << "case " << c.name;
        const auto& threads = report->threads();
        const auto crashed = std::find_if(threads.begin(), threads.end(), [](const auto& t) { return t->crashed(); });
        ASSERT_NE(crashed, threads.end()) << "case " << c.name;
        const std::vector<std::string> names = symbolNames((*crashed)->stackFrames());
        const bool localNamed = std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.find("crashInLocalFunction") != std::string::npos; });
        EXPECT_EQ(localNamed, c.localNamed) << "case " << c.name << ": " << ::testing::PrintToString(names);
        EXPECT_TRUE(contains(names, "_main")) << "case " << c.name << ": " << ::testing::PrintToString(names);
    }
}

}  // namespace
