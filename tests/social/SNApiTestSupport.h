#pragma once
// The fixture of the API tests: the fake API server, a signed-in client with the server's token, and a
// way to run a request until its outcome has come.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "social/SNAuthorizeController.h"
#include "social/SNRequest.h"
#include "social/SNSdk.h"
#include "tests/social/SNTestSupport.h"
#include "tests/support/FakeSNApiServer.h"

// What a request's blocks received, and on which thread.
struct RequestOutcome {
    std::vector<std::shared_ptr<SNResponse>> responses;
    std::vector<NSError> errors;
    std::vector<bool> onMainThread;
    size_t count() const { return responses.size() + errors.size(); }
    const NSError& error() const { return errors.at(0); }
    std::shared_ptr<SNError> record() const { return SNError::snError(errors.at(0)); }
};

class SNApiTest : public SNClientTest {
protected:
    void SetUp() override
    {
        SNClientTest::SetUp();
        api = std::make_unique<FakeSNApiServer>(*server);
        signIn(api->account().secret);
    }

    void TearDown() override
    {
        settle();
        api.reset();
        SNClientTest::TearDown();
    }

    // The client holds the server's token (with or without its secret), received now, for a day.
    std::shared_ptr<SNAccessToken> signIn(std::optional<std::string> secret)
    {
        auto token = SNAccessToken::tokenWithToken(api->account().accessToken, std::move(secret),
                                                   std::to_string(api->account().userId));
        token->setExpiresIn("86400");
        token->setCreated(NSDate::date().timeIntervalSince1970());
        SNSdk::initializeWithDelegate(delegate, kAppId, token);
        delegate->calls.clear();
        delegate->onMainThread.clear();
        return token;
    }

    // Sets the request's blocks to record into the outcome, starts it and runs until an outcome came
    // (moving the clock to the client's own delays), then until the client is quiet, to catch a second
    // outcome.
    static std::shared_ptr<RequestOutcome> execute(const std::shared_ptr<SNRequest>& request, bool wait = true)
    {
        auto outcome = std::make_shared<RequestOutcome>();
        // Held weakly: an error's record holds its request, which holds these blocks.
        std::weak_ptr<RequestOutcome> weak = outcome;
        request->executeWithResultBlock(
            [weak](const std::shared_ptr<SNResponse>& response) {
                if (auto o = weak.lock()) {
                    o->responses.push_back(response);
                    o->onMainThread.push_back(NSThread::isMainThread());
                }
            },
            [weak](const NSError& error) {
                if (auto o = weak.lock()) {
                    o->errors.push_back(error);
                    o->onMainThread.push_back(NSThread::isMainThread());
                }
            });
        if (wait) finish(outcome);
        return outcome;
    }

    static void finish(const std::shared_ptr<RequestOutcome>& outcome)
    {
        EXPECT_TRUE(runUntil("the call's outcome", [&] { return outcome->count() > 0; }, true));
        settle();
    }

    std::unique_ptr<FakeSNApiServer> api;
};

// The same with a visible window whose root screen the client's screens are presented over.
class SNScreenTest : public SNApiTest {
protected:
    void SetUp() override
    {
        SNApiTest::SetUp();
        root = std::make_shared<UIViewController>();
        window = std::make_shared<UIWindow>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> root;
};
