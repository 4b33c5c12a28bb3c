/*
 * Drives PulseHttpAsyncTask against a local HTTPS server whose certificate the fixture installs as
 * the default trust anchor, and records what the delegate hears and on which thread. post() sends
 * three bytes as an octet stream, starts the task on the main run loop and spins that loop until
 * an outcome arrives, so the checks that follow read a finished result. Beyond status handling,
 * the tests cover transport failures and the last network error they leave, cancellation, the
 * query and URL helpers, and saving a response to a file.
 */
#include "analytics/PulseHttpAsyncTask.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "analytics/PulseHTTPResponse.h"
#include "analytics/PulseNetworkUtil.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSURLSession.h"
#include "tests/analytics/AnalyticsTestSupport.h"
#include "tests/support/TestHTTPSServer.h"

namespace {

// Records what the task reports, and on which thread.
class RecordingDelegate : public PulseHttpAsyncTaskDelegate {
public:
    // Both callbacks go through record(), so the delegate keeps only the latest outcome and
    // response.
    void requestSuccessful(PulseHttpAsyncTask& task, const PulseHTTPResponse& response) override { record("success", response); }
    void requestDidFail(PulseHttpAsyncTask& task, const PulseHTTPResponse& response) override { record("fail", response); }

    void record(const char* what, const PulseHTTPResponse& response)
    {
        outcome = what;
        this->response = response;
        onMainThread = NSThread::isMainThread();
    }

    // Stays empty until a callback arrives; post() waits for it to fill, and a cancelled task
    // leaves it empty.
    std::string outcome;
    std::optional<PulseHTTPResponse> response;
    bool onMainThread = false;
};

class PulseHttpAsyncTaskTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        server = std::make_unique<TestHTTPSServer>(dataFolder() / "tls");
        // The server's certificate becomes the default trust anchor so tasks accept its TLS
        // connection; one test clears it to see the opposite.
        NSURLSessionConfiguration::setDefaultTrustAnchorFile(server->certificateFile());
    }
    void TearDown() override
    {
        TrxTest::TearDown();
        server.reset();
    }

    // POSTs to the path with the sender's settings and waits for the outcome.
    std::shared_ptr<RecordingDelegate> post(const std::string& url)
    {
        // The delegate is shared and returned, so it outlives the task and its results can still
        // be checked after post() returns.
        auto delegate = std::make_shared<RecordingDelegate>();
        auto task = PulseHttpAsyncTask::sendMethod("POST", *NSURL::URLWithString(url), Value::Data{1, 2, 3},
                                                   {{"content-type", "application/octet-stream"}}, delegate, false);
        task->startInRunLoop(NSRunLoop::mainRunLoop());
        EXPECT_TRUE(runMainLoopUntil("the task's outcome", [&] { return !delegate->outcome.empty(); })) << url;
        return delegate;
    }

    std::unique_ptr<TestHTTPSServer> server;
};

TEST_F(PulseHttpAsyncTaskTest, OnlyTwoHundredsSucceedOnTheMainThreadWithBodyAndLowerCasedHeaders)
{
    server->on("POST", "/empty", [](const auto&) { return TestHTTPSServer::Reply{204, "", "text/plain", {}}; });
    server->on("POST", "/moved", [](const auto&) { return TestHTTPSServer::Reply{302, "", "text/plain", {{"Location", "/ok"}}}; });
    server->on("GET", "/ok", [](const auto&) { return TestHTTPSServer::Reply{200, "fine", "text/plain", {}}; });
    server->on("POST", "/ok", [](const auto&) { return TestHTTPSServer::Reply{200, "fine", "text/plain", {}}; });
    server->on("POST", "/unchanged", [](const auto&) { return TestHTTPSServer::Reply{304, "", "text/plain", {}}; });
    server->on("POST", "/odd", [](const auto&) {
        return TestHTTPSServer::Reply{399, "odd", "text/plain", {{"X-Pulse-Test", "a"}, {"x-pulse-test", "b"}}};
    });
    struct Case {
        const char* path;
        const char* outcome;
        int32_t status;
        bool responseIsSuccess;
    };
    // /moved answers 302 and is followed to /ok, so the delegate sees the final 200; 304 and 399
    // fail even though the response's own isSuccess() holds for them, so only 2xx statuses reach
    // requestSuccessful.
    const Case cases[] = {
        {"/empty", "success", 204, true},
        {"/moved", "success", 200, true},
        {"/unchanged", "fail", 304, true},
        {"/odd", "fail", 399, true},
    };
    for (const Case& c : cases) {
        auto delegate = post(server->origin() + c.path);
        EXPECT_EQ(delegate->outcome, c.outcome) << "case " << c.path;
        ASSERT_TRUE(delegate->response) << "case " << c.path;
        EXPECT_EQ(delegate->response->statusCode(), c.status) << "case " << c.path;
        EXPECT_EQ(delegate->response->isSuccess(), c.responseIsSuccess) << "case " << c.path;
        EXPECT_FALSE(delegate->response->error()) << "case " << c.path;
        EXPECT_TRUE(delegate->onMainThread) << "case " << c.path;
    }
    // The failing statuses leave a last network error with this domain and code; the 200 further
    // down sets it back to nullopt.
    EXPECT_EQ(PulseNetworkUtil::lastNetworkOperationError(), NSError::errorWithDomain("Failed to load url", 4));

    auto odd = post(server->origin() + "/odd");
    ASSERT_TRUE(odd->response->headers());
    // Two spellings of one header arrive under a single lower-cased name, their values joined by a
    // comma and a space.
    EXPECT_EQ(odd->response->headers()->at("x-pulse-test"), "a, b");
    EXPECT_EQ(odd->response->headers()->at("content-type"), "text/plain");
    EXPECT_EQ(odd->response->body(), (Value::Data{'o', 'd', 'd'}));

    auto fine = post(server->origin() + "/ok");
    EXPECT_EQ(fine->response->body(), (Value::Data{'f', 'i', 'n', 'e'}));
    EXPECT_EQ(PulseNetworkUtil::lastNetworkOperationError(), std::nullopt);

    const auto requests = server->requests();
    ASSERT_FALSE(requests.empty());
    // The first recorded request shows the header given to sendMethod, no cookie, and the three
    // body bytes unchanged.
    EXPECT_EQ(requests.front().header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(requests.front().header("Cookie"), "");
    EXPECT_EQ(requests.front().body, std::string("\x01\x02\x03", 3));
}

TEST_F(PulseHttpAsyncTaskTest, TransportFailuresCarryTheirErrorAndBecomeTheLastNetworkError)
{
    // A port with nothing listening fails before any status: code CannotConnectToHost, status 0,
    // and that error becomes the last network error.
    auto refused = post("https://127.0.0.1:" + std::to_string(closedPort()) + "/aas.do");
    EXPECT_EQ(refused->outcome, "fail");
    ASSERT_TRUE(refused->response->error());
    EXPECT_EQ(refused->response->error()->code, NSURLErrorCannotConnectToHost);
    EXPECT_EQ(refused->response->statusCode(), 0);
    EXPECT_EQ(PulseNetworkUtil::lastNetworkOperationError(), refused->response->error());

    server->holdReplies("/slow");
    // The held route never answers, so the task ends with the timeout error once the default
    // timeout of 1 has passed.
    PulseHttpAsyncTask::setDefaultTimeout(1);
    auto slow = post(server->origin() + "/slow");
    EXPECT_EQ(slow->outcome, "fail");
    ASSERT_TRUE(slow->response->error());
    EXPECT_EQ(slow->response->error()->code, NSURLErrorTimedOut);

    // With the trust anchor cleared and the agent rebuilt, the server's certificate is no longer
    // accepted, so the failure carries NSURLErrorDomain.
    NSURLSessionConfiguration::setDefaultTrustAnchorFile({});
    Environment::resetAll();   // a fresh agent session without the test's certificate
    Environment::setDataFolder(dataFolder());
    Clock::setManual(startDate());
    server->on("POST", "/ok", [](const auto&) { return TestHTTPSServer::Reply{}; });
    auto untrusted = post(server->origin() + "/ok");
    EXPECT_EQ(untrusted->outcome, "fail");
    ASSERT_TRUE(untrusted->response->error());
    EXPECT_EQ(untrusted->response->error()->domain, NSURLErrorDomain);
}

TEST_F(PulseHttpAsyncTaskTest, ACancelledTaskTellsNobody)
{
    server->holdReplies("/slow");
    auto delegate = std::make_shared<RecordingDelegate>();
    auto task = PulseHttpAsyncTask::post(server->origin() + "/slow", Value::Data{1}, delegate);
    ASSERT_TRUE(task);
    task->cancelTask();
    // One pass of the main loop with no waiting gives any callback already queued its chance to
    // run; none does.
    NSRunLoop::mainRunLoop()->runFor(0);
    EXPECT_EQ(delegate->outcome, "");
}

TEST_F(PulseHttpAsyncTaskTest, QueryHelpers)
{
    // The space is not escaped; when parsing, a later duplicate wins, a key without '=' maps to
    // empty text, and a value ends at its next '='.
    EXPECT_EQ(PulseHttpAsyncTask::queryDictionaryToString({{"a", "1"}, {"b", "x y"}}), "a=1&b=x y");
    EXPECT_EQ(PulseHttpAsyncTask::stringToQueryDictionary("a=1&b&c=2=3&a=4"),
              (std::map<std::string, std::string>{{"a", "4"}, {"b", ""}, {"c", "2"}}));
    struct Case {
        int32_t port;
        const char* url;
    };
    // With no protocol the URL is http; port 80 and port 0 are left out of it, and any other port
    // is written.
    for (const Case& c : {Case{80, "http://h/p?a=1"}, Case{0, "http://h/p?a=1"}, Case{8080, "http://h:8080/p?a=1"}}) {
        auto url = PulseHttpAsyncTask::urlWithProtocol(std::nullopt, std::string("h"), c.port, std::string("p"),
                                                       PulseHttpAsyncTask::Query(std::map<std::string, std::string>{{"a", "1"}}));
        ASSERT_TRUE(url) << "case " << c.port;
        EXPECT_EQ(url->absoluteString(), c.url) << "case " << c.port;
    }
    // With https, 443 is still written out, and having no path leaves the URL ending at the host
    // and port.
    EXPECT_EQ(PulseHttpAsyncTask::urlWithProtocol(std::string("https"), std::string("h"), 443, std::nullopt, std::nullopt)->absoluteString(),
              "https://h:443");
}

TEST_F(PulseHttpAsyncTaskTest, AResponseCanBeKeptInAFileAndReadBack)
{
    const PulseHTTPResponse response(Value::Data{'b'}, 201, {{"X-A", Value("1")}}, std::nullopt);
    const std::string path = response.saveToDisk();
    // The file is named by the start date in whole seconds since 1970, as the manual clock gives
    // it.
    EXPECT_EQ(path, PulseHTTPResponse::filePath(int32_t(startDate().timeIntervalSince1970())));
    const PulseHTTPResponse read = PulseHTTPResponse::readFromURL(path);
    EXPECT_EQ(read.statusCode(), 201);
    EXPECT_EQ(read.body(), (Value::Data{'b'}));
    EXPECT_EQ(read.headers()->at("x-a"), "1");
    // A missing file gives an empty response rather than a failure: status 0, no body and no
    // headers.
    const PulseHTTPResponse missing = PulseHTTPResponse::readFromURL(path + "-missing");
    EXPECT_EQ(missing.statusCode(), 0);
    EXPECT_FALSE(missing.body());
    EXPECT_TRUE(missing.headers()->empty());
    EXPECT_EQ(read.description(), "status:201 error:(null) body:b");
}

}  // namespace
