/*
 * Tests the analytics controller end to end against a local HTTPS server. Events go into
 * per-priority log files of the current session fragment under root/v1/ACTIVE. Maintenance closes
 * that fragment, gzips its logs into root/v1/PACKAGED, uploads packaged fragments and prunes old
 * files. The fixture installs crash context facts before a controller is built, counts fragment
 * openings through its identifier generator, and runs each step with a completion while the main
 * loop turns. Tests that build several controllers drop each one, which first drains its
 * maintenance queue, and remove the analytics root before the next.
 */
#include "crashreporting/BBXAnalyticsController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>

#include "crashreporting/BBXAnalyticsEvent.h"
#include "crashreporting/BBXAnalyticsIdentifierGenerator.h"
#include "crashreporting/BBXAnalyticsMetadataController.h"
#include "crashreporting/BBXAnalyticsTimestampGenerator.h"
#include "crashreporting/BBXAnalyticsViewControllerTrackingController.h"
#include "crashreporting/BBXDebugMode.h"
#include "crashreporting/BBXSettings.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/crashreporting/CrashReportingTestSupport.h"
#include "tests/crashreporting/EventLogTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Counts the fragments opened: one at creation, one per maintenance.
class CountingIdentifierGenerator : public BBXAnalyticsIdentifierGenerator {
public:
    std::string generateSessionFragmentIdentifier() const override
    {
        // The test thread reads the count while fragments may be opened elsewhere, hence the
        // atomic. Being mutable lets this const override raise it.
        ++fragments;
        return BBXAnalyticsIdentifierGenerator::generateSessionFragmentIdentifier();
    }
    mutable std::atomic<int> fragments{0};
};

// An empty view controller whose appear and disappear calls give the tracking test a screen to
// report.
class TestScreen : public UIViewController {};

class BBXAnalyticsControllerTest : public CrashReportingNetworkTest {
protected:
    void SetUp() override
    {
        CrashReportingNetworkTest::SetUp();
        // The controller logs only under initialized crash context. The API key set here comes
        // back as the X-BLACKBOX-API-KEY header of uploads.
        BBXContextFacts facts;
        facts.initialized = true;
        facts.metadata.apiKey = delegate->apiKey;
        facts.metadata.sessionIdentifier = "S1";
        facts.metadata.model = "x86_64";
        setContext(facts);
        root = dataFolder() / "analytics";
        // Setting BBX_DEBUG in the environment turns on debug mode for a run.
        if (std::getenv("BBX_DEBUG")) BBXSetDebugModeEnabled(true);
    }

    void TearDown() override
    {
        // The controller is dropped before the base fixture's teardown, so its queued work
        // finishes first.
        dropController();
        CrashReportingNetworkTest::TearDown();
    }

    void makeController(const std::string& session = "S1")
    {
        // A new generator per controller, so fragment counts start from zero for each one.
        ids = std::make_shared<CountingIdentifierGenerator>();
        controller = BBXAnalyticsController::controllerWithSettingsClient(client, session, root, ids,
                                                                          std::make_shared<BBXAnalyticsTimestampGenerator>());
        ASSERT_TRUE(controller);
    }

    // Lets the controller's queued work finish before it goes.
    void dropController()
    {
        if (!controller) return;
        // Draining needs the queue of a live controller, hence the null check above.
        drainMaintenance();
        controller.reset();
    }

    // Settings of the analytics section given; up to 100 files may wait unless it says otherwise (none
    // would be kept without the key).
    static std::shared_ptr<BBXSettings> settingsWith(Value::Dictionary analytics, bool collect = true)
    {
        // emplace leaves an existing key alone. A caller's own max_pending_send_file_count, as the
        // pruning test passes, therefore wins over 100.
        analytics.emplace("max_pending_send_file_count", Value(100));
        return std::make_shared<BBXSettings>(
            "", Value::Dictionary{{"features", Value(Value::Dictionary{{"collect_analytics", Value(collect)}})},
                                  {"analytics", Value(std::move(analytics))}});
    }

    std::string analyticsURL() const { return server->origin() + "/analytics"; }

    // The maintenance queue has run what was queued so far (the main loop running meanwhile).
    void drainMaintenance()
    {
        // The flag is shared, so the queued block can still set it safely if the wait below gives
        // up and this frame is gone.
        auto done = std::make_shared<std::atomic<bool>>(false);
        dispatch_async(controller->maintenanceQueue(), [done] { *done = true; });
        ASSERT_TRUE(runMainLoopUntil("the controller's step", [&] { return done->load(); }));
    }

    void deliver(std::shared_ptr<BBXSettings> settings)
    {
        controller->setSettings(std::move(settings));
        drainMaintenance();
    }

    // Runs one step (or the whole chain) and answers its error.
    std::optional<NSError> run(void (BBXAnalyticsController::*step)(BBXAnalyticsController::Completion))
    {
        // The completion may run on another thread, so the flag and error live in shared objects
        // the block keeps alive. An empty optional returned means the step succeeded.
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto result = std::make_shared<std::optional<NSError>>();
        (controller.get()->*step)([done, result](std::optional<NSError> error) {
            *result = std::move(error);
            *done = true;
        });
        EXPECT_TRUE(runMainLoopUntil("the controller's step", [&] { return done->load(); }));
        return *result;
    }
    // Runs one whole maintenance and requires it to report no error. Each call opens one more
    // fragment.
    void maintain() { EXPECT_FALSE(run(&BBXAnalyticsController::maintainSessionFragments)); }

    // Dereferences the optional, so it is valid only while the controller has a current fragment.
    fs::path fragment() const { return *controller->currentSessionFragmentDirectoryURL(); }
    fs::path sessionDirectory(const std::string& state) const
    {
        // A session directory is named <session timestamp>_<session identifier> under the state's
        // directory.
        return root / "v1" / state / (std::to_string(controller->sessionTimestamp()) + "_" + controller->sessionIdentifier());
    }

    // The files under R/v1/<state>, relative to it.
    std::set<std::string> files(const std::string& state) const
    {
        std::set<std::string> found;
        const fs::path base = root / "v1" / state;
        // The maintenance may be changing the tree meanwhile: what vanishes is skipped.
        std::error_code error;
        // The error_code overloads make a vanished entry end the walk instead of throwing. Paths
        // come back relative, such as 100_S0/200_A/1.log.
        for (fs::recursive_directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
            if (it->is_regular_file(error)) found.insert(it->path().lexically_relative(base).string());
        }
        return found;
    }

    std::string metadataJSON() const
    {
        // A fresh metadata controller built from the main bundle's info dictionary yields the JSON
        // that every log file's first line must carry.
        auto metadata = BBXAnalyticsMetadataController::controllerWithAppInfoDictionary(NSBundle::mainBundle()->infoDictionary());
        return std::string(metadata->metadataJSONData().begin(), metadata->metadataJSONData().end());
    }

    static void post(const char* name) { NSNotificationCenter::defaultCenter()->postNotificationName(name); }

    fs::path root;
    std::shared_ptr<CountingIdentifierGenerator> ids;
    std::shared_ptr<BBXAnalyticsController> controller;
};

TEST_F(BBXAnalyticsControllerTest, EventsLandInTheirPriorityFilesEachHeadedByTheMetadata)
{
    makeController();
    const fs::path current = fragment();
    EXPECT_EQ(current.parent_path(), sessionDirectory("ACTIVE"));
    // The fragment directory's name begins with the session timestamp, up to the first underscore.
    EXPECT_EQ(current.filename().string().substr(0, current.filename().string().find('_')), std::to_string(controller->sessionTimestamp()));
    EXPECT_TRUE(files("ACTIVE").empty()) << "files are made by their first event";

    controller->logAppLaunched();
    // These six all go to 1.log in posting order, except became-active, which is the only one in
    // 0.log.
    for (const char* name : {UIApplicationWillTerminateNotification, UIApplicationDidReceiveMemoryWarningNotification,
                             UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification,
                             UIApplicationWillResignActiveNotification, UIApplicationDidBecomeActiveNotification}) {
        post(name);
    }
    controller->logEvent(std::make_shared<BBXEventLogEvent>(2, 77, "low", Value::Data{'x'}));
    // Priority 3 has no file, so this event is dropped, and no fourth file appears.
    controller->logEvent(std::make_shared<BBXEventLogEvent>(3, 77, "no such priority", std::nullopt));
    // Events are written asynchronously, so the test waits until 2.log holds the metadata line and
    // one event.
    ASSERT_TRUE(runMainLoopUntil("two events in the third log", [&] { return eventKeys(current / "2.log").size() == 2; }));

    EXPECT_EQ(eventKeys(current / "0.log"), (std::vector<std::string>{"metadata", "app_became_active"}));
    EXPECT_EQ(eventKeys(current / "1.log"),
              (std::vector<std::string>{"metadata", "app_launched", "app_terminated", "app_memory_warning", "app_entered_background",
                                        "app_entered_foreground", "app_became_inactive"}));
    // Everything after the first newline is the single event line, its fields separated by tabs.
    EXPECT_EQ(readBytes(current / "2.log").substr(readBytes(current / "2.log").find('\n') + 1), "77\tlow\t1\tx\n");
    EXPECT_EQ(files("ACTIVE").size(), 3u) << "no file for priority 3";

    for (const char* name : {"0.log", "1.log", "2.log"}) {
        auto lines = parseEventLines(readBytes(current / name));
        ASSERT_TRUE(lines) << name;
        // Each file opens with the metadata, stamped with the session timestamp rather than the
        // time of the event that created the file.
        EXPECT_EQ(lines->front().timestamp, controller->sessionTimestamp()) << name << ": the fragment's timestamp";
        EXPECT_EQ(lines->front().payload, metadataJSON()) << name;
    }
    auto launched = (*parseEventLines(readBytes(current / "1.log")))[1];
    std::optional<Value> payload = NSJSONSerialization::JSONObjectWithData(
        std::span(reinterpret_cast<const uint8_t*>(launched.payload->data()), launched.payload->size()));
    ASSERT_TRUE(payload && payload->get("eventId"));
    EXPECT_EQ(payload->get("eventId")->asString()->size(), 36u);
}

TEST_F(BBXAnalyticsControllerTest, NothingIsLoggedWithoutContextOrWithAnalyticsSwitchedOff)
{
    // Empty facts leave the context uninitialized, so neither a direct call nor a notification
    // creates a file.
    setContext({});
    makeController();
    controller->logAppLaunched();
    post(UIApplicationDidBecomeActiveNotification);
    EXPECT_TRUE(files("ACTIVE").empty()) << "no crash context";
    dropController();

    BBXContextFacts facts;
    facts.initialized = true;
    setContext(facts);
    makeController();
    controller->logAppLaunched();
    EXPECT_FALSE(files("ACTIVE").empty());
    // With collect_analytics false, the whole analytics root is removed, not just the current
    // fragment.
    deliver(settingsWith({{"flush_interval_secs", Value(60)}}, false));
    EXPECT_FALSE(fs::exists(root)) << "switched off: the analytics directory is purged";
    controller->logAppLaunched();
    post(UIApplicationDidBecomeActiveNotification);
    // 120 s is twice the 60 s interval, yet the count ends at 2: one fragment at creation and one
    // from the explicit maintain, none from a timer.
    Clock::advanceTo(NSDate{Clock::now().secondsSinceReferenceDate + 120});
    maintain();
    EXPECT_TRUE(files("ACTIVE").empty()) << "events are dropped";
    EXPECT_EQ(ids->fragments.load(), 2) << "no timer ran a maintenance";
}

TEST_F(BBXAnalyticsControllerTest, APriorityZeroEventBeforeSettingsMaintainsAtTheFirstDelivery)
{
    makeController();
    // Before any settings, a priority-0 event does not maintain. The first delivery below runs the
    // maintenance instead.
    post(UIApplicationDidBecomeActiveNotification);
    const fs::path first = fragment();
    const std::string logged = readBytes(first / "0.log");
    drainMaintenance();
    EXPECT_EQ(ids->fragments.load(), 1) << "no maintenance before settings";

    // The test does not drain here. It waits on the files themselves.
    controller->setSettings(settingsWith({}));
    // The packaged copy appears under its final name once whole, and the ACTIVE fragment goes.
    const fs::path packaged = root / "v1" / "PACKAGED" / first.parent_path().filename() / first.filename() / "0.log.zip";
    // A packaged fragment keeps its session and fragment directory names, with one <log>.zip per
    // log file.
    ASSERT_TRUE(runMainLoopUntil("the fragment packaged", [&] { return fs::exists(packaged) && !fs::exists(first); }));
    EXPECT_NE(fragment(), first);
    EXPECT_EQ(gunzip(readBytes(packaged)), logged) << "the closed fragment, gzipped";

    // With settings, each priority-0 event maintains.
    post(UIApplicationDidBecomeActiveNotification);
    // Three fragments: one at creation, one from the maintenance at delivery, and one from this
    // event's maintenance.
    ASSERT_TRUE(runMainLoopUntil("the third fragment", [&] { return ids->fragments.load() == 3; }));
    drainMaintenance();
    // Both closed fragments are packaged. The fragment just opened has no files yet, so ACTIVE is
    // empty.
    ASSERT_TRUE(runMainLoopUntil("two packaged fragments and none active", [&] { return files("PACKAGED").size() == 2 && files("ACTIVE").empty(); }));
}

TEST_F(BBXAnalyticsControllerTest, AFileLargerThanTheMaximumTriggersMaintenance)
{
    makeController();
    controller->logAppLaunched();
    // The size of 1.log after one launch event (metadata line plus event) sets the limits of the
    // cases below.
    const int64_t size = static_cast<int64_t>(fs::file_size(fragment() / "1.log"));
    dropController();
    fs::remove_all(root);

    struct Case {
        const char* name;
        int64_t maximum;
        bool maintains;
    };
    // A maximum of 0 means no limit. A file exactly at the maximum does not trigger; one byte over
    // it does.
    const Case cases[] = {
        {"no limit", 0, false},
        {"exactly at the limit", size, false},
        {"one byte above it", size - 1, true},
    };
    for (const Case& c : cases) {
        makeController();
        deliver(settingsWith({{"max_byte_size_per_file", Value(static_cast<long long>(c.maximum))}}));
        controller->logAppLaunched();
        maintain();
        // Two fragments come from creation plus the explicit maintain. A third means logging the
        // launch event itself triggered maintenance.
        EXPECT_EQ(ids->fragments.load(), c.maintains ? 3 : 2) << "case " << c.name;
        dropController();
        fs::remove_all(root);
    }
}

TEST_F(BBXAnalyticsControllerTest, TheTimerFiresFromTheLastMaintenanceThenEveryInterval)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    makeController();
    deliver(settingsWith({{"flush_interval_secs", Value(600)}}));
    ASSERT_TRUE(defaults->objectForKey(kBBXAnalyticsLastMaintenanceDateKey));
    // With no stored date, the first delivery stores the current time as the last maintenance.
    EXPECT_EQ(*defaults->objectForKey(kBBXAnalyticsLastMaintenanceDateKey), Value(Clock::now())) << "first read: now is stored";

    const double start = Clock::now().secondsSinceReferenceDate;
    // Backdating the stored date by 100 s makes the 600 s timer due at start + 500 (start - 100 +
    // 600).
    defaults->setObject(Value(NSDate{start - 100}), kBBXAnalyticsLastMaintenanceDateKey);
    deliver(settingsWith({{"flush_interval_secs", Value(600)}}));
    Clock::advanceTo(NSDate{start + 499});
    // This explicit maintenance opens the second fragment, yet the timer still fires at start +
    // 500, so the schedule was not moved.
    maintain();
    EXPECT_EQ(ids->fragments.load(), 2) << "not yet due";
    Clock::advanceTo(NSDate{start + 500});
    EXPECT_TRUE(runMainLoopUntil("the third fragment", [&] { return ids->fragments.load() == 3; })) << "due 600 s after the last maintenance";
    Clock::advanceTo(NSDate{start + 1100});
    // The next firing comes at start + 1100, 600 s after the previous one, and that time is what
    // gets stored.
    EXPECT_TRUE(runMainLoopUntil("the fourth fragment", [&] { return ids->fragments.load() == 4; })) << "then every 600 s";
    drainMaintenance();
    EXPECT_TRUE(runMainLoopUntil("the maintenance date stored", [&] { return *defaults->objectForKey(kBBXAnalyticsLastMaintenanceDateKey) == Value(NSDate{start + 1100}); }));
}

TEST_F(BBXAnalyticsControllerTest, PackagingGzipsEveryLogOfAClosedFragmentAfterPurgingAnInterruptedRun)
{
    makeController();
    post(UIApplicationDidBecomeActiveNotification);
    controller->logAppLaunched();
    controller->logEvent(std::make_shared<BBXEventLogEvent>(2, 5, "low", std::nullopt));
    const fs::path closed = fragment();
    ASSERT_TRUE(runMainLoopUntil("two events in the closed fragment's third log", [&] { return eventKeys(closed / "2.log").size() == 2; }));
    // Opening a new fragment closes this one without packaging it, so its logs can still be read
    // from ACTIVE.
    EXPECT_FALSE(run(&BBXAnalyticsController::openNewSessionFragment));
    std::map<std::string, std::string> logs;
    for (const char* name : {"0.log", "1.log", "2.log"}) logs[name] = readBytes(closed / name);

    // A run interrupted after its prep directory was made, with a half-written file in it.
    const fs::path packaged = root / "v1" / "PACKAGED" / closed.parent_path().filename() / closed.filename();
    // The .prep directory sits beside the final package path, named by appending .prep.
    writeBytes(fs::path(packaged.string() + ".prep") / "0.log.zip", "\x1f\x8b half");
    // Packaging removes the stale .prep directory, rebuilds the package and removes the closed
    // fragment from ACTIVE.
    EXPECT_FALSE(run(&BBXAnalyticsController::packageClosedSessionFragments));

    EXPECT_FALSE(fs::exists(packaged.string() + ".prep"));
    EXPECT_FALSE(fs::exists(closed));
    EXPECT_TRUE(fs::exists(fragment())) << "the current fragment is never packaged";
    for (const auto& [name, bytes] : logs) {
        EXPECT_EQ(gunzip(readBytes(packaged / (name + ".zip"))), bytes) << name;
    }
    // Three files, one zip per log of the closed fragment. The current fragment contributes none.
    EXPECT_EQ(files("PACKAGED").size(), 3u);
}

TEST_F(BBXAnalyticsControllerTest, FragmentsAreUploadedOneByOneAndFailedOnesWait)
{
    std::atomic<int> uploads{0};
    server->on("POST", "/analytics", [&](const TestHTTPSServer::Request&) {
        // The first upload is refused with 500, and every later one is accepted.
        return TestHTTPSServer::Reply{++uploads == 1 ? 500 : 200, "{}", "application/json"};
    });
    makeController();
    controller->logAppLaunched();
    const fs::path first = fragment();
    deliver(settingsWith({}));
    Clock::advanceTo(NSDate{Clock::now().secondsSinceReferenceDate + 1});
    maintain();   // packaged, not sent: no URL
    ASSERT_EQ(files("PACKAGED").size(), 1u);

    controller->logAppLaunched();
    const fs::path second = fragment();
    controller->logEvent(std::make_shared<BBXEventLogEvent>(2, 5, "low", std::nullopt));
    ASSERT_TRUE(runMainLoopUntil("two events in the second fragment's third log", [&] { return eventKeys(second / "2.log").size() == 2; }));
    const std::string secondLog = readBytes(second / "1.log");
    const std::string secondLowLog = readBytes(second / "2.log");
    // With the URL present, the next maintenance packages the second fragment and uploads both,
    // one request each.
    deliver(settingsWith({{"url", Value(analyticsURL())}}));
    maintain();

    // Two requests: the first fragment's, refused, and the second fragment's, accepted.
    ASSERT_EQ(uploads.load(), 2);
    const auto requests = server->requests();
    const TestHTTPSServer::Request& accepted = requests.back();
    EXPECT_EQ(accepted.header("X-BLACKBOX-API-KEY"), delegate->apiKey);
    // Each part is named after its zipped log and holds the gzip of the bytes read before
    // packaging. The second fragment has no 0.log, so it has no part for one.
    ASSERT_EQ(accepted.parts.size(), 2u) << "one part per file";
    const std::pair<const char*, std::string> expected[] = {{"1.log.zip", secondLog}, {"2.log.zip", secondLowLog}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(accepted.parts[i].name, expected[i].first);
        EXPECT_EQ(accepted.parts[i].filename, expected[i].first);
        EXPECT_EQ(accepted.parts[i].contentType, "application/vnd.blackbox.ios.events");
        EXPECT_EQ(gunzip(accepted.parts[i].content), expected[i].second) << expected[i].first;
    }

    const std::string session = first.parent_path().filename().string();
    EXPECT_EQ(files("PACKAGED"), (std::set<std::string>{session + "/" + first.filename().string() + "/1.log.zip"}))
        << "the refused fragment stays for the next maintenance, the accepted one is gone";
}

TEST_F(BBXAnalyticsControllerTest, TransmissionNeedsAURLAndRunsOneAtATime)
{
    makeController();
    // Without a url in the settings, transmission fails before any request.
    EXPECT_EQ(run(&BBXAnalyticsController::transmitPackagedSessionFragments)->code, BBXAnalyticsControllerErrorNoAnalyticsURL);

    server->on("POST", "/analytics", [](const TestHTTPSServer::Request&) { return TestHTTPSServer::Reply{200, "{}", "application/json"}; });
    // Holding replies keeps the first transmission in flight, so the second call meets it.
    server->holdRepliesUntilReleased("/analytics");
    deliver(settingsWith({{"url", Value(analyticsURL())}}));
    controller->logAppLaunched();
    EXPECT_FALSE(run(&BBXAnalyticsController::openNewSessionFragment));
    EXPECT_FALSE(run(&BBXAnalyticsController::packageClosedSessionFragments));
    ASSERT_EQ(files("PACKAGED").size(), 1u);

    auto firstDone = std::make_shared<std::atomic<bool>>(false);
    controller->transmitPackagedSessionFragments([firstDone](std::optional<NSError> error) {
        EXPECT_FALSE(error);
        *firstDone = true;
    });
    ASSERT_TRUE(runMainLoopUntil("the held analytics reply", [&] { return server->heldReplyCount("/analytics") == 1; }));
    // A second transmission started meanwhile fails at once with TransmissionRunning.
    EXPECT_EQ(run(&BBXAnalyticsController::transmitPackagedSessionFragments)->code, BBXAnalyticsControllerErrorTransmissionRunning);
    EXPECT_TRUE(server->releaseHeldReply("/analytics"));
    ASSERT_TRUE(runMainLoopUntil("the first transmission's end", [&] { return firstDone->load(); }));
    // Once the held 200 reply is released, the packaged fragment is removed.
    EXPECT_TRUE(files("PACKAGED").empty());
}

TEST_F(BBXAnalyticsControllerTest, PruningDeletesTheOldestLowestPriorityFilesDownToTheLimit)
{
    // Relative paths for session 100_S0 with fragments 200_A and 300_B. a is written under ACTIVE,
    // b under PACKAGED.
    const std::string a = "100_S0/200_A/";
    const std::string b = "100_S0/300_B/";
    struct Case {
        const char* name;
        bool settings;
        uint32_t limit;
        std::set<std::string> active;
        std::set<std::string> packaged;
        std::set<std::string> activeLeft;
        std::set<std::string> packagedLeft;
        int64_t error;
    };
    // At limit 1, a/2.log goes first, as the lowest priority, then a/1.log, leaving b/1.log.zip.
    // At limit 3 all three written files stay. A file named by no priority still counts, so limit
    // 0 cannot be reached and the error reports that. Without settings, nothing is pruned.
    const Case cases[] = {
        {"limit 0: the priority-2 file, then the priority-1 files", true, 0, {a + "1.log", a + "2.log"}, {b + "1.log.zip"}, {}, {}, 0},
        {"limit 1: the first priority-1 file in path order stays", true, 1, {a + "1.log", a + "2.log"}, {b + "1.log.zip"}, {}, {b + "1.log.zip"}, 0},
        {"gaps between priorities", true, 1, {a + "0.log", a + "2.log"}, {b + "0.log.zip"}, {}, {b + "0.log.zip"}, 0},
        {"within the limit", true, 3, {a + "1.log", a + "2.log"}, {b + "1.log.zip"}, {a + "1.log", a + "2.log"}, {b + "1.log.zip"}, 0},
        {"files of no priority count but stay", true, 0, {a + "x.log", a + "1.log"}, {}, {a + "x.log"}, {}, BBXAnalyticsControllerErrorPruningIncomplete},
        {"no settings yet", false, 0, {a + "1.log"}, {b + "1.log.zip"}, {a + "1.log"}, {b + "1.log.zip"}, 0},
    };
    for (const Case& c : cases) {
        makeController();
        controller->logAppLaunched();   // the current fragment's file is never pruned
        const std::string current = fs::relative(fragment() / "1.log", root / "v1" / "ACTIVE").string();
        for (const std::string& file : c.active) writeBytes(root / "v1" / "ACTIVE" / file, "x");
        for (const std::string& file : c.packaged) writeBytes(root / "v1" / "PACKAGED" / file, "x");
        // The case's limit replaces the default 100 because settingsWith only adds that key when
        // it is missing.
        if (c.settings) deliver(settingsWith({{"max_pending_send_file_count", Value(c.limit)}}));

        std::optional<NSError> error = run(&BBXAnalyticsController::pruneSessionFragmentLogFiles);
        EXPECT_EQ(error ? error->code : 0, c.error) << "case " << c.name;
        std::set<std::string> activeLeft = c.activeLeft;
        // The current fragment's 1.log is never pruned, so every case expects it.
        activeLeft.insert(current);
        EXPECT_EQ(files("ACTIVE"), activeLeft) << "case " << c.name;
        EXPECT_EQ(files("PACKAGED"), c.packagedLeft) << "case " << c.name;
        dropController();
        fs::remove_all(root);
    }
}

TEST_F(BBXAnalyticsControllerTest, APreviousCrashIsLoggedInThatSessionsDirectory)
{
    // The crash time is 1393837100.987 s since 1970. The fragment name and both line timestamps
    // use 1393837100000, whole seconds in milliseconds, so the .987 is dropped.
    const NSDate crashDate = NSDate::dateWithTimeIntervalSince1970(1393837100.987);
    struct Case {
        const char* name;
        std::function<void(NSUserDefaults&)> change;
        std::optional<NSDate> date;
        bool logged;
    };
    // Each change alters what the first controller saved in the defaults: it stores the timestamp
    // as a string, or removes the metadata. Either change, or a missing date, means no crash
    // event.
    const Case cases[] = {
        {"the facts of the last run", nullptr, crashDate, true},
        {"no date", nullptr, std::nullopt, false},
        {"a timestamp of the wrong type",
         [](NSUserDefaults& d) { d.setObject(Value("1393837200000"), kBBXAnalyticsLastSessionTimestampKey); }, crashDate, false},
        {"no metadata", [](NSUserDefaults& d) { d.removeObjectForKey(kBBXAnalyticsLastSessionMetadataKey); }, crashDate, false},
    };
    for (const Case& c : cases) {
        // Creating S1 saves the last-session facts to the defaults. Its session directory is where
        // the crash must land, even though the root is removed next.
        makeController("S1");
        const fs::path previousSession = sessionDirectory("ACTIVE");
        dropController();
        fs::remove_all(root);
        if (c.change) c.change(*NSUserDefaults::standardUserDefaults());

        Clock::advanceTo(NSDate{Clock::now().secondsSinceReferenceDate + 60});
        makeController("S2");
        controller->logPreviousSessionCrashedOnDate(c.date);
        drainMaintenance();
        std::set<std::string> expected;
        // The crash fragment sits in S1's session directory and is named by the crash time in
        // milliseconds. rfind(prefix, 0) == 0 tests for that prefix.
        const std::string fragmentPrefix = previousSession.filename().string() + "/1393837100000_";
        for (const std::string& file : files("ACTIVE")) {
            if (file.rfind(fragmentPrefix, 0) == 0) expected.insert(file);
        }
        ASSERT_EQ(expected.size(), c.logged ? 1u : 0u) << "case " << c.name;
        if (c.logged) {
            auto lines = parseEventLines(readBytes(root / "v1" / "ACTIVE" / *expected.begin()));
            ASSERT_TRUE(lines && lines->size() == 2) << "case " << c.name;
            EXPECT_EQ((*lines)[0].key, "metadata");
            EXPECT_EQ((*lines)[0].payload, metadataJSON()) << "the last run's metadata";
            EXPECT_EQ((*lines)[1].key, "app_crashed");
            EXPECT_EQ((*lines)[0].timestamp, 1393837100000u);
            EXPECT_EQ((*lines)[1].timestamp, 1393837100000u);
            EXPECT_TRUE(expected.begin()->ends_with("/1.log"));
        }
        dropController();
        fs::remove_all(root);
    }
}

TEST_F(BBXAnalyticsControllerTest, AControllerThatCannotPrepareItsFirstFragmentSavesTheFactsAndObservesNothing)
{
    // A regular file stands where a parent directory of the root must be, so the root cannot be
    // created.
    writeBytes(dataFolder() / "blocked", "a file where a directory belongs");
    root = dataFolder() / "blocked" / "analytics";
    auto generator = std::make_shared<CountingIdentifierGenerator>();
    auto failed = BBXAnalyticsController::controllerWithSettingsClient(client, "S1", root, generator,
                                                                       std::make_shared<BBXAnalyticsTimestampGenerator>());
    EXPECT_FALSE(failed);
    // This run's facts are saved to the defaults even though creation failed.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey(kBBXAnalyticsLastSessionIdentifierKey), Value("S1"));
    // The notifications find no observer of a controller that is gone.
    post(UIApplicationDidBecomeActiveNotification);
    post(UIApplicationWillTerminateNotification);
    // The blocking file is unchanged, so nothing wrote under it after the failure.
    EXPECT_EQ(readBytes(dataFolder() / "blocked"), "a file where a directory belongs");
}

TEST_F(BBXAnalyticsControllerTest, ViewControllerEventsFollowTheTrackingSetting)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    // Tracking is switched on at creation from the value a previous run saved, before any settings
    // arrive.
    defaults->setBool(true, kBBXAnalyticsEnableViewControllerTrackingKey);
    makeController();
    EXPECT_TRUE(BBXAnalyticsViewControllerTrackingController::sharedInstance()->isTracking()) << "the last run asked for it";

    TestScreen screen;
    // This appearance comes before the settings and is not logged, as the expected list shows.
    screen.viewDidAppear(false);
    deliver(settingsWith({{"track_view_controllers", Value(true)}}));
    screen.viewDidAppear(false);
    screen.viewDidDisappear(false);
    ASSERT_TRUE(runMainLoopUntil("three events in the third log", [&] { return eventKeys(fragment() / "2.log").size() == 3; }));
    EXPECT_EQ(eventKeys(fragment() / "2.log"), (std::vector<std::string>{"metadata", "view_controller_appeared", "view_controller_disappeared"}))
        << "nothing before the settings asked for it";

    deliver(settingsWith({{"track_view_controllers", Value(false)}}));
    // Turning tracking off through settings is also written back to the defaults.
    ASSERT_TRUE(runMainLoopUntil("tracking turned off in the defaults", [&] { return defaults->objectForKey(kBBXAnalyticsEnableViewControllerTrackingKey) == Value(false); }));
    screen.viewDidAppear(false);
    // The marker shows the appearance above was dropped: it arrives as the fourth line, right
    // after the earlier three.
    controller->logEvent(std::make_shared<BBXEventLogEvent>(2, 1, "marker", std::nullopt));
    ASSERT_TRUE(runMainLoopUntil("the marker in the third log", [&] { return eventKeys(fragment() / "2.log").size() == 4; }));
    EXPECT_EQ(eventKeys(fragment() / "2.log").back(), "marker");
}

}  // namespace
