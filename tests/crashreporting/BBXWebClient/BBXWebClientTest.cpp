/*
 * Drives BBXWebClient against the fixture's local TLS server and checks both what arrives there
 * and what the completion receives. Each test registers canned replies with answer, then sends
 * requests through run, which waits on the main run loop for exactly one completion. It then
 * inspects server->requests() or the BBXWebResponse. Cases cover multipart bodies, query escaping,
 * header merging, reply decoding by content type, expected-status errors, transport and trust
 * failures, authentication challenges, transaction counting, the synchronous start and the
 * shortcut methods.
 */
#include "crashreporting/BBXWebClient/BBXWebClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSURLError.h"
#include "platform/foundation/PropertyList.h"
#include "tests/crashreporting/BBXWebClient/WebClientTestSupport.h"
#include "tests/support/RefusingPort.h"

namespace {

using BBXWebClientTest = WebClientTest;

TEST_F(BBXWebClientTest, MultipartPartsReachTheServerIntact)
{
    struct Case {
        const char* name;
        std::function<void(BBXWebRequest&)> fill;
        std::vector<TestHTTPSServer::Request::Part> parts;   // ordered by name
    };
    // The report embeds the request's usual boundary together with a fake part, so the client has
    // to choose another boundary; the server must still see exactly two parts, with the report
    // intact byte for byte.
    const std::string report = "head\r\n--AaB03x\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\nfake\r\n--AaB03x--\r\ntail";
    const Case cases[] = {
        {"one text field", [](BBXWebRequest& r) { r.addValueForFormField("v", "n"); }, {{"n", "", "text/plain", "v"}}},
        {"file with a MIME type",
         [](BBXWebRequest& r) { r.addData(bytes(std::string("\0\xff\r\n-", 5)), "application/vnd.blackbox.ios.events", "log.evt", "log.evt"); },
         {{"log.evt", "log.evt", "application/vnd.blackbox.ios.events", std::string("\0\xff\r\n-", 5)}}},
        {"file without a MIME type", [](BBXWebRequest& r) { r.addData(bytes("PNG"), std::nullopt, "icon.png", "icon"); },
         {{"icon", "icon.png", "application/octet-stream", "PNG"}}},
        {"a report holding the usual boundary",
         [&](BBXWebRequest& r) {
             // This field is added before the file yet expected second, because the server's parts
             // come ordered by name and report[file] sorts before report[identifier].
             r.addValueForFormField("abc", "report[identifier]");
             r.addData(bytes(report), "application/octet-stream", "abc.bbx", "report[file]");
         },
         {{"report[file]", "abc.bbx", "application/octet-stream", report}, {"report[identifier]", "", "text/plain", "abc"}}},
    };
    // One reply serves every case, and requests().back() is always the request of the current
    // case.
    answer("POST", "/upload", {201, "", "text/plain", {}});
    for (const auto& c : cases) {
        auto request = BBXWebRequest::requestWithMethod("POST", "/upload");
        c.fill(*request);
        auto response = run(request);
        EXPECT_TRUE(response->wasSuccessful()) << "case " << c.name << ": " << response->description();

        auto received = server->requests().back();
        ASSERT_EQ(received.parts.size(), c.parts.size()) << "case " << c.name;
        for (size_t i = 0; i < c.parts.size(); ++i) {
            EXPECT_EQ(received.parts[i].name, c.parts[i].name) << "case " << c.name;
            EXPECT_EQ(received.parts[i].filename, c.parts[i].filename) << "case " << c.name;
            EXPECT_EQ(received.parts[i].contentType, c.parts[i].contentType) << "case " << c.name;
            EXPECT_EQ(received.parts[i].content, c.parts[i].content) << "case " << c.name;
        }
        // The bytes on the wire are the request's body, as the golden texts of the request's own test show.
        EXPECT_EQ(received.header("Content-Length"), std::to_string(request->formData()->size())) << "case " << c.name;
        // The Content-Type sent matches the request's own header, which carries whichever boundary
        // formData chose.
        EXPECT_EQ(received.header("Content-Type"), request->customHeaders().at("Content-Type")) << "case " << c.name;
    }
}

TEST_F(BBXWebClientTest, QueryAndHeadersArriveAsSet)
{
    answer("GET", "/settings", {200, "", "text/plain", {}});
    // Client-wide headers act as defaults: the request's own x-test value replaces X-Test despite
    // the different case, while X-Other passes through unchanged.
    client->addValueForHeader("client default", "X-Test");
    client->addValueForHeader("other default", "X-Other");
    auto request = BBXWebRequest::requestWithMethod("GET", "/settings");
    request->setParameters({{"k&=/?", "x y&z"}, {"build", "1.0 (2)"}});
    request->addValueForHTTPHeaderField("mine", "x-test");
    EXPECT_TRUE(run(request)->wasSuccessful());

    auto received = server->requests().back();
    // Names are sorted, so build comes before k&=/?, and both names and values are
    // percent-escaped: space becomes %20, ( %28, ) %29, & %26, = %3D, / %2F and ? %3F. The
    // server's decoded params match the originals.
    EXPECT_EQ(received.query, "build=1.0%20%282%29&k%26%3D%2F%3F=x%20y%26z");
    EXPECT_EQ(received.params, (std::map<std::string, std::string>{{"build", "1.0 (2)"}, {"k&=/?", "x y&z"}}));
    EXPECT_EQ(received.header("X-Test"), "mine");
    EXPECT_EQ(received.header("X-Other"), "other default");
    // The client adds this Accept value to the request without the test setting it.
    EXPECT_EQ(received.header("Accept"), "application/json, application/x-plist");
    EXPECT_EQ(received.header("Content-Type"), "") << "no form, no content type of its own";
}

TEST_F(BBXWebClientTest, RepliesAreDecodedByTheirContentType)
{
    const Value dictionary(Value::Dictionary{{"answer", Value(42)}, {"name", Value("x")}});
    const Value array(Value::Array{Value("a"), Value(1)});
    auto binary = PropertyList::toBinary(array);
    ASSERT_TRUE(binary);
    struct Case {
        const char* name;
        TestHTTPSServer::Reply reply;
        std::optional<Value> body;
        bool error = false;
    };
    // Property lists are decoded whether XML or binary, and JSON is decoded by its media type even
    // with a charset parameter; anything else is kept as raw bytes. A body that fails to decode
    // gives no body, which for a property list is also an error but for JSON is not. An empty 204
    // reply gives neither body nor error.
    const Case cases[] = {
        {"XML property list", {200, *PropertyList::toXML(dictionary), "application/x-plist", {}}, dictionary},
        {"binary property list", {200, text(*binary), "application/x-plist", {}}, array},
        {"JSON with a charset", {200, R"({"answer": 42, "name": "x"})", "application/json; charset=utf-8", {}}, dictionary},
        {"plain text", {200, "hello", "text/plain", {}}, Value(bytes("hello"))},
        {"not a property list", {200, "{\"answer\": 42}", "application/x-plist", {}}, std::nullopt, true},
        {"not JSON", {200, "<plist>", "application/json", {}}, std::nullopt, false},
        {"no bytes", {204, "", "application/json", {}}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        answer("GET", "/reply", c.reply);
        auto got = run(BBXWebRequest::requestWithMethod("GET", "/reply"));
        EXPECT_EQ(got->statusCode(), uint64_t(c.reply.status)) << "case " << c.name;
        EXPECT_EQ(got->body(), c.body) << "case " << c.name;
        EXPECT_EQ(got->error().has_value(), c.error) << "case " << c.name;
        // Whatever the decoding, responseData keeps the bytes exactly as received.
        EXPECT_EQ(text(got->responseData()), c.reply.body) << "case " << c.name;
    }
}

TEST_F(BBXWebClientTest, AnUnexpectedStatusIsAnErrorThatKeepsTheBody)
{
    answer("POST", "/apps", {201, R"({"id": "a1"})", "application/json", {}});
    // Expecting 200 and getting 201 produces an UnexpectedStatus error, yet the status and the
    // decoded JSON body stay on the response.
    auto response = run(BBXWebRequest::requestWithMethod("POST", "/apps"), 200);
    ASSERT_TRUE(response->error());
    EXPECT_EQ(response->error()->domain, BBXWebClientErrorDomain);
    EXPECT_EQ(response->error()->code, BBXWebClientErrorUnexpectedStatus);
    EXPECT_EQ(response->statusCode(), 201u);
    EXPECT_EQ(response->body(), Value(Value::Dictionary{{"id", Value("a1")}}));
    EXPECT_FALSE(response->wasSuccessful());

    EXPECT_TRUE(run(BBXWebRequest::requestWithMethod("POST", "/apps"), 201)->wasSuccessful());
    // Without an expectation a 500 is no error of the client: callers look at the status.
    answer("GET", "/down", {500, "down", "text/plain", {}});
    // With no expected status, a 500 gives no error but is still not counted as successful.
    auto down = run(BBXWebRequest::requestWithMethod("GET", "/down"));
    EXPECT_FALSE(down->error());
    EXPECT_FALSE(down->wasSuccessful());
}

TEST_F(BBXWebClientTest, ARefusedConnectionCompletesWithTheTransportError)
{
    RefusingPort nobody;
    // The client's base is a port that refuses connections, so the failure comes from the URL
    // loading layer, with no status and no body.
    client = std::make_shared<BBXWebClient>(*NSURL::URLWithString(nobody.origin()));
    auto response = run(BBXWebRequest::requestWithMethod("GET", "/settings"), 200);
    ASSERT_TRUE(response->error());
    EXPECT_EQ(response->error()->domain, NSURLErrorDomain);
    EXPECT_EQ(response->error()->code, NSURLErrorCannotConnectToHost);
    EXPECT_EQ(response->statusCode(), 0u);
    EXPECT_FALSE(response->body());
}

TEST_F(BBXWebClientTest, ARequestWithoutURLEndsAtOnce)
{
    // One request has no URL at all and the other has a path the client cannot turn into a URL.
    // Both end with NoURL on both the asynchronous and the synchronous path, and nothing reaches
    // the server.
    for (auto request : {std::make_shared<BBXWebRequest>("GET"), BBXWebRequest::requestWithMethod("GET", "not a path")}) {
        auto response = run(request);
        ASSERT_TRUE(response->error());
        EXPECT_EQ(response->error()->domain, BBXWebClientErrorDomain);
        EXPECT_EQ(response->error()->code, BBXWebClientErrorNoURL);

        std::shared_ptr<BBXWebResponse> sync;
        // The synchronous start has already called the completion when it returns, so sync is set
        // here without any waiting.
        client->syncStartRequest(request, [&](const std::shared_ptr<BBXWebResponse>& r) { sync = r; });
        ASSERT_TRUE(sync && sync->error());
        EXPECT_EQ(sync->error()->code, BBXWebClientErrorNoURL);
    }
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(BBXWebClientTest, TheTrustHookIsAskedButCannotWeakenVerification)
{
    answer("GET", "/ok", {200, "fine", "text/plain", {}});
    std::vector<NSURLProtectionSpace> asked;
    auto request = [&] {
        auto made = BBXWebRequest::requestWithMethod("GET", "/ok");
        // The hook records each protection space it is asked about; one entry per request shows it
        // is consulted for server trust.
        made->setProtectionSpaceHandler([&](const NSURLProtectionSpace& space) {
            asked.push_back(space);
            return true;   // "I judge the certificate myself": changes nothing
        });
        return made;
    };
    EXPECT_TRUE(run(request())->wasSuccessful());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].hasServerTrust());
    EXPECT_EQ(asked[0].host, "127.0.0.1");
    EXPECT_EQ(asked[0].port, server->port());
    EXPECT_EQ(asked[0].protocol, "https");

    // A certificate the client does not trust stays refused whatever the hook says.
    TestHTTPSServer::makeSelfSignedCertificate(dataFolder() / "other-cert.pem", dataFolder() / "other-key.pem");
    // Trust now rests on a different self-signed certificate, so the server's certificate is
    // refused.
    NSURLSessionConfiguration::setDefaultTrustAnchorFile(dataFolder() / "other-cert.pem");
    auto refused = run(request());
    ASSERT_TRUE(refused->error());
    EXPECT_EQ(refused->error()->domain, NSURLErrorDomain);
    EXPECT_EQ(refused->statusCode(), 0u);
    // The hook is still asked on the refused attempt, but its true does not let the connection
    // through: the server still holds only the first request.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(BBXWebClientTest, AServerAskingForALoginEndsTheRequest)
{
    // A 401 with a Basic challenge ends the request with a ProtectionSpace error while keeping the
    // 401 status.
    answer("GET", "/private", {401, "who are you", "text/plain", {{"WWW-Authenticate", "Basic realm=\"agent\""}}});
    auto response = run(BBXWebRequest::requestWithMethod("GET", "/private"));
    ASSERT_TRUE(response->error());
    EXPECT_EQ(response->error()->domain, BBXWebClientErrorDomain);
    EXPECT_EQ(response->error()->code, BBXWebClientErrorProtectionSpace);
    EXPECT_EQ(response->statusCode(), 401u);
}

TEST_F(BBXWebClientTest, ATransactionStaysRunningUntilItsCompletionRan)
{
    answer("GET", "/ok", {200, "fine", "text/plain", {}});
    // The atomics start on values the completion must change, so a completion that never ran fails
    // the checks. They are atomic because the completion runs off the main thread.
    std::atomic<size_t> runningDuringCompletion{99};
    std::atomic<bool> onMainThread{true};
    std::atomic<bool> done{false};
    client->startRequest(BBXWebRequest::requestWithMethod("GET", "/ok"), [&](const std::shared_ptr<BBXWebResponse>&) {
        runningDuringCompletion = client->runningTransactionCount();
        onMainThread = NSThread::isMainThread();
        done = true;
    });
    ASSERT_TRUE(runMainLoopUntil("the completion", [&] { return done.load(); }));
    // The finished transaction still counts as running while its completion executes and is
    // removed only afterwards, hence the later wait for zero.
    EXPECT_EQ(runningDuringCompletion.load(), 1u);
    EXPECT_FALSE(onMainThread.load());
    EXPECT_TRUE(runMainLoopUntil("the client's transactions to end", [&] { return client->runningTransactionCount() == 0; }));
}

TEST_F(BBXWebClientTest, ASynchronousStartCompletesOnTheClientsQueueBeforeReturning)
{
    answer("GET", "/json", {201, R"({"a": 1})", "application/json", {}});
    std::shared_ptr<BBXWebResponse> response;
    std::string queue;
    // The completion runs on the client's queue before syncStartRequest returns; passing nullptr
    // to dispatch_queue_get_label asks for the label of the current queue.
    client->syncStartRequest(BBXWebRequest::requestWithMethod("GET", "/json"), 200, [&](const std::shared_ptr<BBXWebResponse>& r) {
        response = r;
        queue = dispatch_queue_get_label(nullptr);
    });
    ASSERT_TRUE(response);
    EXPECT_EQ(queue, "com.blackbox.sdk.webclient");
    EXPECT_EQ(response->statusCode(), 201u);
    EXPECT_EQ(response->body(), Value(bytes(R"({"a": 1})"))) << "the synchronous path keeps the raw bytes";
    ASSERT_TRUE(response->error());
    EXPECT_EQ(response->error()->code, BBXWebClientErrorUnexpectedStatus);
    // No transaction is left running once the synchronous start has returned.
    EXPECT_EQ(client->runningTransactionCount(), 0u);
}

TEST_F(BBXWebClientTest, ShortcutsGetAndPostForms)
{
    answer("GET", "/check", {200, "", "text/plain", {}});
    answer("POST", "/form", {200, "", "text/plain", {}});
    std::atomic<int> done{0};
    auto count = [&](const std::shared_ptr<BBXWebResponse>& r) {
        EXPECT_TRUE(r->wasSuccessful()) << r->description();
        ++done;
    };
    // The query in the path travels as the query string, so the server sees only /check as the
    // path.
    client->getPath("/check?since=1", count);
    client->getURL(*NSURL::URLWithString(server->origin() + "/check"), count);
    client->postFormData({{"a", Value("1")}}, "/form", count);
    ASSERT_TRUE(runMainLoopUntil("the three completions", [&] { return done.load() == 3; }));

    // The three requests run concurrently, so their order on the server is not fixed; the loop
    // counts the GETs and checks the single part of the POST.
    auto requests = server->requests();
    ASSERT_EQ(requests.size(), 3u);
    int gets = 0;
    for (const auto& r : requests) {
        if (r.method == "GET") {
            ++gets;
            EXPECT_EQ(r.path, "/check");
        } else {
            ASSERT_EQ(r.parts.size(), 1u);
            EXPECT_EQ(r.parts[0].name, "a");
            EXPECT_EQ(r.parts[0].content, "1");
        }
    }
    EXPECT_EQ(gets, 2);
}

}  // namespace
