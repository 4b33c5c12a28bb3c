// From crash to upload: the kit child (tests/crashreporting/kitchild) starts the kit through the loader
// against the local service, sets a user name and a custom key and crashes; the next start, here on the
// same data folder, tells the delegate, loads the settings, configures the application, converts and
// uploads the report and uploads the event logs with the crash in the crashed run's log.

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "crashreporting/BBXCrashFile.h"
#include "crashreporting/BBXSession.pb-c.h"
#include "crashreporting/Blackbox.h"
#include "crashreporting/KitHost.h"
#include "platform/foundation/Dispatch.h"
#include "tests/crashreporting/CrashChild.h"
#include "tests/crashreporting/CrashContextTestSupport.h"
#include "tests/crashreporting/CrashReportingTestSupport.h"
#include "tests/crashreporting/EventLogTestSupport.h"

namespace {

struct Journey {
    const char* kind;
    int signal;
    const char* signalName;
    const char* exceptionType;   // null: none recorded
    const char* exceptionReason;
};

// What the trap instruction of the kit's crash raises.
#if defined(__x86_64__)
constexpr int kTrapSignal = SIGILL;
constexpr const char* kTrapSignalName = "SIGILL";
#else
constexpr int kTrapSignal = SIGTRAP;
constexpr const char* kTrapSignalName = "SIGTRAP";
#endif

class CrashReports : public BlackboxDelegate {
public:
    std::atomic<int> told{0};
    std::shared_ptr<BBXCrashFile> report;   // main queue
    using BlackboxDelegate::blackboxDidDetectCrashDuringPreviousExecution;
    void blackboxDidDetectCrashDuringPreviousExecution(Blackbox&, const std::shared_ptr<BBXCrashFile>& file) override
    {
        report = file;
        ++told;
    }
};

class BlackboxEndToEndTest : public CrashReportingNetworkTest {
protected:
    void SetUp() override
    {
        CrashReportingNetworkTest::SetUp();
        answerSettings(plistReply(Value(settings())));
        const TestHTTPSServer::Reply done{200, "", "text/plain", {}};
        server->on("PUT", "/app", [done](const TestHTTPSServer::Request&) { return done; });
        server->on("POST", "/reports", [](const TestHTTPSServer::Request&) { return TestHTTPSServer::Reply{201, "", "text/plain", {}}; });
        server->on("POST", "/analytics", [](const TestHTTPSServer::Request&) { return TestHTTPSServer::Reply{200, "{}", "application/json"}; });
    }

    void TearDown() override
    {
        settle();
        CrashReportingNetworkTest::TearDown();
    }

    // Whether the kit's requests are all answered.
    static bool kitQuiet()
    {
        auto client = Blackbox::sharedInstance()->settingsClient();
        return !client || client->webClient()->runningTransactionCount() == 0;
    }

    // Until every queue and the kit's requests are quiet twice in a row, the clock standing still: nothing
    // of a run (a maintenance upload, a settings reload) is left in flight when its process state goes.
    void settle()
    {
        EXPECT_TRUE(runMainLoopUntilQuiet([&] { return kitQuiet(); })) << "the kit did not settle";
    }

    // Activated, an update to register, reports and event logs collected, all on the local service.
    Value::Dictionary settings() const
    {
        Value::Dictionary settings = goodSettings();
        settings["app"] = Value(Value::Dictionary{{"status", Value("activated")},
                                                  {"update_required", Value(true)},
                                                  {"url", Value(server->origin() + "/app")},
                                                  {"reports_url", Value(server->origin() + "/reports")}});
        settings["features"] = Value(Value::Dictionary{{"collect_analytics", Value(true)}});
        settings["analytics"] = Value(Value::Dictionary{{"url", Value(server->origin() + "/analytics")}, {"flush_interval_secs", Value(60)}});
        return settings;
    }

    // A run of the application on a data folder of its own: the process state of the last one is gone.
    void newRun(const std::string& name)
    {
        settle();
        Environment::resetAll();
        Environment::setDataFolder(dataFolder() / name);
        Environment::setBundleFolder(dataFolder() / "bundle");
        NSURLSessionConfiguration::setDefaultTrustAnchorFile(server->certificateFile());
    }

    // Runs the main loop until `condition`, moving the manual clock on by a second whenever no queue works
    // and no request of the kit is out (what is left then waits for its time).
    ::testing::AssertionResult runUntil(const std::string& what, const std::function<bool()>& condition)
    {
        return runMainLoopUntil(what, [&] {
            if (condition()) return true;
            if (dispatch_background_work_idle() && kitQuiet()) {
                Clock::advanceTo(NSDate{Clock::now().secondsSinceReferenceDate + 1});
            }
            return false;
        });
    }

    // The requests of the service since `first`.
    std::vector<TestHTTPSServer::Request> requestsSince(size_t first) const
    {
        std::vector<TestHTTPSServer::Request> all = server->requests();
        return std::vector<TestHTTPSServer::Request>(all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end());
    }

    // The event-log keys of an upload's parts, one list per part.
    static std::vector<std::vector<std::string>> eventLogs(const TestHTTPSServer::Request& request)
    {
        std::vector<std::vector<std::string>> logs;
        for (const auto& part : request.parts) {
            std::vector<std::string> keys;
            if (auto bytes = gunzip(part.content)) {
                if (auto lines = parseEventLines(*bytes)) {
                    for (const EventLine& line : *lines) keys.push_back(line.key);
                }
            }
            logs.push_back(keys);
        }
        return logs;
    }

    // Method, path and event-log keys of each request, for a failure's message.
    static std::string describe(const std::vector<TestHTTPSServer::Request>& requests)
    {
        std::string text;
        for (const auto& request : requests) {
            text += "\n  " + request.method + " " + request.path;
            if (request.path != "/analytics") continue;
            for (const auto& keys : eventLogs(request)) {
                text += " [";
                for (const auto& key : keys) text += key + " ";
                text += "]";
            }
        }
        return text;
    }

    static bool carriesCrash(const TestHTTPSServer::Request& request)
    {
        if (request.path != "/analytics") return false;
        for (const auto& keys : eventLogs(request)) {
            if (std::find(keys.begin(), keys.end(), "app_crashed") != keys.end()) return true;
        }
        return false;
    }
};

TEST_F(BlackboxEndToEndTest, ACrashedRunIsReportedByTheNextStart)
{
    const Journey journeys[] = {
        {"segv", SIGSEGV, "SIGSEGV", nullptr, nullptr},
        {"exception", SIGABRT, "SIGABRT", "std::length_error", "the kit child ran out of room"},
        {"crash", kTrapSignal, kTrapSignalName, nullptr, nullptr},
    };
    for (const Journey& c : journeys) {
        newRun(c.kind);
        const size_t first = server->requests().size();
        const int status = runChildProgram(TRX_BLACKBOX_KIT_CHILD,
                                           {Environment::dataFolder().string(), (dataFolder() / "bundle").string(),
                                            server->certificateFile().string(), c.kind});
        ASSERT_TRUE(WIFSIGNALED(status)) << "case " << c.kind << " status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal) << "case " << c.kind;

        // The next start, a day later (the settings the crashed run kept are stale by then).
        Clock::setManual(NSDate::dateWithTimeIntervalSince1970(static_cast<double>(std::time(nullptr)) + 86400));
        auto told = std::make_shared<CrashReports>();
        auto kit = Blackbox::sharedInstance();
        kit->setDelegate(told);
        KitHost::with({kit});
        EXPECT_TRUE(kit->lastSessionWasCrash()) << "case " << c.kind;
        auto sent = [&](const std::string& path) {
            for (const auto& request : requestsSince(first)) {
                if (request.path == path && (path != "/analytics" || carriesCrash(request))) return true;
            }
            return false;
        };
        ASSERT_TRUE(runUntil("the report, the analytics and the delegate told", [&] { return sent("/reports") && sent("/analytics") && told->report; }))
            << "case " << c.kind << ": report " << sent("/reports") << ", crash in an event log " << sent("/analytics") << ", told "
            << (told->report != nullptr) << "; requests:" << describe(requestsSince(first));

        const auto requests = requestsSince(first);
        auto count = [&](const char* method, const std::string& path) {
            return std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return r.method == method && r.path == path; });
        };
        EXPECT_GE(count("GET", settingsPath()), 1) << "case " << c.kind;
        EXPECT_GE(count("PUT", "/app"), 1) << "case " << c.kind;
        EXPECT_EQ(told->told.load(), 1) << "case " << c.kind;
        EXPECT_TRUE(told->report->crashedOnDate()) << "case " << c.kind;

        // The report as the service received it.
        const auto report = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/reports"; });
        ASSERT_EQ(report->parts.size(), 2u) << "case " << c.kind;
        EXPECT_EQ(report->header("X-BLACKBOX-INVALID-SESSION"), "") << "case " << c.kind;
        const std::string& bytes = report->parts[0].content;
        Blackbox__Session* session = blackbox__session__unpack(nullptr, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
        ASSERT_NE(session, nullptr) << "case " << c.kind;
        EXPECT_TRUE(session->crashed) << "case " << c.kind;
        ASSERT_TRUE(session->user && session->user->name) << "case " << c.kind;
        EXPECT_STREQ(session->user->name, "Kit Child") << "case " << c.kind;
        ASSERT_EQ(session->n_events, 1u) << "case " << c.kind;
        const auto* app = session->events[0]->app;
        ASSERT_TRUE(app && app->execution) << "case " << c.kind;
        ASSERT_EQ(app->n_custom_attributes, 1u) << "case " << c.kind;
        EXPECT_STREQ(app->custom_attributes[0]->key, "journey");
        EXPECT_STREQ(app->custom_attributes[0]->value, "end to end");
        const auto* execution = app->execution;
        EXPECT_STREQ(execution->signal->name, c.signalName) << "case " << c.kind;
        size_t crashedFrames = 0;
        for (size_t i = 0; i < execution->n_threads; ++i) crashedFrames = std::max(crashedFrames, execution->threads[i]->n_frames);
        EXPECT_GE(crashedFrames, 2u) << "case " << c.kind;
        if (c.exceptionType) {
            ASSERT_TRUE(execution->exception && execution->exception->type) << "case " << c.kind;
            EXPECT_STREQ(execution->exception->type, c.exceptionType);
            EXPECT_STREQ(execution->exception->reason, c.exceptionReason);
        } else {
            EXPECT_FALSE(execution->exception && execution->exception->type) << "case " << c.kind;
        }
        size_t withBuildId = 0;
        for (size_t i = 0; i < execution->n_binaries; ++i) withBuildId += execution->binaries[i]->uuid.len > 0;
        EXPECT_GE(withBuildId, 1u) << "case " << c.kind;
        blackbox__session__free_unpacked(session, nullptr);

        // The crashed run's event log: its metadata line first, the crash in it.
        bool crashLog = false;
        for (const auto& request : requests) {
            if (!carriesCrash(request)) continue;
            for (const auto& keys : eventLogs(request)) {
                if (std::find(keys.begin(), keys.end(), "app_crashed") == keys.end()) continue;
                crashLog = true;
                EXPECT_EQ(keys.front(), "metadata") << "case " << c.kind;
            }
        }
        EXPECT_TRUE(crashLog) << "case " << c.kind;
    }
}

}  // namespace
