#pragma once
// The rating prompt's fixture: a store lookup service on a local HTTPS server, a bundle whose
// information property list points at it, and the framework facts (application delegate, state,
// alert, opening of URLs) answered and recorded by the test.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURLSession.h"
#include "platform/foundation/PropertyList.h"
#include "rating/RatePrompt.h"
#include "tests/support/MainLoopWait.h"
#include "tests/support/TestHTTPSServer.h"
#include "tests/support/TestSupport.h"

// Records what the prompt tells the application's delegate, and answers as the application does: a
// request to be reminded later sets the event count back to 0.
class RecordingRatePromptDelegate : public RatePromptDelegate {
public:
    std::vector<std::string> messages;
    std::vector<NSError> errors;
    bool shouldPrompt = true;
    bool shouldOpen = true;

    void RatePromptCouldNotConnectToAppStore(const NSError& error) override
    {
        messages.push_back("couldNotConnect");
        errors.push_back(error);
    }
    void RatePromptDidDetectAppUpdate() override { messages.push_back("didDetectAppUpdate"); }
    bool RatePromptShouldPromptForRating() override
    {
        messages.push_back("shouldPrompt");
        return shouldPrompt;
    }
    void RatePromptDidPromptForRating() override { messages.push_back("didPrompt"); }
    void RatePromptUserDidAttemptToRateApp() override { messages.push_back("didAttemptToRate"); }
    void RatePromptUserDidDeclineToRateApp() override { messages.push_back("didDecline"); }
    void RatePromptUserDidRequestReminderToRateApp() override
    {
        messages.push_back("didRequestReminder");
        RatePrompt::sharedInstance()->setEventCount(0);
    }
    bool RatePromptShouldOpenAppStore() override
    {
        messages.push_back("shouldOpen");
        return shouldOpen;
    }
    void RatePromptDidOpenAppStore() override { messages.push_back("didOpen"); }
};

class RatePromptTest : public TrxTest {
protected:
    static constexpr const char* kBundleID = "com.trevanolix.Trevanolix";

    void SetUp() override
    {
        TrxTest::SetUp();
        server = std::make_unique<TestHTTPSServer>(dataFolder() / "tls");
        sourceBundle = Environment::bundleFolder();
        installEnvironment({});
        setReply(storeReply(kBundleID, 310633997, "1.0", 6007));
        for (const char* path : {"/US/lookup", "/eu/lookup", "/us/lookup", "/DE/lookup"}) {
            server->on("GET", path, [this](const TestHTTPSServer::Request&) {
                std::lock_guard lock(replyMutex);
                return reply;
            });
        }
    }

    // What a process of the application finds at start: the trust anchor, the bundle and the framework.
    void installEnvironment(const std::function<void(Value&)>& changeInfo)
    {
        NSURLSessionConfiguration::setDefaultTrustAnchorFile(server->certificateFile());
        makeBundle(changeInfo);

        RatePromptPlatform& platform = RatePromptPlatform::current();
        platform.applicationDelegate = [this] { return std::static_pointer_cast<RatePromptDelegate>(appDelegate); };
        platform.applicationState = [this] { return applicationState; };
        platform.systemVersion = [this] { return systemVersion; };
        platform.statusBarOrientation = [] { return int32_t(1); };
        platform.canOpenURL = [this](const NSURL&) { return canOpenURLs; };
        platform.openURL = [this](const NSURL& url) {
            opened.push_back(url.absoluteString());
            return true;
        };
        platform.showAlert = [this](const RatePromptAlert& alert, std::function<void(int64_t)> dismissed) {
            alerts.push_back(alert);
            dismiss = std::move(dismissed);
        };
    }

    // Ends this process's state and starts the next launch on the same data folder, at the same time.
    void relaunch(const std::function<void(Value&)>& changeInfo)
    {
        settle();
        NSDate now = NSDate::date();
        Environment::resetAll();
        Environment::setDataFolder(dataFolder());
        Clock::setManual(now);
        installEnvironment(changeInfo);
    }

    void TearDown() override
    {
        settle();
        TrxTest::TearDown();
        server.reset();
    }

    // A bundle with the prompt's strings and an information property list that sends lookups to the
    // test's server; `change` adjusts the property list first.
    void makeBundle(const std::function<void(Value&)>& change)
    {
        auto bundle = dataFolder() / "bundle";
        std::filesystem::create_directories(bundle);
        std::filesystem::copy(sourceBundle / "RatePrompt.bundle", bundle / "RatePrompt.bundle",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
        Value info = PropertyList::fromFile(sourceBundle / "Info.plist").value_or(Value::dictionary());
        info["RatePrompt"]["LookupHost"] = Value(server->hostAndPort());
        info["RatePrompt"]["PageHost"] = Value("apps.store.test");
        info["RatePrompt"]["LookupTimeout"] = Value(5.0);
        if (change) change(info);
        ASSERT_TRUE(PropertyList::write(info, bundle / "Info.plist", PropertyList::Format::XML));
        Environment::setBundleFolder(bundle);
    }

    static TestHTTPSServer::Reply storeReply(const std::string& bundleID, int64_t trackID, const std::string& version,
                                             int64_t genre)
    {
        nlohmann::json body = {{"resultCount", 1},
                               {"results",
                                {{{"bundleId", bundleID},
                                  {"trackId", trackID},
                                  {"version", version},
                                  {"primaryGenreId", genre},
                                  {"trackName", "Trevanolix"}}}}};
        return {200, body.dump(), "application/json", {}};
    }

    // Runs the main run loop until every lookup thread has ended and nothing posted is left. The lookup
    // waits for the network in real time, so this waits with it (bounded).
    static void settle()
    {
        EXPECT_TRUE(runMainLoopUntil("the store lookup's end", [] { return !RatePrompt::isLookupRunning(); })) << "a store lookup did not end";
        NSRunLoop::mainRunLoop()->runFor(0);
    }

    // The shared prompt with the application's settings, launched once.
    std::shared_ptr<RatePrompt> launchWithApplicationSettings()
    {
        auto prompt = RatePrompt::sharedInstance();
        prompt->setEventsUntilPrompt(5);
        prompt->setDaysUntilPrompt(0);
        prompt->setRemindPeriod(0);
        settle();
        return prompt;
    }

    std::vector<std::string> lookupQueries() const
    {
        std::vector<std::string> queries;
        for (const auto& request : server->requests()) queries.push_back(request.path + "?" + request.query);
        return queries;
    }

    // What the lookup service answers from now on.
    void setReply(TestHTTPSServer::Reply next)
    {
        std::lock_guard lock(replyMutex);
        reply = std::move(next);
    }

    std::unique_ptr<TestHTTPSServer> server;
    std::filesystem::path sourceBundle;
    std::mutex replyMutex;
    TestHTTPSServer::Reply reply;
    std::shared_ptr<RecordingRatePromptDelegate> appDelegate = std::make_shared<RecordingRatePromptDelegate>();
    int64_t applicationState = 0;
    double systemVersion = 8.1;
    bool canOpenURLs = true;
    std::vector<std::string> opened;
    std::vector<RatePromptAlert> alerts;
    std::function<void(int64_t)> dismiss;
};
