/*
 * Drives the client's authorize page against the fake API server in three tests. They cover a
 * login for a client without a token, a validation page brought up by a failing API call, and a
 * page whose loads fail and are tried again. PagePresenter plays the application: it records
 * delegate calls and presents the client's navigation controller over the window's root screen,
 * where page() finds the authorize controller. Tests wait with runUntil, which moves the clock to
 * the page's delays, until the page shows or the root has nothing presented. TearDown stops any
 * loading page and waits until no transfer is in flight.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/NSHTTPCookieStorage.h"
#include "platform/foundation/NSURLError.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIWindow.h"
#include "social/SNApi.h"
#include "social/SNAuthorizeController.h"
#include "tests/social/SNApiTestSupport.h"

namespace {

using Failure = FakeSNApiServer::Failure;
using LoginAnswer = FakeSNApiServer::LoginAnswer;

// The application's part: the client's pages presented over the window's screen, animated.
class PagePresenter : public RecordingSNDelegate {
public:
    // The screen that pages are presented over; set again whenever a new presenter is made.
    std::shared_ptr<UIViewController> host;
    // The last controller the client asked to present, if it is a navigation controller; page()
    // reads its top screen.
    std::shared_ptr<UINavigationController> shown;

    void snSdkShouldPresentViewController(const std::shared_ptr<UIViewController>& controller) override
    {
        // The base records "present" first, before the presentation starts.
        RecordingSNDelegate::snSdkShouldPresentViewController(controller);
        shown = std::dynamic_pointer_cast<UINavigationController>(controller);
        // Presented animated, so closing is waited for with closes() rather than checked at once.
        host->presentViewController(controller, true);
    }
};

class SNAuthorizePageTest : public SNScreenTest {
protected:
    void SetUp() override
    {
        SNScreenTest::SetUp();
        presenter = std::make_shared<PagePresenter>();
        presenter->host = root;
    }
    void TearDown() override
    {
        // Nothing of a page may be left loading for the next test.
        if (auto p = page()) p->webView()->stopLoading();
        EXPECT_TRUE(runUntil("no transfer in flight", [] { return NSURLSession::transfersInFlight() == 0; }));
        SNScreenTest::TearDown();
    }

    std::shared_ptr<SNAuthorizeController> page() const
    {
        // Null until something was presented, and also when the top screen is not an authorize
        // page.
        return presenter->shown ? std::dynamic_pointer_cast<SNAuthorizeController>(presenter->shown->topViewController()) : nullptr;
    }
    void tapCancel() const
    {
        auto cancel = page()->navigationItem()->leftBarButtonItem();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->title(), "Cancel");
        // Calls the button's action with the item itself, as a tap would.
        cancel->action()(cancel.get());
    }
    std::vector<TestHTTPSServer::Request> requestsFor(const std::string& path) const
    {
        std::vector<TestHTTPSServer::Request> found;
        // Filters the server's whole request log, so a count taken before an action can be
        // compared with one taken after.
        for (const auto& r : server->requests()) {
            if (r.path == path) found.push_back(r);
        }
        return found;
    }
    // Runs (moving the clock to the page's delays) until the page has closed.
    ::testing::AssertionResult closes() const
    {
        // Closed means nothing presented over the root and the root not mid-presentation, so a
        // running animation does not count.
        return runUntil("the page dismissed", [&] { return root->presentedViewController() == nullptr && !root->isBeingPresented(); }, true);
    }
    // Opens the login page of a client without a token, and runs until the page shows or has closed.
    void openLoginPage()
    {
        // No token is given, so authorize opens the login page.
        SNSdk::initializeWithDelegate(presenter, kAppId);
        SNSdk::authorize({"wall", "photos"}, false, true, true);
        ASSERT_NE(page(), nullptr);
        // Either end stops the wait: an answer that needs no user closes the page without showing
        // its web view.
        EXPECT_TRUE(runUntil("the page shown or dismissed", [&] { return !page()->webView()->isHidden() || root->presentedViewController() == nullptr; }, true));
    }

    std::shared_ptr<PagePresenter> presenter;
};

// Answers that need no user close the page without loading it; a form answer shows the page and
// waits for Cancel.
TEST_F(SNAuthorizePageTest, TheLoginPageHandsTheOutcomeToTheClientWithoutLoadingIt)
{
    struct Case {
        const char* name;
        LoginAnswer answer;
        std::vector<std::string> calls;   // after "present"; the form is then cancelled
        bool loggedIn;
    };
    const Case cases[] = {
        {"granted", LoginAnswer::Token, {"newToken"}, true},
        {"denied on the page", LoginAnswer::Denial, {"denied"}, false},
        {"cancelled while a form waits", LoginAnswer::Form, {"denied"}, false},
    };
    for (const Case& c : cases) {
        restartProcess();
        auto jar = NSHTTPCookieStorage::sharedHTTPCookieStorage();
        // Each case starts in a new process with an empty jar, so the cookie check below sees this
        // case's login.
        for (const auto& cookie : jar->cookies()) jar->deleteCookie(cookie);
        // A fresh presenter keeps earlier cases' calls and shown controller out of this one.
        presenter = std::make_shared<PagePresenter>();
        presenter->host = root;
        api->setLoginAnswer(c.answer);
        // Counted first, so exactly one new /authorize request per case can be checked.
        const size_t asked = requestsFor("/authorize").size();
        openLoginPage();
        auto navigation = presenter->shown;
        ASSERT_NE(navigation, nullptr) << "case " << c.name;
        EXPECT_EQ(navigation->preferredStatusBarStyle(), 1) << "case " << c.name;
        if (c.answer == LoginAnswer::Form) {
            // The page shows, its activity button gone; only Cancel ends it.
            EXPECT_FALSE(page()->webView()->isHidden()) << "case " << c.name;
            EXPECT_EQ(page()->navigationItem()->rightBarButtonItem(), nullptr) << "case " << c.name;
            EXPECT_EQ(page()->webView()->pageResponse()->statusCode(), 200) << "case " << c.name;
            tapCancel();
        }
        EXPECT_TRUE(closes()) << "case " << c.name;
        // The controller is still reached through the navigation controller after dismissal and
        // reports itself finished.
        EXPECT_TRUE(page()->isFinished()) << "case " << c.name;

        std::vector<std::string> expected = {"present"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        // A cancelled form is reported as "denied", like a denial on the page; the error code
        // below tells them apart.
        EXPECT_EQ(presenter->calls, expected) << "case " << c.name;
        EXPECT_EQ(SNSdk::isLoggedIn(), c.loggedIn) << "case " << c.name;
        if (c.loggedIn) {
            EXPECT_EQ(presenter->token->accessTokenText(), api->account().accessToken) << "case " << c.name;
        }
        if (c.answer == LoginAnswer::Form) {
            EXPECT_EQ(presenter->error->errorCode, SN_CANCELED) << "case " << c.name;
        }

        const auto asks = requestsFor("/authorize");
        ASSERT_EQ(asks.size(), asked + 1) << "case " << c.name;   // the server's checks passed: no 400
        // The asked scopes go comma-joined, with offline added.
        EXPECT_EQ(asks.back().params.at("scope"), "wall,photos,offline") << "case " << c.name;
        // The login leaves a cookie for the server's origin in the shared jar.
        EXPECT_FALSE(NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookiesForURL(url(server->origin() + "/")).empty())
            << "case " << c.name;
    }
    EXPECT_TRUE(requestsFor("/blank.html").empty());
}

// A call failing with API error 17 brings up a validation page: a token answer repeats the call, a
// denial ends it with that error, and Cancel ends it as canceled.
TEST_F(SNAuthorizePageTest, AValidationPageRepeatsTheCallOrEndsIt)
{
    struct Case {
        const char* name;
        LoginAnswer answer;
        bool answered;         // the call went through after all
        int64_t errorCode;     // else its error: the validation error, or canceled
        int64_t apiErrorCode;
    };
    const Case cases[] = {
        {"validated", LoginAnswer::Token, true, 0, 0},
        {"refused", LoginAnswer::Denial, false, SN_API_ERROR, 17},
        {"cancelled", LoginAnswer::Form, false, SN_CANCELED, SN_CANCELED},
    };
    // Keeps SetUp's signed-in token but sends delegate calls to the presenter.
    SNSdk::initializeWithDelegate(presenter, kAppId, SNSdk::getAccessToken());
    for (const Case& c : cases) {
        presenter->calls.clear();
        // Cleared so page() and the call list see only this case's validation page.
        presenter->shown = nullptr;
        api->setLoginAnswer(c.answer);
        // Only the next wall.post fails, so the call repeated after validation is accepted.
        api->failNext("wall.post", Failure{Failure::ApiError, 17, "Validation required"});
        // Not waited on, since the outcome comes only after the page is dealt with.
        auto outcome = execute(SNApi::wall()->post({{"message", Value("hi")}}), false);
        ASSERT_TRUE(runUntil("the authorize page", [&] { return page() != nullptr; })) << "case " << c.name;
        // A page the network answers at once may already have taken its outcome (and let go of the error)
        // by the time it is seen; one that waits for the user still holds it.
        if (c.answer == LoginAnswer::Form) {
            ASSERT_NE(page()->validationError(), nullptr) << "case " << c.name;
        }
        if (auto error = page()->validationError()) {
            EXPECT_EQ(error->errorCode, 17) << "case " << c.name;
        }
        if (c.answer == LoginAnswer::Form) {
            ASSERT_TRUE(runUntil("the page's web view shown", [&] { return !page()->webView()->isHidden(); }, true)) << "case " << c.name;
            tapCancel();
        }
        EXPECT_TRUE(closes()) << "case " << c.name;
        // Collects the call's outcome, including any repeat the validation allowed.
        finish(outcome);
        if (c.answered) {
            ASSERT_EQ(outcome->responses.size(), 1u) << "case " << c.name;
            EXPECT_TRUE(api->calls("wall.post").back().accepted) << "case " << c.name;
        } else {
            ASSERT_EQ(outcome->errors.size(), 1u) << "case " << c.name;
            EXPECT_EQ(outcome->error().code, c.errorCode) << "case " << c.name;
            ASSERT_NE(outcome->record(), nullptr) << "case " << c.name;
            // The record keeps the API code: 17 for a refusal, or SN_CANCELED for a cancel.
            EXPECT_EQ(outcome->record()->errorCode, c.apiErrorCode) << "case " << c.name;
        }
        // The validation page says nothing to the application but that it is there (a refusal is
        // reported as the client reports any).
        EXPECT_EQ(presenter->calls.front(), "present") << "case " << c.name;
        if (c.answer != LoginAnswer::Denial) {
            EXPECT_EQ(presenter->calls.size(), 1u) << "case " << c.name;
        }
        // Once the outcome is in, the client no longer waits for a page callback.
        EXPECT_FALSE(SNSdk::instance()->isAwaitingCallback()) << "case " << c.name;
    }
    // One /authorize request per case, three in all.
    EXPECT_EQ(requestsFor("/authorize").size(), 3u);
    EXPECT_TRUE(requestsFor("/blank.html").empty());
}

// Two dropped /authorize loads show the connection warning; the page tries again at least half a
// second later, and the third load brings a new token.
TEST_F(SNAuthorizePageTest, AFailedLoadWarnsAndIsTriedAgainHalfASecondLater)
{
    // The count 2 drops the first two requests, so the third goes through.
    api->failNext("authorize", Failure{Failure::Dropped}, 2);
    SNSdk::initializeWithDelegate(presenter, kAppId);
    SNSdk::authorize({"wall"}, false, true, true);
    ASSERT_NE(page(), nullptr);
    ASSERT_TRUE(runUntil("the warning shown", [&] { return !page()->warningLabel()->isHidden(); }));
    EXPECT_EQ(page()->warningLabel()->text(), "Please check your internet connection");
    // When the warning appeared, to measure the delay before the next try.
    const NSDate failedAt = Clock::now();
    // A load cancelled as the page moves on is no failure.
    page()->warningLabel()->setHidden(true);
    // A cancellation error passed in directly must leave the warning hidden.
    page()->webViewDidFailLoadWithError(*page()->webView(), NSURLErrorMake(NSURLErrorCancelled, ""));
    EXPECT_TRUE(page()->warningLabel()->isHidden());

    ASSERT_TRUE(runUntil("the second /authorize request", [&] { return requestsFor("/authorize").size() == 2; }, true));
    // runUntil moves the clock, so this gap is the page's own delay, at least half a second.
    EXPECT_GE(Clock::now().timeIntervalSinceDate(failedAt), 0.5);
    EXPECT_TRUE(closes());
    EXPECT_EQ(requestsFor("/authorize").size(), 3u);
    EXPECT_EQ(presenter->calls, (std::vector<std::string>{"present", "newToken"}));
    EXPECT_TRUE(requestsFor("/blank.html").empty());
}

}  // namespace
