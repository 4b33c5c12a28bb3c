/*
 * Tests the kit's start-up and its hooks into the crash context, each one starting the kit the way
 * the launch does and then reading the context, the controller, the clients, the log or the main
 * run loop. The Delegate stands for the application: it answers the kit's questions from fields
 * the test sets and records what it is asked and told. The fixture's start() sets that delegate
 * before KitHost::with runs the start-up, and relaunchForCase() gives a multi-case test a fresh
 * process state, data folder and delegate, so it must come before each case's start(). Context
 * slots are read inside BBXContextStateUpdate, and work the kit hands to the main queue is seen
 * only after the main run loop runs.
 */
#include "crashreporting/BBXContextQueue.h"
#include "crashreporting/Blackbox.h"

#include <csignal>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crashreporting/BBXAnalyticsController.h"
#include "crashreporting/BBXBetaClient.h"
#include "crashreporting/BBXBetaController.h"
#include "crashreporting/BBXContextFacts.h"
#include "crashreporting/BBXCrashFile.h"
#include "crashreporting/BBXCrashHandler/BBXMachException.h"
#include "crashreporting/BBXSDKController.h"
#include "crashreporting/BBXSettings.h"
#include "crashreporting/BBXSettingsClient.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLSession.h"
#include "platform/graphics/PNGEncoder.h"
#include "platform/system/UIDevice.h"
#include "platform/ui/UIApplication.h"
#include "tests/crashreporting/CrashContextTestSupport.h"
#include "tests/crashreporting/EventLogTestSupport.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestHTTPSServer.h"

namespace {

// The application's side of the kit: its answers, and what it was told.
class Delegate : public BlackboxDelegate {
public:
    // When unset the delegate gives no answer at all (nullopt), which is not the same as answering
    // false; when set, listed signals answer true and every other signal answers false.
    std::optional<std::vector<int>> deliveredSignals;   // empty: does not answer
    // Each signal the kit asks about is appended in order, so a test can compare the exact
    // sequence of questions.
    std::vector<int> askedSignals;
    // Counts only the marker notification without a report; the overload that carries a report
    // fills `reports` instead.
    int crashMarkerCalls = 0;

    // The question is recorded before any answer, so it is seen even when the delegate answers
    // nothing.
    std::optional<bool> blackboxEnsureDeliveryOfUnixSignal(Blackbox&, int signal) override
    {
        askedSignals.push_back(signal);
        if (!deliveredSignals) return std::nullopt;
        return std::find(deliveredSignals->begin(), deliveredSignals->end(), signal) != deliveredSignals->end();
    }
    // A fixed value, so the start-up test can find it in the context, the event-log metadata and
    // the identification dictionary.
    std::optional<std::string> blackboxIdentifierForConversionTracking(Blackbox&) override { return std::string("conversion-id"); }
    void blackboxDidDetectCrashDuringPreviousExecution(Blackbox&) override { ++crashMarkerCalls; }
    std::vector<std::shared_ptr<BBXCrashFile>> reports;   // told with the report, on the main queue
    // Keeps the shared pointer so a test can compare the told report with the file it passed in.
    void blackboxDidDetectCrashDuringPreviousExecution(Blackbox&, const std::shared_ptr<BBXCrashFile>& report) override
    {
        reports.push_back(report);
    }
};

class BlackboxTest : public CrashContextTest {
protected:
    void TearDown() override
    {
        // The kit is settled first, so nothing of the run is still writing into the log capture
        // when it is reset.
        settleStartedKit(Blackbox::sharedInstance());
        log.reset();
        CrashContextTest::TearDown();
    }

    void captureLog()
    {
        // Calling this again keeps the existing capture and its lines; relaunchForCase clears the
        // lines instead.
        if (!log) log.emplace();
    }

    // A new process on a data folder of its own, with a new delegate.
    void relaunchForCase()
    {
        // Settled before the environment is reset, so no work of the previous run outlives its
        // process state.
        settleStartedKit(Blackbox::sharedInstance());
        // Saved because resetAll clears it, and a bundle changed with changeBundle has to stay for
        // the next case.
        const std::filesystem::path bundle = Environment::bundleFolder();
        Environment::resetAll();
        // The first call gives "run-1" and the next "run-2", so a case never sees a crash marker
        // or record left by an earlier one.
        Environment::setDataFolder(dataFolder() / ("run-" + std::to_string(++runs)));
        Environment::setBundleFolder(bundle);
        // The clock goes back to the manual start date, so a case that moved it, such as the 1970
        // one, does not reach into the next.
        Clock::setManual(startDate());
        // A fresh delegate, so its counts, asked signals and reports start empty.
        delegate = std::make_shared<Delegate>();
        // Cleared rather than dropped, so a capture begun before a loop goes on capturing in later
        // cases.
        if (log) log->clear();
    }
    bool logged(const std::string& line) const { return log && log->count(line) > 0; }

    // The kit started as the launch starts it, with `delegate`.
    std::shared_ptr<Blackbox> start()
    {
        auto kit = Blackbox::sharedInstance();
        // The delegate is set before the start-up, so questions asked during start-up, such as the
        // conversion identifier, reach it.
        kit->setDelegate(delegate);
        KitHost::with({kit});
        return kit;
    }

    static std::string slot(const std::atomic<char*>& text)
    {
        std::string value;
        BBXContextStateUpdate([&](BBXContextState&) { value = text.load() ? text.load() : "<none>"; });
        return value;
    }

    std::vector<std::pair<std::string, std::string>> customKeys()
    {
        std::vector<std::pair<std::string, std::string>> entries;
        BBXContextStateUpdate([&](BBXContextState& state) {
            // Entries come out in array order, up to the count as loaded.
            for (uint32_t i = 0; i < state.customKeyCount.load(); ++i) entries.emplace_back(state.customKeys.load()[i].key, state.customKeys.load()[i].value);
        });
        return entries;
    }

    // The default delegate for tests that call start() without relaunching first.
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    // Written by the kit's queues as they log, read by the test.
    std::optional<LogCapture> log;
    // Numbers the per-case data folders.
    int runs = 0;
};

TEST_F(BlackboxTest, TheStartUpPreparesTheFoldersTheContextAndTheClients)
{
    auto kit = start();
    auto controller = kit->controller();
    ASSERT_TRUE(controller);
    for (const auto& folder : {controller->processingDirectory(), controller->preparedDirectory(), controller->sendableDirectory(),
                               controller->invalidDirectory()}) {
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    }
    ASSERT_TRUE(BBXContextIsInitialized());
    const BBXContext* context = BBXContextGet();
    const std::string session = context->sessionIdentifier;
    // The session identifier has 35 characters; the record file takes its compact form as a name.
    EXPECT_EQ(session.size(), 35u);
    EXPECT_EQ(std::string(context->recordPath), (controller->crashFileDirectory() / (BBXCompactIdentifier(session) + ".bbxrecord")).string());
    EXPECT_EQ(std::string(context->crashMarkerPath), (controller->crashFileDirectory() / "crash_marker").string());
    EXPECT_EQ(std::string(context->apiKey), kit->apiKey());
    EXPECT_EQ(std::string(context->host.advertisingIdentifier), "conversion-id");
    EXPECT_EQ(std::string(context->buildConfig), "unknown");
    EXPECT_EQ(BBXContextStateGet()->sessionLogPath, (controller->crashFileDirectory() / "session.bbxlog").string());
    // The event log's metadata reads the same context.
    const BBXContextFacts::Metadata metadata = BBXContextFacts::current(BBXContextFacts::kMetadata).metadata;
    EXPECT_EQ(metadata.sessionIdentifier, session);
    EXPECT_EQ(metadata.apiKey, kit->apiKey());
    EXPECT_EQ(metadata.generator, "Blackbox iOS SDK/2.2.5");
    EXPECT_EQ(metadata.advertisingIdentifier, "conversion-id");
    EXPECT_EQ(metadata.buildConfig, "unknown");
    EXPECT_TRUE(metadata.machine && metadata.osVersion);

    // The settings client talks to the endpoint of the environment, and the kit answers its questions.
    ASSERT_TRUE(kit->settingsClient());
    EXPECT_EQ(controller->settingsClient(), kit->settingsClient());
    EXPECT_EQ(kit->settingsClient()->APIKey(), kit->apiKey());
    EXPECT_EQ(kit->settingsClient()->bundleId(), "com.trevanolix.Trevanolix");
    EXPECT_EQ(kit->identificationDictionary().at("ios_advertising_identifier"), Value("conversion-id"));
    EXPECT_TRUE(kit->identificationDictionary().count("application_installation_uuid"));
    EXPECT_TRUE(kit->analyticsController());
    // A fresh data folder has no crash marker, so the previous session was not a crash.
    EXPECT_FALSE(kit->lastSessionWasCrash());
}

// A clock whose seconds the session identifier cannot hold (before 1970, past its 32 bits) leaves the
// run without crash handling, said in the log, instead of ending the process.
TEST_F(BlackboxTest, AClockOutsideTheSessionIdentifiersSecondsStartsNoCrashHandling)
{
    captureLog();
    // 0 seconds (the epoch) and 4294967296 seconds (2^32) both lie outside the identifier's range;
    // 4294967295 (2^32 − 1), used below, still fits.
    for (const auto& [name, since1970] : {std::pair{"the epoch", 0.0}, {"past 2106-02-07 06:28:15", 4294967296.0}}) {
        SCOPED_TRACE(name);
        relaunchForCase();
        Clock::setManual(NSDate::dateWithTimeIntervalSince1970(since1970));
        auto kit = start();
        // The controller still exists even though the context, the settings client and the
        // analytics controller do not.
        EXPECT_TRUE(kit->controller());
        EXPECT_FALSE(BBXContextIsInitialized());
        EXPECT_FALSE(kit->settingsClient());
        EXPECT_FALSE(kit->analyticsController());
        // The expected line is built from Clock::now() because the message embeds the clock's
        // description.
        EXPECT_TRUE(logged("[Blackbox] no session identifier for a clock at " + Clock::now().description() +
                           ": crash reporting is off in this run"));
    }
    // Within its seconds, the next run has them again.
    relaunchForCase();
    // The last second that fits in 32 bits brings crash handling back.
    Clock::setManual(NSDate::dateWithTimeIntervalSince1970(4294967295.0));
    start();
    EXPECT_TRUE(BBXContextIsInitialized());
}

TEST_F(BlackboxTest, ACrashMarkerOfThePreviousRunIsNotedRemovedAndTold)
{
    for (const bool marker : {false, true}) {
        SCOPED_TRACE(marker ? "marker" : "no marker");
        relaunchForCase();
        // Used only for its paths; the directory is created so the marker can be written before
        // the kit starts.
        auto probe = std::make_shared<BBXSDKController>();
        std::filesystem::create_directories(probe->crashFileDirectory());
        if (marker) std::ofstream(probe->crashMarkerFilePath()) << "";
        auto kit = start();
        EXPECT_EQ(kit->lastSessionWasCrash(), marker);
        // The marker is removed whether or not it was present.
        EXPECT_FALSE(std::filesystem::exists(probe->crashMarkerFilePath()));
        EXPECT_EQ(delegate->crashMarkerCalls, 0) << "told on the main queue, later";
        // The notification is queued on the main queue, so the run loop has to run before it is
        // counted.
        NSRunLoop::mainRunLoop()->runFor(0.1);
        EXPECT_EQ(delegate->crashMarkerCalls, marker ? 1 : 0);
    }
}

TEST_F(BlackboxTest, SwitchesOfTheEnvironmentSkipCrashHandlingOrSubmission)
{
    struct Case {
        const char* name;
        const char* variable;
        const char* value;
        bool context;
        const char* line;
    };
    // The context is missing only when reporting is off; with submission off the context is still
    // set up and only the log line differs.
    const Case cases[] = {
        {"reporting off", "CrashReporting", "0", false, "[Blackbox] 'CrashReporting' set - reporting disabled"},
        {"reporting on", "CrashReporting", "1", true, nullptr},
        {"submission off", "CrashSubmission", "0", true, "[Blackbox] 'CrashSubmission' set - submission disabled"},
    };
    for (const Case& c : cases) {
        relaunchForCase();
        captureLog();
        Blackbox::setDebugMode(true);
        // Set just around start(), because the start-up reads it; unsetting it afterwards keeps
        // the next case from seeing it.
        setenv(c.variable, c.value, 1);
        auto kit = start();
        unsetenv(c.variable);
        EXPECT_EQ(BBXContextIsInitialized(), c.context) << "case " << c.name;
        if (c.line) {
            EXPECT_TRUE(logged(c.line)) << "case " << c.name;
        }
        // The settings client exists in every case, even with reporting off.
        EXPECT_TRUE(kit->settingsClient()) << "case " << c.name;
    }
}

TEST_F(BlackboxTest, TheMachExceptionMaskFollowsTheDelegatesAnswers)
{
    auto kit = Blackbox::sharedInstance();
    EXPECT_EQ(kit->machExceptionMask(), 0u) << "no delegate";
    kit->setDelegate(delegate);
    // A delegate that answers nullopt leaves the mask at 0, just as no delegate does.
    EXPECT_EQ(kit->machExceptionMask(), 0u) << "a delegate that does not answer";
    // Cleared so the comparison below sees only the questions of one mask computation.
    delegate->askedSignals.clear();
    delegate->deliveredSignals = std::vector<int>{SIGSEGV, SIGFPE};
    EXPECT_EQ(kit->machExceptionMask(), BBXMachExceptionMaskForSignal(SIGSEGV) | BBXMachExceptionMaskForSignal(SIGFPE));
    // All seven signals are asked in this order, including those answered false.
    EXPECT_EQ(delegate->askedSignals, (std::vector<int>{SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS, SIGTRAP}));
    delegate->deliveredSignals = std::vector<int>{SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS, SIGTRAP};
    uint32_t all = 0;
    // The expected mask is the OR of the per-signal masks of all seven signals.
    for (int signal : {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS, SIGTRAP}) all |= BBXMachExceptionMaskForSignal(signal);
    EXPECT_EQ(kit->machExceptionMask(), all);
    EXPECT_NE(all, 0u);
}

TEST_F(BlackboxTest, UserFieldsAndCustomKeysReachTheContext)
{
    Blackbox::setUserName("before");
    Blackbox::setIntValue(1, "before");
    start();
    BBXContextState* state = BBXContextStateGet();
    // A user name set before the start never reaches the context.
    EXPECT_EQ(slot(state->userName), "<none>") << "set before the start";

    // Clearing the name writes the text "(null)", not an empty value.
    Blackbox::setUserName(std::nullopt);
    Blackbox::setUserEmail("a b@example.org");
    Blackbox::setUserIdentifier("id/7");
    Blackbox::setDevelopmentPlatformName("Unity");
    EXPECT_EQ(slot(state->userName), "(null)");
    // Values are percent-encoded: a space becomes %20, "@" becomes %40 and "/" becomes %2F.
    EXPECT_EQ(slot(state->userEmail), "a%20b%40example.org");
    EXPECT_EQ(slot(state->userIdentifier), "id%2F7");
    EXPECT_EQ(slot(state->developmentPlatformName), "Unity");

    Blackbox::setBoolValue(true, "bool");
    Blackbox::setFloatValue(1.5f, "float");
    Blackbox::setIntValue(-3, "int");
    const NSURL url = *NSURL::URLWithString("https://example.org/a?x=1&y=2");
    Blackbox::setObjectValue(url, "url");
    Blackbox::setObjectValue(Value("plain text"), "text");
    Blackbox::setObjectValue(Value(42), "number");
    // A null value and an empty key both leave no entry, as the expected list shows.
    Blackbox::setObjectValue(std::nullopt, "nothing");
    Blackbox::setObjectValue(Value("value"), "");
    const auto keys = customKeys();
    // Entries appear in the order they were set; a bool is written as "YES" and a float with six
    // decimals, so 1.5 becomes "1.500000".
    const std::vector<std::pair<std::string, std::string>> expected{
        {"bool", "YES"},
        {"float", "1.500000"},
        {"int", "-3"},
        {"url", "https%3A%2F%2Fexample.org%2Fa%3Fx%3D1%26y%3D2"},
        {"text", "plain%20text"},
        {"number", "42"}};
    EXPECT_EQ(keys, expected);
}

TEST_F(BlackboxTest, ObserversKeepTheBackgroundFlag)
{
    start();
    BBXContextState* state = BBXContextStateGet();
    auto center = NSNotificationCenter::defaultCenter();
    center->postNotificationName(UIApplicationDidEnterBackgroundNotification);
    // The background notification sets the flag to 1, and the return to the foreground sets it
    // back to 0.
    EXPECT_EQ(state->backgrounded, 1);
    center->postNotificationName(UIApplicationWillEnterForegroundNotification);
    EXPECT_EQ(state->backgrounded, 0);
    EXPECT_NE(slot(state->batteryLevel), "<none>") << "gathered at the start";
}

TEST_F(BlackboxTest, TheBundlesIconGoesWithTheSettingsAndConfigureRequests)
{
    changeBundle([](Value&) {});
    // 144 × 144 pixels of one colour, with a row stride of 144 * 4 bytes.
    const std::vector<uint32_t> pixels(144 * 144, 0x808000);
    ASSERT_TRUE(PNGEncoder::writeRGB(dataFolder() / "bundle" / "Icon-72@2x.png", reinterpret_cast<const uint8_t*>(pixels.data()), 144, 144, 144 * 4));
    auto kit = start();
    ASSERT_TRUE(kit->appIconController());
    const std::optional<std::string> hash = kit->iconDataHash();
    ASSERT_TRUE(hash);
    // The icon's hash is sent in the settings request's query as well as in the configure form.
    EXPECT_NE(kit->settingsClient()->settingsPath().find("&icon_hash=" + *hash), std::string::npos);
    std::map<std::string, std::string> fields;
    const auto request = kit->settingsClient()->configureRequest(false);
    for (const Value& record : request->formFields()) {
        const Value* value = record.get("value");
        // Fields whose value is not a string, such as the icon data, are recorded as "<bytes>".
        fields[record.get("field")->stringValue()] = value && value->isString() ? value->stringValue() : "<bytes>";
    }
    EXPECT_EQ(fields["app[icon][hash]"], *hash);
    EXPECT_EQ(fields["app[icon][width]"], "144");
    EXPECT_EQ(fields["app[icon][height]"], "144");
    EXPECT_EQ(fields["app[icon][prerendered]"], "false");
    EXPECT_EQ(fields["app[icon][data]"], "<bytes>");
}

TEST_F(BlackboxTest, OnlyATestBuildChecksForUpdatesAfterTheSettingsAndOnEachReturn)
{
    struct Case {
        const char* name;
        std::function<void(Value&)> change;
        bool beta;
    };
    // Only a build signed for distribution that is not an extension gets a beta controller and
    // client.
    const Case cases[] = {
        {"not signed for distribution", [](Value&) {}, false},
        {"application extension",
         [](Value& info) {
             info["BlackboxSignedForDistribution"] = Value(true);
             info["NSExtension"] = Value(Value::Dictionary{{"NSExtensionPointIdentifier", Value("com.example.widget")}});
         },
         false},
        {"test build", [](Value& info) { info["BlackboxSignedForDistribution"] = Value(true); }, true},
    };
    for (const Case& c : cases) {
        relaunchForCase();
        changeBundle(c.change);
        auto kit = start();
        EXPECT_EQ(bool(kit->betaController()), c.beta) << "case " << c.name;
        EXPECT_EQ(bool(kit->betaClient()), c.beta) << "case " << c.name;
    }
    // The last case is the test build: its first settings start the check, later ones change nothing, and
    // each return to the foreground checks again once the (empty) suspension is over.
    auto kit = Blackbox::sharedInstance();
    auto beta = kit->betaController();
    ASSERT_TRUE(beta);
    EXPECT_EQ(beta->betaClient(), kit->betaClient());
    TestHTTPSServer server(dataFolder() / "tls");
    NSURLSessionConfiguration::setDefaultTrustAnchorFile(server.certificateFile());
    server.on("GET", "/check", [](const TestHTTPSServer::Request&) { return TestHTTPSServer::Reply{200, "{}", "application/json", {}}; });
    // A suspension of 0 seconds, so checks are not held back after the first one.
    const Value::Dictionary betaSection{{"update_endpoint", Value(server.origin() + "/check")}, {"update_suspend_duration", Value(0)}};
    auto first = std::make_shared<BBXSettings>("", Value::Dictionary{{"settings_version", Value(2)}, {"beta", Value(betaSection)}});
    kit->controllerDidLoadSettings(first);
    // Settings without a beta section do not replace the first ones, as the next line checks.
    kit->controllerDidLoadSettings(std::make_shared<BBXSettings>("", Value::Dictionary{{"settings_version", Value(2)}}));
    EXPECT_EQ(beta->settings(), first);
    ASSERT_TRUE(runMainLoopUntil("the update check", [&] { return server.requests().size() == 1; }));
    EXPECT_EQ(server.requests()[0].header("X-BLACKBOX-API-KEY"), kit->apiKey());
    EXPECT_TRUE(runMainLoopUntil("the beta client's transactions to end", [&] { return kit->betaClient()->webClient()->runningTransactionCount() == 0; }));
    // An empty synchronous block waits until the work already queued on the beta queue has run.
    dispatch_sync(beta->queue(), [] {});
    NSRunLoop::mainRunLoop()->runFor(0.1);
    EXPECT_FALSE(beta->checksSuspended());
    // Returning to the foreground starts a second check, seen as the service's second request.
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationWillEnterForegroundNotification);
    EXPECT_TRUE(runMainLoopUntil("the second update check", [&] { return server.requests().size() == 2; }));
    EXPECT_TRUE(runMainLoopUntil("the beta client's transactions to end", [&] { return kit->betaClient()->webClient()->runningTransactionCount() == 0; }));
    dispatch_sync(beta->queue(), [] {});
}

TEST_F(BlackboxTest, ObserversWriteEachChangeOfTheDeviceIntoTheContext)
{
    // The application listens as a phone application would; the battery as it is when the kit starts.
    auto device = UIDevice::currentDevice();
    device->beginGeneratingDeviceOrientationNotifications();
    // Monitoring is turned on before the start, so the start-up gathers a battery level of 0.5 and
    // the unplugged state.
    device->setBatteryMonitoringEnabled(true);
    device->setProximityMonitoringEnabled(true);
    device->changeBattery(0.5f, UIDeviceBatteryStateUnplugged);
    auto application = UIApplication::sharedApplication();
    start();
    BBXContextState* state = BBXContextStateGet();
    // Reads the field under the context's update and returns it as decimal text.
    auto number = [](const uint32_t& field) {
        uint32_t value = 0;
        BBXContextStateUpdate([&](BBXContextState&) { value = field; });
        return std::to_string(value);
    };
    EXPECT_EQ(slot(state->batteryLevel), "0.500000") << "gathered at the start";
    EXPECT_EQ(number(state->chargingState), std::to_string(UIDeviceBatteryStateUnplugged)) << "gathered at the start";

    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<std::string()> read;
        std::string expected;
    };
    const Case cases[] = {
        {"orientation", [&] { device->changeOrientation(UIDeviceOrientationLandscapeLeft); }, [&] { return number(state->deviceOrientation); },
         std::to_string(UIDeviceOrientationLandscapeLeft)},
        {"battery state", [&] { device->changeBattery(0.5f, UIDeviceBatteryStateCharging); }, [&] { return number(state->chargingState); },
         std::to_string(UIDeviceBatteryStateCharging)},
        {"battery level", [&] { device->changeBattery(0.25f, UIDeviceBatteryStateCharging); }, [&] { return slot(state->batteryLevel); },
         "0.250000"},
        {"proximity", [&] { device->changeProximity(true); },
         [&] {
             uint8_t value = 0;
             // Proximity is read from the state passed to the update rather than through `number`,
             // which only takes uint32_t fields.
             BBXContextStateUpdate([&](BBXContextState& s) { value = s.proximityOn; });
             return std::to_string(value);
         },
         "1"},
        {"status bar", [&] { application->setStatusBarOrientation(UIInterfaceOrientationLandscapeRight); },
         [&] { return number(state->interfaceOrientation); }, std::to_string(UIInterfaceOrientationLandscapeRight)},
    };
    for (const Case& c : cases) {
        // Each value must differ before its change, so a match afterwards shows that the observer
        // wrote it.
        ASSERT_NE(c.read(), c.expected) << "case " << c.name << ": already so before the change";
        c.change();
        EXPECT_EQ(c.read(), c.expected) << "case " << c.name;
    }
}

TEST_F(BlackboxTest, WhileCollectingTheProcessListIsRefreshedAtOnceAndEveryThirtySeconds)
{
    auto kit = start();
    auto list = [] {
        BBXProcessList* current = nullptr;
        BBXContextStateUpdate([&](BBXContextState& state) { current = state.processList.load(); });
        return current;
    };
    auto loop = NSRunLoop::mainRunLoop();
    // May be null before any collection.
    BBXProcessList* before = list();
    kit->controllerCollectProcesses(*kit->controller(), true);
    BBXProcessList* first = list();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, before) << "refreshed at once";
    EXPECT_TRUE(kit->collectProcesses());

    // After 29 seconds the list is unchanged; 1.5 seconds more makes 30.5, past the 30-second
    // interval.
    loop->runFor(29);
    EXPECT_EQ(list(), first) << "not before 30 s";
    loop->runFor(1.5);
    BBXProcessList* second = list();
    EXPECT_NE(second, first) << "refreshed by the timer";
    // Asking again refreshes at once, and the same single timer then refreshes 30 seconds later.
    kit->controllerCollectProcesses(*kit->controller(), true);
    BBXProcessList* third = list();
    EXPECT_NE(third, second) << "asked again: refreshed at once";
    loop->runFor(30);
    BBXProcessList* fourth = list();
    EXPECT_NE(fourth, third) << "the one timer goes on";

    kit->controllerCollectProcesses(*kit->controller(), false);
    EXPECT_FALSE(kit->collectProcesses());
    // Once collecting is off, 90 seconds (three intervals) bring no refresh.
    loop->runFor(90);
    EXPECT_EQ(list(), fourth) << "the timer refreshes nothing once collecting stops";
}

TEST_F(BlackboxTest, TheReportOfACrashedRunIsToldToTheEventLogAndTheApplication)
{
    // The event log keeps the crashed run's session for the crash event: a first run on the folder.
    const std::filesystem::path folder = Environment::dataFolder();
    start();
    settleStartedKit(Blackbox::sharedInstance());

    for (const bool crashed : {false, true}) {
        SCOPED_TRACE(crashed ? "crashed run" : "clean run");
        const std::filesystem::path bundle = Environment::bundleFolder();
        settleStartedKit(Blackbox::sharedInstance());
        Environment::resetAll();
        Environment::setDataFolder(folder);
        Environment::setBundleFolder(bundle);
        // An hour after the start date, so the later runs are not at the first run's time.
        Clock::setManual(NSDate{startDate().secondsSinceReferenceDate + 3600});
        delegate = std::make_shared<Delegate>();
        auto probe = std::make_shared<BBXSDKController>();
        // The crash directory already exists from the first run, so the marker can be written
        // without creating it.
        if (crashed) std::ofstream(probe->crashMarkerFilePath()) << "";
        auto kit = start();
        ASSERT_EQ(kit->lastSessionWasCrash(), crashed);

        BBXCrashFile file(testDataPath("crashreporting/record.bbxrecord"));
        ASSERT_TRUE(file.crashedOnDate());
        // Called as the controller would call it before processing a file; the UUID is set before
        // the call returns.
        kit->controllerWillProcessFile(*kit->controller(), file);
        EXPECT_TRUE(file.processingExecutableUUID()) << "set on the context queue before it returns";
        EXPECT_TRUE(delegate->reports.empty()) << "told on the main queue, later";
        NSRunLoop::mainRunLoop()->runFor(0.1);
        ASSERT_EQ(delegate->reports.size(), crashed ? 1u : 0u);

        // The crash event goes after the crashed run's metadata, into a fragment of that run.
        dispatch_sync(kit->analyticsController()->maintenanceQueue(), [] {});
        size_t crashLogs = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(kit->controller()->analyticsDirectory())) {
            // A crash log is a file whose keys are exactly "metadata" followed by "app_crashed".
            if (entry.is_regular_file() && eventKeys(entry.path()) == std::vector<std::string>{"metadata", "app_crashed"}) ++crashLogs;
        }
        EXPECT_EQ(crashLogs, crashed ? 1u : 0u);
        if (!crashed) continue;
        const BBXCrashFile& told = *delegate->reports[0];
        // The delegate gets a separate object with the same identifier and executable UUID.
        EXPECT_NE(&told, &file) << "a copy";
        EXPECT_EQ(told.identifier(), file.identifier());
        EXPECT_EQ(told.processingExecutableUUID(), file.processingExecutableUUID());
    }
}

}  // namespace
