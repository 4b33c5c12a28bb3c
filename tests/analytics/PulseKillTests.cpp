/*
 * Runs the agent in separate processes that are killed, crash or quit, then checks what a later
 * start in this process reports to the test's collector. Child spawns a helper or the program with
 * its standard output on a pipe and an edited environment; tests wait for a line the child prints,
 * then kill it hard or wait for it to exit. PulseKillTest passes the kill helper the data folder,
 * the collector's URL and certificate and a mode, so the test's start() afterwards works on the
 * files the killed run left. ProgramTest runs the whole application headless from a script and
 * inspects the reports it sent.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>

#include "analytics/PulseDataSender.h"
#include "analytics/PulseDataSenderIndex.h"
#include "analytics/PulseGlobalVariableStorage.h"
#include "analytics/crashcapture/PulseCrashReport.h"
#include "analytics/crashcapture/PulseCrashReportSignalInfo.h"
#include "analytics/crashcapture/PulseCrashReporterInterface.h"
#include "tests/analytics/AgentTestSupport.h"
#include "tests/support/CrashChildSanitizers.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A child process with its standard output read through a pipe.
class Child {
public:
    Child(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {})
    {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output goes into the pipe's write end and the read end is closed in
        // the child, so only the parent reads.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> argv;
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The process's environment with the extra settings in place of the same names.
        std::vector<std::string> environmentTexts(extraEnvironment);
        // Extras come first, then each inherited entry whose name none of them has: an extra
        // TREVANOLIX_DATA_DIR=... drops the inherited one of that name.
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const auto& extra : extraEnvironment) replaced = replaced || extra.substr(0, extra.find('=')) == name;
            if (!replaced) environmentTexts.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : environmentTexts) envp.push_back(e.data());
        envp.push_back(nullptr);
        // posix_spawn takes argv[0] as a path without searching PATH; on failure pid_ is set to
        // -1, which started() reports.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its copy of the write end, so reads see end of file once no process
        // holds it any more, which lets waitForLine and output() notice the end.
        close(fds[1]);
        out_ = fds[0];
    }
    ~Child()
    {
        // A child not yet reaped, as when an assertion stops a test early, is killed and waited
        // for so that no process is left running.
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
    }

    bool started() const { return pid_ > 0; }
    // Reads the output until `line` shows; fails saying what came instead when the output ends or
    // `seconds` of real time (a hang guard) pass first.
    ::testing::AssertionResult waitForLine(const std::string& line, int seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            // Polls in 100 ms slices so the deadline is checked even while the child prints
            // nothing.
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0) return ::testing::AssertionFailure() << "the helper's output ended before the line \"" << line << "\": " << output_;
            output_.append(buffer, size_t(n));
            // Matching the line with its newline waits for the whole line, not a prefix still
            // being written.
            if (output_.find(line + "\n") != std::string::npos) return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "still waiting for the line \"" << line << "\" after " << seconds << " s: " << output_;
    }
    void killHard()
    {
        // SIGKILL cannot be caught, so the child ends with no handler or shutdown code running.
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        waited_ = true;
    }
    // Waits for the end; the exit status (-1 when killed by a signal).
    int wait()
    {
        waitpid(pid_, &status_, 0);
        waited_ = true;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    std::string output()
    {
        char buffer[4096];
        ssize_t n;
        while ((n = read(out_, buffer, sizeof buffer)) > 0) output_.append(buffer, size_t(n));
        return output_;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = 0;
    bool waited_ = false;
    std::string output_;
};

class PulseKillTest : public AgentTest {
protected:
    std::unique_ptr<Child> helper(const std::string& mode)
    {
        // The helper works on this test's data folder and collector, so its files are the ones
        // this process's start() reads afterwards.
        auto child = std::make_unique<Child>(std::vector<std::string>{PULSE_KILL_HELPER, dataFolder().string(), collector->url(),
                                                                     collector->certificateFile().string(), mode});
        EXPECT_TRUE(child->started());
        return child;
    }
};

TEST_F(PulseKillTest, NoRecordedEventIsLostAcrossAKillAndARestart)
{
    auto child = helper("events");
    ASSERT_TRUE(child->waitForLine("ready", 120));
    child->killHard();

    const size_t before = collector->reports().size();
    start();
    ASSERT_GT(collector->reports().size(), before);
    // The restart's own start report and the child's, if it was still on its way at the kill, carry no
    // session; they may arrive in any order around the one that carries the taken-over session.
    std::vector<PulseReport> carrying;
    for (PulseReport& sent : reports()) {
        if (!sent.records.empty()) carrying.push_back(std::move(sent));
    }
    // Among the reports, exactly one has records, and it holds only the killed run's session.
    ASSERT_EQ(carrying.size(), 1u) << "one report carries the taken-over session";
    const PulseReport& report = carrying[0];
    ASSERT_EQ(report.records.size(), 1u) << "the taken-over session";
    const PulseReport::Record& record = report.records[0];
    EXPECT_EQ(record.length, -1);
    // eventCounts gives one entry per name while events lists each logging with its log id, so
    // "second" counts 2 and shows up with ids 2 and 3.
    EXPECT_EQ(record.eventCounts,
              (std::vector<std::pair<std::string, int32_t>>{{"first", 1}, {"second", 2}, {"workout", 1}}));
    ASSERT_EQ(record.events.size(), 4u);
    std::vector<std::pair<uint16_t, std::string>> logged;
    for (const auto& event : record.events) logged.emplace_back(event.logId, event.name);
    EXPECT_EQ(logged, (std::vector<std::pair<uint16_t, std::string>>{{1, "first"}, {2, "second"}, {3, "second"}, {4, "workout"}}));
    EXPECT_EQ(record.events[1].parameters, (std::vector<std::pair<std::string, std::string>>{{"set", "2"}}));
    ASSERT_EQ(record.errors.size(), 1u);
    EXPECT_EQ(record.errors[0].errorString, "E1");
    EXPECT_EQ(record.errors[0].exceptionString, "Boom: why");
}

TEST_F(PulseKillTest, AReportWhoseReplyWasHeldAtTheKillIsSentAgainAtTheRestart)
{
    collector->holdReplies();
    auto child = helper("pause");
    ASSERT_TRUE(child->waitForLine("ready", 120));
    // A held count of 2 shows that the start's and the pause's reports left the child, which never
    // heard back before the kill.
    ASSERT_TRUE(runMainLoopUntil("the start's and the pause's reports", [&] { return collector->heldReplies() == 2; })) << "the start's and the pause's reports";
    child->killHard();
    const std::vector<std::string> held = collector->reports();
    collector->stopHolding();

    start();
    const std::vector<std::string> all = collector->reports();
    std::map<std::string, int> times;
    for (const auto& body : all) ++times[body];
    // Each body held at the kill arrives exactly once more after the restart, so none was lost and
    // none was sent twice again.
    for (const auto& body : held) EXPECT_EQ(times[body], 2) << "sent once more";
}

TEST_F(PulseKillTest, AStartAgainstAFailingCollectorKeepsTheReportsForTheNextOne)
{
    collector->setReply({500, ""});
    start();
    Pulse::logEvent("kept for later");
    Pulse::endSession();
    settle();
    const size_t failed = collector->reports().size();
    // Each failed report still counts among the collector's arrivals, even though the 500 reply
    // made it fail.
    ASSERT_GE(failed, 2u);
    restart();
    collector->setReply({200, ""});
    start();
    // Every stored block is sent again after the restart, so the arrivals at least double, and the
    // index of unsent blocks ends empty.
    EXPECT_GE(collector->reports().size(), 2 * failed) << "every stored block went again";
    bool found = false;
    for (const auto& record : records()) {
        for (const auto& [name, count] : record.eventCounts) found = found || name == "kept for later";
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(PulseDataSenderIndex::instantiatedIndex()->notSentBlocksForDataKey(PulseDataSender::instance()->dataKey()).empty());
}

TEST_F(PulseKillTest, ACrashWithCrashReportingOnReachesTheNextSessionAsItsCrashRecord)
{
    Child child({PULSE_KILL_HELPER, dataFolder().string(), collector->url(), collector->certificateFile().string(), "crash"},
                CrashChildSanitizers::options());
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForLine("crashing", 120));
    EXPECT_EQ(child.wait(), -1) << "ended by its signal";

    // The next run's engine on the same data folder, made but not enabled: this test process keeps its
    // own signal handlers.
    auto reporter = PulseCrashReporterInterface::reporterWithConfiguration(
        PulseCrashReporterConfig(PulseCrashReporterSignalHandlerTypeBSD, PulseCrashReporterSymbolicationStrategyAll));
    ASSERT_TRUE(reporter->hasPendingCrashReport()) << "the crash left its report";
    // Crash reporting is switched on and the reporter handed to the store before start(), which
    // takes the pending report over and purges it.
    Pulse::setCrashReportingEnabled(true);
    PulseGlobalVariableStorage::sharedInstance()->setPulseCrashReporter(reporter);
    start();

    EXPECT_FALSE(reporter->hasPendingCrashReport()) << "taken over, then purged";
    std::optional<std::string> crashRecord;
    bool eventKept = false;
    for (const auto& record : records()) {
        for (const auto& error : record.errors) {
            // Error records of type 3 carry the crash report bytes, which are parsed back into a
            // report below.
            if (error.type == 3) crashRecord = error.reportData;
        }
        for (const auto& [name, count] : record.eventCounts) eventKept = eventKept || name == "before the crash";
    }
    EXPECT_TRUE(eventKept) << "the crashed run's session was reported";
    ASSERT_TRUE(crashRecord.has_value()) << "no crash record reached the collector";
    ASSERT_TRUE(crashRecord->size() > 0);
    NSError error;
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(crashRecord->data()), crashRecord->size());
    const auto report = PulseCrashReport::reportWithData(bytes, &error);
    ASSERT_TRUE(report) << error.description();
    ASSERT_TRUE(report->signalInfo());
    EXPECT_EQ(report->signalInfo()->name(), "SIGSEGV");
}

// The program itself, headless, on a fresh data folder, reporting to the test's collector.
class ProgramTest : public AgentTest {
protected:
    int run(const std::string& script, const std::string& dataURL)
    {
        const fs::path scriptFile = dataFolder() / "journey.script";
        std::ofstream(scriptFile) << script;
        // The program gets a data folder of its own under the test's, plus the collector's URL and
        // certificate, through the environment, replacing any inherited values of those names.
        Child program({TRX_PROGRAM, "--headless", "--script", scriptFile.string()},
                      {"TREVANOLIX_DATA_DIR=" + (dataFolder() / "program").string(), "TREVANOLIX_PULSE_DATA_URL=" + dataURL,
                       "TREVANOLIX_TRUST_ANCHOR=" + collector->certificateFile().string()});
        EXPECT_TRUE(program.started());
        const int status = program.wait();
        EXPECT_EQ(status, 0) << program.output();
        return status;
    }
};

TEST_F(ProgramTest, TheApplicationsLaunchReportsItsSessionsToTheCollector)
{
    // The script sends the app to the background and back, restarts it and quits, so its sessions
    // get paused and reported.
    ASSERT_EQ(run("background\nforeground\nrestart\nquit\n", collector->url()), 0);
    const auto received = reports();
    ASSERT_GE(received.size(), 2u);
    size_t records = 0;
    for (const PulseReport& report : received) {
        EXPECT_EQ(report.apiKey, "QW7PE9TMF1XXZQ7FJX8D");
        EXPECT_EQ(report.appVersion, "1");
        EXPECT_EQ(report.deviceClass, 2);
        records += report.records.size();
    }
    EXPECT_GE(records, 1u) << "the session paused in the background";

    // Without a collector the reports stay stored; the next run with one sends them.
    const size_t before = collector->reports().size();
    // Port 9 on the local host has no collector, so this run's reports fail and stay stored, and
    // the count at the collector does not change.
    ASSERT_EQ(run("background\nforeground\nquit\n", "https://127.0.0.1:9/aas.do"), 0);
    EXPECT_EQ(collector->reports().size(), before);
    ASSERT_EQ(run("quit\n", collector->url()), 0);
    EXPECT_GE(collector->reports().size(), before + 3) << "the two runs' stored reports and this start's";
}

}  // namespace
