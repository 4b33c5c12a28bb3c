/*
 * Runs NSURLSession against a local HTTPS test server, whose certificate SetUp installs as the
 * default trust anchor. Tasks are driven three ways. sendSynchronousRequest blocks for the result,
 * and runTask waits on a promise set by a completion handler on the session's worker thread.
 * TestQueue takes the work a session posts and runs it on the test thread until a condition holds,
 * so delegate and completion calls arrive in order on one thread. The tests cover methods and
 * bodies, status codes, callback threads, delegate event order, redirect decisions, trust,
 * timeouts, cancellation, transport errors, cookies and stored requests.
 */
#include "platform/foundation/NSURLSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <thread>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "tests/support/MainLoopWait.h"
#include "tests/support/TestHTTPSServer.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

// Copies response bytes into a string for comparison.
std::string text(const Value::Data& data)
{
    return std::string(data.begin(), data.end());
}

// A serial queue that the test thread drains, standing in for the main queue.
class TestQueue {
public:
    // Returns the poster a session uses for its callbacks: it queues the work under the lock and
    // wakes runUntil. The lambda captures this, so the TestQueue must outlive every session given
    // the poster.
    NSURLSessionCallbackQueue poster()
    {
        return [this](std::function<void()> work) {
            {
                std::lock_guard lock(mutex_);
                work_.push_back(std::move(work));
            }
            ready_.notify_one();
        };
    }
    // Runs posted work on this thread until `done` holds (`what` names it); fails when nothing came
    // within the hang guard.
    ::testing::AssertionResult runUntil(const std::string& what, const std::function<bool()>& done)
    {
        while (!done()) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                // Waits up to kHangGuard; the predicate form copes with spurious wakeups and with
                // work posted before the wait began.
                if (!ready_.wait_for(lock, kHangGuard, [this] { return !work_.empty(); }))
                    return ::testing::AssertionFailure() << "still waiting for " << what << " after " << kHangGuard.count()
                                                         << " s: nothing was posted";
                work = std::move(work_.front());
                work_.pop_front();
            }
            // Work runs outside the lock, so a callback can post more work without blocking on the
            // mutex.
            work();
        }
        return ::testing::AssertionSuccess();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> work_;
};

// Holds what a completion handler got, each part set only if the handler received it, and the
// thread it ran on.
struct Outcome {
    std::optional<Value::Data> data;
    std::optional<NSHTTPURLResponse> response;
    std::optional<NSError> error;
    std::thread::id thread;
};

class NSURLSessionTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        // Each test gets its own server with TLS files under the data folder; trusting its
        // certificate by default lets the shared session reach it.
        server = std::make_unique<TestHTTPSServer>(dataFolder() / "tls");
        NSURLSessionConfiguration::setDefaultTrustAnchorFile(server->certificateFile());
        // Every test in this fixture can fetch /hello, which answers 200 with the text "hello".
        server->on("GET", "/hello", [](const auto&) { return TestHTTPSServer::Reply{200, "hello", "text/plain", {}}; });
    }
    void TearDown() override
    {
        TrxTest::TearDown();
        server.reset();
    }

    NSURL url(const std::string& path) const { return *NSURL::URLWithString(server->origin() + path); }

    // Runs a task to its end with the completion handler on the session's worker thread.
    static Outcome runTask(NSURLSession& session, const NSURLRequest& request)
    {
        // The handler captures promise by reference, which holds because runTask returns only
        // after future.get has the outcome.
        std::promise<Outcome> promise;
        auto task = session.dataTaskWithRequest(request, [&](const Value::Data* data, const NSHTTPURLResponse* response,
                                                             const NSError* error) {
            Outcome outcome;
            if (data) outcome.data = *data;
            if (response) outcome.response = *response;
            if (error) outcome.error = *error;
            outcome.thread = std::this_thread::get_id();
            promise.set_value(std::move(outcome));
        });
        auto future = promise.get_future();
        task->resume();
        // On a hang, the task is cancelled so that its completion with the cancellation error
        // fills the future and get returns.
        if (future.wait_for(kHangGuard) != std::future_status::ready) {
            ADD_FAILURE() << "still waiting for the task's completion after " << kHangGuard.count() << " s";
            task->cancel();
        }
        return future.get();
    }

    std::unique_ptr<TestHTTPSServer> server;
};

TEST_F(NSURLSessionTest, SendsMethodHeadersAndBodyAndReadsTheReply)
{
    auto echo = [](const TestHTTPSServer::Request& r) {
        return TestHTTPSServer::Reply{201, r.method + "|" + r.body + "|" + r.header("X-Probe") + "|" + r.header("Content-Type"),
                                      "text/plain", {{"X-Reply", "yes"}}};
    };
    // One echo handler serves the four methods and answers with the method, the body and two
    // request headers joined by |.
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) server->on(method, "/echo", echo);
    struct Case {
        const char* method;
        std::optional<std::string> body;
        const char* expected;
    };
    const Case cases[] = {
        {"POST", "a=1&b=2", "POST|a=1&b=2|probe|application/json"},
        {"PUT", "{\"k\":1}", "PUT|{\"k\":1}|probe|application/json"},
        {"DELETE", std::nullopt, "DELETE||probe|application/json"},
        {"PATCH", "x", "PATCH|x|probe|application/json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        NSMutableURLRequest request(url("/echo"));
        request.setHTTPMethod(c.method);
        // The header is set in lower case and read by the server as X-Probe, and the reply header
        // is read as x-reply, so header names match without regard to case.
        request.setValue("probe", "x-probe");
        request.setValue("application/json", "Content-Type");
        // DELETE sends no body, and the echo then has an empty middle field.
        if (c.body) request.setHTTPBody(*c.body);

        std::optional<NSHTTPURLResponse> response;
        NSError error;
        // sendSynchronousRequest returns the body, or nothing with error filled in.
        auto data = NSURLSession::sharedSession()->sendSynchronousRequest(request, &response, &error);
        ASSERT_TRUE(data) << error.description();
        EXPECT_EQ(text(*data), c.expected);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->statusCode(), 201);
        EXPECT_EQ(response->valueForHTTPHeaderField("x-reply"), "yes");
        EXPECT_EQ(response->MIMEType(), "text/plain");
        EXPECT_EQ(response->URL(), url("/echo"));
    }
}

TEST_F(NSURLSessionTest, AnErrorStatusIsAReplyNotAFailure)
{
    // The server answers an unregistered path with 404 and "no handler"; that is data plus a
    // response, with no error.
    Outcome outcome = runTask(*NSURLSession::sharedSession(), NSURLRequest(url("/missing")));
    EXPECT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.data);
    EXPECT_EQ(text(*outcome.data), "no handler");
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->statusCode(), 404);
}

TEST_F(NSURLSessionTest, CompletionRunsOnTheSessionsQueueAndTasksAreIndependent)
{
    TestQueue queue;
    // With a custom poster, completions run on whichever thread drains the queue: here the test
    // thread inside runUntil, which is why outcomes needs no lock.
    auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(), nullptr,
                                                          queue.poster());
    std::vector<Outcome> outcomes;
    std::vector<std::shared_ptr<NSURLSessionDataTask>> tasks;
    for (const char* path : {"/hello", "/missing", "/hello"}) {
        tasks.push_back(session->dataTaskWithRequest(NSURLRequest(url(path)), [&](const Value::Data* data,
                                                                                  const NSHTTPURLResponse* response,
                                                                                  const NSError* error) {
            outcomes.push_back({data ? std::optional(*data) : std::nullopt, response ? std::optional(*response) : std::nullopt,
                                error ? std::optional(*error) : std::nullopt, std::this_thread::get_id()});
        }));
    }
    // A new task stays suspended until resume is called.
    EXPECT_EQ(tasks[0]->state(), NSURLSessionTaskState::Suspended);
    for (auto& task : tasks) task->resume();
    ASSERT_TRUE(queue.runUntil("the three outcomes", [&] { return outcomes.size() == 3; }));
    std::multiset<int64_t> statuses;
    for (const auto& outcome : outcomes) {
        EXPECT_EQ(outcome.thread, std::this_thread::get_id());
        ASSERT_TRUE(outcome.response);
        statuses.insert(outcome.response->statusCode());
    }
    // Completion order is not fixed, so the statuses are compared as a multiset.
    EXPECT_EQ(statuses, (std::multiset<int64_t>{200, 200, 404}));
    EXPECT_NE(tasks[0]->taskIdentifier(), tasks[1]->taskIdentifier());
    EXPECT_EQ(tasks[2]->state(), NSURLSessionTaskState::Completed);
}

TEST_F(NSURLSessionTest, CompletionsCanRunOnTheMainThread)
{
    bool done = false;
    auto check = [&](const Value::Data* data, const NSHTTPURLResponse*, const NSError*) {
        EXPECT_TRUE(NSThread::isMainThread());
        EXPECT_EQ(text(*data), "hello");
        done = true;
    };
    auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
    // Both the main dispatch queue and the main operation queue run completions on the main
    // thread, so each session is checked in turn.
    for (auto session : {NSURLSession::sessionWithConfiguration(configuration, nullptr, dispatch_get_main_queue()),
                         NSURLSession::sessionWithConfiguration(configuration, nullptr, NSOperationQueue::mainQueue())}) {
        done = false;
        session->dataTaskWithURL(url("/hello"), check)->resume();
        // The reply comes in real time; the main loop runs what the session posts to it meanwhile.
        EXPECT_TRUE(runMainLoopUntil("the completion on the main queue", [&] { return done; }));
    }
}

TEST_F(NSURLSessionTest, DelegateHearsResponseThenDataThenCompletion)
{
    // 300000 bytes with a changing letter at each 97th byte, so a dropped, doubled or reordered
    // chunk changes the body.
    std::string big(300000, 'x');
    for (size_t i = 0; i < big.size(); i += 97) big[i] = char('a' + i % 26);
    server->on("GET", "/big", [&](const auto&) { return TestHTTPSServer::Reply{200, big, "application/octet-stream", {}}; });
    server->on("POST", "/upload", [](const auto& r) { return TestHTTPSServer::Reply{200, std::to_string(r.body.size()), "text/plain", {}}; });

    // Turns delegate calls into readable events, in the order they arrive on the test thread.
    struct Recorder : NSURLSessionDelegate {
        std::vector<std::string> events;
        std::string body;
        int64_t sent = 0;
        bool done = false;
        void URLSessionDataTaskDidReceiveResponse(NSURLSessionDataTask&, const NSHTTPURLResponse& r) override
        {
            events.push_back("response " + std::to_string(r.statusCode()));
        }
        void URLSessionDataTaskDidReceiveData(NSURLSessionDataTask&, const Value::Data& data) override
        {
            // Consecutive data calls make one "data" event, since the body can come in several
            // chunks; events.back() needs the response event to come first.
            if (events.back() != "data") events.push_back("data");
            body += text(data);
        }
        // Keeps the running total of bytes sent, so after the last call it holds the whole body's
        // size.
        void URLSessionTaskDidSendBodyData(NSURLSessionDataTask&, int64_t, int64_t total, int64_t) override { sent = total; }
        void URLSessionTaskDidCompleteWithError(NSURLSessionDataTask&, const NSError* error) override
        {
            events.push_back(error ? "error" : "complete");
            done = true;
        }
    };
    auto recorder = std::make_shared<Recorder>();
    TestQueue queue;
    auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(), recorder,
                                                          queue.poster());
    // A task made without a completion handler reports only through the delegate.
    session->dataTaskWithURL(url("/big"))->resume();
    ASSERT_TRUE(queue.runUntil("the task's end", [&] { return recorder->done; }));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"response 200", "data", "complete"}));
    EXPECT_EQ(recorder->body, big);

    // The recorder and session are reused; only done is reset, so events keep growing across both
    // tasks.
    recorder->done = false;
    NSMutableURLRequest upload(url("/upload"));
    upload.setHTTPMethod("POST");
    upload.setHTTPBody(big);
    auto task = session->dataTaskWithRequest(upload);
    task->resume();
    ASSERT_TRUE(queue.runUntil("the task's end", [&] { return recorder->done; }));
    // The delegate's last total and the task's own counter must both equal the uploaded size.
    EXPECT_EQ(recorder->sent, int64_t(big.size()));
    EXPECT_EQ(task->countOfBytesSent(), int64_t(big.size()));
}

TEST_F(NSURLSessionTest, RedirectsAreFollowed)
{
    // A 302 with a relative Location is followed, and the outcome carries the final URL, status
    // and body.
    server->on("GET", "/old", [](const auto&) { return TestHTTPSServer::Reply{302, "", "text/plain", {{"Location", "/hello"}}}; });
    Outcome outcome = runTask(*NSURLSession::sharedSession(), NSURLRequest(url("/old")));
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->statusCode(), 200);
    EXPECT_EQ(outcome.response->URL(), url("/hello"));
    EXPECT_EQ(text(*outcome.data), "hello");
}

TEST_F(NSURLSessionTest, UntrustedCertificatesAreRejected)
{
    auto otherCertificate = dataFolder() / "other-cert.pem";
    TestHTTPSServer::makeSelfSignedCertificate(otherCertificate, dataFolder() / "other-key.pem");
    // An empty anchor path and an unrelated self-signed certificate both leave the server
    // untrusted. The request then fails with NSURLErrorServerCertificateUntrusted and no response.
    for (const auto& anchor : {std::filesystem::path(), otherCertificate}) {
        SCOPED_TRACE(anchor.string());
        NSURLSessionConfiguration configuration = NSURLSessionConfiguration::ephemeralSessionConfiguration();
        configuration.trustAnchorFile = anchor;
        auto session = NSURLSession::sessionWithConfiguration(configuration);
        std::optional<NSHTTPURLResponse> response;
        NSError error;
        EXPECT_FALSE(session->sendSynchronousRequest(NSURLRequest(url("/hello")), &response, &error));
        EXPECT_EQ(error.domain, NSURLErrorDomain);
        EXPECT_EQ(error.code, NSURLErrorServerCertificateUntrusted);
        EXPECT_FALSE(response);
    }
    // The server records no request, so none was sent over the untrusted connection.
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(NSURLSessionTest, AReplyThatNeverComesTimesOut)
{
    // The server takes /slow but never answers, so the one-second timeout ends the request with
    // NSURLErrorTimedOut and its standard text.
    server->holdReplies("/slow");
    NSMutableURLRequest request(url("/slow"));
    request.setTimeoutInterval(1.0);
    std::optional<NSHTTPURLResponse> response;
    NSError error;
    // The NSURLConnection synchronous call is checked for the same timeout error.
    EXPECT_FALSE(NSURLConnection::sendSynchronousRequest(request, &response, &error));
    EXPECT_EQ(error.domain, NSURLErrorDomain);
    EXPECT_EQ(error.code, NSURLErrorTimedOut);
    EXPECT_EQ(error.localizedDescription(), "The request timed out.");
}

TEST_F(NSURLSessionTest, CancelEndsATaskAtOnce)
{
    server->holdReplies("/hold");
    auto session = NSURLSession::sharedSession();
    std::promise<NSError> cancelled;
    auto task = session->dataTaskWithRequest(NSURLRequest(url("/hold")), [&](const Value::Data* data, const NSHTTPURLResponse*,
                                                                             const NSError* error) {
        EXPECT_EQ(data, nullptr);
        cancelled.set_value(error ? *error : NSError{});
    });
    task->resume();
    // Cancelling right after resume ends the task without waiting for the held reply; the
    // completion gets no data and NSURLErrorCancelled.
    task->cancel();
    auto future = cancelled.get_future();
    ASSERT_EQ(future.wait_for(kHangGuard), std::future_status::ready) << "still waiting for the cancelled task's completion";
    EXPECT_EQ(future.get().code, NSURLErrorCancelled);
    EXPECT_EQ(task->state(), NSURLSessionTaskState::Completed);

    // A task cancelled before it runs ends the same way and sends nothing.
    Outcome never;
    bool called = false;
    auto suspended = session->dataTaskWithURL(url("/hello"), [&](const Value::Data*, const NSHTTPURLResponse*, const NSError* error) {
        called = true;
        never.error = error ? std::optional(*error) : std::nullopt;
    });
    // A task cancelled before resume has its handler called by the time cancel returns, which the
    // next check relies on.
    suspended->cancel();
    EXPECT_TRUE(called);
    EXPECT_EQ(never.error->code, NSURLErrorCancelled);
}

TEST_F(NSURLSessionTest, DroppingASessionCancelsItsRunningTasks)
{
    server->holdReplies("/hold");
    auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration());
    std::promise<int64_t> code;
    session->dataTaskWithURL(url("/hold"), [&](const Value::Data*, const NSHTTPURLResponse*, const NSError* error) {
        code.set_value(error ? error->code : 0);
    })->resume();
    // Dropping the last reference to the session cancels its running task, and the handler still
    // runs with NSURLErrorCancelled.
    session.reset();
    auto future = code.get_future();
    ASSERT_EQ(future.wait_for(kHangGuard), std::future_status::ready) << "still waiting for the dropped session's task to end";
    EXPECT_EQ(future.get(), NSURLErrorCancelled);
}

TEST_F(NSURLSessionTest, TransportFailuresHaveTheirCodes)
{
    std::string closedOrigin;
    {
        // The server is started and destroyed right away, leaving an origin that refuses
        // connections.
        TestHTTPSServer gone(dataFolder() / "gone");
        closedOrigin = gone.origin();
    }
    // A refused connection gives NSURLErrorCannotConnectToHost, and ftp and file URLs are refused
    // as unsupported. Each error also carries the failing URL text in its userInfo.
    const std::pair<std::string, int64_t> cases[] = {
        {closedOrigin + "/x", NSURLErrorCannotConnectToHost},
        {"ftp://127.0.0.1/x", NSURLErrorUnsupportedURL},
        {"file:///etc/passwd", NSURLErrorUnsupportedURL},
    };
    for (const auto& [address, code] : cases) {
        SCOPED_TRACE(address);
        Outcome outcome = runTask(*NSURLSession::sharedSession(), NSURLRequest(*NSURL::URLWithString(address)));
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, NSURLErrorDomain);
        EXPECT_EQ(outcome.error->code, code);
        EXPECT_EQ(outcome.error->userInfo.at(NSURLErrorFailingURLStringErrorKey), Value(address));
        EXPECT_FALSE(outcome.data);
    }
}

TEST_F(NSURLSessionTest, CookiesSetByTheServerGoBackToIt)
{
    server->on("GET", "/login", [](const auto&) {
        // Two cookies: the first is marked Secure and HttpOnly with a path and a lifetime, the
        // second has no attributes.
        return TestHTTPSServer::Reply{200, "", "text/plain", {{"Set-Cookie", "sid=abc; Path=/; Max-Age=3600; Secure; HttpOnly"},
                                                              {"Set-Cookie", "theme=dark"}}};
    });
    server->on("GET", "/me", [](const auto& r) { return TestHTTPSServer::Reply{200, r.header("Cookie"), "text/plain", {}}; });
    auto configuration = NSURLSessionConfiguration::ephemeralSessionConfiguration();
    // jar is the storage the session writes to, so its contents show what the session kept from
    // the reply.
    auto jar = configuration.HTTPCookieStorage;
    auto session = NSURLSession::sessionWithConfiguration(configuration);

    runTask(*session, NSURLRequest(url("/login")));
    ASSERT_EQ(jar->cookies().size(), 2u);
    EXPECT_TRUE(jar->cookies()[0].isSecure);
    EXPECT_TRUE(jar->cookies()[0].isHTTPOnly);
    // The stored cookies go back in one Cookie header, in the order they were set.
    EXPECT_EQ(text(*runTask(*session, NSURLRequest(url("/me"))).data), "sid=abc; theme=dark");

    NSMutableURLRequest withoutCookies(url("/me"));
    // A request with cookie handling turned off sends no Cookie header, so the echo is empty.
    withoutCookies.setHTTPShouldHandleCookies(false);
    EXPECT_EQ(text(*runTask(*session, withoutCookies).data), "");
}

}  // namespace

namespace {

TEST_F(NSURLSessionTest, ADelegateDecidesEachRedirectBeforeItIsFollowed)
{
    // A 303 after a POST turns the next request into a GET without the body, as the redirect event
    // and the echoed empty body show.
    server->on("POST", "/form", [](const auto&) { return TestHTTPSServer::Reply{303, "see other", "text/plain", {{"Location", "/result"}}}; });
    server->on("GET", "/result", [](const TestHTTPSServer::Request& r) {
        return TestHTTPSServer::Reply{200, r.method + " body=" + r.body, "text/plain", {}};
    });
    server->on("GET", "/old", [](const auto&) { return TestHTTPSServer::Reply{302, "moved", "text/plain", {{"Location", "/hello"}}}; });

    struct Decider : NSURLSessionDelegate {
        // choice makes the delegate follow the redirect, stop at it, or keep the answer in held
        // for later.
        enum { Follow, Stop, Hold } choice = Follow;
        std::vector<std::string> events;
        std::string body;
        RedirectHandler held;
        void URLSessionTaskWillPerformHTTPRedirection(NSURLSessionDataTask&, const NSHTTPURLResponse& response, const NSURLRequest& next,
                                                      RedirectHandler answer) override
        {
            events.push_back("redirect " + std::to_string(response.statusCode()) + " to " + next.HTTPMethod() + " " + next.URL().path() +
                             (next.HTTPBody() ? " with body" : ""));
            if (choice == Hold) held = std::move(answer);
            else answer(choice == Follow ? std::optional<NSURLRequest>(next) : std::nullopt);
        }
        void URLSessionDataTaskDidReceiveResponse(NSURLSessionDataTask&, const NSHTTPURLResponse& r) override
        {
            events.push_back("response " + std::to_string(r.statusCode()));
        }
        void URLSessionDataTaskDidReceiveData(NSURLSessionDataTask&, const Value::Data& data) override { body += text(data); }
        void URLSessionTaskDidCompleteWithError(NSURLSessionDataTask&, const NSError* error) override
        {
            events.push_back(error ? "error " + std::to_string(error->code) : "complete");
        }
    };
    auto decider = std::make_shared<Decider>();
    TestQueue queue;
    auto session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(), decider, queue.poster());
    // The task is over once the last event is "complete" or starts with "error".
    auto finished = [&] { return !decider->events.empty() && (decider->events.back() == "complete" || decider->events.back().starts_with("error")); };

    NSMutableURLRequest post(url("/form"));
    post.setHTTPMethod("POST");
    post.setHTTPBody("a=1");
    auto task = session->dataTaskWithRequest(post);
    task->resume();
    ASSERT_TRUE(queue.runUntil("the task's end", finished));
    EXPECT_EQ(decider->events, (std::vector<std::string>{"redirect 303 to GET /result", "response 200", "complete"}));
    EXPECT_EQ(decider->body, "GET body=");
    // currentRequest reflects the redirect that was followed, so its path is /result.
    EXPECT_EQ(task->currentRequest().URL().path(), "/result");

    // Stopped: the redirect is the reply.
    decider->events.clear();
    decider->body.clear();
    decider->choice = Decider::Stop;
    session->dataTaskWithURL(url("/old"))->resume();
    ASSERT_TRUE(queue.runUntil("the task's end", finished));
    // When stopped, the 302's own response and body reach the delegate.
    EXPECT_EQ(decider->events, (std::vector<std::string>{"redirect 302 to GET /hello", "response 302", "complete"}));
    EXPECT_EQ(decider->body, "moved");

    // Cancelled while the delegate thinks it over: it ends at once, and a late answer changes nothing.
    decider->events.clear();
    decider->choice = Decider::Hold;
    auto waiting = session->dataTaskWithURL(url("/old"));
    waiting->resume();
    ASSERT_TRUE(queue.runUntil("the redirect held for a decision", [&] { return bool(decider->held); }));
    // Cancelling while the answer is held ends the task at once with an error event.
    waiting->cancel();
    ASSERT_TRUE(queue.runUntil("the task's end", finished));
    // The late answer adds no event after the cancellation.
    decider->held(std::nullopt);
    EXPECT_EQ(decider->events, (std::vector<std::string>{"redirect 302 to GET /hello", "error -999"}));
    EXPECT_EQ(waiting->state(), NSURLSessionTaskState::Completed);
    // Answered, the handler is let go, as a delegate does: it holds the session until then.
    decider->held = nullptr;
}

}  // namespace

namespace {

TEST(NSURLRequestPropertyList, AStoredRequestKeepsItsCachePolicyAndOneThatNamesNoPolicyIsRefused)
{
    NSMutableURLRequest request(*NSURL::URLWithString("https://127.0.0.1/a"));
    request.setCachePolicy(NSURLRequestCachePolicy::ReloadRevalidatingCacheData);
    // The property list stores the cache policy under "cachePolicy", and the loop overwrites that
    // key.
    Value stored = request.propertyListRepresentation();
    const auto read = NSURLRequest::requestWithPropertyList(stored);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->cachePolicy(), NSURLRequestCachePolicy::ReloadRevalidatingCacheData);
    // Values outside the named policies make requestWithPropertyList fail instead of producing a
    // request.
    for (long long policy : {6LL, -1LL, 3541320848LL}) {
        stored.set("cachePolicy", Value(policy));
        EXPECT_FALSE(NSURLRequest::requestWithPropertyList(stored)) << "policy " << policy;
    }
}

}  // namespace
