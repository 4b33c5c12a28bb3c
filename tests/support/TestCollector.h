#pragma once
// A stand-in for the analytics agent's collection service on 127.0.0.1 (over the TLS test server): it
// takes POSTs to "/aas.do", keeps their bodies, and answers with the reply the test sets (200 and an
// empty body unless set). Replies can be held and let go one at a time.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/TestHTTPSServer.h"

class TestCollector {
public:
    static constexpr const char* kPath = "/aas.do";

    struct Reply {
        int status = 200;
        std::string body;
    };

    explicit TestCollector(const std::filesystem::path& folder);

    // "https://127.0.0.1:<port>/aas.do"
    std::string url() const { return server_.origin() + kPath; }
    const std::filesystem::path& certificateFile() const { return server_.certificateFile(); }
    TestHTTPSServer& server() { return server_; }

    // What the collector answers from now on.
    void setReply(Reply reply);
    // The next `count` reports are answered with `status` (and an empty body) instead of the set reply.
    void refuseNext(size_t count, int status);
    // Holds the replies of arriving reports until releaseReply lets the oldest go.
    void holdReplies() { server_.holdRepliesUntilReleased(kPath); }
    bool releaseReply() { return server_.releaseHeldReply(kPath); }
    size_t heldReplies() const { return server_.heldReplyCount(kPath); }
    void stopHolding() { server_.stopHoldingReplies(kPath); }

    // The requests that reached the path (held ones included), in arrival order.
    std::vector<TestHTTPSServer::Request> requests() const;
    // The bodies of those requests.
    std::vector<std::string> reports() const;
    // How many replies went out (the handler ran).
    size_t answered() const { return answered_; }
    // The bodies of the reports answered with a 2xx status, in the order of their replies.
    std::vector<std::string> accepted() const;

private:
    TestHTTPSServer server_;
    mutable std::mutex mutex_;
    Reply reply_;
    size_t refusals_ = 0;
    int refusalStatus_ = 0;
    std::vector<std::string> accepted_;
    std::atomic<size_t> answered_{0};
};
