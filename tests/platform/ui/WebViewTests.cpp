/*
 * Tests the web view's load cycle against a local HTTPS test server whose certificate is made the
 * default trust anchor. A recorder delegate logs each callback as a short word, so a whole
 * sequence of offers, starts, finishes and failures can be compared at once. The fixture registers
 * a redirect chain that sets a cookie on its first hop, a 404 page, a redirect to a foreign scheme
 * and a held "/slow" path, then creates the view and attaches the recorder. Tests drive loads
 * through load() or loadRequest() and wait on the main loop, then compare the recorded events with
 * the paths the server actually received. The recorder's over flag must be cleared between loads,
 * because load() stops waiting as soon as it is set.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSHTTPCookieStorage.h"
#include "platform/foundation/NSURLSession.h"
#include "platform/ui/UIWebView.h"
#include "tests/support/MainLoopWait.h"
#include "tests/support/RefusingPort.h"
#include "tests/support/TestHTTPSServer.h"
#include "tests/support/TestSupport.h"

namespace {

// Records the calls as words ("start /a", "did-start", "finish", "fail -999") and answers should-start
// with NO for the paths listed in `refuse`.
struct WebRecorder : UIWebViewDelegate {
    // Callbacks in the order they arrived, each as one word plus its path or error code.
    std::vector<std::string> events;
    // Each offered request is compared with these through pathOf, so an https target is matched by
    // path alone and any other by its whole URL.
    std::vector<std::string> refuse;
    // Set by finish or fail and never cleared by the recorder itself; tests reset it before
    // reusing the same recorder.
    bool over = false;

    static std::string pathOf(const NSURLRequest& request)
    {
        const NSURL& url = request.URL();
        return url.scheme() == "https" ? url.path() : url.absoluteString();
    }
    bool webViewShouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request, UIWebViewNavigationType type) override
    {
        // The offer is logged before the refusal check, so a refused request still shows up; a
        // reload adds a suffix, e.g. "offer /missing (reload)".
        events.push_back("offer " + pathOf(request) + (type == UIWebViewNavigationTypeReload ? " (reload)" : ""));
        for (const auto& path : refuse) {
            if (pathOf(request) == path) return false;
        }
        return true;
    }
    void webViewDidStartLoad(UIWebView&) override { events.push_back("did-start"); }
    void webViewDidFinishLoad(UIWebView&) override
    {
        events.push_back("finish");
        over = true;
    }
    void webViewDidFailLoadWithError(UIWebView&, const NSError& error) override
    {
        events.push_back("fail " + std::to_string(error.code));
        over = true;
    }
};

class WebViewTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        server = std::make_unique<TestHTTPSServer>(dataFolder() / "tls");
        // Must be set before any load so the session accepts the test server's certificate.
        NSURLSessionConfiguration::setDefaultTrustAnchorFile(server->certificateFile());
        // Builds a 302 handler whose Location header comes after any extra headers; the headers
        // are captured by value, so each handler keeps its own copy.
        auto redirect = [](std::string to, std::vector<std::pair<std::string, std::string>> more = {}) {
            more.emplace_back("Location", to);
            return [to, more](const TestHTTPSServer::Request&) { return TestHTTPSServer::Reply{302, "moved", "text/plain", more}; };
        };
        // The cookie is set on the first hop only, so it can reach "/page" only through the shared
        // cookie jar.
        server->on("GET", "/start", redirect("/middle", {{"Set-Cookie", "visit=1; Path=/"}}));
        server->on("GET", "/middle", redirect("/page"));
        server->on("GET", "/away", redirect("otherapp://done#token=1"));
        server->on("GET", "/page", [](const TestHTTPSServer::Request& r) {
            // Echoing the Cookie header lets the test see exactly what the jar sent back.
            return TestHTTPSServer::Reply{200, "<p>page</p> cookie=" + r.header("Cookie"), "text/html"};
        });
        server->on("GET", "/missing", [](const auto&) { return TestHTTPSServer::Reply{404, "gone", "text/html"}; });
        // Requests to "/slow" get no reply, so a load of it keeps running until it is replaced or
        // stopped.
        server->holdReplies("/slow");
        webView = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 480));
        recorder = std::make_shared<WebRecorder>();
        webView->setDelegate(recorder);
    }
    void TearDown() override
    {
        // The view is released before the base teardown and the server last of all.
        webView.reset();
        TrxTest::TearDown();
        server.reset();
    }

    NSURLRequest request(const std::string& path) const { return NSURLRequest(*NSURL::URLWithString(server->origin() + path)); }
    std::vector<std::string> paths() const
    {
        std::vector<std::string> seen;
        for (const auto& r : server->requests()) seen.push_back(r.path);
        return seen;
    }
    // Loads and runs the main loop until the load is over or stopped quietly.
    void load(const std::string& path)
    {
        webView->loadRequest(request(path));
        // Also ends on !isLoading, since a refused or foreign target ends the load without finish
        // or fail.
        ASSERT_TRUE(runMainLoopUntil("the load to end or be stopped", [&] { return recorder->over || !webView->isLoading(); }));
    }

    std::unique_ptr<TestHTTPSServer> server;
    std::shared_ptr<UIWebView> webView;
    std::shared_ptr<WebRecorder> recorder;
};

TEST_F(WebViewTest, EachRedirectIsOfferedBeforeItIsFetchedAndTheLastPageFinishes)
{
    load("/start");
    // Only the first offer is followed by did-start; the redirects are offered without a new
    // start, and one finish ends the chain.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"offer /start", "did-start", "offer /middle", "offer /page", "finish"}));
    EXPECT_EQ(paths(), (std::vector<std::string>{"/start", "/middle", "/page"}));
    ASSERT_TRUE(webView->pageResponse());
    EXPECT_EQ(webView->pageResponse()->statusCode(), 200);
    // The cookie set on the way went to the shared jar and back to the server.
    EXPECT_EQ(std::string(webView->pageData().begin(), webView->pageData().end()), "<p>page</p> cookie=visit=1");
    EXPECT_FALSE(NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookiesForURL(request("/").URL()).empty());
    EXPECT_EQ(webView->request()->URL().path(), "/page");

    // An error status is a page too.
    recorder->events.clear();
    recorder->over = false;
    load("/missing");
    EXPECT_EQ(recorder->events.back(), "finish");
    EXPECT_EQ(webView->pageResponse()->statusCode(), 404);

    recorder->events.clear();
    recorder->over = false;
    // Repeats the last request, "/missing", which is offered again with the reload navigation
    // type.
    webView->reload();
    ASSERT_TRUE(runMainLoopUntil("the load to end", [&] { return recorder->over; }));
    EXPECT_EQ(recorder->events.front(), "offer /missing (reload)");
}

TEST_F(WebViewTest, ARefusedOrForeignTargetEndsTheLoadQuietlyWithoutFetchingIt)
{
    struct Case {
        const char* name;
        const char* path;
        std::vector<std::string> refuse;
        std::vector<std::string> events;
        std::vector<std::string> fetched;
    };
    // A refusal at the first request ends it before did-start and fetches nothing; a refused
    // redirect fetches only "/start"; the foreign target is offered but never fetched.
    const Case cases[] = {
        {"refused first request", "/start", {"/start"}, {"offer /start"}, {}},
        {"refused redirect", "/start", {"/middle"}, {"offer /start", "did-start", "offer /middle"}, {"/start"}},
        {"other scheme", "/away", {}, {"offer /away", "did-start", "offer otherapp://done#token=1"}, {"/away"}},
    };
    for (const Case& c : cases) {
        // The server's log only grows, so this index lets each case count only its own fetches.
        const size_t before = server->requests().size();
        // A fresh recorder per case keeps both the events and the over flag of the previous case
        // out.
        recorder = std::make_shared<WebRecorder>();
        recorder->refuse = c.refuse;
        webView->setDelegate(recorder);
        load(c.path);
        // Anything still on its way would show up while the loop runs on.
        ASSERT_TRUE(runMainLoopUntil("no transfer in flight", [&] { return NSURLSession::transfersInFlight() == 0; })) << "case " << c.name;
        // One more pass of the loop so that any late callback would still be recorded before the
        // check.
        NSRunLoop::mainRunLoop()->runFor(0);
        EXPECT_EQ(recorder->events, c.events) << "case " << c.name;
        std::vector<std::string> fetched;
        for (size_t i = before; i < server->requests().size(); ++i) fetched.push_back(server->requests()[i].path);
        EXPECT_EQ(fetched, c.fetched) << "case " << c.name;
        EXPECT_FALSE(webView->isLoading()) << "case " << c.name;
    }
}

TEST_F(WebViewTest, FailuresAndCancelledLoadsReachDidFail)
{
    RefusingPort refusing;
    // The refused connection ends in NSURLErrorCannotConnectToHost rather than a page.
    webView->loadRequest(NSURLRequest(*NSURL::URLWithString(refusing.origin() + "/x")));
    ASSERT_TRUE(runMainLoopUntil("the load to end", [&] { return recorder->over; }));
    EXPECT_EQ(recorder->events.back(), "fail " + std::to_string(NSURLErrorCannotConnectToHost));

    // A new load ends the running one at once with -999; so does a stop.
    recorder->events.clear();
    webView->loadRequest(request("/slow"));
    // Waits until the server holds "/slow", so the load is really in flight when it is replaced.
    ASSERT_TRUE(runMainLoopUntil("the server's first request", [&] { return server->requests().size() == 1; }));
    webView->loadRequest(request("/page"));
    // The fail is delivered synchronously inside the second loadRequest, before the new request's
    // offer.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"offer /slow", "did-start", "fail -999", "offer /page", "did-start"}));
    ASSERT_TRUE(runMainLoopUntil("the load to finish", [&] { return recorder->events.back() == "finish"; }));

    recorder->events.clear();
    webView->loadRequest(request("/slow"));
    webView->stopLoading();
    EXPECT_EQ(recorder->events.back(), "fail -999");
    EXPECT_FALSE(webView->isLoading());
    // A second stop on an idle view adds nothing: the three events stay offer, did-start, fail.
    webView->stopLoading();
    EXPECT_EQ(recorder->events.size(), 3u);
    // Lets the cancelled "/slow" transfer drain so it does not outlive the test.
    ASSERT_TRUE(runMainLoopUntil("no transfer in flight", [] { return NSURLSession::transfersInFlight() == 0; }));
}

}  // namespace
