/*
 * Tests the HTTP operation and its client against the test server. It covers how requests and
 * multipart bodies are built, how replies are checked and decoded, and on which thread or queue
 * each callback runs. It also covers how timeouts, cut connections, cancels, pauses and resumes
 * end, which state changes are allowed, how a batch reports, and what survives archiving. Each
 * test builds its requests through the shared client, and run() attaches success and failure
 * blocks that write into a shared Outcome before queuing the operation on that same client. Tests
 * that must act during a transfer pass wait = false and poll the outcome's count themselves.
 */
#include "social/SNHTTPOperation.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "social/SNHTTPClient.h"
#include "social/SNUploadImage.h"
#include "tests/social/SNTestSupport.h"

namespace {

// What an operation's outcome blocks saw. A block may run on another thread than the test's: it counts
// the outcome last, so that a test that sees the count sees all the block wrote.
struct Outcome {
    int successes = 0;
    int failures = 0;
    // Left empty when the success block is handed no JSON, as for a blank or unparseable body.
    std::optional<Value> json;
    NSError error;
    bool onMainThread = false;
    // The label of the queue the block ran on; passing a null queue asks for the current queue's
    // label.
    std::string queueLabel;
    std::atomic<int> ended{0};
    int count() const { return ended.load(); }
};

class SNHTTPOperationTest : public SNClientTest {
protected:
    void TearDown() override
    {
        // Opened before the base teardown, so nothing still waiting on the gate can hold that
        // teardown up.
        gate.open();
        SNClientTest::TearDown();
    }

    NSURLRequest requestFor(const std::string& path, const std::string& method = "GET")
    {
        auto request = SNHTTPClient::getClient()->requestWithMethod(method, server->origin() + path, std::nullopt, true);
        EXPECT_TRUE(request.has_value());
        // On failure the expectation is already recorded; the fallback request lets the test carry
        // on and fail where it is used, instead of throwing here.
        return request.value_or(NSMutableURLRequest(url("https://invalid.example/")));
    }

    // Sets the outcome blocks, queues the operation and waits until an outcome came.
    std::shared_ptr<Outcome> run(const std::shared_ptr<SNHTTPOperation>& operation, bool wait = true)
    {
        auto outcome = std::make_shared<Outcome>();
        // Both blocks capture the shared Outcome, so it outlives this call for blocks that run
        // after run() returns.
        operation->setCompletionBlockWithSuccess(
            [outcome](const std::shared_ptr<SNHTTPOperation>&, const std::optional<Value>& json) {
                ++outcome->successes;
                outcome->json = json;
                outcome->onMainThread = NSThread::isMainThread();
                outcome->queueLabel = dispatch_queue_get_label(nullptr);
                ++outcome->ended;
            },
            [outcome](const std::shared_ptr<SNHTTPOperation>&, const NSError& error) {
                ++outcome->failures;
                outcome->error = error;
                outcome->onMainThread = NSThread::isMainThread();
                outcome->queueLabel = dispatch_queue_get_label(nullptr);
                ++outcome->ended;
            });
        SNHTTPClient::getClient()->enqueueOperation(operation);
        // With wait false the caller gets the Outcome at once and polls its count, as the cancel
        // and pause tests do.
        if (wait) {
            EXPECT_TRUE(runUntil("the operation's outcome", [&] { return outcome->count() > 0; }));
        }
        return outcome;
    }

    static std::string body(const std::shared_ptr<SNHTTPOperation>& operation)
    {
        const Value::Data data = operation->responseData();
        return std::string(data.begin(), data.end());
    }

    Gate gate;
};

TEST_F(SNHTTPOperationTest, RequestsCarryTheirParametersAsTheServiceExpects)
{
    auto client = SNHTTPClient::getClient();
    const SNQueryParameters parameters = {{"q", Value("a b&c=d")}, {"count", Value(20)}, {"ratio", Value(0.5)}, {"city", Value("Köln/Ost")}};
    // A relative path is placed under /method/ on the API host; the last argument gives https here
    // and http for the POST below.
    auto get = client->requestWithMethod("GET", "users.search?fields=x", parameters, true);
    ASSERT_TRUE(get);
    // Parameters follow the path's own query, joined with & in the given order, and reserved
    // characters are escaped: "a b&c=d" becomes a%20b%26c%3Dd, and "Köln/Ost" becomes
    // K%C3%B6ln%2FOst, with the ö as its two UTF-8 bytes.
    EXPECT_EQ(get->URL().absoluteString(), "https://" + apiHost +
                                               "/method/users.search?fields=x&q=a%20b%26c%3Dd&count=20&ratio=0.5&city=K%C3%B6ln%2FOst");
    EXPECT_EQ(get->valueForHTTPHeaderField("User-Agent"), SNHTTPClient::userAgent());
    EXPECT_EQ(SNHTTPClient::userAgent(), "trevanolix/1 (iPhone; iOS 7.1; Scale/2.00; SN SDK 1.0.8; com.trevanolix.Trevanolix)");

    // For a POST the parameters go into a form-encoded body instead of the URL.
    auto post = client->requestWithMethod("POST", "wall.post", SNQueryParameters{{"message", Value("hi there")}}, false);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->URL().absoluteString(), "http://" + apiHost + "/method/wall.post");
    EXPECT_EQ(post->valueForHTTPHeaderField("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    ASSERT_TRUE(post->HTTPBody());
    EXPECT_EQ(std::string(post->HTTPBody()->begin(), post->HTTPBody()->end()), "message=hi%20there");

    // An empty path still yields the /method/ base, and a request without parameters has no body.
    auto bare = client->requestWithMethod("GET", "", std::nullopt, true);
    EXPECT_EQ(bare->URL().absoluteString(), "https://" + apiHost + "/method/");
    EXPECT_FALSE(bare->HTTPBody());
    client->setDefaultHeader("X-Extra", "1");
    EXPECT_EQ(client->requestWithMethod("GET", "a.b", std::nullopt, true)->valueForHTTPHeaderField("X-Extra"), "1");
    // Setting no value removes the default header.
    client->setDefaultHeader("X-Extra", std::nullopt);
    EXPECT_EQ(client->defaultValueForHeader("X-Extra"), std::nullopt);

    // What the server receives, decoded, for a GET sent for real.
    server->on("GET", "/method/users.search", [](const TestHTTPSServer::Request&) { return TestHTTPSServer::Reply{200, "{}", "application/json"}; });
    // Sending the GET for real shows that the server decodes the escaping back to the original
    // values.
    auto operation = std::make_shared<SNHTTPOperation>(*get);
    ASSERT_EQ(run(operation)->successes, 1);
    const auto received = server->requests().back();
    EXPECT_EQ(received.params.at("q"), "a b&c=d");
    EXPECT_EQ(received.params.at("city"), "Köln/Ost");
    EXPECT_EQ(received.header("User-Agent"), SNHTTPClient::userAgent());
}

TEST_F(SNHTTPOperationTest, PhotosGoInOneMultipartBodyPartByPart)
{
    const std::string jpeg = "\xff\xd8\xff\xe0 a JPEG's first bytes";
    const std::string png = "\x89PNG\r\n\x1a\n a PNG's first bytes";
    // The two uploads, one JPEG at quality 0.9 and one PNG, each become one part of the same body.
    auto request = SNHTTPClient::getClient()->multipartFormRequestWithMethod(
        "POST", server->origin() + "/upload",
        {SNUploadImage::uploadImageWithData(Value::Data(jpeg.begin(), jpeg.end()), SNImageParameters::jpegImageWithQuality(0.9f)),
         SNUploadImage::uploadImageWithData(Value::Data(png.begin(), png.end()), SNImageParameters::pngImage())});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->HTTPMethod(), "POST");
    EXPECT_EQ(request->URL().absoluteString(), server->origin() + "/upload");
    // The boundary is fixed, which is what lets the whole body be compared byte for byte with a
    // stored file.
    EXPECT_EQ(request->valueForHTTPHeaderField("Content-Type"), "multipart/form-data; boundary=Boundary(======SN_SDK======)");
    std::ifstream golden(std::string(std::getenv("TREVANOLIX_TEST_DATA")) + "/social/multipart-two-images.bin", std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    // Stops the test if the stored file is missing or unreadable, which would read as an empty
    // string.
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(request->HTTPBody());
    EXPECT_EQ(std::string(request->HTTPBody()->begin(), request->HTTPBody()->end()), expected);
}

TEST_F(SNHTTPOperationTest, RepliesAreCheckedAndDecoded)
{
    struct Case {
        const char* name;
        TestHTTPSServer::Reply reply;
        bool success;
        std::optional<Value> json;
        int64_t jsonError;   // 0: none
        std::string text;    // the body as text
        std::string errorDescription;
    };
    // Each case pairs a reply with what the operation must report. Every 200 reply succeeds even
    // when the body does not parse, and the parse problem then shows only in JSONError. Any other
    // status fails in SNSdkErrorDomain, with the status in the description and the failing URL and
    // response in userInfo. Text without a charset is read as Latin-1.
    const std::vector<Case> cases = {
        {"JSON", {200, R"({"response": [1, 2.5]})", "application/json"}, true, Value(Value::Dictionary{{"response", Value(Value::Array{Value(1), Value(2.5)})}}), 0,
         R"({"response": [1, 2.5]})", ""},
        {"a blank", {200, " ", "application/json"}, true, std::nullopt, 0, " ", ""},
        {"not JSON", {200, "<html>", "text/html; charset=utf-8"}, true, std::nullopt, 3840, "<html>", ""},
        {"text without charset is Latin-1", {200, "caf\xe9", "text/plain"}, true, std::nullopt, 3840, "caf\u00e9", ""},
        {"not UTF-8", {200, "\"caf\xe9\"", "application/json"}, true, std::nullopt, -1016, "", ""},
        {"not found", {404, R"({"error": "gone"})", "application/json"}, false, std::nullopt, 0, R"({"error": "gone"})",
         "Expected status code 200, got 404"},
        {"server error", {500, "", "text/plain"}, false, std::nullopt, 0, "", "Expected status code 200, got 500"},
    };
    for (const Case& c : cases) {
        // Each pass registers its own reply for the same path before sending.
        server->on("GET", "/reply", [reply = c.reply](const TestHTTPSServer::Request&) { return reply; });
        auto operation = std::make_shared<SNHTTPOperation>(requestFor("/reply"));
        auto outcome = run(operation);
        EXPECT_EQ(outcome->successes, c.success ? 1 : 0) << "case " << c.name;
        EXPECT_EQ(outcome->failures, c.success ? 0 : 1) << "case " << c.name;
        // Without a callback queue set, the outcome blocks run on the main thread.
        EXPECT_TRUE(outcome->onMainThread) << "case " << c.name;
        // value_or("") lets a body that yields no string, as in the not-UTF-8 case, compare as
        // empty.
        EXPECT_EQ(operation->responseString().value_or(""), c.text) << "case " << c.name;
        if (c.success) {
            EXPECT_EQ(outcome->json, c.json) << "case " << c.name;
            // An absent JSON error compares as 0, matching the table's "none".
            EXPECT_EQ(operation->JSONError() ? operation->JSONError()->code : 0, c.jsonError) << "case " << c.name;
        } else {
            EXPECT_EQ(outcome->error.domain, "SNSdkErrorDomain") << "case " << c.name;
            EXPECT_EQ(outcome->error.code, -1011) << "case " << c.name;
            EXPECT_EQ(outcome->error.localizedDescription(), c.errorDescription) << "case " << c.name;
            EXPECT_EQ(outcome->error.userInfo.at(NSURLErrorFailingURLErrorKey), Value(server->origin() + "/reply")) << "case " << c.name;
            EXPECT_TRUE(outcome->error.userInfo.count(SNNetworkingOperationFailingURLResponseErrorKey)) << "case " << c.name;
        }
    }
}

TEST_F(SNHTTPOperationTest, EachCallbackRunsWhereItBelongs)
{
    server->on("GET", "/reply", [this](const TestHTTPSServer::Request&) {
        TestHTTPSServer::Reply reply{200, "", "application/json"};
        // The reply comes in two pieces, 6 bytes and then 13, which is why 19 bytes are expected
        // below.
        reply.pieces = {R"({"a": )", R"("0123456789"})"};
        return reply;
    });
    std::vector<std::string> startThreads;
    // The observer records the name of the thread that posts the start notification; the expected
    // name is the networking thread's.
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [&](const NSNotification&) { startThreads.push_back(NSThread::name()); }, SNNetworkingOperationDidStartNotification, nullptr);
    std::vector<std::pair<uint64_t, bool>> progress;
    auto operation = std::make_shared<SNHTTPOperation>(requestFor("/reply"));
    operation->setDownloadProgressBlock([&](uint64_t bytes, int64_t total, int64_t) { progress.emplace_back(bytes, NSThread::isMainThread()); });
    auto queue = dispatch_queue_create("com.trevanolix.test.responses");
    // With a success queue set, the success block runs there rather than on the main thread.
    operation->setSuccessCallbackQueue(queue);
    auto outcome = run(operation);
    NSNotificationCenter::defaultCenter()->removeObserver(this);

    EXPECT_EQ(outcome->successes, 1);
    EXPECT_FALSE(outcome->onMainThread);
    EXPECT_EQ(outcome->queueLabel, "com.trevanolix.test.responses");
    EXPECT_EQ(startThreads, std::vector<std::string>{"SNSdkNetworking"});
    // Polled, in case the read count settles after the success block has run.
    EXPECT_TRUE(runUntil("19 bytes read", [&] { return operation->totalBytesRead() == 19; }));
    EXPECT_EQ(operation->totalBytesRead(), 19);
    ASSERT_FALSE(progress.empty());
    uint64_t sum = 0;
    // Progress blocks run on the main thread, and their byte counts add up to the whole 19-byte
    // body.
    for (const auto& [bytes, main] : progress) {
        sum += bytes;
        EXPECT_TRUE(main);
    }
    EXPECT_EQ(sum, 19u);
}

TEST_F(SNHTTPOperationTest, TransfersThatGoWrongEndInTheirError)
{
    server->on("GET", "/trickle", [](const TestHTTPSServer::Request&) {
        TestHTTPSServer::Reply reply{200, "", "application/json"};
        // A body sent in three pieces still ends in one decoded array.
        reply.pieces = {"[1,", "2,", "3]"};
        return reply;
    });
    server->holdReplies("/held");
    server->on("GET", "/cut", [](const TestHTTPSServer::Request&) {
        TestHTTPSServer::Reply reply{200, R"({"response": {"a very long member": "that never arrives whole"}})", "application/json"};
        // The server stops after 10 bytes, once the 200 status has gone out, so the operation
        // fails while response() keeps that status.
        reply.cutAfter = 10;
        return reply;
    });

    auto slow = std::make_shared<SNHTTPOperation>(requestFor("/trickle"));
    auto outcome = run(slow);
    EXPECT_EQ(outcome->successes, 1);
    EXPECT_EQ(outcome->json, Value(Value::Array{Value(1), Value(2), Value(3)}));

    NSMutableURLRequest held(requestFor("/held"));
    // A one-second timeout against a reply that is held back ends in the timed-out error.
    held.setTimeoutInterval(1);
    outcome = run(std::make_shared<SNHTTPOperation>(held));
    EXPECT_EQ(outcome->successes, 0);
    EXPECT_EQ(outcome->error.domain, NSURLErrorDomain);
    EXPECT_EQ(outcome->error.code, NSURLErrorTimedOut);

    auto cut = std::make_shared<SNHTTPOperation>(requestFor("/cut"));
    outcome = run(cut);
    EXPECT_EQ(outcome->successes, 0);
    EXPECT_EQ(outcome->error.domain, NSURLErrorDomain);
    EXPECT_EQ(outcome->error.code, NSURLErrorNetworkConnectionLost);
    EXPECT_EQ(cut->response()->statusCode(), 200);
}

TEST_F(SNHTTPOperationTest, ACancelledTransferEndsOnceWithTheCancelledError)
{
    server->holdReplies("/held");
    // /held is never answered and /quick answers at once; while all this runs, only the held
    // request reaches the server.
    server->on("GET", "/quick", [](const TestHTTPSServer::Request&) { return TestHTTPSServer::Reply{200, "[]", "application/json"}; });

    // Cancelled while its connection runs.
    auto running = std::make_shared<SNHTTPOperation>(requestFor("/held"));
    auto outcome = run(running, false);
    ASSERT_TRUE(runUntil("the server's request", [&] { return server->requests().size() == 1; }));
    // Cancelling twice still gives a single outcome, as the failure count of 1 below checks.
    running->cancel();
    running->cancel();
    ASSERT_TRUE(runUntil("the operation's outcome", [&] { return outcome->count() > 0; }));
    // Cancelled before it started: it still passes through its queue and ends the same way.
    auto early = std::make_shared<SNHTTPOperation>(requestFor("/quick"));
    // Cancelled before it is queued, it is never sent, yet its failure block still runs once it
    // passes through the client's queue.
    early->cancel();
    auto earlyOutcome = run(early);
    settle();
    for (const auto& o : {outcome, earlyOutcome}) {
        EXPECT_EQ(o->successes, 0);
        EXPECT_EQ(o->failures, 1);
        EXPECT_EQ(o->error.domain, NSURLErrorDomain);
        EXPECT_EQ(o->error.code, NSURLErrorCancelled);
        // The cancelled error names the URL that each operation was made for.
        EXPECT_EQ(o->error.userInfo.at(NSURLErrorFailingURLStringErrorKey), Value(server->origin() + (o == outcome ? "/held" : "/quick")));
    }
    EXPECT_EQ(server->requests().size(), 1u);   // the early one never went out

    auto finished = std::make_shared<SNHTTPOperation>(requestFor("/quick"));
    auto done = run(finished);
    // A cancel after success changes nothing: there is no second outcome, and isCancelled stays
    // false.
    finished->cancel();
    settle();
    EXPECT_EQ(done->successes, 1);
    EXPECT_EQ(done->failures, 0);
    EXPECT_FALSE(finished->isCancelled());
}

TEST_F(SNHTTPOperationTest, StateChangesFollowTheAllowedTransitionsAndAreAnnounced)
{
    auto operation = std::make_shared<SNHTTPOperation>(requestFor("/never"));
    std::vector<std::string> heard;
    operation->addKeyValueObserver([&](const std::string& key, bool prior) { heard.push_back((prior ? "will " : "did ") + key); });
    EXPECT_TRUE(operation->isReady());

    // Refused: from Ready only a cancelled operation may finish, as the second operation below
    // shows.
    operation->setState(SNOperation::Finished);   // ready -> finished only once cancelled
    EXPECT_EQ(operation->state(), SNOperation::Ready);
    operation->setState(SNOperation::Paused);
    EXPECT_FALSE(operation->isReady());   // a paused operation is held back
    // Refused: a paused operation may only go back to Ready.
    operation->setState(SNOperation::Executing);   // paused -> only ready
    EXPECT_EQ(operation->state(), SNOperation::Paused);
    operation->setState(SNOperation::Ready);
    operation->setState(SNOperation::Executing);
    operation->setState(SNOperation::Finished);
    // Refused: a finished operation keeps its state.
    operation->setState(SNOperation::Executing);   // finished is for good
    EXPECT_TRUE(operation->isFinished());
    // Each accepted change wraps the old state's key inside the new one's: going from Ready to
    // Paused gives will isPaused, will isReady, did isReady, did isPaused. Refused changes add
    // nothing.
    EXPECT_EQ(heard, (std::vector<std::string>{"will isPaused", "will isReady", "did isReady", "did isPaused",
                                               "will isReady", "will isPaused", "did isPaused", "did isReady",
                                               "will isExecuting", "will isReady", "did isReady", "did isExecuting",
                                               "will isFinished", "will isExecuting", "did isExecuting", "did isFinished"}));

    auto cancelled = std::make_shared<SNHTTPOperation>(requestFor("/never"));
    cancelled->cancel();
    cancelled->setState(SNOperation::Finished);
    EXPECT_TRUE(cancelled->isFinished());
}

TEST_F(SNHTTPOperationTest, ABatchReportsEachEndAndThenTheWhole)
{
    server->on("GET", "/one", [](const TestHTTPSServer::Request&) { return TestHTTPSServer::Reply{200, "1", "application/json"}; });
    server->on("GET", "/two", [](const TestHTTPSServer::Request&) { return TestHTTPSServer::Reply{404, "", "text/plain"}; });
    std::vector<std::string> events;
    std::vector<std::shared_ptr<SNHTTPOperation>> operations;
    for (const char* path : {"/one", "/two", "/one"}) {
        auto operation = std::make_shared<SNHTTPOperation>(requestFor(path));
        // Each operation's own completion block records its path, so its place among the batch's
        // events can be checked.
        operation->setCompletionBlock([&events, path] { events.push_back(std::string("own ") + path); });
        operations.push_back(operation);
    }
    std::vector<std::shared_ptr<SNHTTPOperation>> completed;
    SNHTTPClient::getClient()->enqueueBatchOfHTTPRequestOperations(
        operations, [&](size_t finished, size_t total) { events.push_back(NSString::format("%zu/%zu", finished, total)); },
        [&](const std::vector<std::shared_ptr<SNHTTPOperation>>& all) {
            // Runs after the last progress count; the batch hands back its operations in the order
            // given.
            events.push_back("all");
            completed = all;
        });
    ASSERT_TRUE(runUntil("the completion", [&] { return !completed.empty(); }));
    settle();
    EXPECT_EQ(completed, operations);
    // Three own blocks, three progress counts and one "all" make seven, with an own block before
    // each count; the 404 counts as finished too.
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[1], "1/3");
    EXPECT_EQ(events[3], "2/3");
    EXPECT_EQ(events[5], "3/3");
    EXPECT_EQ(events[6], "all");
    // Which path ends first may vary, so only the prefix of these events is checked.
    for (size_t i : {0u, 2u, 4u}) EXPECT_TRUE(events[i].starts_with("own /")) << events[i];
}

TEST_F(SNHTTPOperationTest, APausedTransferResumesWhereItStopped)
{
    const std::string first(4000, 'a');
    const std::string rest(3000, 'b');
    struct Case {
        const char* name;
        bool honoursRange;
    };
    for (const Case c : {Case{"the server sends the rest", true}, Case{"the server sends everything again", false}}) {
        // Each case starts from a fresh process, and the request count is taken first so that only
        // this case's two requests are counted.
        restartProcess();
        const size_t before = server->requests().size();
        auto gateForCase = std::make_shared<Gate>();
        server->on("GET", "/large", [&, c, gateForCase](const TestHTTPSServer::Request& request) {
            TestHTTPSServer::Reply reply{200, "", "application/octet-stream", {{"ETag", "\"v1\""}}};
            const std::string range = request.header("Range");
            if (range.empty()) {
                reply.pieces = {first, rest};
                // Before the second piece the server waits on the case's gate, so the transfer
                // stops after exactly the first 4000 bytes.
                reply.beforePiece = [gateForCase](size_t index) {
                    if (index == 1) gateForCase->wait();
                };
            } else if (c.honoursRange) {
                // The header reads "bytes=4000-", so skipping its six-character prefix gives the
                // offset 4000.
                const size_t from = std::stoul(range.substr(6));
                reply.status = 206;
                reply.body = (first + rest).substr(from);
                // With 7000 bytes in all, this gives "bytes 4000-6999/7000".
                reply.headers.emplace_back("Content-Range", NSString::format("bytes %zu-%zu/%zu", from, first.size() + rest.size() - 1,
                                                                             first.size() + rest.size()));
            } else {
                // This server ignores Range and sends all 7000 bytes again with status 200, yet
                // the body checked below must still be exactly the 7000 bytes.
                reply.body = first + rest;
            }
            return reply;
        });
        auto operation = std::make_shared<SNHTTPOperation>(requestFor("/large"));
        auto outcome = run(operation, false);
        // The gate holds back the rest, so at this point exactly the first 4000 bytes can have
        // arrived.
        ASSERT_TRUE(runUntil("the first part read", [&] { return operation->totalBytesRead() >= int64_t(first.size()); })) << "case " << c.name;
        operation->pause();
        EXPECT_TRUE(operation->isPaused());
        settle(0, 1);   // its connection stopped before the server goes on; the paused operation stays
        // Releasing the server now must deliver nothing to the paused operation, as the count of 0
        // below checks.
        gateForCase->open();
        settle(0, 1);
        EXPECT_EQ(outcome->count(), 0) << "case " << c.name;   // a pause is no end

        // Resuming sends a second request from byte 4000, with the first reply's ETag as If-Range.
        operation->resume();
        ASSERT_TRUE(runUntil("the operation's outcome", [&] { return outcome->count() > 0; })) << "case " << c.name;
        EXPECT_EQ(outcome->successes, 1) << "case " << c.name << ": " << outcome->error.localizedDescription();
        EXPECT_TRUE(body(operation) == first + rest) << "case " << c.name << ": " << body(operation).size() << " bytes";
        const auto requests = server->requests();
        ASSERT_EQ(requests.size(), before + 2) << "case " << c.name;
        EXPECT_EQ(requests.back().header("Range"), "bytes=4000-") << "case " << c.name;
        EXPECT_EQ(requests.back().header("If-Range"), "\"v1\"") << "case " << c.name;
    }
}

TEST_F(SNHTTPOperationTest, OperationsAndTheClientSurviveAnArchive)
{
    server->on("GET", "/reply", [](const TestHTTPSServer::Request&) { return TestHTTPSServer::Reply{200, "[7]", "application/json"}; });
    auto operation = std::make_shared<SNHTTPOperation>(requestFor("/reply"));
    ASSERT_EQ(run(operation)->successes, 1);
    // Polled, in case the byte count settles after the success block.
    EXPECT_TRUE(runUntil("3 bytes read", [&] { return operation->totalBytesRead() == 3; }));

    // The archive keeps the request, the response, the body and the byte count, and the unarchived
    // operation comes back already finished.
    auto data = NSKeyedArchiver::archivedDataWithRootObject(operation);
    ASSERT_TRUE(data);
    auto back = std::dynamic_pointer_cast<SNHTTPOperation>(NSKeyedUnarchiver::unarchiveObjectWithData(*data));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->request().URL(), operation->request().URL());
    EXPECT_EQ(back->request().valueForHTTPHeaderField("User-Agent"), SNHTTPClient::userAgent());
    EXPECT_TRUE(back->isFinished());
    EXPECT_EQ(back->response()->statusCode(), 200);
    EXPECT_EQ(body(back), "[7]");
    EXPECT_EQ(back->totalBytesRead(), 3);
    EXPECT_EQ(back->responseJson(), Value(Value::Array{Value(7)}));

    // A copy has the same request but starts over as ready.
    auto copy = operation->copy();
    EXPECT_TRUE(copy->isReady());
    EXPECT_EQ(copy->request().URL(), operation->request().URL());

    auto client = std::make_shared<SNHTTPClient>();
    client->setDefaultHeader("X-Kept", "yes");
    auto clientData = NSKeyedArchiver::archivedDataWithRootObject(client);
    ASSERT_TRUE(clientData);
    auto clientBack = std::dynamic_pointer_cast<SNHTTPClient>(NSKeyedUnarchiver::unarchiveObjectWithData(*clientData));
    ASSERT_NE(clientBack, nullptr);
    EXPECT_EQ(clientBack->defaultValueForHeader("X-Kept"), "yes");
    // The client's archive keeps its default headers, including the User-Agent that a new client
    // sets.
    EXPECT_EQ(clientBack->defaultValueForHeader("User-Agent"), SNHTTPClient::userAgent());
}

}  // namespace
