/*
 * Drives the crash-report pipeline end to end against a test HTTPS server and the main run loop.
 * Each test places records, logs or outbox files under the controller's crash directory and calls
 * start. It then runs the loop until a condition holds and checks the server's request log and the
 * processing, prepared, sendable and invalid folders. The fixture's report handler answers with
 * reportStatus or invalidStatus, so a test can make the service fail or recover mid-run. The
 * request log and the folders persist across the cases of one test, so counts are taken against a
 * baseline, and each case settles before the next controller starts.
 */
#include "crashreporting/BBXSDKController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "crashreporting/BBXSession.pb-c.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSURLSession.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "tests/crashreporting/CrashReportingTestSupport.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/RefusingPort.h"

namespace {

namespace fs = std::filesystem;

// Taps the alert's button with this title, as a user would.
void tapButton(UIView& view, const std::string& title)
{
    // Depth-first over the view tree: a button with a matching title gets a touch-up-inside, as a
    // tap would, and ends the loop at its own level; other subviews are searched recursively.
    for (const auto& subview : view.subviews()) {
        if (auto button = std::dynamic_pointer_cast<UIButton>(subview); button && button->currentTitle() == title) {
            button->sendActionsForControlEvents(UIControlEventTouchUpInside);
            return;
        }
        tapButton(*subview, title);
    }
}

std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The names in a folder (hidden ones too); empty for a missing folder.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    // The error_code overloads make a missing or unreadable folder give an empty set instead of
    // throwing, and the walk stops at the first error.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) names.insert(it->path().filename().string());
    return names;
}

class BBXSDKControllerTest : public CrashReportingNetworkTest {
protected:
    void SetUp() override
    {
        CrashReportingNetworkTest::SetUp();
        server->on("POST", "/reports", [this](const TestHTTPSServer::Request& request) {
            // Invalid-record uploads carry this header and are answered with invalidStatus, all
            // other reports with reportStatus; both are atomics, so a test can change them while
            // requests come in.
            const bool invalid = request.header("X-BLACKBOX-INVALID-SESSION") == "1";
            return TestHTTPSServer::Reply{invalid ? invalidStatus.load() : reportStatus.load(), "", "text/plain", {{"X-Request-Id", "r-1"}}};
        });
        // Until a test calls answerSettings again, every settings load returns these activated
        // settings.
        answerSettings(plistReply(Value(settings())));
    }

    // Activated settings whose reports and configure calls go to the test server; `change` adjusts them.
    Value::Dictionary settings(const std::function<void(Value::Dictionary&)>& change = nullptr)
    {
        Value::Dictionary settings = goodSettings(86400);
        // Both the configure URL and the reports URL point at the test server; change runs
        // afterwards, so it can override them.
        settings["app"] = Value(Value::Dictionary{{"status", Value("activated")},
                                                  {"url", Value(server->origin() + "/app")},
                                                  {"reports_url", Value(server->origin() + "/reports")}});
        if (change) change(settings);
        return settings;
    }

    // Nothing of a case is left running when the next begins (or the program ends).
    void TearDown() override
    {
        // Settling first keeps a case's queued work and transfers from running on into the base
        // teardown or the next case.
        settle();
        CrashReportingNetworkTest::TearDown();
    }

    // Settings with the permission prompt on (and its "Always Send" button).
    Value::Dictionary promptingSettings()
    {
        return settings([](Value::Dictionary& s) {
            s["features"] = Value(Value::Dictionary{{"prompt_enabled", Value(true)}});
            s["prompt"] = Value(Value::Dictionary{{"show_always_send_button", Value(true)}});
        });
    }

    fs::path top() { return controller->crashFileDirectory(); }
    fs::path folder(const char* name) { return top() / name; }

    // The golden record of a crash as the context leaves it: `name`.bbxrecord and its log.
    void placeRecord(const fs::path& directory, const std::string& name)
    {
        fs::create_directories(directory);
        // Overwriting lets a loop place the same name again without failing.
        fs::copy_file(testDataPath("crashreporting/record.bbxrecord"), directory / (name + ".bbxrecord"), fs::copy_options::overwrite_existing);
        writeFile(directory / (name + ".bbxlog"), "log of " + name + "\n");
    }

    // Starts the pipeline as the kit does.
    void start(double delay = 0)
    {
        // setup must succeed before the startup flow begins; as an ASSERT in a void helper, a
        // failure returns only from the helper, and the caller carries on.
        ASSERT_TRUE(controller->setup());
        controller->beginStartupFlowAfterDelay(delay);
    }

    // The report uploads the service has seen: file name, and whether it came as an invalid record.
    std::vector<std::pair<std::string, bool>> uploads() const
    {
        std::vector<std::pair<std::string, bool>> sent;
        for (const auto& request : server->requests()) {
            // Only the report[file] part of each request to /reports is counted, flagged true when
            // the request carried the invalid-session header.
            if (request.path != "/reports") continue;
            for (const auto& part : request.parts) {
                if (part.name == "report[file]") sent.emplace_back(part.filename, request.header("X-BLACKBOX-INVALID-SESSION") == "1");
            }
        }
        return sent;
    }
    size_t uploadCount() const { return uploads().size(); }
    size_t requestCount(const std::string& method, const std::string& path) const
    {
        size_t count = 0;
        // Each request that matches both method and path adds 1 to the count.
        for (const auto& request : server->requests()) count += request.method == method && request.path == path;
        return count;
    }
    // Until every queue and every URL transfer are quiet twice in a row: what is left is timed work.
    void settle()
    {
        // Runs the main loop until it is quiet and the client's web client has no transfer
        // running; false means work was still going.
        EXPECT_TRUE(runMainLoopUntilQuiet([this] { return client->webClient()->runningTransactionCount() == 0; }))
            << "the pipeline did not settle";
    }

    // Settings cached for this build, so that a start loads none.
    void cacheSettings(const Value::Dictionary& cached)
    {
        const fs::path path = controller->settingsCachePath();
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(BBXSettings::writeSettings(cached, path));
        // The client's instance identifier, stored under the build-instance key, ties the cache to
        // this build, so a start uses it and loads no settings.
        NSUserDefaults::standardUserDefaults()->setObject(Value(client->instanceIdentifier()), BBXSDKController::kBuildInstanceDefaultsKey);
    }

    // The statuses the report handler answers with; 201 by default.
    std::atomic<int> reportStatus{201};
    std::atomic<int> invalidStatus{201};
};

TEST_F(BBXSDKControllerTest, RecordsGoThroughTheFoldersToTheService)
{
    // A golden record, a record of unreadable bytes, the running session's log, a foreign file and
    // a leftover from an interrupted run: every kind of file the crash directory can hold.
    placeRecord(top(), "aaaa");
    writeFile(top() / "bbbb.bbxrecord", std::string("\x13\x00\xfe random bytes", 15));
    writeFile(top() / "bbbb.bbxlog", "log of bbbb\n");
    writeFile(top() / "session.bbxlog", "the running session\n");
    writeFile(top() / "notes.txt", "not ours\n");
    fs::create_directories(folder("processing"));
    writeFile(folder("processing") / "left.bbxrecord", "left by a run that was cut short");

    start();
    // Four uploads: the converted record, the bad record and its log as invalid records, and the
    // leftover in processing, also sent as invalid.
    ASSERT_TRUE(runMainLoopUntil("the four uploads and empty invalid and sendable folders", [&] {
        return uploadCount() == 4 && namesIn(folder("invalid")).empty() && namesIn(folder("sendable")).empty();
    }));
    settle();

    const auto sentList = uploads();
    // Compared as a set, so only which files went out is checked, not their order.
    std::set<std::pair<std::string, bool>> sent(sentList.begin(), sentList.end());
    EXPECT_EQ(sent, (std::set<std::pair<std::string, bool>>{
                        {"aaaa.bbx", false}, {"bbbb.bbxrecord", true}, {"bbbb.bbxlog", true}, {"left.bbxrecord", true}}));
    for (const char* name : {"aaaa.bbxrecord", "aaaa.bbxlog", "bbbb.bbxrecord", "bbbb.bbxlog"}) {
        EXPECT_FALSE(fs::exists(top() / name)) << name;
    }
    // The running session's log and the foreign file are left untouched.
    EXPECT_EQ(fileBytes(top() / "session.bbxlog"), "the running session\n");
    EXPECT_TRUE(fs::exists(top() / "notes.txt"));
    for (const char* name : {"processing", "prepared", "sendable", "invalid"}) {
        EXPECT_TRUE(namesIn(folder(name)).empty()) << name;
    }

    // The session file that went out is the record converted, named by its file.
    for (const auto& request : server->requests()) {
        // Only the normal upload is decoded; the invalid ones carry the raw files.
        if (request.path != "/reports" || request.header("X-BLACKBOX-INVALID-SESSION") == "1") continue;
        ASSERT_EQ(request.parts.size(), 2u);
        EXPECT_EQ(request.parts[1].name, "report[identifier]");
        EXPECT_EQ(request.parts[1].content, "aaaa");
        const std::string& bytes = request.parts[0].content;
        // The file part must decode as a session message whose single event is the crash; the
        // unpacked message is freed with the same allocator, nullptr.
        Blackbox__Session* session =
            blackbox__session__unpack(nullptr, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
        ASSERT_NE(session, nullptr);
        EXPECT_TRUE(session->crashed);
        ASSERT_EQ(session->n_events, 1u);
        EXPECT_STREQ(session->events[0]->type, "crash");
        blackbox__session__free_unpacked(session, nullptr);
    }
}

TEST_F(BBXSDKControllerTest, TheStartDelayIsCutToWholeSeconds)
{
    struct Case {
        const char* name;
        double delay;
        int wait;
    };
    // The delay is cut to whole seconds: 1.9 s and 1.0 s both wait one second, 0.5 s none at all,
    // 3.2 s three.
    const Case cases[] = {{"1.9 s", 1.9, 1}, {"1.0 s", 1.0, 1}, {"0.5 s", 0.5, 0}, {"3.2 s", 3.2, 3}};
    // Cached once for all cases, so no controller loads settings; the GET count of zero at the end
    // checks this.
    cacheSettings(settings());
    for (const Case& c : cases) {
        const size_t uploadsBefore = uploadCount();
        // Each case gets a fresh controller on the same client and folders.
        controller = std::make_shared<BBXSDKController>();
        controller->setSettingsClient(client);
        placeRecord(top(), "dddd");
        start(c.delay);
        if (c.wait > 0) {
            // Just short of the whole seconds the record must still be in place; the last 0.01 s
            // lets the start go on.
            NSRunLoop::mainRunLoop()->runFor(c.wait - 0.01);
            settle();
            EXPECT_TRUE(fs::exists(top() / "dddd.bbxrecord")) << "case " << c.name;
            NSRunLoop::mainRunLoop()->runFor(0.01);
        }
        EXPECT_TRUE(runMainLoopUntil("the record taken in", [&] { return !fs::exists(top() / "dddd.bbxrecord"); })) << "case " << c.name;
        // The case's pipeline runs to its end before the next controller starts on the same folders:
        // two at once would move each other's files (a leftover gone before it is moved stops a start).
        EXPECT_TRUE(runMainLoopUntil("the case's upload", [&] { return uploadCount() == uploadsBefore + 1; })) << "case " << c.name;
        settle();
        EXPECT_TRUE(namesIn(folder("sendable")).empty()) << "case " << c.name;
    }
    EXPECT_EQ(requestCount("GET", settingsPath()), 0u) << "fresh cached settings: no load";
}

TEST_F(BBXSDKControllerTest, UnusableRecordsEndInInvalidAndGoOutAsInvalidRecords)
{
    std::string record = fileBytes(testDataPath("crashreporting/record.bbxrecord"));
    // rfind from size-2 skips a final newline and finds the one before it, so this keeps the
    // record up to and including that line end and drops its last line.
    const std::string twentyLines = record.substr(0, record.rfind('\n', record.size() - 2) + 1);
    struct Case {
        const char* name;
        std::string bytes;
        std::string sent;   // what the service gets
    };
    // A file over 1 MiB goes out as a one-line note with its original size; every other unusable
    // record, even an empty one, goes out byte for byte.
    const Case cases[] = {
        {"twenty lines", twentyLines, twentyLines},
        {"cut inside a line", record.substr(0, record.size() - 9), record.substr(0, record.size() - 9)},
        {"random bytes", std::string("\xff\x00\x7b\x22\x01 \x9a", 7), std::string("\xff\x00\x7b\x22\x01 \x9a", 7)},
        {"empty", "", ""},
        {"one byte over 1 MiB", std::string(1048577, ' '), "Original file size: 1048577\n"},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A new name per case, since the server's request log keeps the uploads of earlier cases.
        const std::string name = "bad" + std::to_string(index++);
        fs::create_directories(top());
        // 503 keeps the files in invalid after the first attempt, so their contents can be checked
        // there.
        invalidStatus = 503;   // held in invalid until the service answers
        writeFile(top() / (name + ".bbxrecord"), c.bytes);
        writeFile(top() / (name + ".bbxlog"), "log\n");
        controller = std::make_shared<BBXSDKController>();
        controller->setSettingsClient(client);
        start();
        ASSERT_TRUE(runMainLoopUntil("the log's upload as an invalid record", [&] {
            for (const auto& upload : uploads()) {
                if (upload == std::make_pair(name + ".bbxlog", true)) return true;
            }
            return false;
        })) << "case " << c.name;
        settle();
        EXPECT_EQ(namesIn(folder("invalid")), (std::set<std::string>{name + ".bbxlog", name + ".bbxrecord"})) << "case " << c.name;
        EXPECT_EQ(fileBytes(folder("invalid") / (name + ".bbxrecord")), c.sent) << "case " << c.name;

        // The service takes them at the retry, five minutes later; then they are gone.
        settle();
        invalidStatus = 201;
        // At 299 s both files are still held; one more second reaches the five-minute retry, which
        // now succeeds and empties the folder.
        NSRunLoop::mainRunLoop()->runFor(299);
        settle();
        EXPECT_EQ(namesIn(folder("invalid")).size(), 2u) << "case " << c.name;
        NSRunLoop::mainRunLoop()->runFor(1);
        ASSERT_TRUE(runMainLoopUntil("the invalid folder emptied", [&] { return namesIn(folder("invalid")).empty(); })) << "case " << c.name;
        // Its pipeline ends before the next case's starts on the same folders.
        settle();
        std::string uploaded;
        // The last upload of this case's record must carry the same bytes as the file held in
        // invalid.
        for (const auto& request : server->requests()) {
            for (const auto& part : request.parts) {
                if (part.name == "report[file]" && part.filename == name + ".bbxrecord") uploaded = part.content;
            }
        }
        EXPECT_EQ(uploaded, c.sent) << "case " << c.name;
    }
}

TEST_F(BBXSDKControllerTest, OneMebibyteIsTheLargestFileSentAsItIs)
{
    struct Case {
        const char* name;
        size_t size;
        bool replaced;
    };
    // 1048576 bytes are kept as they are; one byte more replaces the contents with the size note,
    // and small files are untouched.
    const Case cases[] = {{"1 MiB", 1048576, false}, {"1 MiB and a byte", 1048577, true}, {"small", 10, false}};
    for (const Case& c : cases) {
        const fs::path path = dataFolder() / "file";
        writeFile(path, std::string(c.size, 'x'));
        EXPECT_TRUE(controller->ensureReasonableFileAtPath(path)) << "case " << c.name;
        EXPECT_EQ(fileBytes(path), c.replaced ? "Original file size: " + std::to_string(c.size) + "\n" : std::string(c.size, 'x'))
            << "case " << c.name;
    }
    // A missing file gives false.
    EXPECT_FALSE(controller->ensureReasonableFileAtPath(dataFolder() / "missing"));
}

TEST_F(BBXSDKControllerTest, FailedUploadsBackOffAndReloadTheSettingsBeforeEachNewRun)
{
    struct Case {
        const char* name;
        bool refuse;   // the service is not there at all; else it answers 500
    };
    for (const Case& c : {Case{"server error", false}, Case{"refused connection", true}}) {
        SCOPED_TRACE(c.name);
        // In the refusing case the reports URL points at a port that refuses connections, so the
        // server never sees an upload.
        RefusingPort nobody;
        reportStatus = 500;
        fs::create_directories(folder("sendable"));
        writeFile(folder("sendable") / "eeee.bbx", "a session");
        Value::Dictionary answer = settings();
        if (c.refuse) answer["app"]["reports_url"] = Value(nobody.origin() + "/reports");
        answerSettings(plistReply(Value(answer)));
        controller = std::make_shared<BBXSDKController>();
        controller->setSettingsClient(client);
        // Removing the cache folder makes this start load settings, which gives a known baseline
        // for the GET count.
        fs::remove_all(controller->settingsCachePath().parent_path());   // this start loads settings
        const size_t loadsBefore = requestCount("GET", settingsPath());
        const size_t uploadsBefore = uploadCount();
        start();
        ASSERT_TRUE(runMainLoopUntil("the settings load", [&] { return requestCount("GET", settingsPath()) == loadsBefore + 1; }));
        if (!c.refuse) {
            ASSERT_TRUE(runMainLoopUntil("the first upload", [&] { return uploadCount() == uploadsBefore + 1; }));
        }

        size_t loads = loadsBefore + 1;
        // The wait doubles from 10 s and stops at 300 s; each step checks that no reload comes
        // half a second early and that exactly one comes when it is due.
        for (int wait : {10, 20, 40, 80, 160, 300, 300}) {
            settle();
            EXPECT_EQ(controller->retryInterval(), uint64_t(wait));
            NSRunLoop::mainRunLoop()->runFor(wait - 0.5);
            settle();
            EXPECT_EQ(requestCount("GET", settingsPath()), loads) << "too early, wait " << wait;
            NSRunLoop::mainRunLoop()->runFor(0.5);
            settle();
            ++loads;
            EXPECT_EQ(requestCount("GET", settingsPath()), loads) << "a reload after wait " << wait;
            if (!c.refuse) {
                // With the server answering 500, each reload starts a new run and so one more
                // upload attempt.
                EXPECT_EQ(uploadCount(), uploadsBefore + (loads - loadsBefore)) << "a new run after wait " << wait;
            }
        }
        EXPECT_TRUE(fs::exists(folder("sendable") / "eeee.bbx"));

        // The service is back: the file goes, and the wait starts at 10 s again.
        reportStatus = 201;
        answerSettings(plistReply(Value(settings())));
        settle();
        // 300 s covers the longest wait, so the next run finds the service back, sends the file
        // and resets the interval to 10 s.
        NSRunLoop::mainRunLoop()->runFor(300);
        settle();
        EXPECT_FALSE(fs::exists(folder("sendable") / "eeee.bbx"));
        EXPECT_EQ(controller->retryInterval(), 10u);
    }
}

TEST_F(BBXSDKControllerTest, RejectedReportsAreSentOnceMoreAsInvalidAndRejectedInvalidFilesAreDropped)
{
    fs::create_directories(folder("sendable"));
    fs::create_directories(folder("invalid"));
    writeFile(folder("sendable") / "f1.bbx", "first");
    writeFile(folder("sendable") / "f2.bbx", "second");
    writeFile(folder("invalid") / ".hidden", "never sent");
    // This handler replaces the fixture's: any invalid-record upload gets 403, f1.bbx sent
    // normally gets 404, everything else 201.
    server->on("POST", "/reports", [](const TestHTTPSServer::Request& request) {
        const bool invalid = request.header("X-BLACKBOX-INVALID-SESSION") == "1";
        const bool first = request.parts.size() == 2 && request.parts[0].filename == "f1.bbx";
        return TestHTTPSServer::Reply{invalid ? 403 : first ? 404 : 201, "", "text/plain", {}};
    });
    start();
    ASSERT_TRUE(runMainLoopUntil("both outbox uploads", [&] { return uploadCount() == 2; }));
    settle();
    // The vector comparison also checks order: f1 goes first, then f2 despite f1's rejection.
    EXPECT_EQ(uploads(), (std::vector<std::pair<std::string, bool>>{{"f1.bbx", false}, {"f2.bbx", false}}))
        << "the next outbox file goes after the rejection";
    EXPECT_TRUE(namesIn(folder("sendable")).empty());
    // The rejected f1 moves to invalid beside the hidden file, which is never sent.
    EXPECT_EQ(namesIn(folder("invalid")), (std::set<std::string>{".hidden", "f1.bbx"}));

    // The next start sends the rejected report once more, as an invalid record; rejected again, it is dropped.
    relaunch(nullptr);
    start();
    ASSERT_TRUE(runMainLoopUntil("the rejected report sent as an invalid record", [&] { return uploadCount() == 3; }));
    settle();
    NSRunLoop::mainRunLoop()->runFor(600);   // no retry of anything
    settle();
    EXPECT_EQ(uploads().back(), std::make_pair(std::string("f1.bbx"), true));
    EXPECT_EQ(uploadCount(), 3u);
    EXPECT_EQ(namesIn(folder("invalid")), std::set<std::string>{".hidden"});
    EXPECT_EQ(fileBytes(folder("invalid") / ".hidden"), "never sent");
}

TEST_F(BBXSDKControllerTest, AFileThatCannotBeSentAsItIsHoldsUpNoOther)
{
    // A folder in the outbox has no size to check and cannot be read: it moves to invalid, where it is
    // left for the next start; the files after it go.
    fs::create_directories(folder("sendable") / "a-stuck.bbx");
    // b.bbx after the stuck folder, and z.bbxrecord already in invalid, still go out within the
    // same start.
    writeFile(folder("sendable") / "b.bbx", "fine");
    fs::create_directories(folder("invalid"));
    writeFile(folder("invalid") / "z.bbxrecord", "fine too");
    start();
    ASSERT_TRUE(runMainLoopUntil("the two uploads", [&] { return uploadCount() == 2; }));
    settle();
    NSRunLoop::mainRunLoop()->runFor(600);
    settle();
    const auto sentList = uploads();
    std::set<std::pair<std::string, bool>> sent(sentList.begin(), sentList.end());
    EXPECT_EQ(sent, (std::set<std::pair<std::string, bool>>{{"b.bbx", false}, {"z.bbxrecord", true}}));
    EXPECT_EQ(namesIn(folder("sendable")), std::set<std::string>{});
    // The folder stays in invalid, and 600 s bring no retry of it.
    EXPECT_EQ(namesIn(folder("invalid")), std::set<std::string>{"a-stuck.bbx"});
}

TEST_F(BBXSDKControllerTest, ANewApplicationIsRegisteredAndProcessingWaitsForALaterStart)
{
    std::atomic<int> configureStatus{500};
    // Registration answers come from configureStatus, which starts at 500, so the first attempt
    // fails.
    server->on("POST", "/app", [&](const TestHTTPSServer::Request&) { return TestHTTPSServer::Reply{configureStatus.load(), "", "text/plain", {}}; });
    // Status "new" makes the start register the application by POST /app before processing
    // anything.
    answerSettings(plistReply(Value(settings([](Value::Dictionary& s) { s["app"]["status"] = Value("new"); }))));
    placeRecord(top(), "gggg");
    start();
    ASSERT_TRUE(runMainLoopUntil("the registration", [&] { return requestCount("POST", "/app") == 1; }));
    settle();

    // The service fails: again after 60 s, not before.
    NSRunLoop::mainRunLoop()->runFor(59.5);
    settle();
    EXPECT_EQ(requestCount("POST", "/app"), 1u);
    configureStatus = 201;
    answerSettings(plistReply(Value(settings())));
    NSRunLoop::mainRunLoop()->runFor(0.5);
    settle();
    EXPECT_EQ(requestCount("POST", "/app"), 2u);
    // A success reloads the settings, and that is all for this start.
    EXPECT_EQ(requestCount("GET", settingsPath()), 2u);
    NSRunLoop::mainRunLoop()->runFor(600);
    settle();
    // Ten more minutes leave the record unprocessed and nothing uploaded in this start.
    EXPECT_TRUE(fs::exists(top() / "gggg.bbxrecord"));
    EXPECT_EQ(uploadCount(), 0u);

    // The next start finds the application activated and sends the report.
    relaunch(nullptr);
    start();
    ASSERT_TRUE(runMainLoopUntil("the report's upload", [&] { return uploadCount() == 1; }));
    EXPECT_EQ(uploads()[0].first, "gggg.bbx");
    // Nothing is registered again, neither as new nor as an update.
    EXPECT_EQ(requestCount("POST", "/app"), 2u);
    EXPECT_EQ(requestCount("PUT", "/app"), 0u);
}

TEST_F(BBXSDKControllerTest, AnUpdateIsRegisteredAndProcessingGoesOn)
{
    server->on("PUT", "/app", [](const TestHTTPSServer::Request&) { return TestHTTPSServer::Reply{200, "", "text/plain", {}}; });
    // update_required sends a PUT to /app, and, unlike a new application, the same start goes on
    // to upload the record.
    answerSettings(plistReply(Value(settings([](Value::Dictionary& s) { s["app"]["update_required"] = Value(true); }))));
    placeRecord(top(), "hhhh");
    start();
    ASSERT_TRUE(runMainLoopUntil("the update's registration and the upload", [&] { return requestCount("PUT", "/app") == 1 && uploadCount() == 1; }));
    EXPECT_EQ(requestCount("POST", "/app"), 0u);
    EXPECT_EQ(uploads()[0].first, "hhhh.bbx");
}

TEST_F(BBXSDKControllerTest, ThePermissionAlertDecidesWhatIsSent)
{
    struct Case {
        const char* name;
        const char* button;
        bool sent;
        bool remembered;
    };
    // "Always Send" comes last, as once remembered it would stop the later cases from being asked.
    const Case cases[] = {{"send", "Send", true, false}, {"don't send", "Don't Send", false, false}, {"always send", "Always Send", true, true}};
    answerSettings(plistReply(Value(promptingSettings())));
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "p" + std::to_string(index++);
        controller = std::make_shared<BBXSDKController>();
        controller->setSettingsClient(client);
        placeRecord(top(), name);
        fs::create_directories(folder("sendable"));
        // An older outbox file shows that the choice also covers files already waiting.
        writeFile(folder("sendable") / ("old-" + name + ".bbx"), "left in the outbox");
        const size_t before = uploadCount();
        start();
        ASSERT_TRUE(runMainLoopUntil("the permission alert", [&] { return UIAlertView::visibleAlertViews().size() == 1; })) << "case " << c.name;
        // The alert appears once the record is converted and waiting in prepared.
        EXPECT_EQ(namesIn(folder("prepared")), std::set<std::string>{name + ".bbx"}) << "case " << c.name;
        auto alert = UIAlertView::visibleAlertViews()[0];
        EXPECT_EQ(alert->title(), "Send Crash Report?");
        ASSERT_EQ(alert->numberOfButtons(), 3);
        int64_t button = -1;
        for (int64_t i = 0; i < alert->numberOfButtons(); ++i) {
            if (alert->buttonTitleAtIndex(i) == c.button) button = i;
        }
        ASSERT_NE(button, -1) << "case " << c.name;
        tapButton(*alert, c.button);
        ASSERT_TRUE(runMainLoopUntil("empty prepared and sendable folders",
                                     [&] { return namesIn(folder("prepared")).empty() && namesIn(folder("sendable")).empty(); }))
            << "case " << c.name;
        settle();
        // Send and Always Send upload both the new report and the older outbox file; Don't Send
        // uploads neither, yet both folders end empty.
        EXPECT_EQ(uploadCount(), before + (c.sent ? 2 : 0)) << "case " << c.name << ": \"Don't Send\" empties the outbox too";
        EXPECT_EQ(BBXSettings::userDesiresReportsAlwaysBeSent(), c.remembered) << "case " << c.name;
    }

    // Once "Always Send" was chosen, a later run sends without asking.
    relaunch(nullptr);
    placeRecord(top(), "later");
    start();
    // The remembered choice carries over the relaunch: the report goes out and no alert is shown.
    ASSERT_TRUE(runMainLoopUntil("the later report's upload", [&] { return !uploads().empty() && uploads().back().first == "later.bbx"; }));
    EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
}

TEST_F(BBXSDKControllerTest, AnApplicationExtensionSendsWithoutAsking)
{
    answerSettings(plistReply(Value(promptingSettings())));
    // An NSExtension entry in the info dictionary makes the run an application extension; the
    // prompting settings then bring no alert and nothing is remembered.
    relaunch([](Value& info) { info["NSExtension"] = Value(Value::Dictionary{{"NSExtensionPointIdentifier", Value("com.example.widget")}}); });
    placeRecord(top(), "xxxx");
    start();
    ASSERT_TRUE(runMainLoopUntil("the extension's upload", [&] { return uploadCount() == 1; }));
    EXPECT_EQ(uploads()[0].first, "xxxx.bbx");
    EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
    EXPECT_FALSE(BBXSettings::userDesiresReportsAlwaysBeSent());
}

}  // namespace
