#pragma once
// The REST client's fixture: a TLS server on 127.0.0.1 that the client trusts, a client for it, and a
// way to run a request to its end while the main run loop carries the connection's callbacks.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "crashreporting/BBXWebClient/BBXWebClient.h"
#include "platform/foundation/NSURLSession.h"
#include "tests/support/MainLoopWait.h"
#include "tests/support/TestHTTPSServer.h"
#include "tests/support/TestSupport.h"

class WebClientTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        server = std::make_unique<TestHTTPSServer>(dataFolder() / "tls");
        NSURLSessionConfiguration::setDefaultTrustAnchorFile(server->certificateFile());
        client = std::make_shared<BBXWebClient>(*NSURL::URLWithString(server->origin()));
    }

    void TearDown() override
    {
        EXPECT_TRUE(runMainLoopUntil("the client's transactions to end", [&] { return client->runningTransactionCount() == 0; }));
        client.reset();
        TrxTest::TearDown();
        server.reset();
    }

    // Answers `method` requests for `path` with `reply`.
    void answer(const std::string& method, const std::string& path, TestHTTPSServer::Reply reply)
    {
        server->on(method, path, [reply](const TestHTTPSServer::Request&) { return reply; });
    }

    // Starts the request (expecting a status when given) and waits for its completion.
    std::shared_ptr<BBXWebResponse> run(std::shared_ptr<BBXWebRequest> request, std::optional<uint64_t> expected = std::nullopt)
    {
        auto done = std::make_shared<Completion>();
        auto handler = [done](const std::shared_ptr<BBXWebResponse>& response) {
            std::lock_guard lock(done->mutex);
            done->calls++;
            done->response = response;
        };
        if (expected) client->startRequest(std::move(request), *expected, handler);
        else client->startRequest(std::move(request), handler);
        EXPECT_TRUE(runMainLoopUntil("the request's completion", [&] {
            std::lock_guard lock(done->mutex);
            return done->calls > 0;
        })) << "the request did not complete";
        std::lock_guard lock(done->mutex);
        EXPECT_EQ(done->calls, 1);
        return done->response ? done->response : std::make_shared<BBXWebResponse>();
    }

    std::unique_ptr<TestHTTPSServer> server;
    std::shared_ptr<BBXWebClient> client;

private:
    struct Completion {
        std::mutex mutex;
        int calls = 0;
        std::shared_ptr<BBXWebResponse> response;
    };
};

inline std::string text(const Value::Data& data) { return std::string(data.begin(), data.end()); }
inline Value::Data bytes(const std::string& s) { return Value::Data(s.begin(), s.end()); }
