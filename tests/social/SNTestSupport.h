#pragma once
// The social-network client's fixture: a local HTTPS server standing in for the network, a bundle
// whose "SocialNetwork" settings point the client at it (API and login host alike), the server's
// certificate as the process's trust anchor, and a delegate that records what the client tells the
// application.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSURLSession.h"
#include "platform/foundation/PropertyList.h"
#include "social/SNAccessToken.h"
#include "social/SNError.h"
#include "social/SNSdk.h"
#include "social/SNSdkDelegate.h"
#include "tests/support/MainLoopWait.h"
#include "tests/support/TestHTTPSServer.h"
#include "tests/support/TestSupport.h"

// A gate a trickled reply waits at (on the server's thread), opened by the test.
class Gate {
public:
    void wait()
    {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [&] { return open_; });
    }
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// A gate for a case whose server thread may reach it only after the case has ended (a cancelled
// request's reply goes on in the background): the server's waiter shares it, and it opens when the
// case lets go of it, so that neither a late reply nor an early return leaves the server waiting.
class HeldGate {
public:
    HeldGate() : gate_(std::make_shared<Gate>()) {}
    ~HeldGate() { gate_->open(); }
    HeldGate(const HeldGate&) = delete;
    HeldGate& operator=(const HeldGate&) = delete;
    std::function<void()> waiter() const
    {
        return [gate = gate_] { gate->wait(); };
    }
    void open() { gate_->open(); }

private:
    std::shared_ptr<Gate> gate_;
};

// Records each call as a word, with what it carried, and where it was made.
class RecordingSNDelegate : public SNSdkDelegate {
public:
    std::vector<std::string> calls;
    std::vector<bool> onMainThread;
    std::shared_ptr<SNAccessToken> token;
    std::shared_ptr<SNError> error;
    std::shared_ptr<UIViewController> presented;
    std::optional<bool> basicAuthorization;
    std::optional<bool> allowFallback;

    void snSdkNeedCaptchaEnter(const std::shared_ptr<SNError>& e) override { note("captcha", nullptr, e); }
    void snSdkTokenHasExpired(const std::shared_ptr<SNAccessToken>& t) override { note("expired", t, nullptr); }
    void snSdkUserDeniedAccess(const std::shared_ptr<SNError>& e) override { note("denied", nullptr, e); }
    void snSdkShouldPresentViewController(const std::shared_ptr<UIViewController>& controller) override
    {
        presented = controller;
        note("present", nullptr, nullptr);
    }
    void snSdkReceivedNewToken(const std::shared_ptr<SNAccessToken>& t) override { note("newToken", t, nullptr); }
    void snSdkAcceptedUserToken(const std::shared_ptr<SNAccessToken>& t) override { note("accepted", t, nullptr); }
    std::optional<bool> snSdkIsBasicAuthorization() override { return basicAuthorization; }
    std::optional<bool> snSdkAuthorizationAllowFallbackToSafari() override { return allowFallback; }

private:
    void note(const char* call, const std::shared_ptr<SNAccessToken>& t, const std::shared_ptr<SNError>& e)
    {
        calls.push_back(call);
        onMainThread.push_back(NSThread::isMainThread());
        if (t) token = t;
        if (e) error = e;
    }
};

// The same, answering a renewed token apart.
class RenewingSNDelegate : public RecordingSNDelegate {
public:
    void snSdkRenewedToken(const std::shared_ptr<SNAccessToken>& t) override
    {
        calls.push_back("renewed");
        token = t;
    }
};

class SNClientTest : public TrxTest {
protected:
    static constexpr const char* kAppId = "4871203";

    void SetUp() override
    {
        TrxTest::SetUp();
        sourceBundle = Environment::bundleFolder();
        server = std::make_unique<TestHTTPSServer>(dataFolder() / "tls");
        NSURLSessionConfiguration::setDefaultTrustAnchorFile(server->certificateFile());
        installBundle(server->hostAndPort(), server->hostAndPort());
        delegate = std::make_shared<RecordingSNDelegate>();
    }

    // What a new process on the same data folder finds, without the stored defaults: for tables whose
    // cases each need a fresh client. The server stays.
    void restartProcess()
    {
        settle();
        Environment::resetAll();
        std::filesystem::remove_all(dataFolder() / "Preferences");
        Environment::setDataFolder(dataFolder());
        Clock::setManual(startDate());
        NSURLSessionConfiguration::setDefaultTrustAnchorFile(server->certificateFile());
        installBundle(apiHost, oauthHost);
        delegate = std::make_shared<RecordingSNDelegate>();
    }

    void TearDown() override
    {
        settle();
        TrxTest::TearDown();
        server.reset();
    }

    // A bundle of the application's resources whose "SocialNetwork" hosts are the given ones.
    void installBundle(const std::string& apiHost, const std::string& oauthHost)
    {
        this->apiHost = apiHost;
        this->oauthHost = oauthHost;
        namespace fs = std::filesystem;
        const fs::path& source = sourceBundle;
        const fs::path bundle = dataFolder() / "bundle";
        fs::remove_all(bundle);
        fs::create_directories(bundle);
        for (const auto& entry : fs::directory_iterator(source)) {
            if (entry.path().filename() != "Info.plist") fs::create_directory_symlink(entry.path(), bundle / entry.path().filename());
        }
        Value info = PropertyList::fromFile(source / "Info.plist").value_or(Value::dictionary());
        info["SocialNetwork"]["APIHost"] = Value(apiHost);
        info["SocialNetwork"]["OAuthHost"] = Value(oauthHost);
        ASSERT_TRUE(PropertyList::write(info, bundle / "Info.plist", PropertyList::Format::XML));
        Environment::setBundleFolder(bundle);
    }

    // Runs the main run loop until `done` holds; real transfers take real time, so the wait is real, bounded
    // only by the hang guard. The clock stays, unless `moveClock`: then, whenever no transfer and no queue
    // work is going on, it moves on to the client's own delays (a retry, a repeat) as they come due, since
    // those wait for nothing else; how far it moves does not depend on how long the real work took.
    static ::testing::AssertionResult runUntil(const std::string& what, const std::function<bool()>& done, bool moveClock = false)
    {
        auto loop = NSRunLoop::mainRunLoop();
        return runMainLoopUntil(what, [&] {
            if (done()) return true;
            if (moveClock && dispatch_background_work_idle() && NSURLSession::transfersInFlight() == 0) {
                const NSDate next = loop->limitDateForMode(NSDefaultRunLoopMode);
                if (next < NSDate::distantFuture()) loop->runUntilDate(next);
            }
            return false;
        });
    }

    // Until the work the client started has ended: the queues idle, no transfer in flight and no operation
    // unfinished, but the `heldTransfers` and `heldOperations` a case keeps open on purpose (a reply held at
    // a gate, a paused transfer). What is left is timed work of the manual clock.
    static void settle(int64_t heldTransfers = 0, std::optional<int64_t> heldOperations = std::nullopt)
    {
        const int64_t operations = heldOperations.value_or(heldTransfers);
        EXPECT_TRUE(runMainLoopUntilQuiet([&] { return NSOperationQueue::unfinishedOperationsInAllQueues() == operations; },
                                          heldTransfers))
            << NSOperationQueue::unfinishedOperationsInAllQueues() << " operation(s) unfinished, " << operations << " held";
    }

    // Longer than any delay of the client's own (a retry 0.3 s, a repeat after too many requests 1 s, the
    // share dialog's and the login page's steps 0.3 to 1 s).
    static constexpr double kPastTheClientsDelays = 2;

    // Lets `seconds` of the manual clock pass as the application lives them: the client's delays fire as
    // they come due, and the work each one starts (transfers included) ends before the clock moves on.
    static void passTime(double seconds = kPastTheClientsDelays)
    {
        auto loop = NSRunLoop::mainRunLoop();
        const NSDate end = NSDate::date().dateByAddingTimeInterval(seconds);
        for (;;) {
            settle();
            const NSDate next = loop->limitDateForMode(NSDefaultRunLoopMode);
            if (!(NSDate::date() < end)) return;
            loop->runUntilDate(next < end ? next : end);
        }
    }

    static NSURL url(const std::string& text)
    {
        auto parsed = NSURL::URLWithString(text);
        EXPECT_TRUE(parsed.has_value()) << text;
        return parsed.value_or(*NSURL::URLWithString("invalid:"));
    }

    std::unique_ptr<TestHTTPSServer> server;
    std::filesystem::path sourceBundle;
    std::string apiHost;
    std::string oauthHost;
    std::shared_ptr<RecordingSNDelegate> delegate;
};
