/*
 * Puts one POST handler on the wrapped TLS server for kPath: under mutex_ it either spends one
 * pending refusal or answers with the set reply, and it records the body whenever the status it
 * chose is 2xx. requests() and reports() filter the server's own log by path, so they also list
 * requests that are still held or were refused.
 */
#include "tests/support/TestCollector.h"

TestCollector::TestCollector(const std::filesystem::path& folder) : server_(folder)
{
    server_.on("POST", kPath, [this](const TestHTTPSServer::Request& request) {
        TestHTTPSServer::Reply reply;
        {
            std::lock_guard lock(mutex_);
            // Refusals come before the set reply, so their body stays empty whatever reply_ holds.
            if (refusals_ > 0) {
                --refusals_;
                reply.status = refusalStatus_;
            } else {
                reply.status = reply_.status;
                reply.body = reply_.body;
            }
            // A refusal status in 200..299 still counts as accepted.
            if (reply.status >= 200 && reply.status < 300) accepted_.push_back(request.body);
        }
        reply.contentType = "application/octet-stream";
        // Counts every handler run, refused or not.
        ++answered_;
        return reply;
    });
}

void TestCollector::setReply(Reply reply)
{
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
}

void TestCollector::refuseNext(size_t count, int status)
{
    std::lock_guard lock(mutex_);
    refusals_ = count;
    refusalStatus_ = status;
}

std::vector<std::string> TestCollector::accepted() const
{
    std::lock_guard lock(mutex_);
    return accepted_;
}

std::vector<TestHTTPSServer::Request> TestCollector::requests() const
{
    std::vector<TestHTTPSServer::Request> matching;
    for (auto& request : server_.requests()) {
        // The vector is a temporary copy of the server's log, so its elements can be moved out.
        if (request.path == kPath) matching.push_back(std::move(request));
    }
    return matching;
}

std::vector<std::string> TestCollector::reports() const
{
    std::vector<std::string> bodies;
    for (const auto& request : requests()) bodies.push_back(request.body);
    return bodies;
}
