/*
 * Tests the beta update flow end to end against the local HTTPS test server. The client builds the
 * check URL from the configured endpoint, fetches the reply and accepts only a dictionary. The
 * controller turns an offer into an install alert, suspends further checks for the configured
 * time, and schedules a retry after a failed check. The fixture gives each test a fresh client and
 * controller and records every https URL the app asks to open. Tests script the server with
 * answerChecks, move time through the main run loop or the test clock, and call settleChecks so no
 * queued work outlives a step.
 */
#include "crashreporting/BBXBetaController.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crashreporting/BBXBetaClient.h"
#include "crashreporting/BBXSettings.h"
#include "crashreporting/BBXWebClient/BBXWebClientError.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"
#include "tests/crashreporting/CrashReportingTestSupport.h"
#include "tests/support/UIDriver.h"

namespace {

class BBXBetaTest : public CrashReportingNetworkTest {
protected:
    BBXBetaTest()
    {
        // Set in the constructor, so the bundle change is already in place when the base fixture's
        // SetUp runs.
        bundleChange = [](Value& info) { info["BlackboxSignedForDistribution"] = Value(true); };
    }

    void SetUp() override
    {
        CrashReportingNetworkTest::SetUp();
        // The client is built and given the test delegate before the controller takes it, so any
        // check the controller starts already sees the delegate's identity.
        betaClient = std::make_shared<BBXBetaClient>();
        betaClient->setDelegate(delegate);
        beta = std::make_shared<BBXBetaController>();
        beta->setBetaClient(betaClient);
        // Instead of opening URLs, the handler appends each https URL to opened under mutex and
        // reports it as handled; the install tests compare that list.
        UIApplication::registerURLHandler("https", [this](const std::string& url) {
            std::lock_guard lock(mutex);
            opened.push_back(url);
            return true;
        });
    }

    void TearDown() override
    {
        // Settling first means a check still in flight cannot finish after the URL handler and the
        // window are gone.
        settleChecks();
        UIApplication::unregisterURLHandler("https");
        if (window) window->setHidden(true);
        CrashReportingNetworkTest::TearDown();
    }

    // Settings whose update endpoint is the test server's check (or none), suspending checks for `suspend`.
    std::shared_ptr<BBXSettings> settings(bool endpoint = true, int64_t suspend = 3600) const
    {
        // The suspension is in seconds: with the default 3600, checks stay suspended after
        // runFor(3599) and resume after one more second, as the offer test shows.
        Value::Dictionary betaSection{{"update_suspend_duration", Value(static_cast<long long>(suspend))}};
        // The endpoint's own query (channel=qa) must survive next to the parameters the client
        // appends; the identity test checks for it.
        if (endpoint) betaSection["update_endpoint"] = Value(server->origin() + "/beta/check?channel=qa");
        return std::make_shared<BBXSettings>("", Value::Dictionary{{"settings_version", Value(2)}, {"beta", Value(betaSection)}});
    }

    // The check answers the replies in turn (the last one from then on).
    void answerChecks(std::vector<TestHTTPSServer::Reply> replies)
    {
        // The counter is shared by every copy of the handler, and fetch_add gives each request its
        // own index.
        auto count = std::make_shared<std::atomic<size_t>>(0);
        server->on("GET", "/beta/check", [replies, count](const TestHTTPSServer::Request&) {
            const size_t index = count->fetch_add(1);
            // With replies {failure, offer}, request 0 gets the failure, request 1 the offer, and
            // request 5 gets min(5, 1) = 1, which is the offer again.
            return replies[std::min(index, replies.size() - 1)];
        });
    }

    static TestHTTPSServer::Reply json(const Value& body, int status = 200)
    {
        return {status, *NSJSONSerialization::dataWithJSONObject(body), "application/json", {}};
    }

    static Value offer(bool withURL = true)
    {
        // Without url the reply has no install page. The tests show the controller then offers a
        // build it already holds, and offers nothing if it holds none.
        Value::Dictionary reply{{"version_string", Value("1.1 (8)")}};
        if (withURL) reply["url"] = Value("https://install.blackbox.example/builds/8");
        return Value(reply);
    }

    // Everything the controller started has ended: its queue ran, no check is in flight, the main queue ran.
    void settleChecks()
    {
        // The first drain makes sure any check the controller decided on has been handed to the
        // web client, so the transaction count below covers it.
        dispatch_sync(beta->queue(), [] {});
        EXPECT_TRUE(runMainLoopUntil("the beta client's transactions to end", [&] { return betaClient->webClient()->runningTransactionCount() == 0; }));
        // A finished transaction can pass its result back to the controller queue, so that queue
        // is drained again. The zero-length run then delivers blocks posted to the main queue,
        // such as showing an alert.
        dispatch_sync(beta->queue(), [] {});
        NSRunLoop::mainRunLoop()->runFor(0);
    }

    void showWindow()
    {
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
    }

    std::shared_ptr<UIAlertView> waitForAlert()
    {
        // Waits for an alert, then takes the most recently shown one. Returns null if none
        // appeared, and the EXPECT has already reported the failure.
        EXPECT_TRUE(runMainLoopUntil("an alert", [] { return !UIAlertView::visibleAlertViews().empty(); }));
        auto shown = UIAlertView::visibleAlertViews();
        return shown.empty() ? nullptr : shown.back();
    }

    // Counts every request the server recorded. In these tests that is only the check endpoint.
    size_t checks() const { return server->requests().size(); }

    std::shared_ptr<BBXBetaClient> betaClient;
    std::shared_ptr<BBXBetaController> beta;
    std::shared_ptr<UIWindow> window;
    std::mutex mutex;
    std::vector<std::string> opened;
};

TEST_F(BBXBetaTest, TheQueryIsAppendedWithTheRightSeparator)
{
    struct Case {
        const char* name;
        std::optional<std::string> endpoint;
        std::string shortVersion;
        std::optional<std::string> expected;   // "<q>" stands for the rest of the query
    };
    const std::string instance = betaClient->instanceIdentifier();
    // Parameters are appended in name order. The separator is '?' for a bare endpoint and '&'
    // after an existing query, so an endpoint ending in '?' gives "?&". An empty display version
    // drops display_version, and "1.0 beta&x" is sent escaped as "1.0%20beta%26x".
    const Case cases[] = {
        {"plain endpoint", "https://beta.example/check", "1.0",
         "https://beta.example/check?build_version=1&display_version=1.0&instance=" + instance + "&source=3"},
        {"endpoint with a query", "https://beta.example/check?app=7", "1.0",
         "https://beta.example/check?app=7&build_version=1&display_version=1.0&instance=" + instance + "&source=3"},
        {"escaped display version", "https://beta.example/check", "1.0 beta&x",
         "https://beta.example/check?build_version=1&display_version=1.0%20beta%26x&instance=" + instance + "&source=3"},
        {"no display version", "https://beta.example/check?", "", "https://beta.example/check?&build_version=1&instance=" + instance + "&source=3"},
        {"no endpoint", std::nullopt, "1.0", std::nullopt},
    };
    for (const Case& c : cases) {
        // The delegate's short version is what the client sends as display_version.
        delegate->shortVersion = c.shortVersion;
        const std::optional<NSURL> endpoint = c.endpoint ? NSURL::URLWithString(*c.endpoint) : std::nullopt;
        const std::optional<NSURL> url = betaClient->appendUpdateQueryParamsToURL(endpoint);
        EXPECT_EQ(url ? std::optional<std::string>(url->absoluteString()) : std::nullopt, c.expected) << "case " << c.name;
    }
}

TEST_F(BBXBetaTest, TheCheckSendsTheIdentityAndTakesOnlyADictionary)
{
    struct Case {
        const char* name;
        TestHTTPSServer::Reply reply;
        bool endpoint;
        bool dictionary;
        std::string errorDomain;
        int64_t errorCode;
    };
    // Only a 200 reply whose body is a JSON dictionary yields a dictionary. An array, a 500 status
    // or plain text each fail with code -1 in the beta domain, and a missing endpoint fails with
    // the web client's no-URL error without sending a request.
    const Case cases[] = {
        {"offer", json(offer()), true, true, "", 0},
        {"array", json(Value(Value::Array{offer()})), true, false, BBXBetaErrorDomain, -1},
        {"server error", json(offer(), 500), true, false, BBXBetaErrorDomain, -1},
        {"text", {200, "no update", "text/plain", {}}, true, false, BBXBetaErrorDomain, -1},
        {"no endpoint", {}, false, false, BBXWebClientErrorDomain, BBXWebClientErrorNoURL},
    };
    for (const Case& c : cases) {
        answerChecks({c.reply});
        const size_t before = checks();
        std::mutex resultMutex;
        std::optional<std::pair<std::optional<Value::Dictionary>, std::optional<NSError>>> result;
        // The completion can arrive off the test thread, so the result is written under
        // resultMutex, and the main loop is spun until it is set.
        betaClient->getUpdateWithURL(c.endpoint ? settings()->betaUpdateEndpoint() : std::nullopt,
                                     [&](std::optional<Value::Dictionary> reply, std::optional<NSError> error) {
                                         std::lock_guard lock(resultMutex);
                                         result.emplace(std::move(reply), std::move(error));
                                     });
        ASSERT_TRUE(runMainLoopUntil("the update check's result", [&] {
            std::lock_guard lock(resultMutex);
            return result.has_value();
        })) << "case " << c.name;
        std::lock_guard lock(resultMutex);
        EXPECT_EQ(result->first.has_value(), c.dictionary) << "case " << c.name;
        EXPECT_EQ(result->second ? result->second->domain : std::string(), c.errorDomain) << "case " << c.name;
        EXPECT_EQ(result->second ? result->second->code : 0, c.errorCode) << "case " << c.name;
        if (c.dictionary) {
            EXPECT_EQ(Value(*result->first), offer()) << "case " << c.name;
        }
        if (!c.endpoint) {
            EXPECT_EQ(checks(), before) << "case " << c.name;
            continue;
        }
        ASSERT_EQ(checks(), before + 1) << "case " << c.name;
        const auto sent = server->requests().back();
        EXPECT_EQ(sent.params.at("channel"), "qa") << "case " << c.name;
        EXPECT_EQ(sent.params.at("build_version"), "1") << "case " << c.name;
        EXPECT_EQ(sent.params.at("source"), "3") << "case " << c.name;
        EXPECT_EQ(sent.header("X-BLACKBOX-API-KEY"), delegate->apiKey) << "case " << c.name;
        // The identity header is encrypted; decrypted, it must equal the JSON header text of the
        // delegate's identification dictionary.
        EXPECT_EQ(decryptHeader(sent.header("X-BLACKBOX-D")), BBXClientBase::headerStringForDictionary(delegate->identification))
            << "case " << c.name;
    }
}

TEST_F(BBXBetaTest, ASuccessfulCheckOffersTheBuildAndSuspendsFurtherChecks)
{
    showWindow();
    answerChecks({json(offer()), json(offer(false))});
    // Without settings there is no endpoint, so checkForUpdate sends nothing.
    EXPECT_FALSE(beta->shouldGetUpdates()) << "no settings yet";
    beta->checkForUpdate();
    settleChecks();
    EXPECT_EQ(checks(), 0u);

    beta->setSettings(settings());
    beta->checkForUpdate();
    auto alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "New Build Available");
    // The message ends with the offer's version_string on its own line.
    EXPECT_EQ(alert->message(), "A new version of Trevanolix is available for testing.\n1.1 (8)");
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "Cancel");
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->firstOtherButtonIndex()), "Install");
    // The suspension starts as soon as a check succeeds, not when the alert is answered.
    EXPECT_TRUE(beta->checksSuspended());

    // Returns to the foreground during the suspension ask nothing.
    beta->applicationWillEnterForeground();
    // Two returns to the foreground during the suspension still leave the request count at one.
    beta->applicationWillEnterForeground();
    settleChecks();
    EXPECT_EQ(checks(), 1u);

    UIDriver::tapText(window, "Install");
    // Tapping Install opens the offer's URL and drops the alert, but keeps the offer.
    EXPECT_EQ(opened, std::vector<std::string>{"https://install.blackbox.example/builds/8"});
    EXPECT_FALSE(beta->updateAlert());
    ASSERT_TRUE(beta->update()) << "installing keeps the offer";

    // After the suspension the next return checks; a reply without an install page offers the held build
    // again, and cancelling forgets it.
    NSRunLoop::mainRunLoop()->runFor(3599);
    EXPECT_TRUE(beta->checksSuspended());
    NSRunLoop::mainRunLoop()->runFor(1);
    EXPECT_FALSE(beta->checksSuspended());
    // The second reply has no url, so the alert repeats the build held from the first offer.
    beta->applicationWillEnterForeground();
    alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(checks(), 2u);
    EXPECT_EQ(alert->message(), "A new version of Trevanolix is available for testing.\n1.1 (8)");
    // Cancelling clears the held offer and opens nothing, so opened still has one URL.
    UIDriver::tapText(window, "Cancel");
    EXPECT_FALSE(beta->update());
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(BBXBetaTest, ASuspensionOfNoTimeAllowsTheNextCheckAtOnce)
{
    answerChecks({json(Value(Value::Dictionary{}))});
    // A zero suspension ends after a zero-length run of the main loop, so the next foreground
    // return checks again at once.
    beta->setSettings(settings(true, 0));
    beta->checkForUpdate();
    ASSERT_TRUE(waitForRequests(1));
    settleChecks();
    NSRunLoop::mainRunLoop()->runFor(0);
    EXPECT_FALSE(beta->checksSuspended());
    // The reply is an empty dictionary: with no url nothing is held and no alert appears.
    EXPECT_FALSE(beta->update()) << "a reply without an install page offers nothing";
    beta->applicationWillEnterForeground();
    EXPECT_TRUE(waitForRequests(2));
    EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
}

TEST_F(BBXBetaTest, AFailedCheckIsRetriedOnceAfterFifteenMinutes)
{
    struct Case {
        const char* name;
        bool endpoint;
        TestHTTPSServer::Reply failure;
    };
    // The cases cover a server error, a valid reply that is not a dictionary, and no endpoint at
    // all.
    const Case cases[] = {
        {"server error", true, json(offer(), 503)},
        {"not a dictionary", true, {200, "[]", "application/json", {}}},
        {"no endpoint", false, {}},
    };
    for (const Case& c : cases) {
        // A new controller for each case keeps a pending retry from leaking into the next case;
        // the client and server are shared.
        beta = std::make_shared<BBXBetaController>();
        beta->setBetaClient(betaClient);
        answerChecks({c.failure, json(offer())});
        const size_t before = checks();
        beta->setSettings(settings(c.endpoint));
        beta->checkForUpdate();
        ASSERT_TRUE(runMainLoopUntil("the retry pending", [&] { return beta->isRetrying(); })) << "case " << c.name;
        const size_t sent = checks();
        // With no endpoint nothing is sent, yet the failure still leaves a retry pending.
        EXPECT_EQ(sent, before + (c.endpoint ? 1 : 0)) << "case " << c.name;

        // A return to the foreground before the retry sends nothing.
        beta->applicationWillEnterForeground();
        settleChecks();
        // At 899 seconds the retry has not fired, and the earlier foreground return sent nothing
        // either.
        Clock::advanceTo(NSDate{Clock::now().secondsSinceReferenceDate + 899});
        settleChecks();
        EXPECT_EQ(checks(), sent) << "case " << c.name;
        EXPECT_TRUE(beta->isRetrying()) << "case " << c.name;

        // The 900th second (fifteen minutes) fires the retry.
        Clock::advanceTo(NSDate{Clock::now().secondsSinceReferenceDate + 1});
        if (!c.endpoint) {
            // With no endpoint the retry sends nothing, and the controller ends up with a retry
            // pending again.
            ASSERT_TRUE(runMainLoopUntil("the retry pending", [&] { return beta->isRetrying(); })) << "case " << c.name;
            settleChecks();
            EXPECT_EQ(checks(), sent) << "case " << c.name;
            continue;
        }
        // The retry succeeds and offers the build.
        auto alert = waitForAlert();
        ASSERT_TRUE(alert) << "case " << c.name;
        EXPECT_EQ(checks(), sent + 1) << "case " << c.name;
        EXPECT_FALSE(beta->isRetrying()) << "case " << c.name;
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
        // Dismissing without animation and running the loop briefly lets the dismissal finish
        // before the next case runs.
        NSRunLoop::mainRunLoop()->runFor(0.5);
    }
}

}  // namespace
